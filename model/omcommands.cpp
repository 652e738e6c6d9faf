#include "model/omcommands.h"

#include "connection/omconnection.h"

OmCommands::OmCommands(OmConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

bool OmCommands::isOwnNode(int nodeId) const
{
    return nodeId == -1 || !m_connection || nodeId == m_connection->nodeId();
}

OmCommands *OmCommands::nodeCommands(int nodeId) const
{
    OmConnection *node = m_connection ? m_connection->nodeConnection(nodeId) : nullptr;
    OmCommands *commands = node ? node->commands() : nullptr;
    return commands == this ? nullptr : commands;
}

OmCommand OmCommands::at(int index) const
{
    if (index < 0 || index >= count())
        return OmCommand();
    return (commandMap.cbegin() + index).value();
}

OmCommand OmCommands::get(int id, int nodeId) const
{
    if (!isOwnNode(nodeId)) {
        const OmCommands *other = nodeCommands(nodeId);
        return other ? other->get(id, nodeId) : OmCommand();
    }
    return commandMap.value(id, OmCommand());
}

OmCommand OmCommands::get(const OmCommandRef &ref) const
{
    if (!m_connection || ref.rootId() != m_connection->rootId())
        return OmCommand();
    return get(ref.commandId(), ref.nodeId());
}

OmCommand &OmCommands::ref(int id, int nodeId)
{
    if (!isOwnNode(nodeId)) {
        if (OmCommands *other = nodeCommands(nodeId))
            return other->ref(id, nodeId);
    } else {
        auto it = commandMap.find(id);
        if (it != commandMap.end())
            return it.value();
    }
    m_defaultCommand = OmCommand();
    return m_defaultCommand;
}

OmCommand &OmCommands::ref(const OmCommandRef &ref)
{
    return this->ref(ref.commandId(), ref.nodeId());
}

const OmCommand &OmCommands::value(int id, int nodeId) const
{
    if (!isOwnNode(nodeId)) {
        if (const OmCommands *other = nodeCommands(nodeId))
            return other->value(id, nodeId);
    } else {
        auto it = commandMap.constFind(id);
        if (it != commandMap.constEnd())
            return it.value();
    }
    m_defaultCommand = OmCommand();
    return m_defaultCommand;
}

const OmCommand &OmCommands::value(const OmCommandRef &ref) const
{
    return value(ref.commandId(), ref.nodeId());
}

bool OmCommands::contains(const OmCommandRef &ref) const
{
    return get(ref).isValid();
}

void OmCommands::replaceCommands(const OmCommandMap &fresh)
{
    OmCommandMap added;
    OmCommandMap changed;
    OmCommandMap removed;
    mergeCommandMaps(commandMap, fresh, added, changed, removed);
    commandMap = fresh;
    if (!added.isEmpty() || !changed.isEmpty() || !removed.isEmpty())
        emit updated(added, changed, removed);
}

void mergeCommandMaps(const OmCommandMap &held, const OmCommandMap &fresh, OmCommandMap &added,
                      OmCommandMap &updated, OmCommandMap &removed)
{
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (!fresh.contains(it.key()))
            removed.insert(it.key(), it.value());
    }
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
        const auto heldCommand = held.constFind(it.key());
        if (heldCommand == held.cend())
            added.insert(it.key(), it.value());
        else if (heldCommand.value() != it.value())
            updated.insert(it.key(), it.value());
    }
}
