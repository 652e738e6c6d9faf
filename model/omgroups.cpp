#include "omgroups.h"

#include "omconnection.h"

OmGroups::OmGroups(OmConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

bool OmGroups::isOwnNode(int nodeId) const
{
    return nodeId == -1 || !m_connection || nodeId == m_connection->nodeId();
}

OmGroups *OmGroups::nodeGroups(int nodeId) const
{
    OmConnection *node = m_connection ? m_connection->nodeConnection(nodeId) : nullptr;
    OmGroups *groups = node ? node->groups() : nullptr;
    return groups == this ? nullptr : groups;
}

OmGroup OmGroups::at(int index) const
{
    if (index < 0 || index >= count())
        return OmGroup(nullptr);
    return groupMap.values().at(index);
}

OmGroup OmGroups::get(int id, int nodeId) const
{
    if (!isOwnNode(nodeId)) {
        const OmGroups *other = nodeGroups(nodeId);
        return other ? other->get(id, nodeId) : OmGroup(nullptr);
    }
    return groupMap.value(id, OmGroup(nullptr));
}

OmGroup OmGroups::get(const OmGroupRef &ref) const
{
    if (!m_connection || ref.rootId() != m_connection->rootId())
        return OmGroup(nullptr);
    return get(ref.groupId(), ref.nodeId());
}

OmGroup &OmGroups::ref(int id, int nodeId)
{
    if (!isOwnNode(nodeId)) {
        if (OmGroups *other = nodeGroups(nodeId))
            return other->ref(id, nodeId);
    } else {
        auto it = groupMap.find(id);
        if (it != groupMap.end())
            return it.value();
    }
    m_defaultGroup = OmGroup(nullptr);
    return m_defaultGroup;
}

OmGroup &OmGroups::ref(const OmGroupRef &ref)
{
    return this->ref(ref.groupId(), ref.nodeId());
}

const OmGroup &OmGroups::value(int id, int nodeId) const
{
    if (!isOwnNode(nodeId)) {
        if (const OmGroups *other = nodeGroups(nodeId))
            return other->value(id, nodeId);
    } else {
        auto it = groupMap.constFind(id);
        if (it != groupMap.constEnd())
            return it.value();
    }
    m_defaultGroup = OmGroup(nullptr);
    return m_defaultGroup;
}

const OmGroup &OmGroups::value(const OmGroupRef &ref) const
{
    return value(ref.groupId(), ref.nodeId());
}

bool OmGroups::contains(const OmGroupRef &ref) const
{
    return !get(ref).isNull();
}

Layout OmGroups::readLayout(int cols, int rows, const QJsonArray &grid)
{
    if (cols < 0 || rows < 0 || cols > Layout::MaxSide || rows > Layout::MaxSide)
        return Layout();
    Layout layout(cols, rows);
    for (int y = 0; y < grid.size(); ++y) {
        const QJsonArray row = grid.at(y).toArray();
        for (int x = 0; x < row.size(); ++x)
            layout.set(x, y, row.at(x).toInt());
    }
    layout.update();
    return layout;
}

void OmGroups::replaceGroups(const OmGroupMap &fresh)
{
    OmGroupMap added;
    OmGroupMap changed;
    OmGroupMap removed;
    mergeGroupMaps(groupMap, fresh, added, changed, removed);
    groupMap = fresh;
    if (!added.isEmpty() || !changed.isEmpty() || !removed.isEmpty())
        emit updated(added, changed, removed);
}

void mergeGroupMaps(const OmGroupMap &held, const OmGroupMap &fresh, OmGroupMap &added,
                    OmGroupMap &updated, OmGroupMap &removed)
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
