#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QPointer>
#include <QUrl>

#include <functional>

class OmConnection;
class QNetworkReply;

// The one list request a list reader may have under way: a second fetch while it is pending is
// ignored, and a failed request yields no body rather than an empty list.
class PendingListReply
{
public:
    // Sends the GET unless a reply is pending; the reply to connect, null when nothing was sent.
    QNetworkReply *send(OmConnection *connection, const QUrl &url);
    // Ends the pending state, releases the reply and hands the body of a successful reply to
    // parse. False when the request failed (network error or a status outside 2xx) or parse
    // refused the body, logged as "<Kind> list of <server> failed: <why>": the caller then
    // keeps what it holds.
    bool finish(const OmConnection *connection, const char *kind,
                const std::function<bool(const QByteArray &body)> &parse);
    // The same for a body read later (on a worker thread): it is handed over as it came.
    bool finishBody(const OmConnection *connection, const char *kind, QByteArray &body);
    // The same for an answer that holds its list as an array under key; an empty array is an
    // answer, an answer without the array is none.
    bool finishArray(const OmConnection *connection, const char *kind, const char *key,
                     QJsonArray &entries);
    // Logs the failure of an answer that finish handed over but that could not be read: for a
    // body read after finish returned.
    static void warnUnreadable(const OmConnection *connection, const char *kind);

private:
    QPointer<QNetworkReply> m_reply;
};
