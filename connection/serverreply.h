#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkReply;
class QObject;

// The one way the client reads a server's answer to a request it sent.
namespace ServerReply {

// The expected status of a reply that accepts any 2xx.
constexpr int AnySuccess = 0;

// The most an answer read whole into memory may carry. The largest document of a large site, the
// camera list of 50,000 cameras, is 30 to 45 MB written compact; a larger answer is a broken or
// hostile server. A server that indents its lists takes twice that: such a list of more than
// about 38,000 cameras is refused.
constexpr qint64 MaxAnswerBytes = 64 * 1024 * 1024;

struct Answer
{
    int status = 0;
    QByteArray body;
    // Empty on success; never empty on a failure.
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// Bounds the answer of a reply to MaxAnswerBytes: the reply is aborted as soon as the length its
// headers announce, or the bytes received, pass the bound, and it then reads as failed with
// tooLargeText. Every request a connection sends is bounded so.
void bound(QNetworkReply *reply);
// Lifts the bound of a reply whose answer is not kept in memory but streamed elsewhere (a
// download written into a file); called before the answer comes.
void unbound(QNetworkReply *reply);
// The reply was aborted by its bound.
bool isTooLarge(const QNetworkReply *reply);
QString tooLargeText();

// Reads a finished reply. A network error, or a status other than the expected one (any 2xx for
// AnySuccess), is a failure, with errorText for its text.
Answer read(QNetworkReply *reply, int expectedStatus = AnySuccess);

// The body of a successful answer as a JSON object. A body that is none (a proxy's page, an
// answer cut short, no body at all) makes the answer a failure, so that it never reads as an
// empty result. A failed answer gives an empty object and keeps its error.
QJsonObject readObject(Answer &answer);

// The text of a failed reply, as an operator should read it: tooLargeText for an answer past its
// bound, else the server's own "error" text when
// it is a non-empty string, else for a 404 the path the server does not offer, else for a network
// error the HTTP reason phrase or the network layer's text (networkErrorText), else the status.
// Never empty.
QString errorText(const QNetworkReply *reply, const QByteArray &body);

// The network layer's text for a failed reply, as a log line or a message may show it
// (tooLargeText for an answer past its bound, which the network layer calls cancelled). Qt writes
// the request's whole URL into it ("Error transferring <url> - server replied: ..."), and that
// URL carries the credentials of the request (a password or its hash, "_username" and
// "_password"): it is shown as shownUrl shows it. Every error text of a reply goes through here.
QString networkErrorText(const QNetworkReply *reply);

// The URL without what may carry credentials: user information, query and fragment.
QString shownUrl(const QUrl &url);

// The text with each written form of url in it replaced by shownUrl(url).
QString withoutCredentials(const QString &text, const QUrl &url);

// Once the reply has finished, releases it and, while context exists, calls done with the answer.
// The reply is released on every path, also when context has gone first.
void whenFinished(QNetworkReply *reply, QObject *context, std::function<void(const Answer &)> done,
                  int expectedStatus = AnySuccess);

// Answers a caller without asking the server, on a later turn of the event loop as a server's
// answer would come, so that callers see one order of events; dropped when owner or context is
// gone by then.
void answerLater(QObject *owner, QObject *context, std::function<void()> answer);

// The text for a request the connection refused to send.
QString notSentText();

} // namespace ServerReply
