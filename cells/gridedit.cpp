/*
 * Splits and joins the numbered slots of a layout by rewriting the number in each affected square,
 * then calls update() on the result. Numbers are shifted so that neither operation leaves a gap. A
 * refused request returns false with the grid unchanged.
 */
#include "cells/gridedit.h"

#include <algorithm>

bool GridEdit::divide(Layout &grid, int slot, const QPoint &direction)
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    if (!grid.geometry(slot, &x, &y, &w, &h) || grid.count() >= MaxSlots)
        return false;
    const bool horizontal = direction.x() != 0;
    if ((horizontal && w < 2) || (!horizontal && h < 2) || (direction.x() == 0 && direction.y() == 0))
        return false;

    // Higher numbers move up to free slot + 1: dividing slot 1 turns the old 2 into 3.
    Layout edited = grid;
    for (int cy = 0; cy < grid.height(); ++cy) {
        for (int cx = 0; cx < grid.width(); ++cx) {
            const int cell = grid.cell(cx, cy);
            if (cell > slot)
                edited.set(cx, cy, cell + 1);
        }
    }
    // The squares of the slot that take the new number.
    int fromX = x;
    int toX = x + w - 1;
    int fromY = y;
    int toY = y + h - 1;
    // One row or column is cut off on the given side. With x = 2 and w = 3, right gives the new
    // slot column 4; left gives it columns 3 and 4, and the old slot keeps column 2.
    if (direction.x() > 0)
        fromX = x + w - 1;
    else if (direction.x() < 0)
        fromX = x + 1;
    else if (direction.y() > 0)
        fromY = y + h - 1;
    else
        fromY = y + 1;
    for (int cy = fromY; cy <= toY; ++cy) {
        for (int cx = fromX; cx <= toX; ++cx) {
            if (grid.cell(cx, cy) == slot)
                edited.set(cx, cy, slot + 1);
        }
    }
    edited.update();
    grid = edited;
    return true;
}

bool GridEdit::canMerge(const Layout &grid, int slot, const QPoint &direction)
{
    const int other = grid.neighbour(slot, direction.x(), direction.y());
    // Zero and diagonal directions are refused as well.
    if (other < 0 || other == slot || (direction.x() == 0) == (direction.y() == 0))
        return false;
    // Only neighbours whose facing sides line up make one rectangle.
    int x = 0, y = 0, w = 0, h = 0;
    int ox = 0, oy = 0, ow = 0, oh = 0;
    grid.geometry(slot, &x, &y, &w, &h);
    grid.geometry(other, &ox, &oy, &ow, &oh);
    return direction.x() != 0 ? (y == oy && h == oh) : (x == ox && w == ow);
}

bool GridEdit::merge(Layout &grid, int slot, const QPoint &direction)
{
    if (!canMerge(grid, slot, direction))
        return false;
    const int other = grid.neighbour(slot, direction.x(), direction.y());
    // The lower number survives: merging 1 and 3 turns 3 into 1 and 4 into 3.
    mergeSlots(grid, std::min(slot, other), std::max(slot, other));
    return true;
}

void GridEdit::mergeSlots(Layout &grid, int kept, int removed)
{
    for (int cy = 0; cy < grid.height(); ++cy) {
        for (int cx = 0; cx < grid.width(); ++cx) {
            const int cell = grid.cell(cx, cy);
            if (cell == removed)
                grid.set(cx, cy, kept);
            else if (cell > removed)
                grid.set(cx, cy, cell - 1);
        }
    }
    grid.update();
}
