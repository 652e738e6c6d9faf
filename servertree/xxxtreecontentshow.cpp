/*
 * Gives the server tree its context menus and carries out what their entries ask. createMenus()
 * builds the menus once and keeps their actions in m_entries; a right-click then asks
 * prepareMenu() for the menu that suits the row under the pointer. Opening a row, a selection or a
 * map ends in one GroupContent sent out with openRequested(), so the tree itself places nothing on
 * screen. The slots that act on rows read the current row or the selection when they run, and
 * check a row's type before they cast it. Deletions share a counter that gathers the replies into
 * at most one error box.
 */
#include "servertree/xxxtreecontentshow.h"

#include "cells/cellfactory.h"
#include "connection/omconnection.h"
#include "connection/serverreply.h"
#include "exports/exportswindow.h"
#include "exports/protectswindow.h"
#include "exports/snapshotswindow.h"
#include "model/celloption.h"
#include "model/celltype.h"
#include "model/omgroups.h"
#include "model/ommaps.h"
#include "mosaic/cameralistdrop.h"
#include "mosaic/groupdialog.h"
#include "profiles/profilesettings.h"
#include "servertree/datetimedialog.h"
#include "servertree/imagedialog.h"
#include "servertree/omtreeview.h"
#include "servertree/servertreeitemcamera.h"
#include "servertree/servertreeitemdatetime.h"
#include "servertree/servertreeitemdevice.h"
#include "servertree/servertreeitemgroup.h"
#include "servertree/servertreeitemimage.h"
#include "servertree/servertreeitemmap.h"
#include "servertree/servertreeitemnode.h"
#include "servertree/servertreeitemwebsite.h"
#include "servertree/treemessagebox.h"
#include "servertree/websitedialog.h"
#include "session/clientshell.h"
#include "session/context.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QMenu>
#include <QNetworkReply>
#include <QPointer>
#include <QUrlQuery>

#include <memory>

namespace {

// One deletion, from the confirmation until its last reply.
struct Deletion
{
    // Becomes null when the tree is destroyed; replies that come later are still counted, but show
    // no box.
    QPointer<QWidget> content;
    // Requests without an answer, plus one for the hold of deleteSelectedItems(). Two groups and
    // one map make 4; the replies and the final release bring it to 0.
    int pending = 0;
    int failedGroups = 0;
    int failedMaps = 0;

    // Must be called exactly once for each unit of pending, after the failure was counted, since
    // the last call picks the message from the failure counts. The case of both failures is tested
    // first, as either single test would hide the other kind.
    void replied()
    {
        if (--pending > 0 || !content)
            return;
        QString text;
        if (failedMaps && failedGroups)
            text = XXXTreeContentShow::tr("An error occured while deleting maps and Mosaic");
        else if (failedMaps)
            text = XXXTreeContentShow::tr("An error occured while deleting maps");
        else if (failedGroups)
            text = XXXTreeContentShow::tr("An error occured while deleting Mosaic");
        if (!text.isEmpty())
            TreeMessageBox::warning(content, XXXTreeContentShow::tr("Error"), text);
    }
};

} // namespace

