#pragma once

#include "model/omselection.h"
#include "servertree/xxxtreemodel.h"

// The rows of a server's groupings: one grouping, or a root row holding every grouping of the
// server. Each grouping's own rule orders the names under it.
class SelectionTreeModel : public XXXTreeModel
{
    Q_OBJECT

public:
    SelectionTreeModel(const QSharedPointer<Context> &context, const OmSelection &selection,
                       QObject *parent = nullptr);

    void showSelection(const OmSelection &selection);
    void showAllSelections();

public slots:
    void onServerChanged() override;
};
