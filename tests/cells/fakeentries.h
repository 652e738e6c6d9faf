#pragma once

#include "model/omdatetimes.h"
#include "model/omimages.h"
#include "model/omkeyedcollection.h"
#include "model/omwebsites.h"

// A collection of the profile's entries (websites, images or date-times) whose content the test
// sets; each change is announced with updated as the real collections do.
template<class Collection, class Map>
class FakeEntries : public Collection
{
public:
    void fetch() override {}

    void set(const Map &fresh)
    {
        Map added, updated, removed;
        mergeKeyedMaps(this->m_map, fresh, added, updated, removed);
        this->m_map = fresh;
        emit this->updated(added, updated, removed);
    }
    // Announces the entry as updated without changing it (an edit the collection noticed).
    void touch(int id)
    {
        Map updated{{id, this->m_map.value(id)}};
        emit this->updated(Map(), updated, Map());
    }
    int followers() const { return this->receivers(followSignal()); }

private:
    static const char *followSignal();
};

using FakeImages = FakeEntries<OmImages, OmImageMap>;
using FakeWebsites = FakeEntries<OmWebsites, OmWebsiteMap>;
using FakeDateTimes = FakeEntries<OmDateTimes, OmDateTimeMap>;

template<> inline const char *FakeImages::followSignal()
{
    return SIGNAL(updated(OmImageMap, OmImageMap, OmImageMap));
}
template<> inline const char *FakeWebsites::followSignal()
{
    return SIGNAL(updated(OmWebsiteMap, OmWebsiteMap, OmWebsiteMap));
}
template<> inline const char *FakeDateTimes::followSignal()
{
    return SIGNAL(updated(OmDateTimeMap, OmDateTimeMap, OmDateTimeMap));
}
