/*
 * Supplies a row's texts and id straight from its criterion instead of from data stored in the
 * item.
 */
#include "servertree/regexplistitem.h"

#include "connection/omconnection.h"

RegExpListItem::RegExpListItem(OmConnection *connection, const OmRegExp &criterion)
    : m_connection(connection), m_criterion(criterion)
{
}

QVariant RegExpListItem::data(int column, int role) const
{
    if (role == Qt::DisplayRole) {
        switch (column) {
        case 0:
            return m_criterion.name;
        case 1:
            return m_criterion.value;
        case 2:
            return m_criterion.group;
        default:
            break;
        }
    } else if (role == Qt::UserRole && column == 0) {
        return m_criterion.id;
    }
    // Other roles, such as the font given with setFont, and the remaining columns use the item's
    // stored data.
    return QTreeWidgetItem::data(column, role);
}
