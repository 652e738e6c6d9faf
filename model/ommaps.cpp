#include "ommaps.h"

#include "omconnection.h"

OmMaps::OmMaps(OmConnection *connection, QObject *parent) : QObject(parent), m_connection(connection) {}

bool OmMaps::isOwnNode(int nodeId) const
{
    return nodeId == -1 || !m_connection || nodeId == m_connection->nodeId();
}

OmMaps *OmMaps::nodeMaps(int nodeId) const
{
    OmConnection *node = m_connection ? m_connection->nodeConnection(nodeId) : nullptr;
    OmMaps *maps = node ? node->maps() : nullptr;
    return maps == this ? nullptr : maps;
}

OmMap OmMaps::at(int index) const
{
    if (index < 0 || index >= count())
        return OmMap();
    return mapMap.values().at(index);
}

OmMap OmMaps::get(const QString &uuid, int nodeId) const
{
    if (!isOwnNode(nodeId)) {
        const OmMaps *other = nodeMaps(nodeId);
        return other ? other->get(uuid, nodeId) : OmMap();
    }
    return mapMap.value(uuid, OmMap());
}

OmMap OmMaps::get(const OmMapRef &ref) const
{
    if (!m_connection || ref.rootId() != m_connection->rootId())
        return OmMap();
    return get(ref.mapId(), ref.nodeId());
}

OmMap &OmMaps::ref(const QString &uuid, int nodeId)
{
    if (!isOwnNode(nodeId)) {
        if (OmMaps *other = nodeMaps(nodeId))
            return other->ref(uuid, nodeId);
    } else {
        auto it = mapMap.find(uuid);
        if (it != mapMap.end())
            return it.value();
    }
    m_defaultMap = OmMap();
    return m_defaultMap;
}

OmMap &OmMaps::ref(const OmMapRef &ref)
{
    return this->ref(ref.mapId(), ref.nodeId());
}

const OmMap &OmMaps::value(const QString &uuid, int nodeId) const
{
    if (!isOwnNode(nodeId)) {
        if (const OmMaps *other = nodeMaps(nodeId))
            return other->value(uuid, nodeId);
    } else {
        auto it = mapMap.constFind(uuid);
        if (it != mapMap.constEnd())
            return it.value();
    }
    m_defaultMap = OmMap();
    return m_defaultMap;
}

const OmMap &OmMaps::value(const OmMapRef &ref) const
{
    return value(ref.mapId(), ref.nodeId());
}

bool OmMaps::contains(const OmMapRef &ref) const
{
    return get(ref).isValid();
}

const OmMap &OmMaps::mapOfCamera(int cameraId, int nodeId) const
{
    if (m_connection && nodeId == m_connection->nodeId()) {
        auto it = streamMaps.constFind(cameraId);
        if (it != streamMaps.constEnd())
            return it.value();
    } else if (const OmMaps *other = nodeMaps(nodeId)) {
        return other->mapOfCamera(cameraId, nodeId);
    }
    m_defaultMap = OmMap();
    return m_defaultMap;
}

OmCameraRef OmMaps::cameraOfMap(const OmMapRef &map) const
{
    for (auto it = streamMaps.cbegin(); it != streamMaps.cend(); ++it) {
        if (it.value().uuid() == map.mapId())
            return OmCameraRef(m_connection ? m_connection->rootId() : QUuid(), map.nodeId(), it.key());
    }
    return OmCameraRef();
}
