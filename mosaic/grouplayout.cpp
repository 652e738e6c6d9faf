/*
 * Places the cells of a mosaic on a grid in whole pixels, or one of them over the full area.
 * setOmLayout rebuilds one slot item per cell index, and doLayout then hands the items their
 * rectangles, again on each change of geometry or zoom. Lookups by index or by neighbour go
 * through item(), which answers null out of range, so a caller can pass an unchecked index
 * straight on. The item list and the zoomed item belong together: code that removes an item must
 * also drop a zoom that points at it.
 */
#include "mosaic/grouplayout.h"

#include "mosaic/grouplayoutitem.h"

#include <QMap>
#include <algorithm>
#include <QWidget>
#include <QtGlobal>

GroupLayout::GroupLayout(QWidget *parent) : QLayout(parent)
{
    setSpacing(1);
}

GroupLayout::~GroupLayout()
{
    m_zoomedItem = nullptr;
    // Each pointer leaves the list before its item is deleted, so the list never holds a dead
    // item.
    while (!m_items.isEmpty())
        delete m_items.takeFirst();
}

void GroupLayout::setOmLayout(const Layout &layout)
{
    m_layout = layout;
    clearItems();
    buildItems();
    // The new slots get their rectangles at once, so that a cell placed before the next layout
    // pass shows where it belongs.
    if (geometry().isValid())
        doLayout();
}

GroupLayoutItem *GroupLayout::item(int index) const
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.at(index);
}

QWidget *GroupLayout::widgetAt(int index) const
{
    GroupLayoutItem *slot = item(index);
    return slot ? slot->widget() : nullptr;
}

GroupLayoutItem *GroupLayout::itemForWidget(const QWidget *widget) const
{
    if (!widget)
        return nullptr;
    // A linear search, and the first match wins; a widget the grid does not hold gives null.
    for (GroupLayoutItem *slot : m_items) {
        if (slot->widget() == widget)
            return slot;
    }
    return nullptr;
}

GroupLayoutItem *GroupLayout::neighbourItem(int index, int dx, int dy) const
{
    // A negative answer means that nothing lies in that direction, as at the edge of the grid.
    const int neighbour = m_layout.neighbour(index, dx, dy);
    return neighbour >= 0 ? item(neighbour) : nullptr;
}

QWidget *GroupLayout::neighbourWidget(int index, int dx, int dy) const
{
    GroupLayoutItem *slot = neighbourItem(index, dx, dy);
    return slot ? slot->widget() : nullptr;
}

int GroupLayout::slotOf(const QWidget *cell) const
{
    const GroupLayoutItem *slot = itemForWidget(cell);
    return slot ? slot->index() : -1;
}

void GroupLayout::putCell(int slot, QWidget *cell)
{
    // An index out of range is ignored, and the cell then stays with the caller.
    if (GroupLayoutItem *held = item(slot))
        held->setWidget(cell, true);
}

QWidget *GroupLayout::takeCell(int slot)
{
    GroupLayoutItem *held = item(slot);
    return held ? held->takeWidget() : nullptr;
}

int GroupLayout::enlargedSlot() const
{
    return m_zoomedItem ? m_zoomedItem->index() : -1;
}

void GroupLayout::setZoomedItem(GroupLayoutItem *item)
{
    // The item must be one of this grid's, or null. setEnlargedSlot relies on the null case: slot
    // -1 finds no item and so returns to the grid.
    m_zoomedItem = item;
    doLayout();
    invalidate();
}

void GroupLayout::addItem(QLayoutItem *item)
{
    Q_UNUSED(item)
    qWarning("please use setOmLayout() method to add items");
}

QSize GroupLayout::minimumSize() const
{
    return gridSize(true);
}

QSize GroupLayout::sizeHint() const
{
    return gridSize(false);
}

void GroupLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout();
}

QLayoutItem *GroupLayout::itemAt(int index) const
{
    return item(index);
}

QLayoutItem *GroupLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // The caller owns the item now. Later items move up one place in the list but keep the cell
    // index they were built with.
    GroupLayoutItem *taken = m_items.takeAt(index);
    // A slot that leaves the grid cannot stay shown over it.
    if (taken == m_zoomedItem)
        m_zoomedItem = nullptr;
    return taken;
}

