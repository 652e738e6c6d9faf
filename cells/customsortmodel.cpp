/*
 * Compares two rows by favourite flag, then by name.
 */
#include "cells/customsortmodel.h"

bool CustomSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const bool leftFavorite = left.data(FavoriteRole).toBool();
    const bool rightFavorite = right.data(FavoriteRole).toBool();
    // With differing flags the favourite counts as less, whatever the names.
    if (leftFavorite != rightFavorite)
        return leftFavorite;
    return QString::localeAwareCompare(left.data(NameRole).toString(), right.data(NameRole).toString()) < 0;
}
