#include "connection/serverreply.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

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
// Set on a reply that its bound aborted.
const char TooLargeProperty[] = "answerTooLarge";

void abortTooLarge(QNetworkReply *reply)
{
    if (reply->isFinished() || isTooLarge(reply))
        return;
    reply->setProperty(TooLargeProperty, true);
    reply->abort();
}

} // namespace

void bound(QNetworkReply *reply)
{
    if (!reply)
        return;
    auto *bound = new QObject(reply);
    bound->setObjectName(QLatin1String(BoundName));
    // The announced length refuses the answer before its body comes; the bytes held as they
    // arrive catch an answer without a length, or longer than it said. The network layer tells
    // its progress a few times a second only, and each piece as it comes: both are watched.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, bound, [reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > MaxAnswerBytes)
            abortTooLarge(reply);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, bound, [reply] {
        if (reply->bytesAvailable() > MaxAnswerBytes)
            abortTooLarge(reply);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, bound,
                     [reply](qint64 received, qint64 total) {
        if (received > MaxAnswerBytes || total > MaxAnswerBytes)
            abortTooLarge(reply);
    });
}

void unbound(QNetworkReply *reply)
{
    if (!reply)
        return;
    delete reply->findChild<QObject *>(QLatin1String(BoundName), Qt::FindDirectChildrenOnly);
}

bool isTooLarge(const QNetworkReply *reply)
{
    return reply && reply->property(TooLargeProperty).toBool();
}

QString tooLargeText()
{
    return QCoreApplication::translate("ServerReply",
                                       "The server's answer is larger than %1 MiB: it was refused.")
        .arg(MaxAnswerBytes / (1024 * 1024));
}

Answer read(QNetworkReply *reply, int expectedStatus)
{
    Answer answer;
    answer.status = statusOf(reply);
    // What an aborted answer holds is a part of it: nothing of it is read.
    if (!isTooLarge(reply))
        answer.body = reply->readAll();
    const bool hasStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    // A reply without a status (a local file, a test's canned reply) is judged by its error alone.
    const bool statusOk = hasStatus ? expected(answer.status, expectedStatus) : expectedStatus == AnySuccess;
    if (reply->error() != QNetworkReply::NoError || !statusOk || isTooLarge(reply))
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
    if (isTooLarge(reply))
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
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        if (!reason.isEmpty())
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
        return tooLargeText();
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
