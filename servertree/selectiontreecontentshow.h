#pragma once

#include "model/omselection.h"
#include "servertree/xxxtreecontentshow.h"

class SelectionTreeModel;

// The server tree by groupings: one grouping, or all of them under a root row.
class SelectionTreeContentShow : public XXXTreeContentShow
{
    Q_OBJECT

public:
    SelectionTreeContentShow(const QSharedPointer<Context> &context, QWidget *parent = nullptr);

    void showSelection(const OmSelection &selection);
    void showAllSelections();
    // Nothing on containers. Groupings hold no websites, so "Edit" never shows here, and the
    // player entries show only where they act: on cameras and mosaics.
    QMenu *prepareMenu(ServerTreeItem *item) override;

protected:
    void buildModel() override;

private:
    SelectionTreeModel *m_selections = nullptr;
};
