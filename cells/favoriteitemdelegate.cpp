/*
 * Adjusts the style option after the base class has filled it: rows with a true FavoriteRole get
 * the star as their icon, and eliding is off for all.
 */
#include "cells/favoriteitemdelegate.h"

#include "cells/customsortmodel.h"

FavoriteItemDelegate::FavoriteItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_star(QStringLiteral(":/images/star.svg"))
{
}

void FavoriteItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(CustomSortModel::FavoriteRole).toBool()) {
        option->icon = m_star;
        option->features |= QStyleOptionViewItem::HasDecoration;
    }
    option->textElideMode = Qt::ElideNone;
}
