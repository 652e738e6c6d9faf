/*
 * Holds a connection and its running search's reply through guarded pointers, which read null once
 * the object is deleted.
 */
#include "exports/exportsserver.h"

#include "connection/omconnection.h"

#include <QNetworkReply>

ExportsServer::ExportsServer(OmConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

OmConnection *ExportsServer::connection() const
{
    return m_connection.data();
}

void ExportsServer::setReply(QNetworkReply *reply)
{
    m_reply = reply;
}

void ExportsServer::cancel()
{
    if (QNetworkReply *reply = m_reply.data()) {
        // Cleared first, because abort() emits finished() before it returns.
        m_reply = nullptr;
        reply->abort();
        reply->deleteLater();
    }
}
