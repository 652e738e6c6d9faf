/*
 * Writes the alarms to one JSON file and reads them back, checking each entry on the way in. Both
 * directions do nothing without a path, and they touch the error text only when they fail.
 */
#include "demoalarmstore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

QList<DemoRecordings::Alarm> DemoAlarmStore::load(QString *error) const
{
    QList<DemoRecordings::Alarm> alarms;
    // No file yet is the normal first start, so it gives an empty list without an error.
    if (!isEnabled() || !QFile::exists(m_path))
        return alarms;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(m_path, file.errorString());
        return alarms;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    // Text that does not parse gives a null document, which is no object either, so this one test
    // catches both cases.
    if (!document.isObject()) {
        *error = QStringLiteral("%1: not a list of alarms (%2)").arg(m_path, parse.errorString());
        return alarms;
    }
    const QJsonArray entries = document.object().value(QLatin1String("alarms")).toArray();
    for (const QJsonValue &entry : entries) {
        const QJsonObject object = entry.toObject();
        DemoRecordings::Alarm alarm;
        alarm.cameraId = object.value(QLatin1String("cameraId")).toInt();
        // JSON numbers are doubles, exact for whole numbers up to 2^53; a time such as
        // 1,700,000,000,000 ms comes back unchanged.
        alarm.time = qint64(object.value(QLatin1String("time")).toDouble());
        alarm.length = qint64(object.value(QLatin1String("length")).toDouble());
        alarm.acknowledgement = object.value(QLatin1String("acknowledgement")).toInt(DemoRecordings::ByHand);
        alarm.acknowledged = object.value(QLatin1String("acknowledged")).toBool();
        // A missing number reads as 0, so an entry without a camera or time fails here, while one
        // without a length is kept with length 0.
        if (alarm.cameraId > 0 && alarm.time > 0 && alarm.length >= 0)
            alarms.append(alarm);
    }
    return alarms;
}

bool DemoAlarmStore::save(const QList<DemoRecordings::Alarm> &alarms, QString *error) const
{
    if (!isEnabled())
        return true;
    QJsonArray entries;
    for (const DemoRecordings::Alarm &alarm : alarms) {
        entries.append(QJsonObject{{"cameraId", alarm.cameraId},
                                   {"time", double(alarm.time)},
                                   {"length", double(alarm.length)},
                                   {"acknowledgement", alarm.acknowledgement},
                                   {"acknowledged", alarm.acknowledged}});
    }
    // QSaveFile writes to a temporary file that commit() renames over the old one; if an earlier
    // step fails, commit() is not reached and the old file stays.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QJsonDocument(QJsonObject{{"alarms", entries}}).toJson(QJsonDocument::Compact)) < 0
        || !file.commit()) {
        *error = QStringLiteral("%1: %2").arg(m_path, file.errorString());
        return false;
    }
    return true;
}
