#include "pendinglistreply.h"

#include "cameralistreply.h"
#include "omconnection.h"

#include <QNetworkReply>

QNetworkReply *PendingListReply::send(OmConnection *connection, const QUrl &url)
{
    if (m_reply || !connection)
        return nullptr;
    m_reply = connection->get(url);
    return m_reply;
}

bool PendingListReply::finish(QByteArray &body)
{
    QNetworkReply *finished = m_reply;
    m_reply = nullptr;
    if (!finished)
        return false;
    finished->deleteLater();
    return CameraListReply::body(finished, body);
}