// Has to run before anything that uses m_entries, the maps menu or the player texts, because these
// are used unchecked. The menus are children of this widget or of one another, so none is deleted
// by hand.
void XXXTreeContentShow::createMenus()
{
    m_serverMenu = new QMenu(this);
    m_entries[WebInterface] = m_serverMenu->addAction(tr("DE-Zezura administration interface"), this,
                                                      &XXXTreeContentShow::openWebInterface);
    m_entries[BrowseExports] = m_serverMenu->addAction(tr("Browse exported sequences..."), this,
                                                       [this] { openServerWindow(BrowseExports); });
    m_entries[BrowseProtects] = m_serverMenu->addAction(tr("Browse protected videos..."), this,
                                                        [this] { openServerWindow(BrowseProtects); });
    m_entries[BrowseSnapshots] = m_serverMenu->addAction(tr("Browse snapshots..."), this,
                                                         [this] { openServerWindow(BrowseSnapshots); });

    m_objectMenu = new QMenu(this);
    m_entries[OpenInNewWindow] = m_objectMenu->addAction(tr("Open in New Window"), this,
                                                         [this] { openSelected(true); });
    m_entries[Open] = m_objectMenu->addAction(tr("Open"), this, [this] { openSelected(false); });
    m_entries[PlayerInNewWindow] = m_objectMenu->addAction(QString(), this, [this] { openSeletedPlayerCams(true); });
    m_entries[Player] = m_objectMenu->addAction(QString(), this, [this] { openSeletedPlayerCams(false); });
    // Both player actions were added without a text, so this call has to follow them. AddToScene
    // gets its text later, in showCameraEntries().
    setPlayerTexts(false);
    m_entries[AddToScene] = m_objectMenu->addAction(QString(), this, &XXXTreeContentShow::addSelectedCamerasToScene);
    m_entries[Delete] = m_objectMenu->addAction(tr("Delete"), this, &XXXTreeContentShow::deleteSelectedItems);
    m_mapsMenu = new QMenu(tr("Maps"), m_objectMenu);
    m_entries[Maps] = m_objectMenu->addMenu(m_mapsMenu);
    m_popupsMenu = new QMenu(tr("Disable alarm pop-ups"), m_objectMenu);
    const QList<QPair<int, QString>> durations{{1, tr("1 hour")}, {8, tr("8 hours")}, {24, tr("24 hours")}};
    for (const auto &duration : durations) {
        // Copied for the lambda, which runs long after the loop and its list are gone.
        const int hours = duration.first;
        m_popupsMenu->addAction(duration.second, this, [this, hours] { suspendPopups(hours); });
    }
    m_popupsMenu->addAction(tr("Defining length"), this, &XXXTreeContentShow::askPopupsLength);
    m_entries[DisablePopups] = m_objectMenu->addMenu(m_popupsMenu);
    // A length of -1 puts the end of the pause in the past: chosen at 15:00, it stores 14:00.
    m_entries[EnablePopups] = m_objectMenu->addAction(tr("Enable pop-up alarms"), this, [this] { suspendPopups(-1); });
    m_entries[EditGroupInfo] = m_objectMenu->addAction(tr("Edit Mosaic info"), this,
                                                       &XXXTreeContentShow::editSelectedGroupInfo);
    m_entries[EditGroupLevels] = m_objectMenu->addAction(tr("Edit Mosaic levels"), this,
                                                         &XXXTreeContentShow::editSelectedGroupLevels);
    m_entries[Remove] = m_objectMenu->addAction(tr("Remove"), this, &XXXTreeContentShow::deleteSelectedItems);
    m_entries[Edit] = m_objectMenu->addAction(tr("Edit"), this, &XXXTreeContentShow::editCurrentWebsite);

    m_widgetsMenu = new QMenu(this);
    QMenu *add = m_widgetsMenu->addMenu(tr("Add Widget"));
    // WebSiteDialog stores the website in its own accept(), so the result of exec() is not needed
    // here.
    m_entries[AddWebsite] = add->addAction(tr("Website"), this, [] { WebSiteDialog().exec(); });
    m_entries[AddImage] = add->addAction(tr("Image"), this, [] { ImageDialog().exec(); });
    m_entries[AddDateTime] = add->addAction(tr("Date"), this, [] { DateTimeDialog().exec(); });
}

// Needs the view, so it has to run after setupView(): view() is null before that.
void XXXTreeContentShow::finishSetup()
{
    // The connection is looked at on each activation, because it can be null or down by then. The
    // index belongs to the filtered view; itemAt() maps it to the model, and openItem() ignores a
    // null item.
    connect(view(), &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        const OmConnection *connection = context()->connection();
        if (connection && connection->isConnected())
            openItem(itemAt(index), false);
    });
    setAcceptDrops(true);
    followServerStyle();
}

void XXXTreeContentShow::contextMenuEvent(QContextMenuEvent *event)
{
    ServerTreeItem *item = itemAtPosition(event->pos());
    if (!item)
        return;
    // A menu whose entries are all hidden (a screen's) would pop up as an empty box.
    QMenu *menu = prepareMenu(item);
    if (menu && !menu->isEmpty())
        menu->exec(event->globalPos());
}

