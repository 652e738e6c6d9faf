#pragma once

#include "connection/omconnection.h"

#include <QLatin1String>

class QJsonArray;

// The server list of the legacy and v1 generations: an array of entries, the one of id 0 for the
// server itself, every other one for a further server of its cluster.
namespace ServerList {

// How a generation names the members of an entry.
struct Keys
{
    QLatin1String livePort;
    QLatin1String controlPort;
    QLatin1String recordsPort;
    QLatin1String httpPort;
    QLatin1String nodeId;
};

// The ports of the server's own entry, with those a server uses when its list gives none.
struct Ports
{
    int live = 8000;
    int control = 8001;
    int records = 8002;
};

// Reads the entries for the connection: its own entry gives its ports and the name of its
// record (unless the default name "ormelian"); on a master, every other entry becomes a node
// connection reached over nodeScheme, adopted under its id. Returns those candidates, for
// OmConnection::mergeNodes.
OmConnectionList readEntries(OmConnection *connection, OmServer &record,
                             const QJsonArray &servers, const Keys &keys,
                             const QString &nodeScheme, Ports &ports);

} // namespace ServerList
