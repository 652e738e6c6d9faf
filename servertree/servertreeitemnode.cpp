#include "servertree/servertreeitemnode.h"

#include "model/omcameras.h"
#include "model/omdevices.h"
#include "model/omgroups.h"
#include "model/ommaps.h"
#include "model/omscreens.h"
#include "servertree/servertreeitemcamera.h"
#include "servertree/servertreeitemdevice.h"
#include "servertree/servertreeitemgroup.h"
#include "servertree/servertreeitemmap.h"
#include "servertree/servertreeitemscreen.h"
#include "servertree/servertreeitemwidgets.h"
#include "session/context.h"

#include <QHash>

#include <algorithm>

namespace {

int cameraIdOf(const QStandardItem *item)
{
    return static_cast<const ServerTreeItemCamera *>(item)->cameraRef().cameraId();
}

int groupIdOf(const QStandardItem *item)
{
    return static_cast<const ServerTreeItemGroup *>(item)->groupRef().groupId();
}

int screenIdOf(const QStandardItem *item)
{
    return static_cast<const ServerTreeItemScreen *>(item)->screenRef().screenId();
}

QUuid deviceIdOf(const QStandardItem *item)
{
    return static_cast<const ServerTreeItemDevice *>(item)->deviceRef().deviceId();
}

QString mapIdOf(const QStandardItem *item)
{
    return static_cast<const ServerTreeItemMap *>(item)->mapRef().mapId();
}

// The first child row of that type for each object id, found in one pass: a batch of a large
// site looks up each of its objects here rather than walking the children once per object.
template<class IdOf>
auto rowsById(const QStandardItem *parent, int type, IdOf idOf)
{
    QHash<decltype(idOf(parent)), int> rows;
    if (!parent)
        return rows;
    for (int row = parent->rowCount() - 1; row >= 0; --row) {
        const QStandardItem *item = parent->child(row);
        if (item->type() == type)
            rows.insert(idOf(item), row);
    }
    return rows;
}

} // namespace

ServerTreeItemNode::ServerTreeItemNode(const QSharedPointer<Context> &context,
                                       OmConnection *connection, const QString &selectionId)
    : ServerTreeItem(context, selectionId), m_connection(connection)
{
    if (!connection)
        return;
    connect(connection, &OmConnection::nodesAdded, this, &ServerTreeItemNode::onNodesAdded);
    connect(connection, &OmConnection::nodesRemoved, this, &ServerTreeItemNode::onNodesRemoved);
    if (OmCameras *cameras = connection->cameras()) {
        connect(cameras, &OmCameras::updated, this,
                [this](const OmCameraMap &added, const OmCameraMap &updated,
                       const OmCameraMap &removed) { onCamerasUpdated(added, updated, removed); });
    }
    if (OmGroups *groups = connection->groups())
        connect(groups, &OmGroups::updated, this, &ServerTreeItemNode::onGroupsUpdated);
    if (OmScreens *screens = connection->screens())
        connect(screens, &OmScreens::updated, this, &ServerTreeItemNode::onScreensUpdated);
    if (OmDevices *devices = connection->devices())
        connect(devices, &OmDevices::updated, this, &ServerTreeItemNode::onDevicesUpdated);
    if (OmMaps *maps = connection->maps())
        connect(maps, &OmMaps::updated, this, &ServerTreeItemNode::onMapsUpdated);
    followConnection(connection);
}

QVariant ServerTreeItemNode::data(int role) const
{
    if (!m_connection)
        return ServerTreeItem::data(role);
    switch (role) {
    case Qt::DisplayRole: {
        const QString name = m_connection->server().name();
        return m_connection->isMaster() ? QStringLiteral("%1 (%2)").arg(name, tr("master")) : name;
    }
    case Qt::DecorationRole:
        return icon(m_connection->hasError() ? QStringLiteral(":/images/ic_server_error.svg")
                                             : QStringLiteral(":/images/ic_server.svg"));
    case Qt::ToolTipRole:
        return m_connection->hasError() ? m_connection->errorString() : m_connection->stateString();
    case IdRole:
    case DisplayCodeRole:
        return 0;
    case NameRole:
        return m_connection->server().name();
    case NodeIdRole:
        return m_connection->nodeId();
    default:
        return ServerTreeItem::data(role);
    }
}

bool ServerTreeItemNode::isClusterTop() const
{
    return m_connection && m_connection->isMaster() && m_connection->connections().size() > 1
        && !QStandardItem::parent();
}

bool ServerTreeItemNode::hasNodeRows() const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (child(row)->type() == NodeType)
            return true;
    }
    return false;
}

