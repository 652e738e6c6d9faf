#pragma once

#include "events/eventcriterion.h"

#include <QMap>
#include <QSortFilterProxyModel>

// Hides the alarm rows that fail the applied criteria, evaluated strictly left to right: each
// criterion joins the result so far by the link of the criterion before it, AND unless that link
// reads OR. Criteria whose name has no column are skipped.
class EventFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit EventFilterProxyModel(QObject *parent = nullptr);

    QList<EventCriterion> criterias() const { return m_criteria; }
    void setCriterias(const QList<EventCriterion> &criteria);
    // Criterion name to source column; takes effect at the next filtering.
    void setColumnMap(const QMap<QString, int> &columnMap);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool matches(const EventCriterion &criterion, const QModelIndex &index) const;

    QList<EventCriterion> m_criteria;
    QMap<QString, int> m_columnMap;
};
