#pragma once

#include <QSortFilterProxyModel>

// The order of a preset or guard-tour list: favourites first, then by name as the locale
// compares them; entries of equal standing keep the order in which they were added.
class CustomSortModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    static constexpr int IdRole = Qt::UserRole + 1;
    static constexpr int NameRole = Qt::UserRole + 3;
    static constexpr int FavoriteRole = Qt::UserRole + 4;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
