/*
 * Makes the tree row of a grouping and, in the constructor, the rows under it. The object lists of
 * the master connection act as a filter: a reference held directly by the grouping becomes a row
 * only if the matching list contains it. The rows are a snapshot, since nothing here rebuilds
 * them; showing later changes takes a new item.
 */
#include "servertree/selectiontreeitemnode.h"

#include "connection/omconnection.h"
#include "model/omcameras.h"
#include "model/omdevices.h"
#include "model/omgroups.h"
#include "model/ommaps.h"
#include "model/omscreens.h"
#include "servertree/selectiontreeitemcategory.h"
#include "servertree/servertreeitemcamera.h"
#include "servertree/servertreeitemdevice.h"
#include "servertree/servertreeitemgroup.h"
#include "servertree/servertreeitemmap.h"
#include "servertree/servertreeitemscreen.h"

SelectionTreeItemNode::SelectionTreeItemNode(const QSharedPointer<Context> &context,
                                             const OmSelection &selection)
    : ServerTreeItem(context, selection.uuid), m_selection(selection)
{
    const OmConnection *master = masterConnection();
    // Without a master connection there is nothing to check references against, so the row stays
    // childless; its name still shows.
    if (selection.uuid.isEmpty() || !master || !master->hasSelections())
        return;
    // References to objects the server no longer lists are left out.
    const OmSelectionItems &items = selection.items;
    // A list may be null; then that kind of object is left out whole rather than shown unchecked.
    if (const OmCameras *cameras = master->cameras()) {
        for (const OmCameraRef &ref : items.cameras) {
            if (cameras->contains(ref))
                appendRow(new ServerTreeItemCamera(context, ref, selection.uuid));
        }
    }
    if (const OmGroups *groups = master->groups()) {
        for (const OmGroupRef &ref : items.groups) {
            if (groups->contains(ref))
                appendRow(new ServerTreeItemGroup(context, ref, selection.uuid));
        }
    }
    if (const OmDevices *devices = master->devices()) {
        for (const OmDeviceRef &ref : items.devices) {
            if (devices->contains(ref))
                appendRow(new ServerTreeItemDevice(context, ref, selection.uuid));
        }
    }
    if (const OmMaps *maps = master->maps()) {
        for (const OmMapRef &ref : items.maps) {
            if (maps->contains(ref))
                appendRow(new ServerTreeItemMap(context, ref, selection.uuid));
        }
    }
    if (const OmScreens *screens = master->screens()) {
        for (const OmScreenRef &ref : items.screens) {
            if (screens->contains(ref))
                appendRow(new ServerTreeItemScreen(context, ref, selection.uuid));
        }
    }
    // Folders are not checked against the lists: a reference the lists lack gives no row directly
    // under the grouping, but does inside a category.
    for (const OmSelectionFolder &folder : items.folders)
        appendRow(new SelectionTreeItemCategory(context, folder, selection.uuid));
}

QVariant SelectionTreeItemNode::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return m_selection.name;
    case Qt::DecorationRole:
        return icon(QStringLiteral(":/images/ic_folder.svg"));
    // The tip tells the connection's state, not the grouping's; an error text takes the place of
    // the state text.
    case Qt::ToolTipRole: {
        const OmConnection *master = masterConnection();
        if (!master)
            return QVariant();
        return master->hasError() ? master->errorString() : master->stateString();
    }
    case IdRole:
    case DisplayCodeRole:
        return 0;
    default:
        return ServerTreeItem::data(role);
    }
}
