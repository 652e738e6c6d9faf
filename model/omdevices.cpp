#include "model/omdevices.h"

#include "connection/omconnection.h"

OmDevices::OmDevices(OmConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

bool OmDevices::isOwnNode(int nodeId) const
{
    return nodeId == -1 || !m_connection || nodeId == m_connection->nodeId();
}

OmDevices *OmDevices::nodeDevices(int nodeId) const
{
    OmConnection *node = m_connection ? m_connection->nodeConnection(nodeId) : nullptr;
    OmDevices *devices = node ? node->devices() : nullptr;
    return devices == this ? nullptr : devices;
}

OmDevice OmDevices::at(int index) const
{
    if (index < 0 || index >= count())
        return OmDevice();
    return (deviceMap.cbegin() + index).value();
}

OmDevice OmDevices::get(const QUuid &id, int nodeId) const
{
    if (!isOwnNode(nodeId)) {
        const OmDevices *other = nodeDevices(nodeId);
        return other ? other->get(id, nodeId) : OmDevice();
    }
    return deviceMap.value(id, OmDevice());
}

OmDevice OmDevices::get(const OmDeviceRef &ref) const
{
    if (!m_connection || ref.rootId() != m_connection->rootId())
        return OmDevice();
    return get(ref.deviceId(), ref.nodeId());
}

OmDevice &OmDevices::ref(const QUuid &id, int nodeId)
{
    if (!isOwnNode(nodeId)) {
        if (OmDevices *other = nodeDevices(nodeId))
            return other->ref(id, nodeId);
    } else {
        auto it = deviceMap.find(id);
        if (it != deviceMap.end())
            return it.value();
    }
    m_defaultDevice = OmDevice();
    return m_defaultDevice;
}

OmDevice &OmDevices::ref(const OmDeviceRef &ref)
{
    return this->ref(ref.deviceId(), ref.nodeId());
}

const OmDevice &OmDevices::value(const QUuid &id, int nodeId) const
{
    if (!isOwnNode(nodeId)) {
        if (const OmDevices *other = nodeDevices(nodeId))
            return other->value(id, nodeId);
    } else {
        auto it = deviceMap.constFind(id);
        if (it != deviceMap.constEnd())
            return it.value();
    }
    m_defaultDevice = OmDevice();
    return m_defaultDevice;
}

const OmDevice &OmDevices::value(const OmDeviceRef &ref) const
{
    return value(ref.deviceId(), ref.nodeId());
}

bool OmDevices::contains(const OmDeviceRef &ref) const
{
    if (!m_connection || ref.rootId() != m_connection->rootId())
        return false;
    // A reference without a node (-1) names no node and is reported absent.
    if (ref.nodeId() == m_connection->nodeId())
        return deviceMap.contains(ref.deviceId());
    const OmDevices *other = nodeDevices(ref.nodeId());
    return other ? other->contains(ref) : false;
}

void OmDevices::replaceDevices(const OmDeviceMap &fresh)
{
    OmDeviceMap added;
    OmDeviceMap changed;
    OmDeviceMap removed;
    diff(deviceMap, fresh, added, changed, removed);
    deviceMap = fresh;
    if (!added.isEmpty() || !changed.isEmpty() || !removed.isEmpty())
        emit updated(added, changed, removed);
}

void OmDevices::diff(const OmDeviceMap &held, const OmDeviceMap &fresh, OmDeviceMap &added,
                     OmDeviceMap &updated, OmDeviceMap &removed)
{
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (!fresh.contains(it.key()))
            removed.insert(it.key(), it.value());
    }
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
        const auto heldDevice = held.constFind(it.key());
        if (heldDevice == held.cend())
            added.insert(it.key(), it.value());
        else if (heldDevice.value() != it.value())
            updated.insert(it.key(), it.value());
    }
}
