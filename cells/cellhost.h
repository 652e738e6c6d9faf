#pragma once

#include <QtPlugin>

class Cell;
class CellSlots;
class GroupContent;

// The mosaic that holds a cell, as the cell sees it: the slots of its grid, the one cell that has
// its focus, its joystick, its emptying, and another content in its place. A cell tells its host what it wants and the host
// decides. The group widget implements it for the cells it shows and the mosaic editor for its
// positions; a cell finds it as its parent widget.
class CellHost
{
public:
    virtual ~CellHost() = default;

    virtual CellSlots *cellSlots() const = 0;
    // The mosaic editor: its positions play nothing, so they take no focus and no other cell's
    // drop, and offer neither closing nor enlarging.
    virtual bool isEditor() const { return false; }
    // The first cell, in slot order, that has the focus; null when none.
    virtual Cell *focusedCell() const { return nullptr; }
    virtual bool isJoystickConnected() const { return false; }
    // Empties the mosaic (the last cell of a one-slot mosaic was closed).
    virtual void clear() {}
    // Shows the content instead of the current one (a cell's objects opened in its own mosaic).
    virtual void showContent(const GroupContent &) {}
};
Q_DECLARE_INTERFACE(CellHost, "ormelian.CellHost")
