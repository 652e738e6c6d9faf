/*
 * Turns the protection operations into requests on one precords address and hands the parsed
 * answers to callbacks. The addresses of create, remove and search start from apiUrl(), which is
 * virtual, so a subclass that overrides it moves all three at once. Create and search parse
 * records out of the answer, while remove leaves the answer to ExportsWire::sendForResult. When a
 * create or search cannot be sent, its callback still gets an answer, the not-sent text, by way of
 * ExportsWire::answerLater.
 */
#include "model/exports/v11protects.h"

#include "connection/omconnection.h"
#include "core/utils.h"
#include "model/exports/exportswire.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>

namespace {

// Qt ends this text with "Z" for a UTC time but adds no zone to a local one, so a caller that
// needs an unambiguous time converts it first.
QString isoText(const QDateTime &time)
{
    return time.toString(Qt::ISODateWithMs);
}

// The result is one character long in each case: 'A' gives "A", and a variant that holds no
// character gives U+0000 too, not an empty string.
QString letter(const QVariant &type)
{
    // A character beyond Latin-1 travels as U+0000, as the server has always received it.
    return QString(QChar::fromLatin1(type.toChar().toLatin1()));
}

} // namespace

V11Protects::V11Protects(OmConnection *connection, QObject *parent)
    : OmProtects(connection, parent)
{
}

QUrl V11Protects::apiUrl() const
{
    return QUrl(QStringLiteral("/api/v1.1/precords"));
}

QUrl V11Protects::recordUrl(const OmVideo &record) const
{
    // apiUrl() is asked here rather than repeated, so id 42 gives "/api/v1.1/precords/42" here and
    // the matching path in a subclass.
    QUrl url = apiUrl();
    url.setPath(url.path() + QLatin1Char('/')
                + QString::number(record.parameter(QStringLiteral("id")).toInt()));
    return url;
}

QByteArray V11Protects::createBody(const OmVideo &video)
{
    QMap<QString, QVariant> parameters = video.parameters();
    // Works on a copy of the job's parameters. A time that is absent stays absent instead of being
    // added as a null one; 12:00 at +02:00 becomes 10:00 UTC.
    for (const QString &key : {QStringLiteral("from"), QStringLiteral("to")}) {
        if (parameters.contains(key))
            parameters.insert(key, parameters.value(key).toDateTime().toUTC());
    }
    QJsonObject precord;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        precord.insert(it.key(), ExportsWire::jsonValue(it.value()));
    return QJsonDocument(QJsonObject{{QStringLiteral("precord"), precord}})
        .toJson(QJsonDocument::Compact);
}

QUrl V11Protects::searchUrl(const QString &cameraId, const QDateTime &from,
                            const QDateTime &to) const
{
    QUrl url = apiUrl();
    // Only a null id drops the item; an empty but non-null one is still sent, with an empty value.
    if (!cameraId.isNull())
        appendQueryItem(url, QStringLiteral("cameraId"), cameraId);
    // A null bound is left out of the query. The conversion makes the text end in "Z": 12:00 at
    // +02:00 is sent as 10:00:00.000Z.
    if (!from.isNull())
        appendQueryItem(url, QStringLiteral("from"), isoText(from.toUTC()));
    if (!to.isNull())
        appendQueryItem(url, QStringLiteral("to"), isoText(to.toUTC()));
    return url;
}

void V11Protects::create(const OmVideo &video, QObject *context, const RecordDone &done)
{
    QNetworkReply *reply = connection()->request(apiUrl(), QStringLiteral("post"),
                                                 createBody(video),
                                                 QStringLiteral("application/json"), nullptr,
                                                 nullptr);
    // Without a reply there is no finished signal to wait for, so the callback is served here.
    if (!reply) {
        ExportsWire::answerLater(this, context, [done] {
            if (done)
                done(OmVideo(), ServerReply::notSentText());
        });
        return;
    }
    ExportsWire::whenFinished(reply, this, context,
                              [this, done](ServerReply::Answer answer) {
        if (!done)
            return;
        // A page that is no answer of the server (a proxy's, a cut one) protects nothing.
        const QJsonObject body = ServerReply::readObject(answer);
        // Asked after the body has been read, so that an error recorded during the reading is
        // reported too.
        if (!answer.ok()) {
            done(OmVideo(), answer.error);
            return;
        }
        // The null text stands for success. A missing "precord" reaches parseRecord as an empty
        // object.
        done(parseRecord(body.value(QLatin1String("precord")).toObject()), QString());
    });
}

void V11Protects::remove(const OmVideo &record, QObject *context, const Done &done)
{
    QUrl url = recordUrl(record);
    appendQueryItem(url, QStringLiteral("cameraId"),
                    QString::number(record.parameter(QStringLiteral("cameraId")).toInt()));
    // Both times go out as the record holds them, without the change to UTC that searchUrl makes.
    appendQueryItem(url, QStringLiteral("from"),
                    isoText(record.parameter(QStringLiteral("from")).toDateTime()));
    appendQueryItem(url, QStringLiteral("to"),
                    isoText(record.parameter(QStringLiteral("to")).toDateTime()));
    appendQueryItem(url, QStringLiteral("type"), letter(record.parameter(QStringLiteral("type"))));
    ExportsWire::sendForResult(this, connection(), url, QStringLiteral("delete"), QByteArray(),
                               context, done);
}

void V11Protects::removeComment(const OmVideo::Period &, QObject *context, const Done &done)
{
    ExportsWire::answerLater(this, context, [done] {
        if (done)
            done(QCoreApplication::translate(
                "V11Protects", "This server cannot remove a single protected period."));
    });
}

QNetworkReply *V11Protects::search(const QString &cameraId, const QDateTime &from,
                                   const QDateTime &to, QObject *context, const ListDone &done)
{
    QNetworkReply *reply = connection()->request(searchUrl(cameraId, from, to),
                                                 QStringLiteral("get"), QByteArray(), QString(),
                                                 nullptr, nullptr);
    if (!reply) {
        ExportsWire::answerLater(this, context, [done] {
            if (done)
                done(QList<OmVideo>(), ServerReply::notSentText());
        });
        return nullptr;
    }
    // The caller owns this reply: it is read here, never released.
    QPointer<V11Protects> self = this;
    // Without a context this object takes its place as the guard.
    QPointer<QObject> guard = context ? context : this;
    // The reply itself is the receiver, so the lambda still runs when this object or the context
    // is gone; the null pointers then stop it before parseRecord or done is used.
    connect(reply, &QNetworkReply::finished, reply, [reply, self, guard, done] {
        ServerReply::Answer answer = ServerReply::read(reply);
        if (!self || !guard || !done)
            return;
        QList<OmVideo> records;
        const QJsonObject body = ServerReply::readObject(answer);
        for (const QJsonValue &value : body.value(QLatin1String("precords")).toArray())
            records.append(self->parseRecord(value.toObject()));
        // The list is passed along with the error, so a caller has to look at the text before it
        // takes an empty list for "no records".
        done(records, answer.error);
    });
    return reply;
}
