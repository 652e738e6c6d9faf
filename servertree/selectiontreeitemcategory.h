#pragma once

#include "model/omselection.h"
#include "servertree/servertreeitem.h"

// The row of a category (a sub-folder) of a grouping: its objects as the grouping stores them,
// whether the server still lists them or not, and its own sub-categories.
class SelectionTreeItemCategory : public ServerTreeItem
{
    Q_OBJECT

public:
    SelectionTreeItemCategory(const QSharedPointer<Context> &context,
                              const OmSelectionFolder &folder, const QString &selectionId);

    int type() const override { return CategoryType; }
    bool isContainer() const override { return true; }
    QVariant data(int role = Qt::UserRole + 1) const override;

    QString name() const { return m_name; }
    void setName(const QString &name);
    int weight() const { return m_weight; }
    void setWeight(int weight);

private:
    QString m_name;
    int m_weight = 0;
};