// Brings the object menu back to nothing shown, so that only what suits the next row need be
// switched on. The loop uses the action of each Entry value from OpenInNewWindow to Edit: a value
// added between them needs an action from createMenus(), or a null pointer is used here. One added
// outside that range keeps the visibility it had for the row before.
void XXXTreeContentShow::hideObjectEntries()
{
    for (int which = OpenInNewWindow; which <= Edit; ++which)
        m_entries[which]->setVisible(false);
    m_mapsMenu->clear();
}

void XXXTreeContentShow::setPlayerTexts(bool synchronized)
{
    m_entries[PlayerInNewWindow]->setText(synchronized
                                              ? tr("Quick access to Synchronized Player Mode in a New Window")
                                              : tr("Quick access to Player Mode in a New Window"));
    m_entries[Player]->setText(synchronized ? tr("Quick access to Synchronized Player Mode")
                                            : tr("Quick access to Player Mode"));
}

// Lists the maps that show this camera, first the master's, then those of the camera's own node if
// that is another one. Null connections and those without maps are passed over, and the submenu is
// hidden when nothing was found.
void XXXTreeContentShow::fillMapsMenu(const ServerTreeItemCamera *camera)
{
    m_mapsMenu->clear();
    OmConnection *master = context()->connection();
    const OmCameraRef ref = camera->cameraRef();
    QList<OmConnection *> searched{master};
    if (master && ref.nodeId() != master->nodeId())
        searched.append(master->nodeConnection(ref.nodeId()));
    for (OmConnection *connection : std::as_const(searched)) {
        const OmMaps *maps = connection ? connection->maps() : nullptr;
        if (!maps)
            continue;
        // A node's maps name its own cameras with the master's view of node ids.
        const int nodeId = connection->isMaster() ? ref.nodeId() : master->nodeId();
        for (const OmMap &map : maps->values()) {
            if (!map.cameras().contains(OmMap::CameraPair(ref.cameraId(), nodeId)))
                continue;
            // Map and camera reference are captured by copy, because the list walked here may have
            // changed or gone when the entry is chosen. The content is built only then, and an
            // empty one opens nothing.
            m_mapsMenu->addAction(map.name(), this, [this, map, ref] {
                const GroupContent content = GroupContent::fromMap(map, ref);
                if (!content.isEmpty())
                    emit openRequested(content, false);
            });
        }
    }
    m_entries[Maps]->setVisible(!m_mapsMenu->isEmpty());
}

// Without a mosaic the count is -1 and in a full one 0; both hide AddToScene. With 4 empty cells
// and only cameras selected, the entry offers to add to 4 cells. Exactly one of the two pop-up
// entries is shown, chosen by this one camera, although suspendPopups() changes all selected
// cameras.
void XXXTreeContentShow::showCameraEntries(const ServerTreeItemCamera *camera)
{
    const int empty = emptyCellCount();
    m_entries[AddToScene]->setText(tr("Add to %1 empty cells of the Scene.").arg(empty));
    m_entries[AddToScene]->setVisible(empty >= 1 && selectionHoldsOnlyCameras());
    const bool enabled = camera->popupsEnabled();
    m_entries[DisablePopups]->setVisible(enabled);
    m_entries[EnablePopups]->setVisible(!enabled);
}

// Indexes without an item are left out, so the list can be shorter than selectedIndexCount().
QList<ServerTreeItem *> XXXTreeContentShow::selectedItems() const
{
    QList<ServerTreeItem *> items;
    for (const QModelIndex &index : view()->selectionModel()->selectedIndexes()) {
        if (ServerTreeItem *item = itemAt(index))
            items.append(item);
    }
    return items;
}

int XXXTreeContentShow::selectedIndexCount() const
{
    return int(view()->selectionModel()->selectedIndexes().size());
}

// One row of another type, or without an item, is enough for false. An empty selection gives true,
// as no row speaks against it.
bool XXXTreeContentShow::selectionHoldsOnlyCameras() const
{
    for (const QModelIndex &index : view()->selectionModel()->selectedIndexes()) {
        const ServerTreeItem *item = itemAt(index);
        if (!item || item->type() != ServerTreeItem::CameraType)
            return false;
    }
    return true;
}

// Rows of other types are dropped without notice: two cameras and a group give a list of two.
QList<const ServerTreeItemCamera *> XXXTreeContentShow::selectedCameras() const
{
    QList<const ServerTreeItemCamera *> cameras;
    for (const ServerTreeItem *item : selectedItems()) {
        if (item->type() == ServerTreeItem::CameraType)
            cameras.append(static_cast<const ServerTreeItemCamera *>(item));
    }
    return cameras;
}

// Climbs from the row's parent to the nearest node row. The row itself is not tested, so a node
// passed in does not yield its own connection. The result is null when no node lies above, and
// callers have to check it.
OmConnection *XXXTreeContentShow::nodeConnectionOf(const ServerTreeItem *item)
{
    for (const QStandardItem *row = static_cast<const QStandardItem *>(item)->parent(); row; row = row->parent()) {
        if (row->type() == ServerTreeItem::NodeType)
            return static_cast<const ServerTreeItemNode *>(row)->connection();
    }
    return nullptr;
}

bool XXXTreeContentShow::mayDeleteMaps(const OmConnection *connection)
{
    return connection && connection->offers(OmConnection::ObjectsEditing) && connection->isAdministrator();
}

// The conditions of mayDeleteMaps() plus the management of groups. Null gives false, so the result
// of nodeConnectionOf() can be passed in unchecked.
bool XXXTreeContentShow::mayManageGroups(const OmConnection *connection)
{
    return connection && connection->offers(OmConnection::ObjectsEditing) && connection->isAdministrator()
        && connection->offers(OmConnection::GroupsManagement);
}

// Turns one row into a content according to its type; each static_cast relies on type() matching
// the item's class. Types not listed, such as a node, open nothing, and an empty content is not
// announced.
void XXXTreeContentShow::openItem(ServerTreeItem *item, bool inNewWindow)
{
    if (!item)
        return;
    GroupContent content;
    switch (item->type()) {
    case ServerTreeItem::GroupType:
        content = GroupContent::fromGroup(static_cast<ServerTreeItemGroup *>(item)->group());
        break;
    case ServerTreeItem::CameraType:
        content = GroupContent::fromCamera(static_cast<ServerTreeItemCamera *>(item)->camera(), int(CellType::Live));
        break;
    case ServerTreeItem::DeviceType:
        content = GroupContent::fromDevice(static_cast<ServerTreeItemDevice *>(item)->device(),
                                           CellFactory::deviceType(context()));
        break;
    case ServerTreeItem::MapType:
        if (!context()->connection())
            return;
        // From its own row a map is opened with an empty camera reference; from a camera's menu,
        // fillMapsMenu() passes that camera.
        content = GroupContent::fromMap(static_cast<ServerTreeItemMap *>(item)->map(), OmCameraRef());
        break;
    case ServerTreeItem::WebsiteType:
        content = GroupContent::fromWebsite(static_cast<ServerTreeItemWebsite *>(item)->website());
        break;
    case ServerTreeItem::ImageType:
        content = GroupContent::fromImage(static_cast<ServerTreeItemImage *>(item)->image());
        break;
    case ServerTreeItem::DateTimeType:
        content = GroupContent::fromDateTime(static_cast<ServerTreeItemDateTime *>(item)->dateTime());
        break;
    default:
        return;
    }
    if (!content.isEmpty())
        emit openRequested(content, inNewWindow);
}

