#pragma once

#include "model/omselection.h"
#include "servertree/servertreeitem.h"

// The row of one grouping: the objects of the grouping that the server lists, then its
// categories. A row of the empty grouping has no children: the groupings tree puts the real
// groupings under it.
class SelectionTreeItemNode : public ServerTreeItem
{
    Q_OBJECT

public:
    SelectionTreeItemNode(const QSharedPointer<Context> &context, const OmSelection &selection);

    int type() const override { return SelectionType; }
    bool isContainer() const override { return true; }
    QVariant data(int role = Qt::UserRole + 1) const override;

    OmSelection selection() const { return m_selection; }

private:
    OmSelection m_selection;
};
