#include "model/omscreen.h"

#include "connection/omconnection.h"
#include "model/omcamera.h"
#include "model/omcameras.h"
#include "model/omgroups.h"

#include <QCoreApplication>

namespace {

// Runs when the application object is built, so that the values and the maps announced by the
// collection travel in QVariant values and queued signals from the start.
void registerOmScreenMetaTypes()
{
    qRegisterMetaType<OmScreen>("OmScreen");
    qRegisterMetaType<OmScreenMap>("OmScreenMap");
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerOmScreenMetaTypes)

OmScreen::OmScreen(OmConnection *connection) : m_connection(connection) {}

bool OmScreen::operator==(const OmScreen &other) const
{
    return m_connection == other.m_connection && m_id == other.m_id && m_name == other.m_name
        && m_cameraRef == other.m_cameraRef && m_groupRef == other.m_groupRef
        && m_displayCode == other.m_displayCode;
}

bool OmScreen::isNull() const
{
    return !m_connection && m_id <= 0 && m_name.isEmpty();
}

OmCamera OmScreen::camera() const
{
    const OmCameras *cameras = m_connection ? m_connection->cameras() : nullptr;
    return cameras ? cameras->get(m_cameraRef) : OmCamera();
}

OmGroup OmScreen::group() const
{
    const OmGroups *groups = m_connection ? m_connection->groups() : nullptr;
    return groups ? groups->get(m_groupRef) : OmGroup();
}

bool OmScreen::hasCamera() const
{
    return camera().isValid();
}

bool OmScreen::hasGroup() const
{
    return !group().isNull();
}