// Builds one mosaic for several cameras. Too long a list is cut after a warning, not refused: the
// first MaxCameras entries, in the order given, are kept.
GroupContent XXXTreeContentShow::cameraGrid(const QList<OmCameraRef> &cameras, int cellType)
{
    if (cameras.size() > MaxCameras) {
        TreeMessageBox::warning(this, tr("Warning"),
                                tr("A Mosaic cannot hold more than %1 cells: only the first %1 cameras are opened.")
                                    .arg(MaxCameras));
    }
    GroupContent content = CameraListDrop::content(cameras.mid(0, MaxCameras));
    // Live cells are taken as CameraListDrop made them. For another type the change is made on
    // local copies, so each item has to be put back at its position and the levels handed back to
    // the content; without both steps the cells would keep their type.
    if (cellType != int(CellType::Live)) {
        QList<Level> levels = content.levels();
        for (Level &level : levels) {
            for (int i = 0; i < level.count(); ++i) {
                LevelItem item = level.itemAt(i);
                item.setOption(CellOption::Type, cellType);
                level.setItem(item.pos(), item);
            }
        }
        content.setLevels(levels);
    }
    return content;
}

// With fewer than two indexes selected, the current row is opened. In a larger selection only the
// cameras count: two cameras and a group open a grid of two, one camera and a group open that
// camera alone, even if the group is the current row. Without any camera it is the current row
// again.
void XXXTreeContentShow::openSelected(bool inNewWindow)
{
    if (selectedIndexCount() < 2) {
        openItem(currentItem(), inNewWindow);
        return;
    }
    const QList<const ServerTreeItemCamera *> cameras = selectedCameras();
    if (cameras.isEmpty()) {
        openItem(currentItem(), inNewWindow);
        return;
    }
    if (cameras.size() == 1) {
        openItem(const_cast<ServerTreeItemCamera *>(cameras.first()), inNewWindow);
        return;
    }
    QList<OmCameraRef> refs;
    for (const ServerTreeItemCamera *camera : cameras)
        refs.append(camera->cameraRef());
    const GroupContent content = cameraGrid(refs, int(CellType::Live));
    if (!content.isEmpty())
        emit openRequested(content, inNewWindow);
}

// Like openSelected(), but with recorded instead of live cells. A single camera gets a Records
// cell without player mode; a group or a grid of several cameras is switched to player mode as a
// whole. Here several selected rows without a camera open nothing, with no return to the current
// row.
void XXXTreeContentShow::openSeletedPlayerCams(bool inNewWindow)
{
    GroupContent content;
    if (selectedIndexCount() < 2) {
        const ServerTreeItem *item = currentItem();
        if (item && item->type() == ServerTreeItem::CameraType) {
            content = GroupContent::fromCamera(static_cast<const ServerTreeItemCamera *>(item)->camera(),
                                                 int(CellType::Records));
        } else if (item && item->type() == ServerTreeItem::GroupType) {
            content = GroupContent::fromGroup(static_cast<const ServerTreeItemGroup *>(item)->group());
            content.setPlayerMode(true);
        }
    } else {
        const QList<const ServerTreeItemCamera *> cameras = selectedCameras();
        if (cameras.isEmpty()) {
            qDebug() << "Error in XXXTreeContentShow::openSeletedPlayerCams";
            return;
        }
        if (cameras.size() == 1) {
            content = GroupContent::fromCamera(cameras.first()->camera(), int(CellType::Records));
        } else {
            QList<OmCameraRef> refs;
            for (const ServerTreeItemCamera *camera : cameras)
                refs.append(camera->cameraRef());
            content = cameraGrid(refs, int(CellType::Records));
            content.setPlayerMode(true);
        }
    }
    if (!content.isEmpty())
        emit openRequested(content, inNewWindow);
}

// All or nothing: the first row that is not a camera ends the call before anything is sent. The
// references go out in the order of the selection and are not limited to the number of empty
// cells.
void XXXTreeContentShow::addSelectedCamerasToScene()
{
    QList<OmCameraRef> refs;
    for (const QModelIndex &index : view()->selectionModel()->selectedIndexes()) {
        const ServerTreeItem *item = itemAt(index);
        if (!item || item->type() != ServerTreeItem::CameraType)
            return;
        refs.append(static_cast<const ServerTreeItemCamera *>(item)->cameraRef());
    }
    emit addCamToScene(refs);
}

