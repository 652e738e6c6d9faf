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
// The most a list read element by element may carry (the camera and group lists): such a list
// is bounded by what it holds (JsonElementReader), and its text by this. The camera list of
// 200,000 cameras is 70 to 85 MiB.
constexpr qint64 MaxListAnswerBytes = 192 * 1024 * 1024;

struct Answer
{
    int status = 0;
    QByteArray body;
    // Empty on success; never empty on a failure.
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// An answer whose body stops coming: once its headers have come, every StallWindowMs must bring
// StallWindowBytes more of it until it ends. A server that trickles its answer (a byte at a
// time) or goes quiet in the middle of it would otherwise hold the request, and one of the few
// connections the network layer opens to a server, for as long as it likes: the requests that
// come after it (the next login among them) wait behind it. 16 KiB in 15 s is a link of some
// 9 kbit/s, far below any link that carries video.
constexpr int StallWindowMs = 15000;
constexpr qint64 StallWindowBytes = 16 * 1024;

// Bounds the answer of a reply to MaxAnswerBytes: the reply is aborted as soon as the length its
// headers announce, or the bytes received, pass the bound, and it then reads as failed with
// tooLargeText. Its body is watched for a stall too: a body that stops coming (StallWindowMs)
// aborts the reply, which then reads as failed with stalledText. Every request a connection
// sends is bounded so.
void bound(QNetworkReply *reply);
// Sets the size bound of a bounded reply to maxBytes (MaxListAnswerBytes for a list read element
// by element); called before the answer comes.
void setBound(QNetworkReply *reply, qint64 maxBytes);
// Lifts the size bound of a reply whose answer is not kept in memory but streamed elsewhere (a
// download written into a file); called before the answer comes. Its stall is still watched.
void unbound(QNetworkReply *reply);
// The reply was aborted by its bound.
bool isTooLarge(const QNetworkReply *reply);
QString tooLargeText(qint64 maxBytes = MaxAnswerBytes);
// The reply was aborted because its body stopped coming.
bool isStalled(const QNetworkReply *reply);
QString stalledText();

// Reads a finished reply. A network error, or a status other than the expected one (any 2xx for
// AnySuccess), is a failure, with errorText for its text.
Answer read(QNetworkReply *reply, int expectedStatus = AnySuccess);

// The body of a successful answer as a JSON object. A body that is none (a proxy's page, an
// answer cut short, no body at all) makes the answer a failure, so that it never reads as an
// empty result. A failed answer gives an empty object and keeps its error.
QJsonObject readObject(Answer &answer);

// The text of a failed reply, as an operator should read it: tooLargeText for an answer past its
// bound, stalledText for one whose body stopped coming, else the server's own "error" text when
// it is a non-empty string, else for a 404 the path the server does not offer, else for a network
// error the HTTP reason phrase of a status that is no success or the network layer's text
// (networkErrorText), else the status. Never empty: an answer of status 200 cut short reads as
// the network layer tells it, never as the "OK" of its status line.
QString errorText(const QNetworkReply *reply, const QByteArray &body);

// The network layer's text for a failed reply, as a log line or a message may show it
// (tooLargeText for an answer past its bound and stalledText for one whose body stopped coming,
// which the network layer calls cancelled). Qt writes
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
