#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

// Draws a star before favourite entries and never shortens a name.
class FavoriteItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit FavoriteItemDelegate(QObject *parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QIcon m_star;
};
