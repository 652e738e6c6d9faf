#include "model/omcommands.h"

#include "connection/omconnection.h"

OmCommands::OmCommands(OmConnection *connection, QObject *parent)
    : QObject(parent), OmKeyedCollection(connection)
{
}

OmCommands *OmCommands::collectionOf(OmConnection *node) const
{
    return node->commands();
}

void OmCommands::replaceCommands(const OmCommandMap &fresh)
{
    OmCommandMap added;
    OmCommandMap changed;
    OmCommandMap removed;
    if (replaceHeld(fresh, added, changed, removed))
        emit updated(added, changed, removed);
}

void OmCommands::replaceCommands(const CommandListReader::Result &read)
{
    OmCommandMap added;
    OmCommandMap changed;
    OmCommandMap removed;
    if (replaceHeld(read, added, changed, removed))
        emit updated(added, changed, removed);
}

void mergeCommandMaps(const OmCommandMap &held, const OmCommandMap &fresh, OmCommandMap &added,
                      OmCommandMap &updated, OmCommandMap &removed)
{
    mergeKeyedMaps(held, fresh, added, updated, removed);
}
