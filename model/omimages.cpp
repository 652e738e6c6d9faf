/*
 * Answers lookups in the profile's image map by position, by id or by reference; of a reference
 * only its imageId counts. Misses give a default image rather than an error.
 */
#include "model/omimages.h"

#include "model/entrymapmerge.h"
#include "model/keyedmaps.h"

OmImages::OmImages(QObject *parent) : QObject(parent) {}

OmConnection *OmImages::connection() const { return nullptr; }

int OmImages::count() const { return int(m_map.size()); }

OmImage OmImages::at(int index) const
{
    // Checked first because moving an iterator past the end of the map is undefined.
    if (index < 0 || index >= count())
        return OmImage();
    // Positions follow key order: with keys 2, 5 and 9, index 1 gives the entry of key 5.
    return std::next(m_map.cbegin(), index).value();
}

OmImage OmImages::get(int id) const { return m_map.value(id); }

OmImage OmImages::get(const OmImageRef &ref) const { return get(ref.imageId); }

OmImage &OmImages::ref(const OmImageRef &ref)
{
    return EntryMapMerge::heldOrDefault(m_map, ref.imageId);
}

const OmImage &OmImages::value(const OmImageRef &ref) const
{
    return EntryMapMerge::heldOrDefault(m_map, ref.imageId);
}

bool OmImages::contains(const OmImageRef &ref) const { return m_map.contains(ref.imageId); }

OmImageList OmImages::values() const { return m_map.values(); }

void mergeImageMaps(const OmImageMap &oldMap, const OmImageMap &newMap,
                      OmImageMap &added, OmImageMap &updated, OmImageMap &removed)
{
    mergeKeyedMaps(oldMap, newMap, added, updated, removed);
}
