#pragma once

#include "connection/omconnection.h"
#include "model/keyedmaps.h"
#include "model/listreader.h"
#include "model/omcollection.h"

#include <QMap>

#include <iterator>

// The lookups of a collection read from its server node: the node's own objects are held in a
// map by key, lookups naming another node of the cluster are routed to that node's collection
// of the same kind (Derived), and every miss gives a default object.
template<class Derived, class T, class Ref, class Key>
class OmKeyedCollection : public OmCollection<T, Ref, Key>
{
public:
    using Map = QMap<Key, T>;

    OmConnection *connection() const override { return m_connection; }
    int count() const override { return int(held.size()); }

    // Walks the map from its first entry: a loop over the collection walks begin() to end().
    T at(int index) const override
    {
        if (index < 0 || index >= count())
            return T();
        return std::next(held.cbegin(), index).value();
    }

    virtual T get(const Key &key, int nodeId) const
    {
        if (!isOwnNode(nodeId)) {
            const Derived *other = nodeCollection(nodeId);
            return other ? other->get(key, nodeId) : T();
        }
        return held.value(key, T());
    }

    T get(const Ref &ref) const override
    {
        if (!m_connection || ref.rootId() != m_connection->rootId())
            return T();
        return get(keyOf(ref), ref.nodeId());
    }

    virtual T &ref(const Key &key, int nodeId)
    {
        if (!isOwnNode(nodeId)) {
            if (Derived *other = nodeCollection(nodeId))
                return other->ref(key, nodeId);
        } else {
            auto it = held.find(key);
            if (it != held.end())
                return it.value();
        }
        return missed();
    }

    T &ref(const Ref &ref) override { return this->ref(keyOf(ref), ref.nodeId()); }

    virtual const T &value(const Key &key, int nodeId) const
    {
        if (!isOwnNode(nodeId)) {
            if (const Derived *other = nodeCollection(nodeId))
                return other->value(key, nodeId);
        } else {
            auto it = held.constFind(key);
            if (it != held.constEnd())
                return it.value();
        }
        return missed();
    }

    const T &value(const Ref &ref) const override { return value(keyOf(ref), ref.nodeId()); }
    bool contains(const Ref &ref) const override { return !get(ref).isNull(); }
    QList<T> values() const override { return held.values(); }
    // The node's own objects in key order, read in place: a walk that may stop early, or that
    // runs on a clock, copies nothing.
    typename Map::const_iterator begin() const { return held.cbegin(); }
    typename Map::const_iterator end() const { return held.cend(); }

protected:
    explicit OmKeyedCollection(OmConnection *connection) : m_connection(connection) {}

    virtual Key keyOf(const Ref &ref) const = 0;
    // The collection of this kind that a node connection holds; null when it holds none.
    virtual Derived *collectionOf(OmConnection *node) const = 0;

    // The collection of another node of the cluster; null when there is none, or when the node
    // would route back here.
    Derived *nodeCollection(int nodeId) const
    {
        OmConnection *node = m_connection ? m_connection->nodeConnection(nodeId) : nullptr;
        Derived *other = node ? collectionOf(node) : nullptr;
        return static_cast<const OmKeyedCollection *>(other) == this ? nullptr : other;
    }

    // The default object, reset before each miss is handed out so that a write through a
    // returned reference never leaks into later misses.
    T &missed() const
    {
        m_default = T();
        return m_default;
    }

    // Replaces the held objects by a fresh list; true when the list changed.
    bool replaceHeld(const Map &fresh, Map &added, Map &updated, Map &removed)
    {
        mergeKeyedMaps(held, fresh, added, updated, removed);
        held = fresh;
        return !added.isEmpty() || !updated.isEmpty() || !removed.isEmpty();
    }

    // The same for a list a ListReader read: the difference it found stands while the held map
    // is still the one it was compared with. A change made here meanwhile (a state line of the
    // control channel) parted the two, and the lists are compared again.
    bool replaceHeld(const typename ListReader<Map>::Result &read, Map &added, Map &updated,
                     Map &removed)
    {
        if (!held.isSharedWith(read.basis))
            return replaceHeld(read.fresh, added, updated, removed);
        held = read.fresh;
        added = read.added;
        updated = read.updated;
        removed = read.removed;
        return !added.isEmpty() || !updated.isEmpty() || !removed.isEmpty();
    }

    // A lookup without a node (-1), or without a connection, is one of this node.
    bool isOwnNode(int nodeId) const
    {
        return nodeId == -1 || !m_connection || nodeId == m_connection->nodeId();
    }

    Map held;

private:
    OmConnection *m_connection = nullptr;
    mutable T m_default;
};