// Groups and maps are deleted by requests to their servers and answered later, whereas websites,
// images and date-times are removed from the local profile. Rows of other types are left alone,
// even if they are part of the selection.
void XXXTreeContentShow::deleteSelectedItems()
{
    if (!TreeMessageBox::ask(this, tr("Confirmation"), tr("Are you sure you want to delete the selected item(s)?")))
        return;
    // Shared with the reply callbacks, which outlive this call; the last one to go frees it.
    auto deletion = std::make_shared<Deletion>();
    deletion->content = this;
    // Held while the requests go out, so that an early answer cannot end the deletion.
    deletion->pending = 1;
    ProfileSettings *profile = ProfileSettings::current();
    for (ServerTreeItem *item : selectedItems()) {
        switch (item->type()) {
        case ServerTreeItem::GroupType: {
            OmConnection *connection = nodeConnectionOf(item);
            // Asked for each group, since the selection can span nodes with different rights. A
            // group that may not be deleted is skipped and does not count as a failure.
            if (!mayManageGroups(connection))
                break;
            const OmGroup group = static_cast<ServerTreeItemGroup *>(item)->group();
            OmGroups *groups = connection->groups();
            if (!group.connection() || !groups || !groups->isEditable())
                break;
            // Counted before the request, so that a callback that runs at once already finds its
            // unit.
            ++deletion->pending;
            groups->remove(group, this, [deletion](const QString &error) {
                if (!error.isEmpty())
                    ++deletion->failedGroups;
                deletion->replied();
            });
            break;
        }
        case ServerTreeItem::MapType: {
            const OmMapRef ref = static_cast<ServerTreeItemMap *>(item)->mapRef();
            OmConnection *master = context()->connection();
            OmConnection *connection = master ? master->nodeConnection(ref.nodeId()) : nullptr;
            // Skipped without an error message. An empty id must not get through, because the path
            // below would then end in "maps/" and name no single map.
            if (!connection || ref.mapId().isEmpty())
                break;
            // The address carries the authentication items: it is never logged.
            QUrl url;
            url.setPath(QStringLiteral("/api/v1.2/maps/%1").arg(ref.mapId()));
            url.setQuery(connection->authQuery());
            QNetworkReply *reply = connection->request(url, QStringLiteral("delete"), QByteArray(),
                                                       QStringLiteral("application/json"), nullptr, nullptr);
            ++deletion->pending;
            // No callback will come without a reply, so the unit just added is given back here and
            // counted as a failure; otherwise pending would never reach 0.
            if (!reply) {
                ++deletion->failedMaps;
                deletion->replied();
                break;
            }
            // The 204 handed over is the HTTP status No Content, with which a server can confirm a
            // deletion.
            ServerReply::whenFinished(reply, this, [deletion](const ServerReply::Answer &answer) {
                if (!answer.ok())
                    ++deletion->failedMaps;
                deletion->replied();
            }, 204);
            break;
        }
        // The profile's entries are not part of pending and have no failure message; without a
        // current profile they are skipped. A website is removed by its id, the other two by the
        // whole entry.
        case ServerTreeItem::WebsiteType:
            if (profile)
                profile->removeWebsite(static_cast<ServerTreeItemWebsite *>(item)->website().id);
            break;
        case ServerTreeItem::ImageType:
            if (profile)
                profile->removeImage(static_cast<ServerTreeItemImage *>(item)->image());
            break;
        case ServerTreeItem::DateTimeType:
            if (profile)
                profile->removeDateTime(static_cast<ServerTreeItemDateTime *>(item)->dateTime());
            break;
        default:
            break;
        }
    }
    // Releases the hold. If no request went out, this takes pending from 1 to 0 and ends the
    // deletion without a box.
    deletion->replied();
}

