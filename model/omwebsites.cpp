/*
 * Answers lookups of websites by index, identifier or reference from one map. Both at and values
 * follow the map's iteration order, so an index from one fits the other as long as the map is
 * unchanged.
 */
#include "model/omwebsites.h"

#include "model/entrymapmerge.h"
#include "model/keyedmaps.h"

OmWebsites::OmWebsites(QObject *parent) : QObject(parent) {}

// Null because websites belong to no server; code shared with server collections must check for
// it.
OmConnection *OmWebsites::connection() const { return nullptr; }

int OmWebsites::count() const { return int(m_map.size()); }

OmWebsite OmWebsites::at(int index) const
{
    if (index < 0 || index >= count())
        return OmWebsite();
    return std::next(m_map.cbegin(), index).value();
}

OmWebsite OmWebsites::get(int id) const { return m_map.value(id); }

OmWebsite OmWebsites::get(const OmWebsiteRef &ref) const { return get(ref.websiteId); }

// A held entry is changed in place through this reference, and no updated signal is emitted for
// it.
OmWebsite &OmWebsites::ref(const OmWebsiteRef &ref)
{
    return EntryMapMerge::heldOrDefault(m_map, ref.websiteId);
}

const OmWebsite &OmWebsites::value(const OmWebsiteRef &ref) const
{
    return EntryMapMerge::heldOrDefault(m_map, ref.websiteId);
}

bool OmWebsites::contains(const OmWebsiteRef &ref) const { return m_map.contains(ref.websiteId); }

OmWebsiteList OmWebsites::values() const { return m_map.values(); }

void mergeWebsiteMaps(const OmWebsiteMap &oldMap, const OmWebsiteMap &newMap,
                      OmWebsiteMap &added, OmWebsiteMap &updated, OmWebsiteMap &removed)
{
    mergeKeyedMaps(oldMap, newMap, added, updated, removed);
}
