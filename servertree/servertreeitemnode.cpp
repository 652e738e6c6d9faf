/*
 * Builds and removes the child rows of one connection's row as the connection's signals report
 * objects and nodes coming or going. Present objects and newly announced ones take the same path:
 * an add function filters them, then appendObjects() or appendMadeRows() shows a small batch at
 * once or queues a larger one in m_pending. appendPendingSlice() drains that queue over several
 * turns of the event loop, so a lookup or removal has to consider queued entries as well as the
 * rows shown. On a cluster's top row the objects are left to the node rows below it, which are of
 * this same class.
 */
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
#include "servertree/xxxtreemodel.h"
#include "session/context.h"

#include <QHash>
#include <QTimer>

#include <algorithm>

namespace {

// The cast is unchecked here and in the functions below, so a caller compares the item's type()
// first, as rowsById() and shownIds() do.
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
    // The key type is whatever idOf returns. The call inside decltype is not evaluated, so a null
    // parent does no harm before the check below.
    QHash<decltype(idOf(parent)), int> rows;
    if (!parent)
        return rows;
    // Walking backwards lets the lowest row win, because insert() replaces an earlier value. With
    // id 7 at rows 2 and 5, row 5 is stored first and row 2 then takes its place.
    for (int row = parent->rowCount() - 1; row >= 0; --row) {
        const QStandardItem *item = parent->child(row);
        if (item->type() == type)
            rows.insert(idOf(item), row);
    }
    return rows;
}

} // namespace

// Queued rows count as shown, so an object still waiting under the top row is not given a second
// row under the master's node row.
template<class Id>
QSet<Id> ServerTreeItemNode::shownIds(int type, Id (*idOf)(const QStandardItem *)) const
{
    QSet<Id> ids;
    for (int row = 0; row < rowCount(); ++row) {
        if (child(row)->type() == type)
            ids.insert(idOf(child(row)));
    }
    for (const PendingRow &pending : m_pending) {
        if (pending.type == type)
            ids.insert(pending.id.value<Id>());
    }
    return ids;
}

template<class Object, class Id, class ObjectId>
void ServerTreeItemNode::removeObjects(const QList<Object> &objects, int type,
                                       Id (*idOf)(const QStandardItem *), ObjectId objectId)
{
    // These row numbers hold only while the children stay as they are, so they are collected in
    // full and used by removeRowRuns() before anything else changes the rows.
    const QHash<Id, int> rows = rowsById(this, type, idOf);
    QList<int> gone;
    QSet<Id> waiting;
    for (const Object &object : objects) {
        const auto row = rows.constFind(objectId(object));
        if (row != rows.cend())
            gone.append(row.value());
        else
            waiting.insert(objectId(object));
    }
    removeRowRuns(gone);
    // Rows of a batch still waiting for their turn go before they are shown.
    if (waiting.isEmpty())
        return;
    // Going backwards keeps the indices still to be visited right after removeAt(). An id leaves
    // the waiting set at its first match, so one queued entry goes per id. The row is null for an
    // entry that holds only its maker, and deleting null does nothing.
    for (qsizetype i = m_pending.size() - 1; i >= 0; --i) {
        const PendingRow &pending = m_pending.at(i);
        if (pending.type == type && waiting.remove(pending.id.value<Id>())) {
            delete pending.row;
            m_pending.removeAt(i);
        }
    }
}

