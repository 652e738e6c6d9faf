#pragma once

#include <QObject>

class OmConnection;

// The recordings a server protects from being overwritten.
class OmProtects : public QObject
{
    Q_OBJECT

public:
    OmProtects(OmConnection *connection, QObject *parent);

    OmConnection *connection() const { return m_connection; }

private:
    OmConnection *m_connection = nullptr;
};
