/*
 * Decides row by row what stays visible by folding the criteria into one boolean over cells read
 * from the source model. setCriterias refilters at once, whereas setColumnMap only stores the map,
 * so the map has to be in place before the criteria that rely on it. A comparison that cannot be
 * applied lets the row through instead of hiding it.
 */
#include "events/eventfilterproxymodel.h"

#include "events/eventlistitem.h"

#include <QDateTime>

EventFilterProxyModel::EventFilterProxyModel(QObject *parent) : QSortFilterProxyModel(parent) {}

void EventFilterProxyModel::setCriterias(const QList<EventCriterion> &criteria)
{
    m_criteria = criteria;
    invalidateFilter();
}

void EventFilterProxyModel::setColumnMap(const QMap<QString, int> &columnMap)
{
    m_columnMap = columnMap;
}

bool EventFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_criteria.isEmpty() || !sourceModel())
        return true;
    // Starting from true with an AND makes the first evaluated criterion decide alone. With A
    // false OR, B true AND, C false, the result goes false, true, false: there is no precedence of
    // AND over OR.
    bool result = true;
    bool orNext = false;
    for (const EventCriterion &criterion : m_criteria) {
        const auto column = m_columnMap.constFind(criterion.name);
        // A skipped criterion leaves orNext as it was, so the link before it carries over to the
        // next one evaluated.
        if (column == m_columnMap.constEnd())
            continue;
        const QModelIndex index = sourceModel()->index(sourceRow, column.value(), sourceParent);
        if (!index.isValid())
            continue;
        const bool z = matches(criterion, index);
        result = orNext ? (result || z) : (result && z);
        orNext = criterion.link.toLower() == QLatin1String("or");
    }
    return result;
}

bool EventFilterProxyModel::matches(const EventCriterion &criterion, const QModelIndex &index) const
{
    const QVariant cell = sourceModel()->data(index, Qt::DisplayRole);
    const QVariant &value = criterion.value;
    const bool isBool = value.metaType().id() == QMetaType::Bool;
    const bool isInt = value.metaType().id() == QMetaType::Int;
    switch (criterion.operatorCode) {
    case EventCriterion::Equal:
    case EventCriterion::Different: {
        const bool equal = isBool ? cell.toBool() == value.toBool()
                                  : cell.toString().toLower() == value.toString().toLower();
        return criterion.operatorCode == EventCriterion::Equal ? equal : !equal;
    }
    case EventCriterion::Less:
        // Ordering is defined for int values only; with a value of another type the row passes.
        return !isInt || cell.toInt() < value.toInt();
    case EventCriterion::Greater:
        return !isInt || cell.toInt() > value.toInt();
    case EventCriterion::LessOrEqual:
        return !isInt || cell.toInt() <= value.toInt();
    case EventCriterion::GreaterOrEqual:
        return !isInt || cell.toInt() >= value.toInt();
    case EventCriterion::Contains:
        return cell.toString().contains(value.toString(), Qt::CaseInsensitive);
    case EventCriterion::NotContains:
        return !cell.toString().contains(value.toString(), Qt::CaseInsensitive);
    case EventCriterion::DateRange: {
        const QStringList range = value.toStringList();
        if (range.size() < 2)
            return true;
        const QString format = QStringLiteral("yyyyMMddhhmmss");
        const QDateTime from = QDateTime::fromString(range.at(0), format);
        const QDateTime to = QDateTime::fromString(range.at(1), format);
        // Alarm times are unsigned seconds: read them whole so that times past 2038 stay ahead.
        const QDateTime time = QDateTime::fromSecsSinceEpoch(
            sourceModel()->data(index, EventListItem::TimeRole).toLongLong());
        // Both ends belong to the range. The time comes from TimeRole, not from the displayed
        // text, so the column must be one that carries this role.
        return !(time < from) && !(time > to);
    }
    default:
        return true;
    }
}
