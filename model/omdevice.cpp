/*
 * Defines equality, nullness and naming for devices. A device keeps a bare connection pointer and
 * asks it for the root and node identifiers only inside ref(), so the connection must still exist
 * then.
 */
#include "model/omdevice.h"

#include "connection/omconnection.h"

#include <QCoreApplication>

OmDevice::OmDevice(OmConnection *connection) : m_connection(connection) {}

bool OmDevice::operator==(const OmDevice &other) const
{
    return m_id == other.m_id && m_name == other.m_name && m_streamUrl == other.m_streamUrl
        && m_isV2 == other.m_isV2 && m_cameraId == other.m_cameraId
        && m_playerOffset == other.m_playerOffset && m_connection == other.m_connection;
}

bool OmDevice::isNull() const
{
    return !m_connection && m_id.isNull() && m_name.isEmpty() && m_streamUrl.isEmpty();
}

OmDeviceRef OmDevice::ref() const
{
    // The pointer is tested separately, because a device with an id but no connection is not null.
    if (isNull() || !m_connection)
        return OmDeviceRef();
    return OmDeviceRef(m_connection->rootId(), m_connection->nodeId(), m_id);
}

namespace {

void registerOmDeviceMetaTypes()
{
    qRegisterMetaType<OmDevice>("OmDevice");
    qRegisterMetaType<OmDeviceMap>("OmDeviceMap");
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerOmDeviceMetaTypes)
