/*
 * Turns job parameters into JSON values and gives the requests of a collection one way to answer.
 * sendForResult sends through the connection and then takes one of two paths: a reply goes through
 * whenFinished, a missing one through answerLater. Both fall back to the collection as context
 * when the caller names none.
 */
#include "model/exports/exportswire.h"

#include "connection/omconnection.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPointer>
#include <QStringList>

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
        // A null time becomes an empty text, so its key still appears in the body.
        return time.isNull() ? QString() : time.toString(Qt::ISODateWithMs);
    }
    case QMetaType::QChar:
        return QString(value.toChar());
    default:
        return QJsonValue::fromVariant(value);
    }
}

void whenFinished(QNetworkReply *reply, QObject *collection, QObject *context,
                  std::function<void(const ServerReply::Answer &)> done)
{
    // The context may be another object that outlives the collection, so the collection needs a
    // guard of its own, tested when the answer comes.
    QPointer<QObject> guard = collection;
    ServerReply::whenFinished(reply, context ? context : collection,
                              [guard, done = std::move(done)](const ServerReply::Answer &answer) {
        if (guard && done)
            done(answer);
    });
}

void answerLater(QObject *collection, QObject *context, std::function<void()> answer)
{
    ServerReply::answerLater(collection, context ? context : collection, std::move(answer));
}

void sendForResult(QObject *collection, OmConnection *connection, const QUrl &url,
                   const QString &method, const QByteArray &body, QObject *context,
                   std::function<void(const QString &error)> done)
{
    QNetworkReply *reply = connection->request(url, method, body,
                                               body.isEmpty() ? QString()
                                                              : QStringLiteral("application/json"),
                                               nullptr, nullptr);
    // Without a reply there is nothing to wait for, so the error is posted for later and the
    // caller is not called back from inside its own call.
    if (!reply) {
        answerLater(collection, context, [done] {
            if (done)
                done(ServerReply::notSentText());
        });
        return;
    }
    whenFinished(reply, collection, context, [done](const ServerReply::Answer &answer) {
        if (done)
            done(answer.error);
    });
}

} // namespace ExportsWire
