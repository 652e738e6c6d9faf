#pragma once

#include <QSortFilterProxyModel>

class QStandardItem;

// What a tree of a server shows of its model: objects whose text matches the search, without
// the mosaics, maps and screens of the cluster's further servers when those are hidden; rows
// that hold others always stay. Rows order themselves.
class FilteredTreeModel : public QSortFilterProxyModel
{
public:
    explicit FilteredTreeModel(QObject *parent = nullptr);

    bool hideSlaveItems() const { return m_hideSlaveItems; }
    void setHideSlaveItems(bool hide);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QStandardItem *sourceItem(const QModelIndex &sourceIndex) const;

    bool m_hideSlaveItems = false;
};