// Only subscribes; no children are added here, because what may be added depends on whether the
// row has a parent. The caller places the row first and then calls addPresentObjects(). A null
// connection gives a row without subscriptions.
ServerTreeItemNode::ServerTreeItemNode(const QSharedPointer<Context> &context,
                                       OmConnection *connection, const QString &selectionId)
    : ServerTreeItem(context, selectionId), m_connection(connection)
{
    if (!connection)
        return;
    connect(connection, &OmConnection::nodesAdded, this, &ServerTreeItemNode::onNodesAdded);
    connect(connection, &OmConnection::nodesRemoved, this, &ServerTreeItemNode::onNodesRemoved);
    // A collection the connection does not have is skipped. The row is the context object of each
    // connection made here, so Qt drops them when the row is destroyed.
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

// Queued rows have not been handed to a parent item yet, so nothing else would delete them. Rows
// already shown belong to QStandardItem.
ServerTreeItemNode::~ServerTreeItemNode()
{
    for (const PendingRow &pending : std::as_const(m_pending))
        delete pending.row;
}

QVariant ServerTreeItemNode::data(int role) const
{
    // The pointer turns null when the connection is destroyed, and the row may still be asked for
    // its data after that.
    if (!m_connection)
        return ServerTreeItem::data(role);
    switch (role) {
    case Qt::DisplayRole: {
        // A master named "Alpha" is shown as "Alpha (master)", while NameRole below gives the
        // plain "Alpha".
        const QString name = m_connection->server().name();
        return m_connection->isMaster() ? QStringLiteral("%1 (%2)").arg(name, tr("master")) : name;
    }
    case Qt::DecorationRole:
        return icon(m_connection->hasError() ? QStringLiteral(":/images/ic_server_error.svg")
                                             : QStringLiteral(":/images/ic_server.svg"));
    case Qt::ToolTipRole: {
        const QString state =
            m_connection->hasError() ? m_connection->errorString() : m_connection->stateString();
        // The documents the server sent that were refused, for the operator to read beside it.
        const QString refused = m_connection->refusedDocuments();
        return refused.isEmpty() ? state : state + QLatin1Char('\n') + refused;
    }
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

// The parent() call is qualified because the row is also a QObject, which has a parent() of its
// own. With a single connection the size is 1 and the answer is false, so the objects stand
// directly under the row. The answer can change as nodes join, hence it is asked again on each
// addition.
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
    // A master's top row with nodes does not read the collections itself: onNodesAdded() creates
    // the node rows and calls this method on each of them. If node rows exist already, the signal
    // has done that work and a second call would double them. The master's own node row has a
    // parent, so it passes this test and goes on to the collections.
    if (!QStandardItem::parent() && m_connection->isMaster() && !m_connection->nodes().isEmpty()) {
        if (!hasNodeRows())
            onNodesAdded(m_connection->nodes());
        return;
    }
    if (const OmCameras *cameras = m_connection->cameras())
        addCameras(cameras->begin(), cameras->end(), shownAbove);
    if (const OmGroups *groups = m_connection->groups())
        addGroups(groups->begin(), groups->end(), shownAbove);
    if (const OmScreens *screens = m_connection->screens())
        addScreens(screens->begin(), screens->end(), shownAbove);
    if (const OmDevices *devices = m_connection->devices())
        addDevices(devices->values(), shownAbove);
    if (const OmMaps *maps = m_connection->maps())
        addMaps(maps->values(), shownAbove);
}

// In a cluster the top row gets no folder; otherwise it is appended as an ordinary child, apart
// from the queue.
void ServerTreeItemNode::addWidgetsFolder()
{
    if (isClusterTop())
        return;
    appendRow(new ServerTreeItemWidgets(context(), selectionId()));
}

// The master's node row listens to the same connection as the top row and so receives this signal
// too. The parent check makes it return, leaving the work to the top row.
void ServerTreeItemNode::onNodesAdded(const OmConnectionList &nodes)
{
    if (QStandardItem::parent() || !m_connection)
        return;
    QList<QStandardItem *> rows;
    // The first node rows bring one for the master itself. A first call with two nodes appends
    // three rows, a later call with one node appends one.
    ServerTreeItemNode *masterRow = nullptr;
    if (!hasNodeRows()) {
        masterRow = new ServerTreeItemNode(context(), m_connection, selectionId());
        rows.append(masterRow);
    }
    for (OmConnection *node : nodes)
        rows.append(new ServerTreeItemNode(context(), node, selectionId()));
    // The rows need their parent before addPresentObjects() runs. Without it the master's row
    // would pass for a top row and start creating node rows of its own.
    appendChildren(rows);
    // The master's objects already shown directly under this row keep their rows.
    for (QStandardItem *row : std::as_const(rows)) {
        auto *nodeRow = static_cast<ServerTreeItemNode *>(row);
        nodeRow->addPresentObjects(nodeRow == masterRow ? this : nullptr);
    }
}

// Rows are matched by connection pointer, not by name or id. The search stops after a removal
// because the row numbers behind it have shifted, and it starts again from the top for the next
// node.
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

// Updated cameras need no work here, since an update neither adds nor removes a child row.
// Additions go first, so the removals of the same signal also find rows that were only just shown
// or queued. The other handlers below keep this order.
void ServerTreeItemNode::onCamerasUpdated(const OmCameraMap &added, const OmCameraMap &,
                                          const OmCameraMap &removed)
{
    if (!added.isEmpty())
        addCameras(added.cbegin(), added.cend());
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
        addGroups(added.cbegin(), added.cend());
    if (!removed.isEmpty())
        removeGroups(removed.values());
}

void ServerTreeItemNode::onScreensUpdated(const OmScreenMap &added, const OmScreenMap &,
                                          const OmScreenMap &removed)
{
    if (!added.isEmpty())
        addScreens(added.cbegin(), added.cend());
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
    addCameras(cameras.cbegin(), cameras.cend(), shownAbove);
}

// The list built here points into the caller's range and lasts only for this call. Nothing queued
// may keep such a pointer, because the collection can change before the slice is due.
template<class Iterator>
void ServerTreeItemNode::addCameras(Iterator first, Iterator last,
                                    const ServerTreeItemNode *shownAbove)
{
    if (isClusterTop())
        return;
    // The ids above are gathered once for the batch, so the check for each camera is a set lookup
    // rather than a walk over the rows.
    const QSet<int> above = shownAbove ? shownAbove->shownIds(CameraType, cameraIdOf) : QSet<int>();
    QList<const OmCamera *> cameras;
    for (Iterator it = first; it != last; ++it) {
        const OmCamera &camera = *it;
        if (!camera.isValid() || camera.isIgnored())
            continue;
        if (above.contains(camera.id()))
            continue;
        cameras.append(&camera);
    }
    // This works in two stages. appendObjects() calls the outer function while the camera is still
    // there to be read, and the inner one it returns may run many turns later, so that one
    // captures copies of the reference, context and selection.
    appendObjects(cameras, CameraType, [context = context(), selection = selectionId()](const OmCamera &camera) {
        const OmCameraRef ref = camera.ref();
        return [context, selection, ref]() -> QStandardItem * {
            return new ServerTreeItemCamera(context, ref, selection);
        };
    });
}

void ServerTreeItemNode::addGroups(const QList<OmGroup> &groups,
                                   const ServerTreeItemNode *shownAbove)
{
    addGroups(groups.cbegin(), groups.cend(), shownAbove);
}

template<class Iterator>
void ServerTreeItemNode::addGroups(Iterator first, Iterator last,
                                   const ServerTreeItemNode *shownAbove)
{
    // The rows name the objects by the connection's root and node.
    if (isClusterTop() || !m_connection)
        return;
    const QSet<int> above = shownAbove ? shownAbove->shownIds(GroupType, groupIdOf) : QSet<int>();
    QList<const OmGroup *> groups;
    for (Iterator it = first; it != last; ++it) {
        const OmGroup &group = *it;
        if (group.isNull())
            continue;
        if (above.contains(group.id()))
            continue;
        groups.append(&group);
    }
    // Read once and copied into each maker, so a queued row can still be made without asking the
    // connection again.
    const QUuid rootId = m_connection->rootId();
    const int nodeId = m_connection->nodeId();
    appendObjects(groups, GroupType,
                  [context = context(), selection = selectionId(), rootId, nodeId](const OmGroup &group) {
                      const OmGroupRef ref(rootId, nodeId, group.id());
                      return [context, selection, ref]() -> QStandardItem * {
                          return new ServerTreeItemGroup(context, ref, selection);
                      };
                  });
}

void ServerTreeItemNode::addScreens(const QList<OmScreen> &screens,
                                    const ServerTreeItemNode *shownAbove)
{
    addScreens(screens.cbegin(), screens.cend(), shownAbove);
}

// Follows the same steps as addGroups(), with the screen's id in the reference; only the order of
// a large batch differs, as orderOf() treats screens on their own.
template<class Iterator>
void ServerTreeItemNode::addScreens(Iterator first, Iterator last,
                                    const ServerTreeItemNode *shownAbove)
{
    // The rows name the objects by the connection's root and node.
    if (isClusterTop() || !m_connection)
        return;
    const QSet<int> above = shownAbove ? shownAbove->shownIds(ScreenType, screenIdOf) : QSet<int>();
    QList<const OmScreen *> screens;
    for (Iterator it = first; it != last; ++it) {
        const OmScreen &screen = *it;
        if (screen.isNull())
            continue;
        if (above.contains(screen.id()))
            continue;
        screens.append(&screen);
    }
    const QUuid rootId = m_connection->rootId();
    const int nodeId = m_connection->nodeId();
    appendObjects(screens, ScreenType,
                  [context = context(), selection = selectionId(), rootId, nodeId](const OmScreen &screen) {
                      const OmScreenRef ref(rootId, nodeId, screen.id());
                      return [context, selection, ref]() -> QStandardItem * {
                          return new ServerTreeItemScreen(context, ref, selection);
                      };
                  });
}

// Unlike cameras, the device rows are all made here, whatever their number; only showing them is
// spread over slices. appendMadeRows() takes them over, passing them to the tree or to the queue.
void ServerTreeItemNode::addDevices(const QList<OmDevice> &devices,
                                    const ServerTreeItemNode *shownAbove)
{
    if (isClusterTop())
        return;
    const QSet<QUuid> above = shownAbove ? shownAbove->shownIds(DeviceType, deviceIdOf) : QSet<QUuid>();
    QList<QStandardItem *> rows;
    for (const OmDevice &device : devices) {
        if (!device.isValid())
            continue;
        if (above.contains(device.id()))
            continue;
        rows.append(new ServerTreeItemDevice(context(), device.ref(), selectionId()));
    }
    appendMadeRows(rows, deviceIdOf);
}

// Maps are known by their text uuid, not by a number. The name goes into the reference as well,
// beside the root, node and uuid.
void ServerTreeItemNode::addMaps(const QList<OmMap> &maps, const ServerTreeItemNode *shownAbove)
{
    if (isClusterTop())
        return;
    const QSet<QString> above = shownAbove ? shownAbove->shownIds(MapType, mapIdOf) : QSet<QString>();
    QList<QStandardItem *> rows;
    for (const OmMap &map : maps) {
        if (!map.isValid())
            continue;
        if (above.contains(map.uuid()))
            continue;
        const OmMapRef ref(m_connection->rootId(), m_connection->nodeId(), map.uuid(), map.name());
        rows.append(new ServerTreeItemMap(context(), ref, selectionId()));
    }
    appendMadeRows(rows, mapIdOf);
}

// This and the removers below pair two functions, one reading the id from a row and one from the
// object. Both have to give the same kind of id, or no row would be found.
void ServerTreeItemNode::removeCameras(const QList<OmCamera> &cameras)
{
    removeObjects(cameras, CameraType, cameraIdOf, [](const OmCamera &camera) { return camera.id(); });
}

void ServerTreeItemNode::removeGroups(const QList<OmGroup> &groups)
{
    removeObjects(groups, GroupType, groupIdOf, [](const OmGroup &group) { return group.id(); });
}

void ServerTreeItemNode::removeScreens(const QList<OmScreen> &screens)
{
    removeObjects(screens, ScreenType, screenIdOf, [](const OmScreen &screen) { return screen.id(); });
}

void ServerTreeItemNode::removeDevices(const QList<OmDevice> &devices)
{
    removeObjects(devices, DeviceType, deviceIdOf, [](const OmDevice &device) { return device.id(); });
}

void ServerTreeItemNode::removeMaps(const QList<OmMap> &maps)
{
    removeObjects(maps, MapType, mapIdOf, [](const OmMap &map) { return map.uuid(); });
}

// For 7, 2, 3, 3, 8 the sorted list is 2, 3, 7, 8: first two rows go from row 7, then two from row
// 2.
void ServerTreeItemNode::removeRowRuns(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    // Two objects with the same id lead to the same row number. Left in, the repeat would break a
    // run apart and remove that row number twice.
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

// Takes the objects as pointers and make as a function that returns a maker for one object. An
// object is only read during this call, either to make its row or to fill its queue entry.
template<class Object, class Make>
void ServerTreeItemNode::appendObjects(const QList<const Object *> &objects, int type, Make make)
{
    if (objects.isEmpty())
        return;
    // A small batch also has to join the queue when others are waiting, otherwise it would
    // overtake them.
    if (objects.size() <= SliceRows && m_pending.isEmpty()) {
        QList<QStandardItem *> rows;
        rows.reserve(objects.size());
        // The first call builds the maker and the second runs it at once.
        for (const Object *object : objects)
            rows.append(make(*object)());
        appendRows(rows);
        return;
    }
    // Put in the order the tree shows them, each slice lands in the proxies as one run of rows
    // after the previous one, instead of thousands of runs scattered among the rows shown. The
    // rows are made with their slice: tens of thousands at once would hold the window.
    const QList<qsizetype> order = orderOf(objects, type);
    m_pending.reserve(m_pending.size() + order.size());
    for (const qsizetype index : order) {
        const Object &object = *objects.at(index);
        // The id is stored beside the maker so that shownIds() and removeObjects() can recognise
        // the entry while it has no row.
        m_pending.append({type, QVariant(object.id()), nullptr, make(object)});
    }
    // The first slice is shown right away. If a turn is already scheduled, it will reach these
    // entries in time, and a second timer is not started.
    if (!m_sliceScheduled)
        appendPendingSlice();
}

// Position k of the result holds the index of the object to show k-th: labels B, A, C give 1, 0,
// 2. The sort for screens is stable, so equal labels keep the order they came in.
template<class Object>
QList<qsizetype> ServerTreeItemNode::orderOf(const QList<const Object *> &objects, int type) const
{
    if (type == ScreenType) {
        // By their labels, as ServerTreeItemScreen orders its rows.
        QStringList labels;
        labels.reserve(objects.size());
        QList<qsizetype> order(objects.size());
        for (qsizetype i = 0; i < objects.size(); ++i) {
            labels.append(codeLabel(objects.at(i)->displayCode(), objects.at(i)->name()));
            order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(),
                         [&labels](qsizetype a, qsizetype b) { return labels.at(a) < labels.at(b); });
        return order;
    }
    // The keys stand at the same positions as the objects, since appendObjects() uses the returned
    // indices on the object list. The cast gives null when the row is in no model or in one of
    // another class.
    QList<std::pair<QString, int>> keys;
    keys.reserve(objects.size());
    for (const Object *object : objects)
        keys.append({object->name(), object->displayCode()});
    return objectOrder(keys, context().data(), qobject_cast<const XXXTreeModel *>(model()), selectionId());
}

template<class Id>
void ServerTreeItemNode::appendMadeRows(QList<QStandardItem *> rows, Id (*idOf)(const QStandardItem *))
{
    if (rows.isEmpty())
        return;
    if (rows.size() <= SliceRows && m_pending.isEmpty()) {
        appendRows(rows);
        return;
    }
    // In the order the tree shows them, as appendObjects() does.
    sortRows(rows, qobject_cast<const XXXTreeModel *>(model()));
    m_pending.reserve(m_pending.size() + rows.size());
    // These entries carry a finished row and an empty maker, the reverse of those from
    // appendObjects(). Until its slice is shown, the row belongs to the queue.
    for (QStandardItem *row : std::as_const(rows))
        m_pending.append({row->type(), QVariant::fromValue(idOf(row)), row, {}});
    if (!m_sliceScheduled)
        appendPendingSlice();
}

// Runs either directly after a batch is queued or from the timer. A batch of two and a half slices
// takes three runs: the first at once, the other two on later turns.
void ServerTreeItemNode::appendPendingSlice()
{
    m_sliceScheduled = false;
    const qsizetype count = qMin<qsizetype>(SliceRows, m_pending.size());
    // The queue can be empty here, as removeObjects() may have taken the last entries between the
    // scheduling and this turn.
    if (count == 0)
        return;
    QList<QStandardItem *> slice;
    slice.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const PendingRow &pending = m_pending.at(i);
        slice.append(pending.row ? pending.row : pending.make());
    }
    // The entries leave the queue before their rows are shown. appendRows() hands the rows to this
    // item and notifies the models, and by then no row may be counted or owned twice.
    m_pending.remove(0, count);
    appendRows(slice);
    if (!m_pending.isEmpty()) {
        m_sliceScheduled = true;
        // The zero timer lets events already waiting be handled between slices. With the row as
        // its context, the call is dropped if the row is destroyed first.
        QTimer::singleShot(0, this, &ServerTreeItemNode::appendPendingSlice);
    }
}
