/*
 * Filters, sorts and shortens what a server's tree shows. The filter and the order read the source
 * model directly, so they work on full texts, and only data() cuts what a view receives. Changing
 * the search expression or the hiding of slave items makes the proxy judge its rows anew.
 */
#include "servertree/filteredtreemodel.h"

#include "servertree/servertreeitem.h"

#include <QStandardItemModel>

FilteredTreeModel::FilteredTreeModel(QObject *parent) : QSortFilterProxyModel(parent)
{
}

QVariant FilteredTreeModel::data(const QModelIndex &index, int role) const
{
    QVariant value = QSortFilterProxyModel::data(index, role);
    if ((role == Qt::DisplayRole || role == Qt::ToolTipRole) && value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // A text of 600 characters comes out as its first 512 and an ellipsis, 513 in all.
        if (text.size() > MaxShownChars)
            return QVariant(text.left(MaxShownChars) + QChar(0x2026));
    }
    return value;
}

void FilteredTreeModel::setHideSlaveItems(bool hide)
{
    m_hideSlaveItems = hide;
    // The flag is read only in filterAcceptsRow(), so rows already judged must be judged again.
    invalidate();
}

QStandardItem *FilteredTreeModel::sourceItem(const QModelIndex &sourceIndex) const
{
    const auto *items = qobject_cast<const QStandardItemModel *>(sourceModel());
    return items ? items->itemFromIndex(sourceIndex) : nullptr;
}

bool FilteredTreeModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    // Rows without a mime type are accepted before the search is tried, as rejecting a parent
    // would also hide its matching children.
    if (index.data(ServerTreeItem::MimeTypeRole).toString().isEmpty())
        return true;
    if (!filterRegularExpression().match(index.data(Qt::DisplayRole).toString()).hasMatch())
        return false;
    // Node id 0 is exempt, and so is a row without one, since an invalid value converts to 0.
    if (m_hideSlaveItems && index.data(ServerTreeItem::NodeIdRole).toInt() != 0) {
        const QStandardItem *item = sourceItem(index);
        const int type = item ? item->type() : 0;
        return type != ServerTreeItem::GroupType && type != ServerTreeItem::MapType
            && type != ServerTreeItem::ScreenType;
    }
    return true;
}

bool FilteredTreeModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QStandardItem *leftItem = sourceItem(left);
    const QStandardItem *rightItem = sourceItem(right);
    // The items' own comparison decides; the proxy's is used only when the source is not a
    // standard item model.
    if (leftItem && rightItem)
        return *leftItem < *rightItem;
    return QSortFilterProxyModel::lessThan(left, right);
}
