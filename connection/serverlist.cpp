#include "connection/serverlist.h"

#include <QJsonArray>
#include <QJsonObject>

namespace ServerList {

OmConnectionList readEntries(OmConnection *connection, OmServer &record,
                             const QJsonArray &servers, const Keys &keys,
                             const QString &nodeScheme, Ports &ports)
{
    OmConnectionList candidates;
    for (const QJsonValue &value : servers) {
        const QJsonObject entry = value.toObject();
        const int id = entry.value(QStringLiteral("id")).toInt();
        const QString name = entry.value(QStringLiteral("name")).toString();
        if (id == 0) {
            ports.live = entry.value(keys.livePort).toInt();
            ports.control = entry.value(keys.controlPort).toInt();
            ports.records = entry.value(keys.recordsPort).toInt();
            if (name.compare(QLatin1String("ormelian"), Qt::CaseInsensitive) != 0)
                record.setName(name);
        } else if (connection->isMaster()) {
            const OmServer node = connection->nodeRecord(
                name, nodeScheme, entry.value(QStringLiteral("host")).toString(),
                entry.value(keys.httpPort).toInt());
            OmConnection *candidate = connection->newNodeConnection(node, connection);
            connection->adoptNode(candidate, entry.value(keys.nodeId).toInt(), name);
            candidates.append(candidate);
        }
    }
    return candidates;
}

} // namespace ServerList
