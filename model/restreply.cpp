/*
 * Turns the end of a network reply into one call of the caller's callback, where an empty error
 * text means success. The callbacks run only while the caller's context object exists, but the
 * reply is released in either case. answerLater gives answers that need no server the same delayed
 * timing.
 */
#include "restreply.h"

#include "utils.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace RestReply {

// 0 when no HTTP status came, so an unreachable server never matches a success status in
// whenFinished.
int status(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString deleteError(QNetworkReply *reply, const QByteArray &body)
{
    const QJsonValue error = jsonObject(body).value(QLatin1String("error"));
    if (error.isString())
        return error.toString();
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    return reply->errorString();
}

QString failureText(const QNetworkReply *reply)
{
    // An empty text would read as success.
    const QString text = reply->errorString();
    if (!text.isEmpty())
        return text;
    return QCoreApplication::translate("RestReply", "The server answered with status %1.")
        .arg(status(reply));
}

void whenFinished(QNetworkReply *reply, QObject *context, int successStatus,
                  const Handler &handler)
{
    // A null context counts as one that is gone: the handler is then not called.
    QPointer<QObject> guard = context;
    // The reply itself is the receiver, so this still runs and releases it after context is
    // destroyed; with context as receiver the connection would vanish and the reply would stay.
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, successStatus, guard, handler] {
        // Deletion waits for the event loop, so the reply can still be read below.
        reply->deleteLater();
        if (!guard || !handler)
            return;
        if (status(reply) != successStatus)
            handler(QByteArray(), failureText(reply));
        else
            handler(reply->readAll(), QString());
    });
}

void whenDeleted(QNetworkReply *reply, QObject *context, const ErrorCallback &done)
{
    QPointer<QObject> guard = context;
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, guard, done] {
        reply->deleteLater();
        const QByteArray body = reply->readAll();
        if (!guard || !done)
            return;
        done(reply->error() == QNetworkReply::NoError ? QString() : deleteError(reply, body));
    });
}

void answerLater(QObject *owner, QObject *context, const std::function<void()> &answer)
{
    QPointer<QObject> guard = context;
    // The timer is dropped with owner, while the guard covers context, which may be another
    // object.
    QTimer::singleShot(0, owner, [guard, answer] {
        if (guard && answer)
            answer();
    });
}

QString notSentText()
{
    return QCoreApplication::translate("RestReply", "The request could not be sent.");
}

} // namespace RestReply
