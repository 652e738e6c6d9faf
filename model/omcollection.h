#pragma once

#include <QList>

class OmConnection;

// What every collection of server objects answers: one collection of each kind per
// connection, keyed by object identifier, resolving references across the nodes of a cluster.
template<class T, class Ref, class Key>
class OmCollection
{
public:
    virtual void fetch() = 0;
    virtual OmConnection *connection() const = 0;
    virtual int count() const = 0;
    virtual T at(int index) const = 0;
    virtual T get(const Ref &ref) const = 0;
    virtual T &ref(const Ref &ref) = 0;
    virtual const T &value(const Ref &ref) const = 0;
    virtual bool contains(const Ref &ref) const = 0;
    virtual QList<T> values() const = 0;
};
