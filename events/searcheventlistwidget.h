#pragma once

#include "events/eventlistwidget.h"

// The alarm history of the server's cluster, searched by date and camera and read page by page.
class SearchEventListWidget : public EventListWidget
{
public:
    using EventListWidget::EventListWidget;

    // A new search: the rows go, the end of the date range and the cameras are asked of each
    // connection, and the first page is asked.
    void applyCriteria(const QList<EventCriterion> &criteria) override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
};
