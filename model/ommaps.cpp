/*
 * Finds a camera's stream map, and the camera of a stream map, beside the plan map lookups of the
 * base class. Lookups by camera for another node are passed to that node's collection.
 */
#include "model/ommaps.h"

#include <QCoreApplication>

namespace {

void registerOmMapsMetaType()
{
    qRegisterMetaType<OmMaps *>("OmMaps*");
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerOmMapsMetaType)

OmMaps::OmMaps(OmConnection *connection, QObject *parent) : QObject(parent), OmKeyedCollection(connection) {}

OmMaps *OmMaps::collectionOf(OmConnection *node) const
{
    // nodeCollection() calls this only with a node that is not null.
    return node->maps();
}

const OmMap &OmMaps::mapOfCamera(int cameraId, int nodeId) const
{
    // Node -1 is looked up as a node here, not taken as this one.
    if (connection() && nodeId == connection()->nodeId()) {
        auto it = streamMaps.constFind(cameraId);
        if (it != streamMaps.constEnd())
            return it.value();
    } else if (const OmMaps *other = nodeCollection(nodeId)) {
        return other->mapOfCamera(cameraId, nodeId);
    }
    // The default object is shared and reset at each miss, so copy it if it must outlast the next
    // lookup.
    return missed();
}

OmCameraRef OmMaps::cameraOfMap(const OmMapRef &map) const
{
    for (auto it = streamMaps.cbegin(); it != streamMaps.cend(); ++it) {
        if (it.value().uuid() == map.mapId())
            return OmCameraRef(connection() ? connection()->rootId() : QUuid(), map.nodeId(), it.key());
    }
    return OmCameraRef();
}
