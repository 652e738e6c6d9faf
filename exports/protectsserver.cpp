/*
 * Tracks a connection and its search reply through weak pointers.
 */
#include "exports/protectsserver.h"

#include "connection/omconnection.h"

#include <QNetworkReply>

ProtectsServer::ProtectsServer(OmConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

void ProtectsServer::abortReply()
{
    if (QNetworkReply *reply = m_reply.data()) {
        // Cleared first, because abort() can emit finished() before it returns.
        m_reply = nullptr;
        reply->abort();
        reply->deleteLater();
    }
}
