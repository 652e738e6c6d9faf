#pragma once

#include <QByteArray>
#include <QPointer>
#include <QUrl>

class OmConnection;
class QNetworkReply;

// The one list request a list reader may have under way: a second fetch while it is pending is
// ignored, and a failed request yields no body rather than an empty list.
class PendingListReply
{
public:
    // Sends the GET unless a reply is pending; the reply to connect, null when nothing was sent.
    QNetworkReply *send(OmConnection *connection, const QUrl &url);
    // Ends the pending state and releases the reply; false when the request failed (network
    // error or a status outside 2xx).
    bool finish(QByteArray &body);

private:
    QPointer<QNetworkReply> m_reply;
};
