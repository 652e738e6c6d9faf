#include "model/omcommand.h"

#include "connection/omconnection.h"

#include <QCoreApplication>

OmCommand::OmCommand(OmConnection *connection)
{
    if (connection) {
        m_rootId = connection->rootId();
        m_nodeId = connection->nodeId();
    }
}

bool OmCommand::operator==(const OmCommand &other) const
{
    return m_rootId == other.m_rootId && m_nodeId == other.m_nodeId && m_id == other.m_id
        && m_name == other.m_name;
}

OmCommandRef OmCommand::ref() const
{
    if (isNull())
        return OmCommandRef();
    return OmCommandRef(m_rootId, m_nodeId, m_id);
}

namespace {

// Runs when the application object is built, so that command maps travel in queued signals
// and QVariant values from the start.
void registerOmCommandMetaTypes()
{
    qRegisterMetaType<OmCommand>("OmCommand");
    qRegisterMetaType<OmCommandMap>("OmCommandMap");
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerOmCommandMetaTypes)
