/*
 * Copies the connection's values into a plain struct; a null connection leaves the defaults, with
 * a null rootId.
 */
#include "model/listsource.h"

#include "connection/omconnection.h"

ListSource ListSource::of(OmConnection *connection)
{
    ListSource source;
    source.connection = connection;
    if (!connection)
        return source;
    source.rootId = connection->rootId();
    source.isNode = !connection->isMaster();
    source.nodeId = connection->nodeId();
    return source;
}
