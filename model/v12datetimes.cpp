/*
 * Keeps the datetimes of the current profile in m_map and reports what changed. fetch() only
 * starts a timer; readFromProfile() then reads the list, compares it with the held map and emits
 * the differences.
 */
#include "model/v12datetimes.h"

#include "model/entrymapmerge.h"
#include "profiles/profilesettings.h"

#include <QTimer>

V12DateTimes::V12DateTimes(QObject *parent) : OmDateTimes(parent)
{
    if (ProfileSettings *settings = ProfileSettings::current())
        m_profileConnection =
            connect(settings, &ProfileSettings::dateTimesChanged, this, &V12DateTimes::fetch);
}

V12DateTimes::~V12DateTimes() { disconnect(m_profileConnection); }

void V12DateTimes::fetch()
{
    // The timer is bound to this object and does not fire after its destruction. Several fetches
    // in a row each cause their own read.
    QTimer::singleShot(1000, this, [this] { readFromProfile(); });
}

void V12DateTimes::readFromProfile()
{
    // The list stays empty without a profile or with an unreadable value, and every held entry is
    // then reported as removed.
    OmDateTimeList list;
    if (ProfileSettings *settings = ProfileSettings::current()) {
        const QVariant value = settings->value(ProfileSettings::DateTimes, QVariant());
        if (value.canConvert<OmDateTimeList>())
            list = value.value<OmDateTimeList>();
    }
    const OmDateTimeMap fresh = EntryMapMerge::toMap(list);
    OmDateTimeMap added, updated, removed;
    mergeDateTimeMaps(m_map, fresh, added, updated, removed);
    // Replaced after the comparison, which needs the old map, and before the signal, so receivers
    // find the new one.
    m_map = fresh;
    if (!added.isEmpty() || !updated.isEmpty() || !removed.isEmpty())
        emit this->updated(added, updated, removed);
}
