#pragma once

// Keys of the fresh list that the held one lacks go to added, keys gone to removed (held value),
// keys whose value differs to updated (fresh value).
template<class Map>
void mergeKeyedMaps(const Map &held, const Map &fresh, Map &added, Map &updated, Map &removed)
{
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (!fresh.contains(it.key()))
            removed.insert(it.key(), it.value());
    }
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
        auto old = held.constFind(it.key());
        if (old == held.cend())
            added.insert(it.key(), it.value());
        else if (old.value() != it.value())
            updated.insert(it.key(), it.value());
    }
}
