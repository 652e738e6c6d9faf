/*
 * Translates between an export record and the server's JSON. createBody turns the parameters of a
 * record into the body of a creation, and readVideo builds a record from an export object of an
 * answer. The two mirror each other for the download address, which is downloadPath in the record
 * and downloadUrl in the JSON.
 */
#include "model/exports/omexports.h"

#include "model/exports/exportswire.h"
#include "model/jsonnumber.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace {

QDateTime timeOf(const QJsonValue &value)
{
    // A missing or mistyped value gives a null time, which OmVideo later hands back unconverted.
    return value.isString() ? QDateTime::fromString(value.toString(), Qt::ISODateWithMs)
                            : QDateTime();
}

} // namespace

OmExports::OmExports(OmConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

QString OmExports::errorText(const QNetworkReply *reply, const QByteArray &body)
{
    return ServerReply::errorText(reply, body);
}

QByteArray OmExports::createBody(const OmVideo &video)
{
    QMap<QString, QVariant> parameters = video.parameters();
    for (const QString &key : {QStringLiteral("from"), QStringLiteral("to"),
                              QStringLiteral("createdAt")}) {
        // The test keeps a job that lacks one of these times from gaining a null entry. A time of
        // 14:00 at UTC+2 is sent as 12:00:00.000Z.
        if (parameters.contains(key))
            parameters.insert(key, parameters.value(key).toDateTime().toUTC());
    }
    // take removes the old key and returns its value in one step, so the job does not carry the
    // address under both names.
    if (parameters.contains(QStringLiteral("downloadPath")))
        parameters.insert(QStringLiteral("downloadUrl"),
                          parameters.take(QStringLiteral("downloadPath")));
    QJsonObject job;
    // Nothing is filtered here: whatever parameter the record holds goes to the server.
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        job.insert(it.key(), ExportsWire::jsonValue(it.value()));
    return QJsonDocument(QJsonObject{{QStringLiteral("export"), job}})
        .toJson(QJsonDocument::Compact);
}

OmVideo OmExports::readVideo(const QJsonObject &object) const
{
    // The new record draws its own uuid, so reading the same object twice gives two records that
    // compare unequal.
    OmVideo video(m_connection);
    const auto text = [&object](const char *key) {
        return object.value(QLatin1String(key)).toString();
    };
    const auto number = [&object](const char *key) {
        return JsonNumber::truncated(object.value(QLatin1String(key)));
    };
    const auto flag = [&object](const char *key) {
        return object.value(QLatin1String(key)).toBool();
    };
    video.setParameter(QStringLiteral("id"), number("id"));
    video.setParameter(QStringLiteral("cameraId"), number("cameraId"));
    video.setParameter(QStringLiteral("diskId"), text("diskId"));
    video.setParameter(QStringLiteral("from"), timeOf(object.value(QLatin1String("from"))));
    video.setParameter(QStringLiteral("to"), timeOf(object.value(QLatin1String("to"))));
    video.setParameter(QStringLiteral("description"), text("description"));
    // A file can be larger than 2 GiB, so its size is read in 64 bits, unlike the identifiers
    // above.
    video.setParameter(QStringLiteral("size"),
                       JsonNumber::truncated64(object.value(QLatin1String("size"))));
    video.setParameter(QStringLiteral("p100"), number("p100"));
    video.setParameter(QStringLiteral("downloadPath"), text("downloadUrl"));
    video.setParameter(QStringLiteral("url"), text("url"));
    // Some servers give the archived mark as a number: any other than 0 is archived.
    const QJsonValue archived = object.value(QLatin1String("archived"));
    video.setParameter(QStringLiteral("archived"),
                       archived.isDouble() ? archived.toDouble() != 0 : archived.toBool());
    video.setParameter(QStringLiteral("multiple"), flag("multiple"));
    video.setParameter(QStringLiteral("comment"), text("comment"));
    video.setParameter(QStringLiteral("md5"), text("md5sum"));
    video.setParameter(QStringLiteral("p100Sum"), number("p100Sum"));
    // Only the texts "r" and "a" set the type, as a single character; for any other text the
    // parameter stays unset. The comparison also keeps at(0) away from an empty text.
    const QString type = text("type");
    if (type == QLatin1String("r") || type == QLatin1String("a"))
        video.setParameter(QStringLiteral("type"), type.at(0));
    QStringList files;
    // Going through a variant lets a number in the list become text; toString on the JSON value
    // itself would give an empty text for it.
    for (const QJsonValue &file : object.value(QLatin1String("files")).toArray())
        files.append(file.toVariant().toString());
    video.setParameter(QStringLiteral("files"), files);
    QList<OmVideo::Md5Sum> sums;
    // An entry that is no object still adds a sum of three empty texts, so the list keeps the
    // length the server sent.
    for (const QJsonValue &entry : object.value(QLatin1String("md5sums")).toArray()) {
        const QJsonObject sum = entry.toObject();
        sums.append({sum.value(QLatin1String("mode")).toString(),
                     sum.value(QLatin1String("path")).toString(),
                     sum.value(QLatin1String("sum")).toString()});
    }
    video.setMd5Sums(sums);
    return video;
}