// Sets the same end time for all selected cameras in a local server record, then hands that record
// to the context once, so that many cameras cause a single update. Other selected rows are
// ignored.
void XXXTreeContentShow::suspendPopups(int hours)
{
    OmServer server = context()->server();
    // The cast makes the product 64 bits wide, as addSecs() takes it: 8 hours give 28800 seconds,
    // and -1 gives -3600.
    const QDateTime until = QDateTime::currentDateTime().addSecs(qint64(hours) * 3600);
    bool changed = false;
    for (const ServerTreeItemCamera *camera : selectedCameras()) {
        const OmCameraRef ref = camera->cameraRef();
        // The stored record is read first and one field changed, so that the camera's other
        // settings survive the write.
        OmCameraInfo info = server.cameraInfo(ref.nodeId(), ref.cameraId());
        info.startActivatePopup = until;
        server.setCameraInfo(ref.nodeId(), info);
        changed = true;
    }
    // Without a selected camera there is nothing to update, save or repaint.
    if (!changed)
        return;
    context()->updateServer(server, server.name());
    if (ClientShell *shell = ClientShell::instance())
        shell->scheduleSave();
    // The rows are painted on the viewport, so it is the viewport that needs the update.
    view()->viewport()->update();
}

// Offers 48 hours and accepts 1 to 10000. On Cancel, getInt() returns the initial 48, so only ok
// tells whether the user confirmed.
void XXXTreeContentShow::askPopupsLength()
{
    bool ok = false;
    const int hours = QInputDialog::getInt(this, tr("Length"), tr("Defining length (hours):"), 48, 1, 10000, 1, &ok);
    if (ok)
        suspendPopups(hours);
}

// Works on the current row, not on the whole selection, and ignores a group without connection.
void XXXTreeContentShow::editSelectedGroupInfo()
{
    const ServerTreeItem *item = currentItem();
    if (!item || item->type() != ServerTreeItem::GroupType)
        return;
    const OmGroup group = static_cast<const ServerTreeItemGroup *>(item)->group();
    if (!group.connection())
        return;
    GroupDialog dialog(group, nullptr);
    // The dialog's group is passed on instead of the local one, so that the level editor starts
    // from what the dialog holds.
    if (dialog.exec() == QDialog::Accepted && dialog.editLevelsRequested())
        emit editGroupContent(dialog.group());
}

// Goes straight to the level editor, without the dialog of editSelectedGroupInfo(), under the same
// conditions on the row and its connection.
void XXXTreeContentShow::editSelectedGroupLevels()
{
    const ServerTreeItem *item = currentItem();
    if (!item || item->type() != ServerTreeItem::GroupType)
        return;
    const OmGroup group = static_cast<const ServerTreeItemGroup *>(item)->group();
    if (group.connection())
        emit editGroupContent(group);
}

// The dialog gets the website with its id, which makes its accept() update the entry instead of
// adding one.
void XXXTreeContentShow::editCurrentWebsite()
{
    const ServerTreeItem *item = currentItem();
    if (!item || item->type() != ServerTreeItem::WebsiteType)
        return;
    WebSiteDialog(static_cast<const ServerTreeItemWebsite *>(item)->website(), nullptr).exec();
}

// Needs a node as the current row; a node without connection has no address to open and is
// ignored.
void XXXTreeContentShow::openWebInterface()
{
    const ServerTreeItem *item = currentItem();
    if (!item || item->type() != ServerTreeItem::NodeType)
        return;
    if (const OmConnection *connection = static_cast<const ServerTreeItemNode *>(item)->connection())
        QDesktopServices::openUrl(connection->webInterfaceUrl());
}

// Opens one of the three browsing windows for the current node's connection. createMenus() passes
// just these three values; any other entry would do nothing.
void XXXTreeContentShow::openServerWindow(Entry which)
{
    const ServerTreeItem *item = currentItem();
    if (!item || item->type() != ServerTreeItem::NodeType)
        return;
    OmConnection *connection = static_cast<const ServerTreeItemNode *>(item)->connection();
    if (!connection)
        return;
    switch (which) {
    case BrowseExports:
        ExportsWindow::open(connection, false);
        break;
    case BrowseProtects:
        ProtectsWindow::open(connection, false);
        break;
    case BrowseSnapshots:
        SnapshotsWindow::open(connection, false);
        break;
    default:
        break;
    }
}