void ServerTreeItemNode::addPresentObjects(const ServerTreeItemNode *shownAbove)
{
    if (!m_connection)
        return;
    if (!QStandardItem::parent() && m_connection->isMaster() && !m_connection->nodes().isEmpty()) {
        if (!hasNodeRows())
            onNodesAdded(m_connection->nodes());
        return;
    }
    if (const OmCameras *cameras = m_connection->cameras())
        addCameras(cameras->values(), shownAbove);
    if (const OmGroups *groups = m_connection->groups())
        addGroups(groups->values(), shownAbove);
    if (const OmScreens *screens = m_connection->screens())
        addScreens(screens->values(), shownAbove);
    if (const OmDevices *devices = m_connection->devices())
        addDevices(devices->values(), shownAbove);
    if (const OmMaps *maps = m_connection->maps())
        addMaps(maps->values(), shownAbove);
}

void ServerTreeItemNode::addWidgetsFolder()
{
    if (isClusterTop())
        return;
    appendRow(new ServerTreeItemWidgets(context(), selectionId()));
}

void ServerTreeItemNode::onNodesAdded(const OmConnectionList &nodes)
{
    if (QStandardItem::parent() || !m_connection)
        return;
    QList<QStandardItem *> rows;
    ServerTreeItemNode *masterRow = nullptr;
    if (!hasNodeRows()) {
        masterRow = new ServerTreeItemNode(context(), m_connection, selectionId());
        rows.append(masterRow);
    }
    for (OmConnection *node : nodes)
        rows.append(new ServerTreeItemNode(context(), node, selectionId()));
    appendChildren(rows);
    // The master's objects already shown directly under this row keep their rows.
    for (QStandardItem *row : std::as_const(rows)) {
        auto *nodeRow = static_cast<ServerTreeItemNode *>(row);
        nodeRow->addPresentObjects(nodeRow == masterRow ? this : nullptr);
    }
}

void ServerTreeItemNode::onNodesRemoved(const OmConnectionList &nodes)
{
    for (const OmConnection *node : nodes) {
        for (int row = 0; row < rowCount(); ++row) {
            const QStandardItem *item = child(row);
            if (item->type() == NodeType
                && static_cast<const ServerTreeItemNode *>(item)->connection() == node) {
                removeRow(row);
                break;
            }
        }
    }
}

void ServerTreeItemNode::onCamerasUpdated(const OmCameraMap &added, const OmCameraMap &,
                                          const OmCameraMap &removed)
{
    if (!added.isEmpty())
        addCameras(added.values());
    if (!removed.isEmpty()) {
        removeCameras(removed.values());
        // The settings kept for cameras that are gone are dropped with them.
        if (context())
            context()->pruneCameraInfos(m_connection);
    }
}

void ServerTreeItemNode::onGroupsUpdated(const OmGroupMap &added, const OmGroupMap &,
                                         const OmGroupMap &removed)
{
    if (!added.isEmpty())
        addGroups(added.values());
    if (!removed.isEmpty())
        removeGroups(removed.values());
}

void ServerTreeItemNode::onScreensUpdated(const OmScreenMap &added, const OmScreenMap &,
                                          const OmScreenMap &removed)
{
    if (!added.isEmpty())
        addScreens(added.values());
    if (!removed.isEmpty())
        removeScreens(removed.values());
}

void ServerTreeItemNode::onDevicesUpdated(const OmDeviceMap &added, const OmDeviceMap &,
                                          const OmDeviceMap &removed)
{
    if (!added.isEmpty())
        addDevices(added.values());
    if (!removed.isEmpty())
        removeDevices(removed.values());
}

void ServerTreeItemNode::onMapsUpdated(const OmMapMap &added, const OmMapMap &,
                                       const OmMapMap &removed)
{
    if (!added.isEmpty())
        addMaps(added.values());
    if (!removed.isEmpty())
        removeMaps(removed.values());
}

void ServerTreeItemNode::addCameras(const QList<OmCamera> &cameras,
                                    const ServerTreeItemNode *shownAbove)
{
    if (isClusterTop())
        return;
    const auto above = rowsById(shownAbove, CameraType, cameraIdOf);
    QList<QStandardItem *> rows;
    for (const OmCamera &camera : cameras) {
        if (!camera.isValid() || camera.isIgnored())
            continue;
        if (above.contains(camera.id()))
            continue;
        rows.append(new ServerTreeItemCamera(context(), camera.ref(), selectionId()));
    }
    appendChildren(rows);
}

