#pragma once

#include "model/omselection.h"

#include <QSharedPointer>
#include <QTreeWidgetItem>

class Context;

// One row of the groupings list: the grouping's name and sorting criterion, its uuid under the
// user role.
class SelectionListItem : public QTreeWidgetItem
{
public:
    SelectionListItem(const QSharedPointer<Context> &context, const OmSelection &grouping);

    const OmSelection &grouping() const { return m_grouping; }
    QVariant data(int column, int role) const override;

private:
    QSharedPointer<Context> m_context;
    OmSelection m_grouping;
};
