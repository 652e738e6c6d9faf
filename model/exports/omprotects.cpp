/*
 * Builds the record of a protected recording from a server's JSON object. The type and camera are
 * read first and copied into each period made from the comments array; the periods are then set on
 * the record together. Record and periods carry this collection's connection, which they need to
 * show their times in the server's zone.
 */
#include "model/exports/omprotects.h"

#include "connection/serverreply.h"
#include "model/jsonnumber.h"

#include <QJsonArray>

namespace {

QDateTime timeOf(const QJsonValue &value)
{
    // A value that is no text reads as an empty string here and so gives an invalid time.
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

} // namespace

OmProtects::OmProtects(OmConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

OmVideo OmProtects::parseRecord(const QJsonObject &object) const
{
    OmVideo record(m_connection);
    // A missing, empty or mistyped type ends up as 'r'. Only the first letter of a longer text
    // counts, so "abc" gives 'a'.
    const QJsonValue typeValue = object.value(QLatin1String("type"));
    const QString typeText = typeValue.isString() ? typeValue.toString() : QString();
    // A letter beyond Latin-1 reads as no track at all.
    const char type = typeText.isEmpty() ? 'r' : typeText.at(0).toLatin1();
    const int cameraId = JsonNumber::truncated(object.value(QLatin1String("cameraId")));
    record.setParameter(QStringLiteral("type"), QChar::fromLatin1(type));
    record.setParameter(QStringLiteral("cameraId"), cameraId);
    record.setParameter(QStringLiteral("from"), timeOf(object.value(QLatin1String("from"))));
    record.setParameter(QStringLiteral("to"), timeOf(object.value(QLatin1String("to"))));
    QList<OmVideo::Period> periods;
    for (const QJsonValue &value : object.value(QLatin1String("comments")).toArray()) {
        const QJsonObject comment = value.toObject();
        OmVideo::Period period(m_connection);
        period.fromTime = timeOf(comment.value(QLatin1String("from")));
        period.toTime = timeOf(comment.value(QLatin1String("to")));
        period.comment = comment.value(QLatin1String("comment")).toString();
        // Camera and type are repeated in the period because removeComment is handed a period
        // alone, without its record.
        period.cameraId = cameraId;
        period.type = type;
        periods.append(period);
    }
    record.setPeriods(periods);
    return record;
}

QString OmProtects::errorText(const QNetworkReply *reply, const QByteArray &body)
{
    return ServerReply::errorText(reply, body);
}
