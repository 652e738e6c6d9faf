/*
 * Edits the content of one grouping as a tree: objects are dropped in, sorted into categories and
 * finally read back as lists of references. Row 0 of the model is the grouping itself, and its
 * children are the objects and categories. Drops pass from dropEvent() through dropTarget() to
 * addReference(), which checks server and duplicates. The menus change the model only; nothing is
 * sent from here, and buildSelectionItems() hands the result to its caller.
 */
#include "servertree/selectiontreecontentedit.h"

#include "servertree/categoryeditdialog.h"
#include "servertree/selectiontreeitemcategory.h"
#include "servertree/selectiontreemodel.h"
#include "servertree/servertreeitemcamera.h"
#include "servertree/servertreeitemdevice.h"
#include "servertree/servertreeitemgroup.h"
#include "servertree/servertreeitemmap.h"
#include "servertree/servertreeitemscreen.h"
#include "session/context.h"

#include <QContextMenuEvent>
#include <QDataStream>
#include <QMenu>
#include <QMimeData>

namespace {

// The rows' references in the grouping's lists; sub-categories become folders of their own.
void collectItems(const QStandardItem *parent, OmSelectionItems &items, QString &error)
{
    // An error set at any depth ends the loops of all levels, because they share the same string.
    for (int row = 0; row < parent->rowCount() && error.isEmpty(); ++row) {
        const QStandardItem *item = parent->child(row);
        // The type decides the static_cast, so each type value must belong to exactly the class it
        // is cast to here.
        switch (item->type()) {
        case ServerTreeItem::CameraType:
            items.cameras.append(static_cast<const ServerTreeItemCamera *>(item)->cameraRef());
            break;
        case ServerTreeItem::GroupType:
            items.groups.append(static_cast<const ServerTreeItemGroup *>(item)->groupRef());
            break;
        case ServerTreeItem::DeviceType:
            items.devices.append(static_cast<const ServerTreeItemDevice *>(item)->deviceRef());
            break;
        case ServerTreeItem::MapType:
            items.maps.append(static_cast<const ServerTreeItemMap *>(item)->mapRef());
            break;
        case ServerTreeItem::ScreenType:
            items.screens.append(static_cast<const ServerTreeItemScreen *>(item)->screenRef());
            break;
        case ServerTreeItem::CategoryType: {
            const auto *category = static_cast<const SelectionTreeItemCategory *>(item);
            OmSelectionFolder folder(category->name(), category->weight());
            // A category without rows refuses the whole grouping, not just itself.
            if (!category->hasChildren()) {
                error = SelectionTreeContentEdit::tr(
                    "It is impossible to create a Grouping with an empty Category");
                return;
            }
            // The recursion fills the folder's own lists: a category with two cameras gives one
            // folder with two camera references, and the outer camera list does not grow.
            collectItems(category, folder.items, error);
            if (error.isEmpty())
                items.folders.append(folder);
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

SelectionTreeContentEdit::SelectionTreeContentEdit(const QSharedPointer<Context> &context,
                                                   const OmSelection &selection, QWidget *parent)
    : XXXTreeContentEdit(context, parent), m_selection(selection)
{
    // The model is built first, so that it exists when the view is set up and the menu actions can
    // use it.
    buildModel();
    setupView();
    setAcceptDrops(true);
    followServerStyle();
    createMenus();
}

void SelectionTreeContentEdit::buildModel()
{
    m_model = new SelectionTreeModel(context(), m_selection, this);
}

void SelectionTreeContentEdit::setRegExp(const OmRegExp &rule)
{
    // The sorting rule alone is handed to the model; resort() then puts the existing rows in the
    // new order.
    m_model->setRegExp(m_selection.uuid, rule);
    resort();
}

void SelectionTreeContentEdit::createMenus()
{
    auto *remove = new QAction(tr("Delete"), this);
    auto *add = new QAction(tr("Add Category"), this);
    auto *edit = new QAction(tr("Edit"), this);
    connect(remove, &QAction::triggered, this, &SelectionTreeContentEdit::deleteCurrentItem);
    connect(add, &QAction::triggered, this, &SelectionTreeContentEdit::addCategory);
    connect(edit, &QAction::triggered, this, &SelectionTreeContentEdit::editCategory);
    m_itemMenu = new QMenu(this);
    m_itemMenu->addAction(remove);
    m_categoryMenu = new QMenu(this);
    m_categoryMenu->addAction(edit);
    m_categoryMenu->addAction(remove);
    m_emptyAreaMenu = new QMenu(this);
    m_emptyAreaMenu->addAction(add);
}

// Picks the menu by what lies under the pointer: a new category on empty ground, editing and
// deletion on a category, deletion alone on other rows. The actions themselves work on the current
// item, not on the position looked up here.
void SelectionTreeContentEdit::contextMenuEvent(QContextMenuEvent *event)
{
    const ServerTreeItem *item = itemAtPosition(event->pos());
    QMenu *menu = !item ? m_emptyAreaMenu
                        : item->type() == ServerTreeItem::CategoryType ? m_categoryMenu : m_itemMenu;
    menu->popup(event->globalPos());
}

void SelectionTreeContentEdit::deleteCurrentItem()
{
    const ServerTreeItem *item = currentItem();
    // A top-level row has no parent, so the grouping's own row cannot be deleted. Removing a
    // category removes the rows inside it too.
    const QStandardItem *parent = item ? item->QStandardItem::parent() : nullptr;
    if (parent)
        m_model->removeRow(item->row(), parent->index());
}

void SelectionTreeContentEdit::addCategory()
{
    CategoryEditDialog dialog(QString(), -1, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The new category goes directly under the grouping's row, whichever item is current, so this
    // menu does not nest categories.
    QStandardItem *grouping = m_model->item(0);
    if (!grouping)
        return;
    const OmSelectionFolder folder(dialog.name(), dialog.weight());
    grouping->appendRow(new SelectionTreeItemCategory(context(), folder, m_selection.uuid));
}

void SelectionTreeContentEdit::editCategory()
{
    // The cast gives null for rows of other kinds and when there is no current item.
    auto *category = dynamic_cast<SelectionTreeItemCategory *>(currentItem());
    if (!category)
        return;
    CategoryEditDialog dialog(category->name(), category->weight(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The weights must be compared before setWeight(), as afterwards they would be equal. A new
    // name alone does not sort the rows again.
    const bool reorder = dialog.weight() != category->weight();
    category->setName(dialog.name());
    category->setWeight(dialog.weight());
    if (reorder)
        resort();
}

// Reads the tree into lists of references. The caller must pass an empty error string: text
// already in it would stop collectItems() at once and leave items unset.
void SelectionTreeContentEdit::buildSelectionItems(OmSelectionItems &items, QString &error) const
{
    const QStandardItem *grouping = m_model->item(0);
    if (!grouping || !grouping->hasChildren()) {
        error = tr("Empty content!");
        return;
    }
    // Collecting into a local object leaves the caller's items untouched when a category turns out
    // to be empty.
    OmSelectionItems built;
    collectItems(grouping, built, error);
    if (error.isEmpty())
        items = built;
}

void SelectionTreeContentEdit::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    const QUuid server = context()->server().id();
    // Returns whether the format is present, not whether the drag was accepted. An object of
    // another server therefore ends the search unaccepted, without reaching the base class.
    auto accepts = [&](const char *type, auto read) {
        const QString format = QString::fromLatin1(type);
        if (!data->hasFormat(format))
            return false;
        if (read(data->data(format)).rootId() == server)
            event->acceptProposedAction();
        return true;
    };
    // Groupings hold no widgets: their references are not taken.
    if (accepts(OmCameraRef::mimeType, &OmCameraRef::fromByteArray)
        || accepts(OmDeviceRef::mimeType, &OmDeviceRef::fromByteArray)
        || accepts(OmGroupRef::mimeType, &OmGroupRef::fromByteArray)
        || accepts(OmScreenRef::mimeType, &OmScreenRef::fromByteArray))
        return;
    // A list is accepted here without reading its entries; addReference() checks the server of
    // each one on the drop.
    if (data->hasFormat(QString::fromLatin1(XXXTreeModel::ListMimeType))) {
        event->acceptProposedAction();
        return;
    }
    XXXTreeContentEdit::dragEnterEvent(event);
}

// Finds the row that receives a drop. Empty ground means the grouping, a category means itself,
// and any other row means its parent, so a drop on a camera inside a category joins that category.
// The grouping's row has no parent and is its own target. The result is null when the model has no
// rows.
QStandardItem *SelectionTreeContentEdit::dropTarget(const QPoint &position) const
{
    QStandardItem *item = itemAtPosition(position);
    if (!item)
        return m_model->item(0);
    if (item->type() == ServerTreeItem::CategoryType)
        return item;
    return item->parent() ? item->parent() : item;
}

bool SelectionTreeContentEdit::addReference(QStandardItem *target, int itemType,
                                            const QByteArray &bytes)
{
    // Only objects of this server join its grouping, whatever the drag carried.
    const QUuid server = context()->server().id();
    const QString uuid = m_selection.uuid;
    ServerTreeItem *row = nullptr;
    switch (itemType) {
    case ServerTreeItem::CameraType: {
        // A dragged camera may carry a moment: the grouping keeps the camera alone.
        const OmCameraRef read = OmCameraRef::fromByteArray(bytes);
        if (read.rootId() == server)
            row = new ServerTreeItemCamera(context(), OmCameraRef(read.rootId(), read.nodeId(), read.cameraId()), uuid);
        break;
    }
    case ServerTreeItem::GroupType: {
        const OmGroupRef ref = OmGroupRef::fromByteArray(bytes);
        if (ref.rootId() == server)
            row = new ServerTreeItemGroup(context(), ref, uuid);
        break;
    }
    case ServerTreeItem::DeviceType: {
        const OmDeviceRef ref = OmDeviceRef::fromByteArray(bytes);
        if (ref.rootId() == server)
            row = new ServerTreeItemDevice(context(), ref, uuid);
        break;
    }
    case ServerTreeItem::MapType: {
        const OmMapRef ref = OmMapRef::fromByteArray(bytes);
        if (ref.rootId() == server)
            row = new ServerTreeItemMap(context(), ref, uuid);
        break;
    }
    case ServerTreeItem::ScreenType: {
        const OmScreenRef ref = OmScreenRef::fromByteArray(bytes);
        if (ref.rootId() == server)
            row = new ServerTreeItemScreen(context(), ref, uuid);
        break;
    }
    default:
        break;
    }
    if (!row)
        return false;
    // The comparison uses the new row's own data rather than the dragged bytes, so a camera
    // dragged with a moment still matches the one already held without it.
    const QByteArray held = row->data(ServerTreeItem::RefDataRole).toByteArray();
    // Only direct children of the target are compared: the same object may stand in two
    // categories, but not twice in one.
    for (int i = 0; i < target->rowCount(); ++i) {
        const QStandardItem *child = target->child(i);
        if (child->type() == itemType && child->data(ServerTreeItem::RefDataRole).toByteArray() == held) {
            // Until appendRow() hands it to the target, the row belongs to this method and must be
            // deleted here.
            delete row;
            return false;
        }
    }
    target->appendRow(row);
    return true;
}

void SelectionTreeContentEdit::dropEvent(QDropEvent *event)
{
    QStandardItem *target = dropTarget(event->position().toPoint());
    if (!target)
        return;
    const QMimeData *data = event->mimeData();
    const struct
    {
        const char *mime;
        int type;
    } singles[] = {{OmCameraRef::mimeType, ServerTreeItem::CameraType},
                   {OmGroupRef::mimeType, ServerTreeItem::GroupType},
                   {OmDeviceRef::mimeType, ServerTreeItem::DeviceType},
                   {OmMapRef::mimeType, ServerTreeItem::MapType},
                   {OmScreenRef::mimeType, ServerTreeItem::ScreenType}};
    // The first format found decides the drop, even if its reference is refused; later formats and
    // the list are then not tried.
    for (const auto &single : singles) {
        const QString format = QString::fromLatin1(single.mime);
        if (!data->hasFormat(format))
            continue;
        if (addReference(target, single.type, data->data(format)))
            event->acceptProposedAction();
        return;
    }
    const QString list = QString::fromLatin1(XXXTreeModel::ListMimeType);
    if (data->hasFormat(list)) {
        QDataStream stream(data->data(list));
        bool added = false;
        // The list is a run of pairs, a 32-bit type and the bytes of a reference, with no count in
        // front, so it is read to its end.
        while (!stream.atEnd()) {
            qint32 type = 0;
            QByteArray bytes;
            stream >> type >> bytes;
            // A cut-off or damaged pair ends the reading before its values are used; rows added
            // from earlier pairs stay.
            if (stream.status() != QDataStream::Ok)
                break;
            // addReference() must stand on the left of the ||, or no entry after the first success
            // would be added. With a new camera followed by a duplicate, added becomes true and
            // stays true.
            added = addReference(target, type, bytes) || added;
        }
        if (added)
            event->acceptProposedAction();
        return;
    }
    XXXTreeContentEdit::dropEvent(event);
}
