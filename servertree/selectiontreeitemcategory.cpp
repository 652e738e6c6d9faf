/*
 * Builds a category's rows from its stored folder, all at construction and down through the
 * sub-categories. Later changes of name or weight touch only the row's own fields and announce
 * themselves to the model. The weight is given out as OrderRole.
 */
#include "servertree/selectiontreeitemcategory.h"

#include "servertree/servertreeitemcamera.h"
#include "servertree/servertreeitemdevice.h"
#include "servertree/servertreeitemgroup.h"
#include "servertree/servertreeitemmap.h"
#include "servertree/servertreeitemscreen.h"

SelectionTreeItemCategory::SelectionTreeItemCategory(const QSharedPointer<Context> &context,
                                                     const OmSelectionFolder &folder,
                                                     const QString &selectionId)
    : ServerTreeItem(context, selectionId), m_name(folder.name), m_weight(folder.weight)
{
    const OmSelectionItems &items = folder.items;
    for (const OmGroupRef &ref : items.groups)
        appendRow(new ServerTreeItemGroup(context, ref, selectionId));
    for (const OmDeviceRef &ref : items.devices)
        appendRow(new ServerTreeItemDevice(context, ref, selectionId));
    for (const OmMapRef &ref : items.maps)
        appendRow(new ServerTreeItemMap(context, ref, selectionId));
    for (const OmScreenRef &ref : items.screens)
        appendRow(new ServerTreeItemScreen(context, ref, selectionId));
    // Each sub-folder builds its own rows by the same constructor, so the depth follows the stored
    // data and ends at a folder without sub-folders.
    for (const OmSelectionFolder &sub : items.folders)
        appendRow(new SelectionTreeItemCategory(context, sub, selectionId));
    // Cameras are gathered first and inserted in one call, after the sub-categories; an empty list
    // skips it.
    QList<QStandardItem *> cameras;
    for (const OmCameraRef &ref : items.cameras)
        cameras.append(new ServerTreeItemCamera(context, ref, selectionId));
    if (!cameras.isEmpty())
        appendRows(cameras);
}

QVariant SelectionTreeItemCategory::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case NameRole:
        return m_name;
    case Qt::DecorationRole:
        return icon(QStringLiteral(":/images/ic_folder.svg"));
    case IdRole:
    case DisplayCodeRole:
        return 0;
    case OrderRole:
        return m_weight;
    default:
        return ServerTreeItem::data(role);
    }
}

void SelectionTreeItemCategory::setName(const QString &name)
{
    m_name = name;
    // Views read the name through data() and refresh it only when told; the same holds for the
    // weight below.
    emitDataChanged();
}

void SelectionTreeItemCategory::setWeight(int weight)
{
    m_weight = weight;
    emitDataChanged();
}