int GroupLayout::count() const
{
    return int(m_items.size());
}

void GroupLayout::clearItems()
{
    while (!m_items.isEmpty())
        delete m_items.takeFirst();
    m_zoomedItem = nullptr;
    invalidate();
}

void GroupLayout::buildItems()
{
    // Items are never added to existing ones, so clearItems has to run first.
    if (!m_layout.isValid() || !m_items.isEmpty())
        return;
    qDebug().noquote() << m_layout.toString();
    for (int i = 0; i < m_layout.count(); ++i) {
        auto *slot = new GroupLayoutItem(this, i);
        m_items.append(slot);
        connect(slot, &GroupLayoutItem::contentChanged, this, &GroupLayout::contentChanged);
    }
    invalidate();
}

void GroupLayout::doLayout()
{
    const QRect area = contentsRect();
    // Left here because the grid's width and height are divisors further down.
    if (m_layout.isEmpty())
        return;

    if (m_zoomedItem) {
        // The other cells are only hidden, not let go; the grid pass below shows them again once
        // the zoom ends.
        for (GroupLayoutItem *slot : std::as_const(m_items)) {
            if (slot != m_zoomedItem && slot->widget())
                slot->widget()->hide();
        }
        m_zoomedItem->setGeometry(area);
        return;
    }

    // Integer division: an area 1003 wide with 4 columns gives cells of 250 and leaves 3 pixels
    // over at the right.
    const int cellWidth = area.width() / m_layout.width();
    const int cellHeight = area.height() / m_layout.height();
    const int gap = spacing();
    for (GroupLayoutItem *slot : std::as_const(m_items)) {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        if (!m_layout.geometry(slot->index(), &x, &y, &w, &h))
            continue;
        // The gap between two neighbours is taken from the right or lower one.
        const int leftGap = m_layout.neighbour(slot->index(), -1, 0) >= 0 ? gap : 0;
        const int topGap = m_layout.neighbour(slot->index(), 0, -1) >= 0 ? gap : 0;
        if (QWidget *cell = slot->widget())
            cell->show();
        // Corners are inclusive, hence the -1. With cells 250 wide, a gap of 1 and an area
        // starting at 0, a slot at column 1 that spans 2 columns runs from 251 to 749.
        const QPoint topLeft(area.left() + cellWidth * x + leftGap, area.top() + cellHeight * y + topGap);
        const QPoint bottomRight(area.left() + cellWidth * x + cellWidth * w - 1,
                                 area.top() + cellHeight * y + cellHeight * h - 1);
        slot->setGeometry(QRect(topLeft, bottomRight));
    }
}

QSize GroupLayout::gridSize(bool minimum) const
{
    // A slot counts only in the row and column of its top left corner, also when it spans several.
    // Two slots 100 and 120 wide with a gap of 1 make a row of 221, and the widest row decides.
    QMap<int, int> rowWidths;
    QMap<int, int> columnHeights;
    for (int i = 0; i < m_items.size(); ++i) {
        const GroupLayoutItem *slot = m_items.at(i);
        const QSize size = minimum ? slot->minimumSize() : slot->sizeHint();
        int x = 0;
        int y = 0;
        if (!m_layout.geometry(i, &x, &y, nullptr, nullptr))
            continue;
        rowWidths[y] += size.width();
        columnHeights[x] += size.height();
    }
    const int gap = spacing();
    QList<int> widths;
    for (auto it = rowWidths.cbegin(); it != rowWidths.cend(); ++it)
        widths << it.value() + gap * qMax(m_layout.slotsInRow(it.key()) - 1, 0);
    QList<int> heights;
    for (auto it = columnHeights.cbegin(); it != columnHeights.cend(); ++it)
        heights << it.value() + gap * qMax(m_layout.slotsInColumn(it.key()) - 1, 0);
    return QSize(widths.isEmpty() ? 0 : *std::max_element(widths.cbegin(), widths.cend()),
                 heights.isEmpty() ? 0 : *std::max_element(heights.cbegin(), heights.cend()));
}
