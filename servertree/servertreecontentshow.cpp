#include "servertreecontentshow.h"

#include "context.h"
#include "omconnection.h"
#include "omscreens.h"
#include "servertreeitemscreen.h"
#include "servertreemodel.h"
#include "sharedservertreemodel.h"

#include <QDragEnterEvent>
#include <QMimeData>

ServerTreeContentShow::ServerTreeContentShow(const QSharedPointer<Context> &context, QWidget *parent)
    : XXXTreeContentShow(context, parent)
{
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

void ServerTreeContentShow::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    const QUuid server = context()->server().id();
    if (data->hasFormat(QString::fromLatin1(OmCameraRef::mimeType))) {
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
    if (!screens)
        return;
    const QMimeData *data = event->mimeData();
    const QUuid server = context()->server().id();
    const QString cameraType = QString::fromLatin1(OmCameraRef::mimeType);
    const QString groupType = QString::fromLatin1(OmGroupRef::mimeType);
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
