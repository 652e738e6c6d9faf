#include "omscreens.h"

#include "omconnection.h"

OmScreens::OmScreens(OmConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

bool OmScreens::isOwnNode(int nodeId) const
{
    return nodeId == -1 || !m_connection || nodeId == m_connection->nodeId();
}

OmScreens *OmScreens::nodeScreens(int nodeId) const
{
    OmConnection *node = m_connection ? m_connection->nodeConnection(nodeId) : nullptr;
    OmScreens *screens = node ? node->screens() : nullptr;
    return screens == this ? nullptr : screens;
}

OmScreen OmScreens::at(int index) const
{
    if (index < 0 || index >= count())
        return OmScreen();
    return screenMap.values().at(index);
}

OmScreen OmScreens::get(int id, int nodeId) const
{
    if (!isOwnNode(nodeId)) {
        const OmScreens *other = nodeScreens(nodeId);
        return other ? other->get(id, nodeId) : OmScreen();
    }
    return screenMap.value(id, OmScreen());
}

OmScreen OmScreens::get(const OmScreenRef &ref) const
{
    if (!m_connection || ref.rootId() != m_connection->rootId())
        return OmScreen();
    return get(ref.screenId(), ref.nodeId());
}

OmScreen &OmScreens::ref(int id, int nodeId)
{
    if (!isOwnNode(nodeId)) {
        if (OmScreens *other = nodeScreens(nodeId))
            return other->ref(id, nodeId);
    } else {
        auto it = screenMap.find(id);
        if (it != screenMap.end())
            return it.value();
    }
    m_defaultScreen = OmScreen();
    return m_defaultScreen;
}

OmScreen &OmScreens::ref(const OmScreenRef &ref)
{
    return this->ref(ref.screenId(), ref.nodeId());
}

const OmScreen &OmScreens::value(int id, int nodeId) const
{
    if (!isOwnNode(nodeId)) {
        if (const OmScreens *other = nodeScreens(nodeId))
            return other->value(id, nodeId);
    } else {
        auto it = screenMap.constFind(id);
        if (it != screenMap.constEnd())
            return it.value();
    }
    m_defaultScreen = OmScreen();
    return m_defaultScreen;
}

const OmScreen &OmScreens::value(const OmScreenRef &ref) const
{
    return value(ref.screenId(), ref.nodeId());
}

bool OmScreens::contains(const OmScreenRef &ref) const
{
    return !get(ref).isNull();
}

void OmScreens::setCamera(const OmScreenRef &screen, const OmCameraRef &camera)
{
    const int serverId = m_connection && m_connection->isMaster() ? camera.nodeId() : 0;
    setScreen(screen.screenId(), serverId, camera.cameraId(), 0);
}

void OmScreens::setGroup(const OmScreenRef &screen, const OmGroupRef &group)
{
    const int serverId = m_connection && m_connection->isMaster() ? group.nodeId() : 0;
    setScreen(screen.screenId(), serverId, 0, group.groupId());
}

void OmScreens::replaceScreens(const OmScreenMap &fresh)
{
    OmScreenMap added;
    OmScreenMap changed;
    OmScreenMap removed;
    mergeScreenMaps(screenMap, fresh, added, changed, removed);
    screenMap = fresh;
    if (!added.isEmpty() || !changed.isEmpty() || !removed.isEmpty())
        emit updated(added, changed, removed);
}

void mergeScreenMaps(const OmScreenMap &held, const OmScreenMap &fresh, OmScreenMap &added,
                     OmScreenMap &updated, OmScreenMap &removed)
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
