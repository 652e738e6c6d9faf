#include "model/ommap.h"

#include "connection/omconnection.h"
#include "model/omcameras.h"

#include <QCoreApplication>

namespace {

// Runs when the application object is built, so that the values and the maps announced by the
// collection travel in QVariant values and queued signals from the start.
void registerOmMapMetaTypes()
{
    qRegisterMetaType<OmMap>("OmMap");
    qRegisterMetaType<OmMapMap>("OmMapMap");
    qRegisterMetaType<OmMapMapCamType>("OmMapMapCamType");
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerOmMapMetaTypes)

OmMap::OmMap(OmConnection *connection) : m_connection(connection)
{
    if (connection) {
        m_rootId = connection->rootId();
        m_nodeId = connection->nodeId();
    }
}

bool OmMap::operator==(const OmMap &other) const
{
    return m_rootId == other.m_rootId && m_nodeId == other.m_nodeId && m_uuid == other.m_uuid
        && m_name == other.m_name && m_version == other.m_version && m_cameraId == other.m_cameraId
        && m_type == other.m_type;
}

bool OmMap::isInAlarm() const
{
    const OmCameras *cameras = m_connection ? m_connection->cameras() : nullptr;
    if (!cameras)
        return false;
    for (const CameraPair &camera : m_cameras) {
        if (cameras->contains(camera.first, camera.second)
            && cameras->get(camera.first, camera.second).isInAlarm())
            return true;
    }
    return false;
}