void ServerTreeItemNode::addGroups(const QList<OmGroup> &groups,
                                   const ServerTreeItemNode *shownAbove)
{
    if (isClusterTop())
        return;
    const auto above = rowsById(shownAbove, GroupType, groupIdOf);
    QList<QStandardItem *> rows;
    for (const OmGroup &group : groups) {
        if (group.isNull())
            continue;
        if (above.contains(group.id()))
            continue;
        const OmGroupRef ref(m_connection->rootId(), m_connection->nodeId(), group.id());
        rows.append(new ServerTreeItemGroup(context(), ref, selectionId()));
    }
    appendChildren(rows);
}

void ServerTreeItemNode::addScreens(const QList<OmScreen> &screens,
                                    const ServerTreeItemNode *shownAbove)
{
    if (isClusterTop())
        return;
    const auto above = rowsById(shownAbove, ScreenType, screenIdOf);
    QList<QStandardItem *> rows;
    for (const OmScreen &screen : screens) {
        if (screen.isNull())
            continue;
        if (above.contains(screen.id()))
            continue;
        const OmScreenRef ref(m_connection->rootId(), m_connection->nodeId(), screen.id());
        rows.append(new ServerTreeItemScreen(context(), ref, selectionId()));
    }
    appendChildren(rows);
}

void ServerTreeItemNode::addDevices(const QList<OmDevice> &devices,
                                    const ServerTreeItemNode *shownAbove)
{
    if (isClusterTop())
        return;
    const auto above = rowsById(shownAbove, DeviceType, deviceIdOf);
    QList<QStandardItem *> rows;
    for (const OmDevice &device : devices) {
        if (!device.isValid())
            continue;
        if (above.contains(device.id()))
            continue;
        rows.append(new ServerTreeItemDevice(context(), device.ref(), selectionId()));
    }
    appendChildren(rows);
}

void ServerTreeItemNode::addMaps(const QList<OmMap> &maps, const ServerTreeItemNode *shownAbove)
{
    if (isClusterTop())
        return;
    const auto above = rowsById(shownAbove, MapType, mapIdOf);
    QList<QStandardItem *> rows;
    for (const OmMap &map : maps) {
        if (!map.isValid())
            continue;
        if (above.contains(map.uuid()))
            continue;
        const OmMapRef ref(m_connection->rootId(), m_connection->nodeId(), map.uuid(), map.name());
        rows.append(new ServerTreeItemMap(context(), ref, selectionId()));
    }
    appendChildren(rows);
}

void ServerTreeItemNode::removeCameras(const QList<OmCamera> &cameras)
{
    const auto rows = rowsById(this, CameraType, cameraIdOf);
    QList<int> gone;
    for (const OmCamera &camera : cameras) {
        const auto row = rows.constFind(camera.id());
        if (row != rows.cend())
            gone.append(row.value());
    }
    removeRowRuns(gone);
}

void ServerTreeItemNode::removeGroups(const QList<OmGroup> &groups)
{
    const auto rows = rowsById(this, GroupType, groupIdOf);
    QList<int> gone;
    for (const OmGroup &group : groups) {
        const auto row = rows.constFind(group.id());
        if (row != rows.cend())
            gone.append(row.value());
    }
    removeRowRuns(gone);
}

void ServerTreeItemNode::removeScreens(const QList<OmScreen> &screens)
{
    const auto rows = rowsById(this, ScreenType, screenIdOf);
    QList<int> gone;
    for (const OmScreen &screen : screens) {
        const auto row = rows.constFind(screen.id());
        if (row != rows.cend())
            gone.append(row.value());
    }
    removeRowRuns(gone);
}

void ServerTreeItemNode::removeDevices(const QList<OmDevice> &devices)
{
    const auto rows = rowsById(this, DeviceType, deviceIdOf);
    QList<int> gone;
    for (const OmDevice &device : devices) {
        const auto row = rows.constFind(device.id());
        if (row != rows.cend())
            gone.append(row.value());
    }
    removeRowRuns(gone);
}

void ServerTreeItemNode::removeMaps(const QList<OmMap> &maps)
{
    const auto rows = rowsById(this, MapType, mapIdOf);
    QList<int> gone;
    for (const OmMap &map : maps) {
        const auto row = rows.constFind(map.uuid());
        if (row != rows.cend())
            gone.append(row.value());
    }
    removeRowRuns(gone);
}

void ServerTreeItemNode::removeRowRuns(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Each run of adjacent rows goes at once, from the last: the rows above a run keep their
    // numbers, and the models hear of one removal per run rather than one per row.
    qsizetype end = rows.size();
    while (end > 0) {
        qsizetype start = end - 1;
        while (start > 0 && rows.at(start - 1) == rows.at(start) - 1)
            --start;
        removeRowRun(rows.at(start), int(end - start));
        end = start;
    }
}

void ServerTreeItemNode::appendChildren(const QList<QStandardItem *> &children)
{
    if (!children.isEmpty())
        appendRows(children);
}
