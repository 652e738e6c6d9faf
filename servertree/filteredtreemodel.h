#pragma once

#include <QSortFilterProxyModel>

class QStandardItem;

// What a tree of a server shows of its model: objects whose text matches the search, without
// the mosaics, maps and screens of the cluster's further servers when those are hidden; rows
// that hold others always stay. Rows order themselves. The texts it shows are cut at
// MaxShownChars: the view elides a row's text at each paint, and a server's camera named with
// 10 MB of text held the window for seconds at each.
class FilteredTreeModel : public QSortFilterProxyModel
{
public:
    // Far more than a row of the tree shows, or a tooltip.
    static constexpr qsizetype MaxShownChars = 512;

    explicit FilteredTreeModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    bool hideSlaveItems() const { return m_hideSlaveItems; }
    void setHideSlaveItems(bool hide);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QStandardItem *sourceItem(const QModelIndex &sourceIndex) const;

    bool m_hideSlaveItems = false;
};
