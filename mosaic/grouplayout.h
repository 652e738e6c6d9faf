#pragma once

#include "cells/cellslots.h"
#include "model/layout.h"

#include <QLayout>
#include <QList>

class GroupLayoutItem;

// The Qt layout of a mosaic: one GroupLayoutItem per cell index of its Layout, each placed on
// the grid by integer arithmetic (equal sizes, a one-pixel gap between neighbours, the remainder
// left empty at the right and bottom), or one item zoomed over the whole area. Its cells see it
// as their CellSlots.
class GroupLayout : public QLayout, public CellSlots
{
    Q_OBJECT

public:
    explicit GroupLayout(QWidget *parent = nullptr);
    // Deletes every item, and so every held cell, before the Layout.
    ~GroupLayout() override;

    // Replaces the grid: the old items and their cells go, one empty item per cell index comes.
    void setOmLayout(const Layout &layout);
    const Layout &omLayout() const { return m_layout; }

    GroupLayoutItem *item(int index) const;
    QWidget *widgetAt(int index) const;
    GroupLayoutItem *itemForWidget(const QWidget *widget) const;
    // The item of the cell beside the given one in direction (dx, dy), each of -1, 0 and 1.
    GroupLayoutItem *neighbourItem(int index, int dx, int dy) const;
    QWidget *neighbourWidget(int index, int dx, int dy) const;

    GroupLayoutItem *zoomedItem() const { return m_zoomedItem; }
    // Null returns to the grid.
    void setZoomedItem(GroupLayoutItem *item);

    int slotCount() const override { return count(); }
    int slotOf(const QWidget *cell) const override;
    QWidget *cellIn(int slot) const override { return widgetAt(slot); }
    void putCell(int slot, QWidget *cell) override;
    QWidget *takeCell(int slot) override;
    int enlargedSlot() const override;
    void setEnlargedSlot(int slot) override { setZoomedItem(item(slot)); }

    // Refused: items come only from setOmLayout.
    void addItem(QLayoutItem *item) override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;

signals:
    void contentChanged();

private:
    void clearItems();
    void buildItems();
    void doLayout();
    // The per-row widths and per-column heights of the items' sizes, plus the gaps.
    QSize gridSize(bool minimum) const;

    Layout m_layout;
    QList<GroupLayoutItem *> m_items;
    GroupLayoutItem *m_zoomedItem = nullptr;
};
