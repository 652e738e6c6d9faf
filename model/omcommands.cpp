/*
 * Fits the keyed collection template to commands by naming the collection to ask on another node,
 * and applies the shared map comparison to command maps.
 */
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

void mergeCommandMaps(const OmCommandMap &held, const OmCommandMap &fresh, OmCommandMap &added,
                      OmCommandMap &updated, OmCommandMap &removed)
{
    mergeKeyedMaps(held, fresh, added, updated, removed);
}
