/*
 * Helpers for requests to the server: values become JSON, a failed reply becomes a readable text,
 * and answers are delivered only while the objects waiting for them exist. Handlers get an empty
 * error text for success, so errorText() must end with a non-empty one.
 */
#include "exportswire.h"

#include "utils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace ExportsWire {

QJsonValue jsonValue(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        return QJsonArray::fromStringList(value.toStringList());
    case QMetaType::QDateTime: {
        const QDateTime time = value.toDateTime();
        // A null time is sent as an empty string, not as JSON null.
        return time.isNull() ? QString() : time.toString(Qt::ISODateWithMs);
    }
    case QMetaType::QChar:
        return QString(value.toChar());
    default:
        return QJsonValue::fromVariant(value);
    }
}

// Tries the most specific source first: the body's "error" value, then the HTTP reason phrase,
// then Qt's own text, then the bare status. A body of {"error": "Busy"} gives "Busy" whatever the
// status.
QString errorText(const QNetworkReply *reply, const QByteArray &body)
{
    const QJsonObject object = jsonObject(body);
    if (object.contains(QLatin1String("error"))) {
        const QString text = object.value(QLatin1String("error")).toVariant().toString();
        if (!text.isEmpty())
            return text;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const QString reason =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        if (!reason.isEmpty())
            return reason;
    }
    // An empty text would read as success.
    const QString text = reply->errorString();
    if (!text.isEmpty())
        return text;
    return QCoreApplication::translate("ExportsWire", "The server answered with status %1.")
        .arg(status.toInt());
}

void whenFinished(QNetworkReply *reply, QObject *owner, QObject *context, bool release,
                  const Handler &handler)
{
    QPointer<QObject> ownerGuard = owner;
    QPointer<QObject> contextGuard = context;
    // A null guard alone cannot tell a context that was never given, which is allowed, from one
    // since destroyed, which cancels the handler.
    const bool hasContext = context != nullptr;
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, ownerGuard, contextGuard, hasContext, release, handler] {
        // Placed before the early return so that the reply is freed even when nobody waits any
        // more. Deletion waits for the event loop, so the reply can still be read below.
        if (release)
            reply->deleteLater();
        const QByteArray body = reply->readAll();
        if (!ownerGuard || (hasContext && !contextGuard) || !handler)
            return;
        handler(body, reply->error() == QNetworkReply::NoError ? QString()
                                                               : errorText(reply, body));
    });
}

// The zero timer runs the answer from the event loop, after the caller has returned. It is dropped
// if the owner, or a context that was given, is destroyed first.
void answerLater(QObject *owner, QObject *context, const std::function<void()> &answer)
{
    QPointer<QObject> contextGuard = context;
    const bool hasContext = context != nullptr;
    QTimer::singleShot(0, owner, [contextGuard, hasContext, answer] {
        if ((!hasContext || contextGuard) && answer)
            answer();
    });
}

QString notSentText()
{
    return QCoreApplication::translate("ExportsWire", "The request could not be sent.");
}

} // namespace ExportsWire
