#pragma once

#include <QObject>

class OmConnection;

// The export jobs a server keeps for its cameras.
class OmExports : public QObject
{
    Q_OBJECT

public:
    OmExports(OmConnection *connection, QObject *parent);

    OmConnection *connection() const { return m_connection; }

private:
    OmConnection *m_connection = nullptr;
};
