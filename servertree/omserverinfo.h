#pragma once

#include <QDialog>

class OmConnection;

// The "Server info" dialog: for now the name, address and state of each server of the
// connection's cluster.
class OmServerInfo : public QDialog
{
    Q_OBJECT

public:
    OmServerInfo(OmConnection *connection, QWidget *parent = nullptr);
};
