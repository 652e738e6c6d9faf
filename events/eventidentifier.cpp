/*
 * Turns whichever identifier an event carries into text, so that the number 42 and the string "42"
 * give the same result.
 */
#include "events/eventidentifier.h"

QString eventIdentifier(const QJsonObject &object)
{
    QString key = object.contains(QLatin1String("eventid")) ? QStringLiteral("eventid")
                                                             : QStringLiteral("eventId");
    if (!object.contains(key))
        key = QStringLiteral("id");
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString::number(value.toInt());
}
