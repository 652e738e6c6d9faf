#pragma once

#include <QMap>

// What the profile-fed collections share: the comparison of two entry maps and the
// fall-back entry handed out for a reference that is not held.
namespace EntryMapMerge {

template<class T>
void merge(const QMap<int, T> &oldMap, const QMap<int, T> &newMap, QMap<int, T> &added,
           QMap<int, T> &updated, QMap<int, T> &removed)
{
    for (auto it = oldMap.cbegin(); it != oldMap.cend(); ++it) {
        if (!newMap.contains(it.key()))
            removed.insert(it.key(), it.value());
    }
    for (auto it = newMap.cbegin(); it != newMap.cend(); ++it) {
        const auto held = oldMap.constFind(it.key());
        if (held == oldMap.cend())
            added.insert(it.key(), it.value());
        else if (held.value() != it.value())
            updated.insert(it.key(), it.value());
    }
}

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
