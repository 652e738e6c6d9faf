#pragma once

#include "connection/omconnection.h"
#include "model/keyedmaps.h"
#include "model/listreader.h"
#include "model/omcollection.h"
#include "model/pendinglistreply.h"

#include <QList>
#include <QMap>
#include <QSet>

#include <functional>
#include <iterator>
#include <utility>

// The lookups of a collection read from its server node: the node's own objects are held in a
// map by key, lookups naming another node of the cluster are routed to that node's collection
// of the same kind (Derived), and every miss gives a default object.
//
// A list read on a worker thread is read from the answer as the server sent it: a change that a
// line of the control channel brings meanwhile (change()) is made again on the list when it lands,
// so that the list does not undo it.
template<class Derived, class T, class Ref, class Key>
class OmKeyedCollection : public OmCollection<T, Ref, Key>
{
public:
    using Map = QMap<Key, T>;
    using Edit = std::function<void(T &object)>;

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

    // A write through the reference while a list is being read is not made again on the list:
    // the list is then compared whole with what is held, and the write is undone. Changes go
    // through change().
    virtual T &ref(const Key &key, int nodeId)
    {
        if (!isOwnNode(nodeId)) {
            if (Derived *other = nodeCollection(nodeId))
                return other->ref(key, nodeId);
        } else {
            auto it = held.find(key);
            if (it != held.end()) {
                if (m_reading.active)
                    m_reading.heldMoved = true;
                return it.value();
            }
        }
        return missed();
    }

    T &ref(const Ref &ref) override { return this->ref(keyOf(ref), ref.nodeId()); }

    // Changes the held object by edit and returns it as changed; a null object, and nothing
    // changed, when none is held. edit is kept while a list is being read and made again on the
    // list when it lands: it may run twice, and so uses only what it captured by value.
    T change(const Key &key, int nodeId, const Edit &edit)
    {
        if (!isOwnNode(nodeId)) {
            Derived *other = nodeCollection(nodeId);
            return other ? other->change(key, nodeId, edit) : T();
        }
        auto it = held.find(key);
        if (it == held.end())
            return T();
        edit(it.value());
        if (m_reading.active)
            m_reading.edits.append({key, edit});
        return it.value();
    }

    T change(const Ref &ref, const Edit &edit) { return change(keyOf(ref), ref.nodeId(), edit); }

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

    using Reader = ListReader<Map>;

    // Replaces the held objects by a fresh list; true when the list changed.
    bool replaceHeld(const Map &fresh, Map &added, Map &updated, Map &removed)
    {
        if (m_reading.active)
            m_reading.heldMoved = true;
        return mergeHeld(fresh, added, updated, removed);
    }

    // Replaces the held objects by a fresh list and announces the difference, if any, with the
    // collection's updated signal.
    void replaceList(const Map &fresh)
    {
        Map added;
        Map updated;
        Map removed;
        if (replaceHeld(fresh, added, updated, removed))
            announce(added, updated, removed);
    }

    // The same for a list that readList read, with the changes made since it began.
    void replaceList(const typename Reader::Result &read)
    {
        Map added;
        Map updated;
        Map removed;
        if (replaceRead(read, added, updated, removed))
            announce(added, updated, removed);
    }

    // Starts reading a list's answer on reader (on a worker thread for a large one); the changes
    // made from now on until the reader hands its result over are kept for it.
    void readList(Reader &reader, const QByteArray &body, const typename Reader::Read &read)
    {
        m_reading = Reading();
        m_reading.active = true;
        reader.start(body, read, held);
    }

    // What the reader of a list of kind ("camera", "group") hands its result to: a list read
    // replaces the held objects; one that could not be read leaves them as they are, logged.
    void takeList(const typename Reader::Result &read, const char *kind)
    {
        if (read.readable) {
            replaceList(read);
            return;
        }
        endReading();
        PendingListReply::warnUnreadable(connection(), kind, read.refusal);
    }

    // A reading that ends without replacing the held objects: its kept changes are let go.
    void endReading() { m_reading = Reading(); }

    // The held objects replaced by a list read, into which the changes made during the reading
    // are made again. The difference found on the worker stands for every object that no change
    // touched, while the held map is the one it was compared with (the same, or that one with
    // only those changes); otherwise the list is compared again whole.
    bool replaceRead(const typename Reader::Result &read, Map &added, Map &updated, Map &removed)
    {
        const Reading reading = std::exchange(m_reading, Reading());
        const bool sameBasis =
            !reading.heldMoved && (!reading.edits.isEmpty() || held.isSharedWith(read.basis));
        if (reading.edits.isEmpty()) {
            if (!sameBasis)
                return mergeHeld(read.fresh, added, updated, removed);
            held = read.fresh;
            added = read.added;
            updated = read.updated;
            removed = read.removed;
            return !added.isEmpty() || !updated.isEmpty() || !removed.isEmpty();
        }
        Map fresh = read.fresh;
        QSet<Key> touched;
        for (const auto &[key, edit] : reading.edits) {
            auto it = fresh.find(key);
            if (it != fresh.end())
                edit(it.value());
            touched.insert(key);
        }
        if (!sameBasis)
            return mergeHeld(fresh, added, updated, removed);
        added = read.added;
        updated = read.updated;
        removed = read.removed;
        for (const Key &key : std::as_const(touched)) {
            added.remove(key);
            updated.remove(key);
            removed.remove(key);
            const auto was = held.constFind(key);
            const auto now = fresh.constFind(key);
            if (was == held.cend() && now != fresh.cend())
                added.insert(key, now.value());
            else if (was != held.cend() && now == fresh.cend())
                removed.insert(key, was.value());
            else if (was != held.cend() && was.value() != now.value())
                updated.insert(key, now.value());
        }
        held = fresh;
        return !added.isEmpty() || !updated.isEmpty() || !removed.isEmpty();
    }

    // A lookup without a node (-1), or without a connection, is one of this node.
    bool isOwnNode(int nodeId) const
    {
        return nodeId == -1 || !m_connection || nodeId == m_connection->nodeId();
    }

    Map held;

private:
    // A list being read since readList: the changes made meanwhile, in their order, and whether
    // the held objects were written otherwise (through ref(), or replaced).
    struct Reading
    {
        bool active = false;
        bool heldMoved = false;
        QList<std::pair<Key, Edit>> edits;
    };

    bool mergeHeld(const Map &fresh, Map &added, Map &updated, Map &removed)
    {
        mergeKeyedMaps(held, fresh, added, updated, removed);
        held = fresh;
        return !added.isEmpty() || !updated.isEmpty() || !removed.isEmpty();
    }

    // Every collection of this kind announces a change with its signal updated(added, updated,
    // removed).
    void announce(const Map &added, const Map &updated, const Map &removed)
    {
        emit static_cast<Derived *>(this)->updated(added, updated, removed);
    }

    OmConnection *m_connection = nullptr;
    mutable T m_default;
    Reading m_reading;
};
