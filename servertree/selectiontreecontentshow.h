#pragma once

#include "omselection.h"
#include "xxxtreecontentshow.h"

class SelectionTreeModel;

// The server tree by groupings: one grouping, or all of them under a root row.
class SelectionTreeContentShow : public XXXTreeContentShow
{
    Q_OBJECT

public:
    SelectionTreeContentShow(const QSharedPointer<Context> &context, QWidget *parent = nullptr);

    void showSelection(const OmSelection &selection);
    void showAllSelections();

protected:
    void buildModel() override;

private:
    SelectionTreeModel *m_selections = nullptr;
};
