/*
 * Carries one list request from send to finish. While the reply runs, collect gathers the body
 * piece by piece; finish adds the rest, judges the answer and hands the whole to the parser. A
 * send during a pending request only raises m_askedAgain, which a failed request turns into a
 * repeat and a successful one clears. The slot given to send must call finish, which ends the
 * pending state and releases the reply.
 */
#include "model/pendinglistreply.h"

#include "connection/omconnection.h"
#include "connection/serverreply.h"

#include <QNetworkReply>

#include <utility>

namespace {

const QLatin1StringView UnreadableText("the answer could not be read");

void warnFailed(const OmConnection *connection, const char *kind, const QString &why)
{
    qWarning("%s of %s failed: %s", qPrintable(PendingListReply::listName(kind)),
             connection ? qPrintable(connection->server().url().host(QUrl::FullyDecoded)) : "",
             qPrintable(why));
}

} // namespace

QString PendingListReply::listName(const char *kind)
{
    QString what = QString::fromLatin1(kind);
    if (!what.isEmpty())
        what[0] = what.at(0).toUpper();
    return what + QLatin1String(" list");
}

QNetworkReply *PendingListReply::send(OmConnection *connection, const QUrl &url,
                                      qint64 maxAnswerBytes, const Connect &connectDone)
{
    if (!connection)
        return nullptr;
    // The arguments of this second call are dropped: a repeat uses the pending request's URL,
    // bound and callback.
    if (m_reply) {
        m_askedAgain = true;
        return nullptr;
    }
    m_connection = connection;
    m_body.clear();
    m_url = url;
    m_maxAnswerBytes = maxAnswerBytes;
    m_connectDone = connectDone;
    m_reply = connection->get(url);
    if (m_reply) {
        ServerReply::setBound(m_reply, maxAnswerBytes);
        m_connectDone(m_reply);
    }
    return m_reply;
}

void PendingListReply::collect(QNetworkReply *reply)
{
    // Signals of a reply that is no longer the pending one must not add to the new body.
    if (reply != m_reply || ServerReply::isTooLarge(reply) || ServerReply::isStalled(reply))
        return;
    // The body of a failure is read with its error, whole (ServerReply::errorText).
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        return;
    if (m_body.isEmpty()) {
        // The announced length is only a hint: a missing header gives 0, and a length above the
        // bound reserves nothing.
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (length > 0 && length <= m_maxAnswerBytes)
            m_body.reserve(length);
    }
    m_body += reply->readAll();
}

void PendingListReply::askAgain()
{
    // Lowered before sending, so a repeat that fails as well is not sent again unless another
    // fetch arrived meanwhile.
    const bool asked = m_askedAgain;
    m_askedAgain = false;
    if (asked && m_connection)
        send(m_connection, m_url, m_maxAnswerBytes, m_connectDone);
}

bool PendingListReply::finish(const OmConnection *connection, const char *kind,
                              const std::function<bool(const QByteArray &body)> &parse)
{
    QNetworkReply *finished = m_reply;
    // Cleared first, so that askAgain or a send made from within parse finds nothing pending and
    // can start a request.
    m_reply = nullptr;
    if (!finished) {
        warnFailed(connection, kind, QStringLiteral("no reply"));
        return false;
    }
    finished->deleteLater();
    QByteArray collected = std::exchange(m_body, QByteArray());
    ServerReply::Answer answer = ServerReply::read(finished);
    // The collected pieces came first, so the rest is appended to them: 6 MiB collected and 1 MiB
    // left make a body of 7 MiB. When the answer failed, the pieces are discarded and its own
    // error stands.
    if (answer.ok() && !collected.isEmpty()) {
        collected += answer.body;
        answer.body = std::move(collected);
    }
    const bool cut = ServerReply::isTooLarge(finished) || ServerReply::isStalled(finished);
    if (m_connection)
        m_connection->setDocumentRefused(listName(kind), cut ? answer.error : QString());
    if (!answer.ok()) {
        warnFailed(connection, kind, answer.error);
        askAgain();
        return false;
    }
    // The answer came: what a fetch meanwhile wanted to read, it holds.
    m_askedAgain = false;
    // A body that parse refuses is not asked for again, as the flag is already down.
    if (!parse(answer.body)) {
        warnFailed(connection, kind, UnreadableText);
        return false;
    }
    return true;
}

void PendingListReply::warnUnreadable(OmConnection *connection, const char *kind,
                                      const QString &refusal)
{
    if (refusal.isEmpty()) {
        warnFailed(connection, kind, UnreadableText);
        return;
    }
    warnFailed(connection, kind, refusal);
    if (connection)
        connection->setDocumentRefused(listName(kind), refusal);
}

bool PendingListReply::finishBody(const OmConnection *connection, const char *kind,
                                  QByteArray &body)
{
    // The lambda accepts whatever comes, so false here means that the request failed; a body found
    // unreadable later is reported through warnUnreadable.
    return finish(connection, kind, [&body](const QByteArray &answer) {
        body = answer;
        return true;
    });
}
