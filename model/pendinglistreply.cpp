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

bool PendingListReply::finish(const char *list, const std::function<bool(const QByteArray &body)> &parse)
{
    QNetworkReply *finished = m_reply;
    m_reply = nullptr;
    if (!finished)
        return false;
    finished->deleteLater();
    QByteArray body;
    if (CameraListReply::body(finished, body) && parse(body))
        return true;
    qWarning("%s list of the server could not be read; keeping what is held", list);
    return false;
}
