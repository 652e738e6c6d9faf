#pragma once

#include "model/layout.h"

#include <QPoint>

// The grid edits of the mosaic editor: a slot divided in a direction, or merged with its
// neighbour, with the slots numbered on without gaps. The editor and its positions (the mosaic
// editor's cells) both ask it, so it sits with the cells.
class GridEdit
{
public:
    // A grid holds cell indices as signed bytes.
    static constexpr int MaxSlots = 128;

    // The part nearer the top left keeps the slot; the last column (right), the last row (down),
    // every column but the first (left) or every row but the first (up) becomes slot + 1, and
    // every later slot moves up by one. False, and the grid unchanged, when the slot cannot be
    // divided that way or the grid would pass MaxSlots.
    static bool divide(Layout &grid, int slot, const QPoint &direction);
    // The slot and its neighbour in the direction become one, under the smaller number; false
    // when there is no neighbour there or its facing side does not line up.
    static bool merge(Layout &grid, int slot, const QPoint &direction);
    // The slot has a neighbour in the direction whose facing side lines up with its own.
    static bool canMerge(const Layout &grid, int slot, const QPoint &direction);
    // Every square of removed becomes kept; numbers above removed go down by one.
    static void mergeSlots(Layout &grid, int kept, int removed);
};
