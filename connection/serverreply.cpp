#include "connection/serverreply.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace ServerReply {

namespace {

int statusOf(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool expected(int status, int expectedStatus)
{
    return expectedStatus == AnySuccess ? status >= 200 && status <= 299 : status == expectedStatus;
}

// The object of a reply's bound, a child of the reply: its connections go with it.
const char BoundName[] = "answerBound";
// The bytes the bound allows, on the bound's object.
const char MaxBytesProperty[] = "maxBytes";
// Set on a reply that its bound aborted.
const char TooLargeProperty[] = "answerTooLarge";
// Set on a reply whose body stopped coming.
const char StalledProperty[] = "answerStalled";

// Whatever aborted the reply, the first one is told.
bool isCut(const QNetworkReply *reply)
{
    return isTooLarge(reply) || isStalled(reply);
}

void abortWith(QNetworkReply *reply, const char *why)
{
    if (reply->isFinished() || isCut(reply))
        return;
    reply->setProperty(why, true);
    reply->abort();
}

void abortTooLarge(QNetworkReply *reply)
{
    abortWith(reply, TooLargeProperty);
}

// The watch of a body that stops coming, a child of the reply: from the headers on, each window
// must bring StallWindowBytes more than the last, until the reply ends.
void watchStall(QNetworkReply *reply)
{
    auto *window = new QTimer(reply);
    window->setInterval(StallWindowMs);
    auto received = std::make_shared<qint64>(0);
    auto atWindowStart = std::make_shared<qint64>(0);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, window, [window] {
        if (!window->isActive())
            window->start();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, window,
                     [received](qint64 bytes, qint64) { *received = qMax(*received, bytes); });
    QObject::connect(reply, &QNetworkReply::finished, window, &QTimer::stop);
    QObject::connect(window, &QTimer::timeout, reply, [reply, window, received, atWindowStart] {
        if (reply->isFinished()) {
            window->stop();
            return;
        }
        if (*received - *atWindowStart < StallWindowBytes) {
            window->stop();
            abortWith(reply, StalledProperty);
            return;
        }
        *atWindowStart = *received;
    });
}

QObject *boundOf(const QNetworkReply *reply)
{
    return reply ? reply->findChild<QObject *>(QLatin1String(BoundName), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

qint64 maxBytesOf(const QNetworkReply *reply)
{
    const QObject *bound = boundOf(reply);
    return bound ? bound->property(MaxBytesProperty).toLongLong() : MaxAnswerBytes;
}

} // namespace

void bound(QNetworkReply *reply)
{
    if (!reply)
        return;
    auto *bound = new QObject(reply);
    bound->setObjectName(QLatin1String(BoundName));
    bound->setProperty(MaxBytesProperty, MaxAnswerBytes);
    // The announced length refuses the answer before its body comes; the bytes held as they
    // arrive catch an answer without a length, or longer than it said. The network layer tells
    // its progress a few times a second only, and each piece as it comes: both are watched.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, bound, [reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytesOf(reply))
            abortTooLarge(reply);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, bound, [reply] {
        if (reply->bytesAvailable() > maxBytesOf(reply))
            abortTooLarge(reply);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, bound,
                     [reply](qint64 received, qint64 total) {
        if (received > maxBytesOf(reply) || total > maxBytesOf(reply))
            abortTooLarge(reply);
    });
    watchStall(reply);
}

void setBound(QNetworkReply *reply, qint64 maxBytes)
{
    if (QObject *bound = boundOf(reply))
        bound->setProperty(MaxBytesProperty, maxBytes);
}

void unbound(QNetworkReply *reply)
{
    delete boundOf(reply);
}

bool isTooLarge(const QNetworkReply *reply)
{
    return reply && reply->property(TooLargeProperty).toBool();
}

QString tooLargeText(qint64 maxBytes)
{
    // A bound of less than a MiB (a page of a few items) is told in KiB.
    if (maxBytes < 1024 * 1024)
        return QCoreApplication::translate("ServerReply",
                                           "The server's answer is larger than %1 KiB: it was refused.")
            .arg(maxBytes / 1024);
    return QCoreApplication::translate("ServerReply",
                                       "The server's answer is larger than %1 MiB: it was refused.")
        .arg(maxBytes / (1024 * 1024));
}

bool isStalled(const QNetworkReply *reply)
{
    return reply && reply->property(StalledProperty).toBool();
}

QString stalledText()
{
    return QCoreApplication::translate("ServerReply",
                                       "The server stopped sending its answer (less than %1 KiB "
                                       "in %2 s): the request was given up.")
        .arg(StallWindowBytes / 1024)
        .arg(StallWindowMs / 1000);
}

Answer read(QNetworkReply *reply, int expectedStatus)
{
    Answer answer;
    answer.status = statusOf(reply);
    // What an aborted answer holds is a part of it: nothing of it is read.
    if (!isCut(reply))
        answer.body = reply->readAll();
    const bool hasStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // A reply without a status (a local file, a test's canned reply) is judged by its error alone.
    const bool statusOk = hasStatus ? expected(answer.status, expectedStatus) : expectedStatus == AnySuccess;
    if (reply->error() != QNetworkReply::NoError || !statusOk || isCut(reply))
        answer.error = errorText(reply, answer.body);
    return answer;
}

QJsonObject readObject(Answer &answer)
{
    if (!answer.ok())
        return {};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(answer.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        answer.error = QCoreApplication::translate("ServerReply", "The server's answer could not be read.");
        return {};
    }
    return document.object();
}

QString errorText(const QNetworkReply *reply, const QByteArray &body)
{
    if (isCut(reply))
        return networkErrorText(reply);
    const QJsonValue error = QJsonDocument::fromJson(body).object().value(QLatin1String("error"));
    if (error.isString() && !error.toString().isEmpty())
        return error.toString();
    // A bare "not found" tells the operator nothing: name what the server lacks.
    if (statusOf(reply) == 404)
        return QCoreApplication::translate("ServerReply", "The server does not offer %1 (HTTP 404).")
            .arg(reply->url().path());
    // A status the caller did not expect, without a network error, has no better text than itself.
    if (reply->error() != QNetworkReply::NoError) {
        // The reason of a success ("OK") says nothing of an answer cut short after it.
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        if (!reason.isEmpty() && !expected(statusOf(reply), AnySuccess))
            return reason;
        const QString text = networkErrorText(reply);
        if (!text.isEmpty())
            return text;
    }
    return QCoreApplication::translate("ServerReply", "The server answered with status %1.")
        .arg(statusOf(reply));
}

QString networkErrorText(const QNetworkReply *reply)
{
    // The network layer would say the request was cancelled: the bound cancelled it.
    if (isTooLarge(reply))
        return tooLargeText(maxBytesOf(reply));
    if (isStalled(reply))
        return stalledText();
    // After a redirect the reply's URL is the last one asked; the text may name either.
    return withoutCredentials(withoutCredentials(reply->errorString(), reply->url()),
                              reply->request().url());
}

QString shownUrl(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString withoutCredentials(const QString &text, const QUrl &url)
{
    if (url.isEmpty())
        return text;
    const QString shown = shownUrl(url);
    QString result = text;
    // Qt writes the pretty form (spaces and most escapes decoded); the others are taken too.
    for (const QString &form :
         {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()}) {
        if (!form.isEmpty() && form != shown)
            result.replace(form, shown);
    }
    return result;
}

void whenFinished(QNetworkReply *reply, QObject *context, std::function<void(const Answer &)> done,
                  int expectedStatus)
{
    QPointer<QObject> guard = context;
    // Bound to the reply itself, so that a caller gone first leaves no reply behind.
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, guard, done = std::move(done), expectedStatus] {
        reply->deleteLater();
        const Answer answer = read(reply, expectedStatus);
        if (guard && done)
            done(answer);
    });
}

void answerLater(QObject *owner, QObject *context, std::function<void()> answer)
{
    QPointer<QObject> guard = context;
    QTimer::singleShot(0, owner, [guard, answer = std::move(answer)] {
        if (guard && answer)
            answer();
    });
}

QString notSentText()
{
    return QCoreApplication::translate("ServerReply", "The request could not be sent.");
}

} // namespace ServerReply
