/*
 * Fits the keyed collection template to devices, with a membership test that follows the node
 * named in the reference.
 */
#include "model/omdevices.h"

#include "connection/omconnection.h"

OmDevices::OmDevices(OmConnection *connection, QObject *parent)
    : QObject(parent), OmKeyedCollection(connection)
{
}

OmDevices *OmDevices::collectionOf(OmConnection *node) const
{
    return node->devices();
}

bool OmDevices::contains(const OmDeviceRef &ref) const
{
    // Another root identifier is answered here, without asking any node.
    if (!connection() || ref.rootId() != connection()->rootId())
        return false;
    if (ref.nodeId() == connection()->nodeId())
        return held.contains(ref.deviceId());
    const OmDevices *other = nodeCollection(ref.nodeId());
    return other ? other->contains(ref) : false;
}
