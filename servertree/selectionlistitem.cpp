/*
 * Answers the view's requests for name, criterion and uuid straight from the grouping it holds,
 * with no copy in the item's own storage.
 */
#include "servertree/selectionlistitem.h"

#include "session/context.h"

SelectionListItem::SelectionListItem(const QSharedPointer<Context> &context, const OmSelection &grouping)
    : m_context(context), m_grouping(grouping)
{
}

QVariant SelectionListItem::data(int column, int role) const
{
    if (role == Qt::DisplayRole && column == 0)
        return m_grouping.name;
    if (role == Qt::DisplayRole && column == 1)
        return m_grouping.regexp.name;
    if (role == Qt::UserRole && column == 0)
        return m_grouping.uuid;
    // Other roles, such as the font set by SelectionList, come from the base item.
    return QTreeWidgetItem::data(column, role);
}
