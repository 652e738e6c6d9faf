#pragma once

#include "demorecordings.h"

#include <QList>
#include <QString>

// The file in which a demo server keeps the alarms it raised, with their acknowledgements, so
// that a restarted server lists them again: a JSON object whose "alarms" array holds one object
// per alarm ("cameraId", "time" and "length" in milliseconds, "acknowledgement", "acknowledged").
class DemoAlarmStore
{
public:
    explicit DemoAlarmStore(const QString &path = QString()) : m_path(path) {}

    // Without a path nothing is kept.
    bool isEnabled() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }

    // The kept alarms; none when there is no file yet. A file that cannot be read, or is not such
    // an object, gives none and says why in `error`. Entries that name no camera or no time are
    // left out.
    QList<DemoRecordings::Alarm> load(QString *error) const;
    // Replaces the file as a whole, so that a stop in the middle leaves the previous one.
    bool save(const QList<DemoRecordings::Alarm> &alarms, QString *error) const;

private:
    QString m_path;
};
