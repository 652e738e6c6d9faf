#include "xxxtreecontentshow.h"

#include "context.h"
#include "omtreeview.h"
#include "servertreeitemcamera.h"
#include "servertreeitemdatetime.h"
#include "servertreeitemdevice.h"
#include "servertreeitemgroup.h"
#include "servertreeitemimage.h"
#include "servertreeitemwebsite.h"
#include "v12connection.h"

void XXXTreeContentShow::createMenus()
{
}

void XXXTreeContentShow::finishSetup()
{
    connect(view(), &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        const OmConnection *connection = context()->connection();
        if (connection && connection->isConnected())
            openItem(itemAt(index), false);
    });
    setAcceptDrops(true);
    followServerStyle();
}

int XXXTreeContentShow::deviceCellType() const
{
    const auto *v12 = dynamic_cast<const V12Connection *>(context()->connection());
    return v12 && v12->metadataVersion() > 1 ? 14 : 13;
}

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
        content = GroupContent::fromCamera(static_cast<ServerTreeItemCamera *>(item)->camera(), 1);
        break;
    case ServerTreeItem::DeviceType:
        content = GroupContent::fromDevice(static_cast<ServerTreeItemDevice *>(item)->device(),
                                           deviceCellType());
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
