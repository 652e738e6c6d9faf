/*
 * Shows one map as a draggable leaf row, with an icon that tells whether the map is in alarm.
 * watchNode() finds the connection of the map's node, or waits for the master to announce it, and
 * then listens to that node's cameras and maps. Their updates are filtered down to this map and
 * end in emitDataChanged(), after which views read the roles, and so the map, again.
 */
#include "servertree/servertreeitemmap.h"

#include "connection/omconnection.h"
#include "session/context.h"

ServerTreeItemMap::ServerTreeItemMap(const QSharedPointer<Context> &context, const OmMapRef &ref,
                                     const QString &selectionId)
    : ServerTreeItem(context, selectionId), m_ref(ref)
{
    setDragEnabled(true);
    watchNode();
}

OmMap ServerTreeItemMap::map() const
{
    const OmConnection *master = masterConnection();
    const OmMaps *maps = master ? master->maps() : nullptr;
    return maps ? maps->get(m_ref) : OmMap();
}

QVariant ServerTreeItemMap::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case NameRole:
        return map().name();
    case Qt::DecorationRole:
        return icon(map().isInAlarm() ? QStringLiteral(":/images/ic_plan_alarm.svg")
                                      : QStringLiteral(":/images/ic_plan.svg"));
    case MimeTypeRole:
        return QString::fromLatin1(OmMapRef::mimeType);
    case RefDataRole:
        return m_ref.toByteArray();
    case IdRole:
        return map().uuid();
    case DisplayCodeRole:
        return 0;
    case NodeIdRole:
        return m_ref.nodeId();
    default:
        return ServerTreeItem::data(role);
    }
}

// Maps ignore the sort type and the display-code rule and compare their labels with regard to
// case: "Zone" comes before "attic", since capitals have lower character codes.
bool ServerTreeItemMap::sortsBefore(const QStandardItem &other, const XXXTreeModel *) const
{
    if (other.type() != MapType)
        return other.type() > MapType;
    return data(Qt::DisplayRole).toString() < other.data(Qt::DisplayRole).toString();
}

void ServerTreeItemMap::watchNode()
{
    OmConnection *master = masterConnection();
    OmConnection *node = master ? master->nodeConnection(m_ref.nodeId()) : nullptr;
    // The wait is ended before the node is examined, so at most one is pending; it is made again
    // below if the node is still unknown.
    if (m_pending) {
        disconnect(m_pending);
        m_pending = QMetaObject::Connection();
    }
    if (node) {
        // Wired once: a later nodesAdded finds no pending wait.
        if (m_node == node)
            return;
        m_node = node;
        followConnection(node);
        if (OmCameras *cameras = node->cameras()) {
            // The signal's first map is left unused: a repaint is tied to placed cameras that were
            // updated or removed.
            connect(cameras, &OmCameras::updated, this,
                    [this](const OmCameraMap &, const OmCameraMap &updated, const OmCameraMap &removed) {
                        onCamerasUpdated(updated, removed);
                    });
        }
        if (OmMaps *maps = node->maps()) {
            connect(maps, &OmMaps::updated, this,
                    [this](const OmMapMap &, const OmMapMap &updated) { onMapsUpdated(updated); });
        }
        return;
    }
    if (master)
        m_pending = connect(master, &OmConnection::nodesAdded, this, [this] { watchNode(); });
}

bool ServerTreeItemMap::isPlaced(int cameraId) const
{
    // Only cameras of the map's own node count: another node may use the same camera id.
    const int nodeId = m_node ? m_node->nodeId() : m_ref.nodeId();
    // Both numbers must match: camera 5 of node 2 is the pair (5, 2), which a map holding (5, 3)
    // does not contain.
    return map().cameras().contains(OmMap::CameraPair(cameraId, nodeId));
}

void ServerTreeItemMap::onCamerasUpdated(const OmCameraMap &updated, const OmCameraMap &removed)
{
    for (const OmCameraMap *cameras : {&updated, &removed}) {
        for (auto it = cameras->cbegin(); it != cameras->cend(); ++it) {
            if (isPlaced(it.key())) {
                emitDataChanged();
                // One repaint covers the whole batch, so the search stops at the first placed
                // camera.
                return;
            }
        }
    }
}

void ServerTreeItemMap::onMapsUpdated(const OmMapMap &updated)
{
    // The map id is enough here because the signal comes from the collection of the map's own
    // node.
    if (updated.contains(m_ref.mapId()))
        emitDataChanged();
}
