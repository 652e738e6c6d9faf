#pragma once

#include <functional>

// Keys of the fresh list that the held one lacks go to added, keys gone to removed (held value),
// keys whose value differs to updated (fresh value).
//
// Both maps are walked side by side in key order, once, and each entry is appended at the end of
// its result: a list of tens of thousands of entries costs one comparison per entry. A first list
// (nothing held) or an empty one is shared whole rather than copied entry by entry.
template<class Map>
void mergeKeyedMaps(const Map &held, const Map &fresh, Map &added, Map &updated, Map &removed)
{
    if (held.isEmpty() && added.isEmpty()) {
        added = fresh;
        return;
    }
    if (fresh.isEmpty() && removed.isEmpty()) {
        removed = held;
        return;
    }
    auto old = held.cbegin();
    auto now = fresh.cbegin();
    while (old != held.cend() || now != fresh.cend()) {
        if (now == fresh.cend() || (old != held.cend() && old.key() < now.key())) {
            removed.insert(removed.cend(), old.key(), old.value());
            ++old;
        } else if (old == held.cend() || now.key() < old.key()) {
            added.insert(added.cend(), now.key(), now.value());
            ++now;
        } else {
            if (old.value() != now.value())
                updated.insert(updated.cend(), now.key(), now.value());
            ++old;
            ++now;
        }
    }
}

// Puts value under key in fresh, or the held value of that key when the two are equal: the lists
// then share that object's data and the value read anew is freed at once. Otherwise a large list
// read again is held twice over, the held objects and their equal fresh copies, until the fresh
// list replaces the held one.
// same tells two objects alike in every field (an operator== that leaves one out keeps the held
// object's value of it otherwise).
template<class Map, class Same = std::equal_to<typename Map::mapped_type>>
void insertKeepingHeld(const Map &held, Map &fresh, const typename Map::key_type &key,
                       const typename Map::mapped_type &value, Same same = Same())
{
    const auto kept = held.constFind(key);
    fresh.insert(key, kept != held.cend() && same(kept.value(), value) ? kept.value() : value);
}
