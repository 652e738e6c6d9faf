#pragma once

#include <QObject>
#include <QPointer>

class OmConnection;
class QNetworkReply;

// One connection a protected recordings window searches, with the reply of its search in
// progress.
class ProtectsServer : public QObject
{
    Q_OBJECT

public:
    ProtectsServer(OmConnection *connection, QObject *parent);

    // Null once the connection is gone.
    OmConnection *connection() const { return m_connection.data(); }
    void setConnection(OmConnection *connection) { m_connection = connection; }
    QNetworkReply *reply() const { return m_reply.data(); }
    void setReply(QNetworkReply *reply) { m_reply = reply; }
    // Aborts and releases the reply, if it still exists.
    void abortReply();

private:
    QPointer<OmConnection> m_connection;
    QPointer<QNetworkReply> m_reply;
};
