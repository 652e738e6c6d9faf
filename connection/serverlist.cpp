/*
 * Turns a server list into the ports and name of the server itself and, on a master, into
 * candidate connections for the other nodes. The size check comes before the loop, so an oversized
 * list creates no connections at all, while the server's own entry is still read.
 */
#include "connection/serverlist.h"

#include <QJsonArray>
#include <QJsonObject>

namespace ServerList {

bool refusesNodes(const OmConnection *connection, const QJsonArray &servers)
{
    // The server's own entry aside; a list of several own entries is refused a little sooner.
    const qsizetype nodes = servers.size() - 1;
    // With one own entry, 1001 entries make 1000 nodes and pass; 1002 are refused. An empty list
    // gives -1 and passes.
    if (nodes <= MaxNodes)
        return false;
    qWarning("[%s] The server list names %lld further servers, more than the %d a cluster can "
             "have: its servers are not taken, and those known stay as they are.",
             qUtf8Printable(connection->server().name()), static_cast<long long>(nodes), MaxNodes);
    return true;
}

OmConnectionList readEntries(OmConnection *connection, OmServer &record,
                             const QJsonArray &servers, const Keys &keys,
                             const QString &nodeScheme, Ports &ports, bool &nodesRead)
{
    OmConnectionList candidates;
    // On a connection that is not a master the check is skipped, so nothing is logged and
    // nodesRead is true although no candidates follow.
    nodesRead = !connection->isMaster() || !refusesNodes(connection, servers);
    for (const QJsonValue &value : servers) {
        const QJsonObject entry = value.toObject();
        const int id = entry.value(QStringLiteral("id")).toInt();
        const QString name = entry.value(QStringLiteral("name")).toString();
        // A missing or non-numeric id also reads as 0 and is taken as the server's own entry.
        if (id == 0) {
            ports.live = entry.value(keys.livePort).toInt();
            ports.control = entry.value(keys.controlPort).toInt();
            ports.records = entry.value(keys.recordsPort).toInt();
            if (name.compare(QLatin1String("ormelian"), Qt::CaseInsensitive) != 0)
                record.setName(name);
        } else if (connection->isMaster() && nodesRead) {
            const OmServer node = connection->nodeRecord(
                name, nodeScheme, entry.value(QStringLiteral("host")).toString(),
                entry.value(keys.httpPort).toInt());
            OmConnection *candidate = connection->newNodeConnection(node, connection);
            // The node's id comes from the generation's own key; "id" only separates the server's
            // entry from the others.
            connection->adoptNode(candidate, entry.value(keys.nodeId).toInt(), name);
            candidates.append(candidate);
        }
    }
    return candidates;
}

} // namespace ServerList
