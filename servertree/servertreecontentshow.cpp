/*
 * Shows a server's rows from the shared model, chooses the context menu for a row and handles
 * drops on wall screens. The model is taken in buildModel and released in the destructor. A drag
 * passes three steps: entering checks which server the object belongs to, moving accepts only
 * screen rows, and dropping checks both again before it calls OmScreens.
 */
#include "servertree/servertreecontentshow.h"

#include "connection/omconnection.h"
#include "model/omscreens.h"
#include "servertree/servertreeitemcamera.h"
#include "servertree/servertreeitemnode.h"
#include "servertree/servertreeitemscreen.h"
#include "servertree/servertreemodel.h"
#include "servertree/sharedservertreemodel.h"
#include "session/context.h"

#include <QDragEnterEvent>
#include <QAction>
#include <QMimeData>

ServerTreeContentShow::ServerTreeContentShow(const QSharedPointer<Context> &context, QWidget *parent)
    : XXXTreeContentShow(context, parent)
{
    // These steps run here and not in the base constructor, where a virtual call would not yet
    // reach this class's buildModel. The model must be there before the view is set up.
    createMenus();
    buildModel();
    setupView();
    finishSetup();
}

ServerTreeContentShow::~ServerTreeContentShow()
{
    SharedServerTreeModel::release(context());
}

void ServerTreeContentShow::buildModel()
{
    m_model = SharedServerTreeModel::take(context());
}

QMenu *ServerTreeContentShow::prepareMenu(ServerTreeItem *item)
{
    const int type = item->type();
    if (type == ServerTreeItem::NodeType) {
        const OmConnection *connection = static_cast<const ServerTreeItemNode *>(item)->connection();
        // Each entry shows only if the node is connected and offers that list; a null pointer
        // hides it.
        entry(BrowseExports)->setVisible(connection && connection->exports());
        entry(BrowseSnapshots)->setVisible(connection && connection->snapshots());
        return m_serverMenu;
    }
    if (type == ServerTreeItem::WidgetsType)
        return m_widgetsMenu;

    // Everything is decided afresh: nothing carries over from the previous right-click.
    hideObjectEntries();
    entry(OpenInNewWindow)->setVisible(type != ServerTreeItem::ScreenType);
    entry(Open)->setVisible(type != ServerTreeItem::ScreenType);
    const bool camera = type == ServerTreeItem::CameraType;
    const bool group = type == ServerTreeItem::GroupType;
    entry(PlayerInNewWindow)->setVisible(camera || group);
    entry(Player)->setVisible(camera || group);
    if (camera) {
        int cameras = 0;
        // Only cameras are counted, whatever else is selected: two cameras pass true, while one
        // camera selected beside a map passes false. A group always passes true.
        for (const ServerTreeItem *selected : selectedItems())
            cameras += selected->type() == ServerTreeItem::CameraType ? 1 : 0;
        setPlayerTexts(cameras != 1);
        const auto *cameraItem = static_cast<const ServerTreeItemCamera *>(item);
        fillMapsMenu(cameraItem);
        showCameraEntries(cameraItem);
    } else if (group) {
        setPlayerTexts(true);
    }
    const OmConnection *node = nodeConnectionOf(item);
    const bool widget = type == ServerTreeItem::WebsiteType || type == ServerTreeItem::ImageType
        || type == ServerTreeItem::DateTimeType;
    // Website, image and date-time rows can always be deleted; a map only where its own node
    // allows it.
    entry(Delete)->setVisible(widget || (type == ServerTreeItem::MapType && mayDeleteMaps(node)));
    const bool manage = group && mayManageGroups(node);
    entry(Remove)->setVisible(manage);
    // The node is dereferenced only after mayManageGroups has accepted it, so the order of the two
    // tests matters.
    entry(EditGroupInfo)->setVisible(manage && node->isMaster());
    entry(EditGroupLevels)->setVisible(manage && node->isMaster());
    entry(Edit)->setVisible(type == ServerTreeItem::WebsiteType);
    return m_objectMenu;
}

void ServerTreeContentShow::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    const QUuid server = context()->server().id();
    if (data->hasFormat(QString::fromLatin1(OmCameraRef::mimeType))) {
        // A camera of another server is left unaccepted and is not handed to the base class
        // either.
        if (OmCameraRef::fromByteArray(data->data(QString::fromLatin1(OmCameraRef::mimeType))).rootId() == server)
            event->acceptProposedAction();
    } else if (data->hasFormat(QString::fromLatin1(OmGroupRef::mimeType))) {
        if (OmGroupRef::fromByteArray(data->data(QString::fromLatin1(OmGroupRef::mimeType))).rootId() == server)
            event->acceptProposedAction();
    } else {
        XXXTreeContentShow::dragEnterEvent(event);
    }
}

void ServerTreeContentShow::dragMoveEvent(QDragMoveEvent *event)
{
    const ServerTreeItem *item = itemAtPosition(event->position().toPoint());
    // Judged again at each move, so the cursor shows a drop as possible only while it is over a
    // screen row.
    if (item && item->type() == ServerTreeItem::ScreenType)
        event->acceptProposedAction();
    else
        event->ignore();
}

void ServerTreeContentShow::dropEvent(QDropEvent *event)
{
    const ServerTreeItem *item = itemAtPosition(event->position().toPoint());
    if (!item || item->type() != ServerTreeItem::ScreenType)
        return;
    const OmScreenRef screen = static_cast<const ServerTreeItemScreen *>(item)->screenRef();
    OmConnection *connection = context()->connection();
    OmScreens *screens = connection ? connection->screens() : nullptr;
    // Without a connection or its screens there is nothing to send the drop to, so it ends
    // unaccepted.
    if (!screens)
        return;
    const QMimeData *data = event->mimeData();
    const QUuid server = context()->server().id();
    const QString cameraType = QString::fromLatin1(OmCameraRef::mimeType);
    const QString groupType = QString::fromLatin1(OmGroupRef::mimeType);
    // The camera is tried first. If it belongs to another server, the group format is tried next,
    // and what neither takes goes to the base class.
    if (data->hasFormat(cameraType)) {
        const OmCameraRef camera = OmCameraRef::fromByteArray(data->data(cameraType));
        if (camera.rootId() == server) {
            screens->setCamera(screen, camera);
            event->acceptProposedAction();
            return;
        }
    }
    if (data->hasFormat(groupType)) {
        const OmGroupRef group = OmGroupRef::fromByteArray(data->data(groupType));
        if (group.rootId() == server) {
            screens->setGroup(screen, group);
            event->acceptProposedAction();
            return;
        }
    }
    XXXTreeContentShow::dropEvent(event);
}
