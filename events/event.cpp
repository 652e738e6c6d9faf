/*
 * Turns an event's JSON into an Event and fills description templates from it. The constructor
 * copies identifier, time, type and label, then reads camera, plate and parameters from the
 * description object, which is kept whole. fillTemplate later looks up its placeholder paths in
 * that kept object, so an event without one fills them with empty text.
 */
#include "events/event.h"

#include "core/utils.h"
#include "events/eventidentifier.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonValue>

// The capture is the path without its braces; a path with a dash or an underscore does not match
// and stays in the text.
const QRegularExpression eventPlaceholderPattern(QStringLiteral("%{([[a-zA-Z0-9/]*)}"));

// The negative margins centre the ring: 120 px plus two 16 px borders is 152 px, and half of that
// is 76.
const QString eventLoadingPage = QStringLiteral(
    "<!DOCTYPE html><html><head><style>"
    "#loader {position: absolute;left: 50%;top: 50%;z-index: 1;width: 120px;height: 120px;"
    "margin: -76px 0 0 -76px;border: 16px solid #f3f3f3;border-radius: 50%;"
    "border-top: 16px solid #3498db;animation: spin 2s linear infinite;}"
    "@keyframes spin {0% { transform: rotate(0deg); }100% { transform: rotate(360deg); }}"
    "</style></head><body><div id=\"loader\"></div></body></html>");

void registerEventMetaType()
{
    qRegisterMetaType<Event>("Event");
    qRegisterMetaType<QList<Event>>("QList<Event>");
}

Event::Event(const QJsonObject &object)
{
    m_id = eventIdentifier(object);
    m_timestamp = object.value(QLatin1String("timestamp")).toString();
    // Text that is no ISO date gives an invalid time, while m_timestamp keeps it as received.
    m_time = QDateTime::fromString(m_timestamp, Qt::ISODateWithMs);
    m_type = object.value(QLatin1String("type")).toString();
    m_label = object.value(QLatin1String("label")).toString();

    const QString key = object.value(QLatin1String("description")).isObject()
                            ? QStringLiteral("description")
                            : QStringLiteral("descriptionArgs");
    if (object.value(key).isObject()) {
        m_description = object.value(key).toObject();
        m_args = m_description.value(QLatin1String("args")).toVariant().toList();
        const QJsonObject params = m_description.value(QLatin1String("params")).toObject();
        // Only decimal text counts; a JSON number reads as 0.
        m_cameraId = m_description.contains(QLatin1String("cameraid"))
                         ? m_description.value(QLatin1String("cameraid")).toString().toInt()
                         : params.value(QLatin1String("cameraId")).toString().toInt();
        m_plate = params.value(QLatin1String("plate")).toString();
        m_params = params.toVariantMap();
    }
    m_sourceId = object.value(QLatin1String("sourceid")).toString();
    if (m_sourceId.isEmpty())
        m_sourceId = object.value(QLatin1String("sourceId")).toString();
}

Event::Event(const QByteArray &json) : Event(jsonObject(json)) {}

bool Event::isEventMessage(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).isObject();
}

QString Event::category() const
{
    return m_type.section(QLatin1Char('.'), 0, 0);
}

QString Event::fillTemplate(const QString &pattern) const
{
    QString text = pattern;
    qsizetype position = 0;
    for (;;) {
        const QRegularExpressionMatch match = eventPlaceholderPattern.match(text, position);
        if (!match.hasMatch())
            break;
        const QStringList parts = match.captured(1).split(QLatin1Char('/'));
        // A path without a slash names no member: it is left as it stands and the search goes on
        // behind it.
        if (parts.size() < 2) {
            position = match.capturedEnd(0);
            continue;
        }
        QJsonValue value;
        if (parts.size() == 2) {
            // root/x: the member x itself, or, when it is an object, its own member x.
            value = m_description.value(parts.at(1));
            if (value.isObject())
                value = value.toObject().value(parts.at(1));
        } else {
            // For root/a/b/c this starts at a, steps to b and reads c; a missing step gives an
            // empty object and so empty text.
            QJsonObject current = m_description.value(parts.at(1)).toObject();
            for (int i = 2; i < parts.size() - 1; ++i)
                current = current.value(parts.at(i)).toObject();
            value = current.value(parts.last());
        }
        const QString replacement =
            value.isBool() ? (value.toBool() ? QCoreApplication::translate("LiveListWidget", "true")
                                             : QCoreApplication::translate("LiveListWidget", "false"))
                           : value.toVariant().toString();
        text.replace(match.capturedStart(0), match.capturedLength(0), replacement);
        // Going on behind the inserted text keeps a value that itself looks like a placeholder
        // from being expanded, which could loop forever.
        position = match.capturedStart(0) + replacement.size();
    }
    return text;
}
