#pragma once

#include <QMap>

// What the profile-fed collections share: the fall-back entry handed out for a reference that
// is not held, and the map of a profile list.
namespace EntryMapMerge {

template<class T>
T &fallback()
{
    static T entry;
    entry = T();
    return entry;
}

template<class T>
T &heldOrDefault(QMap<int, T> &map, int id)
{
    const auto it = map.find(id);
    return it == map.end() ? fallback<T>() : it.value();
}

template<class T>
const T &heldOrDefault(const QMap<int, T> &map, int id)
{
    const auto it = map.constFind(id);
    return it == map.cend() ? fallback<T>() : it.value();
}

// A profile list as a map by identifier: a later entry with the same identifier wins.
template<class T>
QMap<int, T> toMap(const QList<T> &list)
{
    QMap<int, T> map;
    for (const T &entry : list)
        map.insert(entry.id, entry);
    return map;
}

} // namespace EntryMapMerge
