#pragma once

#include "connection/serverreply.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

#include <functional>

class OmConnection;

// The one list request a list reader may have under way, and a failed request yields no body
// rather than an empty list. A second fetch while one is pending (a new session's, while the
// last session's answer still comes) sends nothing, but is not forgotten: should the pending
// request fail, the list is asked again at once, so that a list lost with its session is asked
// again by the next one.
class PendingListReply
{
public:
    // Sends the GET unless a reply is pending, with done connected to the reply's end; null when
    // nothing was sent. A list read element by element is bounded by what it holds, and its
    // answer by ServerReply::MaxListAnswerBytes (maxAnswerBytes).
    template<class Receiver>
    QNetworkReply *send(OmConnection *connection, const QUrl &url, Receiver *receiver,
                        void (Receiver::*done)(),
                        qint64 maxAnswerBytes = ServerReply::MaxAnswerBytes)
    {
        return send(connection, url, maxAnswerBytes, [this, receiver, done](QNetworkReply *reply) {
            QObject::connect(reply, &QNetworkReply::readyRead, receiver,
                             [this, reply] { collect(reply); });
            QObject::connect(reply, &QNetworkReply::finished, receiver, done);
        });
    }
    // Ends the pending state, releases the reply and hands the body of a successful reply to
    // parse. False when the request failed (network error or a status outside 2xx) or parse
    // refused the body, logged as "<Kind> list of <server> failed: <why>": the caller then
    // keeps what it holds. A request that failed while a second fetch waited is sent again. An
    // answer refused (past its bound, or whose body stopped coming) is told to the operator
    // through the connection (OmConnection::setDocumentRefused), until the list is read again.
    bool finish(const OmConnection *connection, const char *kind,
                const std::function<bool(const QByteArray &body)> &parse);
    // The same for a body read later (on a worker thread): it is handed over as it came.
    bool finishBody(const OmConnection *connection, const char *kind, QByteArray &body);
    // Logs the failure of an answer that finish handed over but that could not be read: for a
    // body read after finish returned. A list refused for what it holds (refusal, its text) is
    // told to the operator too.
    static void warnUnreadable(OmConnection *connection, const char *kind,
                               const QString &refusal = QString());
    // The name of a kind's list as the operator reads it ("Camera list").
    static QString listName(const char *kind);

private:
    using Connect = std::function<void(QNetworkReply *reply)>;
    QNetworkReply *send(OmConnection *connection, const QUrl &url, qint64 maxAnswerBytes,
                        const Connect &connectDone);
    // Sends the list again for the fetch that came while the failed request was pending.
    void askAgain();
    // Takes the part of a successful answer that has come: the answer of a large site's list
    // (tens of MiB) is so taken in pieces as it comes, instead of in one copy of the whole in
    // the window's turn that ends it.
    void collect(QNetworkReply *reply);

    QPointer<QNetworkReply> m_reply;
    // What has come of the pending reply's answer.
    QByteArray m_body;
    QPointer<OmConnection> m_connection;
    QUrl m_url;
    qint64 m_maxAnswerBytes = ServerReply::MaxAnswerBytes;
    Connect m_connectDone;
    bool m_askedAgain = false;
};
