#pragma once

#include "connection/omconnection.h"

#include <QLatin1String>

class QJsonArray;

// The server list of the legacy and v1 generations: an array of entries, the one of id 0 for the
// server itself, every other one for a further server of its cluster.
namespace ServerList {

// The most further servers a cluster's list may name. A cluster of recording servers counts a
// few dozen; a list past this comes from a broken or hostile server, and making a connection for
// each of its entries would take the client's memory and time.
constexpr int MaxNodes = 1000;

// The list names more than MaxNodes further servers: its nodes are refused, logged once for the
// connection, and the cluster's nodes stay as they are. Every generation's list is checked so.
bool refusesNodes(const OmConnection *connection, const QJsonArray &servers);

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
// OmConnection::mergeNodes. nodesRead is false when the list's nodes were refused
// (refusesNodes): then there are no candidates, and the nodes held are not to be merged away.
OmConnectionList readEntries(OmConnection *connection, OmServer &record,
                             const QJsonArray &servers, const Keys &keys,
                             const QString &nodeScheme, Ports &ports, bool &nodesRead);

} // namespace ServerList
