/*
 * Answers collection lookups from a single map of entries keyed by identifier. No lookup is routed
 * to another node, as the collection has no connection, and a miss gives a default entry instead
 * of an error.
 */
#include "model/omdatetimes.h"

#include "model/entrymapmerge.h"
#include "model/keyedmaps.h"

OmDateTimes::OmDateTimes(QObject *parent) : QObject(parent) {}

OmConnection *OmDateTimes::connection() const { return nullptr; }

int OmDateTimes::count() const { return int(m_map.size()); }

OmDateTime OmDateTimes::at(int index) const
{
    // Checked first, because stepping an iterator past the end is undefined.
    if (index < 0 || index >= count())
        return OmDateTime();
    // Steps from the first entry, so index 2 gives the third in map order and the cost grows with
    // the index.
    return std::next(m_map.cbegin(), index).value();
}

OmDateTime OmDateTimes::get(int id) const { return m_map.value(id); }

OmDateTime OmDateTimes::get(const OmDateTimeRef &ref) const { return get(ref.dateTimeId); }

OmDateTime &OmDateTimes::ref(const OmDateTimeRef &ref)
{
    return EntryMapMerge::heldOrDefault(m_map, ref.dateTimeId);
}

const OmDateTime &OmDateTimes::value(const OmDateTimeRef &ref) const
{
    return EntryMapMerge::heldOrDefault(m_map, ref.dateTimeId);
}

bool OmDateTimes::contains(const OmDateTimeRef &ref) const { return m_map.contains(ref.dateTimeId); }

OmDateTimeList OmDateTimes::values() const { return m_map.values(); }

void mergeDateTimeMaps(const OmDateTimeMap &oldMap, const OmDateTimeMap &newMap,
                      OmDateTimeMap &added, OmDateTimeMap &updated, OmDateTimeMap &removed)
{
    mergeKeyedMaps(oldMap, newMap, added, updated, removed);
}
