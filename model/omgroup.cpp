#include "model/omgroup.h"

#include "model/omgroupref.h"

#include <QCoreApplication>

namespace {

// Runs when the application object is built, so that the values and the maps announced by the
// collection, and the group references kept in screens and cells, travel in QVariant values and
// queued signals from the start.
void registerOmGroupMetaTypes()
{
    qRegisterMetaType<OmGroup>("OmGroup");
    qRegisterMetaType<OmGroupMap>("OmGroupMap");
    qRegisterMetaType<OmGroupRef>("OmGroupRef");
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerOmGroupMetaTypes)

OmGroup::OmGroup(OmConnection *connection) : m_connection(connection) {}

bool OmGroup::operator==(const OmGroup &other) const
{
    return m_connection == other.m_connection && m_id == other.m_id && m_name == other.m_name
        && m_displayCode == other.m_displayCode && m_layout == other.m_layout
        && m_levels == other.m_levels && m_pushMode == other.m_pushMode
        && m_fullScreen == other.m_fullScreen && m_rows == other.m_rows && m_cols == other.m_cols
        && m_stayOnTop == other.m_stayOnTop && m_defaultLevelDuration == other.m_defaultLevelDuration
        && m_comments == other.m_comments;
}

bool OmGroup::isNull() const
{
    return !m_connection && m_id <= 0 && m_name.isEmpty();
}
