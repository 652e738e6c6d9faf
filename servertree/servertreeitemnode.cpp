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
    QList<QStandardItem *> rows;
    for (const OmCamera &camera : cameras) {
        if (!camera.isValid() || camera.isIgnored())
            continue;
        if (shownAbove && shownAbove->rowOfCamera(camera.id()) >= 0)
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
    QList<QStandardItem *> rows;
    for (const OmGroup &group : groups) {
        if (group.isNull())
            continue;
        if (shownAbove && shownAbove->rowOfGroup(group.id()) >= 0)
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
    QList<QStandardItem *> rows;
    for (const OmScreen &screen : screens) {
        if (screen.isNull())
            continue;
        if (shownAbove && shownAbove->rowOfScreen(screen.id()) >= 0)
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
    QList<QStandardItem *> rows;
    for (const OmDevice &device : devices) {
        if (!device.isValid())
            continue;
        if (shownAbove && shownAbove->rowOfDevice(device.id()) >= 0)
            continue;
        rows.append(new ServerTreeItemDevice(context(), device.ref(), selectionId()));
    }
    appendChildren(rows);
}

void ServerTreeItemNode::addMaps(const QList<OmMap> &maps, const ServerTreeItemNode *shownAbove)
{
    if (isClusterTop())
        return;
    QList<QStandardItem *> rows;
    for (const OmMap &map : maps) {
        if (!map.isValid())
            continue;
        if (shownAbove && shownAbove->rowOfMap(map.uuid()) >= 0)
            continue;
        const OmMapRef ref(m_connection->rootId(), m_connection->nodeId(), map.uuid(), map.name());
        rows.append(new ServerTreeItemMap(context(), ref, selectionId()));
    }
    appendChildren(rows);
}

void ServerTreeItemNode::removeCameras(const QList<OmCamera> &cameras)
{
    for (const OmCamera &camera : cameras) {
        const int row = rowOfCamera(camera.id());
        if (row >= 0)
            removeRow(row);
    }
}

void ServerTreeItemNode::removeGroups(const QList<OmGroup> &groups)
{
    for (const OmGroup &group : groups) {
        const int row = rowOfGroup(group.id());
        if (row >= 0)
            removeRow(row);
    }
}

void ServerTreeItemNode::removeScreens(const QList<OmScreen> &screens)
{
    for (const OmScreen &screen : screens) {
        const int row = rowOfScreen(screen.id());
        if (row >= 0)
            removeRow(row);
    }
}

void ServerTreeItemNode::removeDevices(const QList<OmDevice> &devices)
{
    for (const OmDevice &device : devices) {
        const int row = rowOfDevice(device.id());
        if (row >= 0)
            removeRow(row);
    }
}

void ServerTreeItemNode::removeMaps(const QList<OmMap> &maps)
{
    for (const OmMap &map : maps) {
        const int row = rowOfMap(map.uuid());
        if (row >= 0)
            removeRow(row);
    }
}

int ServerTreeItemNode::rowOfMap(const QString &mapId) const
{
    for (int row = 0; row < rowCount(); ++row) {
        const QStandardItem *item = child(row);
        if (item->type() == MapType && static_cast<const ServerTreeItemMap *>(item)->mapRef().mapId() == mapId)
            return row;
    }
    return -1;
}

int ServerTreeItemNode::rowOfCamera(int cameraId) const
{
    for (int row = 0; row < rowCount(); ++row) {
        const QStandardItem *item = child(row);
        if (item->type() == CameraType
            && static_cast<const ServerTreeItemCamera *>(item)->cameraRef().cameraId() == cameraId)
            return row;
    }
    return -1;
}

int ServerTreeItemNode::rowOfGroup(int groupId) const
{
    for (int row = 0; row < rowCount(); ++row) {
        const QStandardItem *item = child(row);
        if (item->type() == GroupType
            && static_cast<const ServerTreeItemGroup *>(item)->groupRef().groupId() == groupId)
            return row;
    }
    return -1;
}

int ServerTreeItemNode::rowOfScreen(int screenId) const
{
    for (int row = 0; row < rowCount(); ++row) {
        const QStandardItem *item = child(row);
        if (item->type() == ScreenType
            && static_cast<const ServerTreeItemScreen *>(item)->screenRef().screenId() == screenId)
            return row;
    }
    return -1;
}

int ServerTreeItemNode::rowOfDevice(const QUuid &deviceId) const
{
    for (int row = 0; row < rowCount(); ++row) {
        const QStandardItem *item = child(row);
        if (item->type() == DeviceType
            && static_cast<const ServerTreeItemDevice *>(item)->deviceRef().deviceId() == deviceId)
            return row;
    }
    return -1;
}

void ServerTreeItemNode::appendChildren(const QList<QStandardItem *> &children)
{
    if (!children.isEmpty())
        appendRows(children);
}
