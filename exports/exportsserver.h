#pragma once

#include <QObject>
#include <QPointer>

class OmConnection;
class QNetworkReply;

// One connection an exports or protected recordings window searches, with the reply of its
// search in progress.
class ExportsServer : public QObject
{
    Q_OBJECT

public:
    ExportsServer(OmConnection *connection, QObject *parent);

    // Null once the connection is gone.
    OmConnection *connection() const;
    void setReply(QNetworkReply *reply);
    // Aborts the search in progress, if any.
    void cancel();

private:
    QPointer<OmConnection> m_connection;
    QPointer<QNetworkReply> m_reply;
};
