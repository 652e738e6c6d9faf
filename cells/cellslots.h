#pragma once

class QWidget;

// The slots of a mosaic's grid as its cells see them: how many there are, which one holds a
// cell, and the changes a cell may ask for (another cell in its slot, two cells exchanged, one
// slot enlarged over the others). The grid layout of the mosaics implements it, so that a cell
// never reaches into the layout that holds it.
class CellSlots
{
public:
    virtual ~CellSlots() = default;

    virtual int slotCount() const = 0;
    // The slot holding the cell, -1 when none does.
    virtual int slotOf(const QWidget *cell) const = 0;
    // The cell held by the slot; null for an empty slot or one out of range.
    virtual QWidget *cellIn(int slot) const = 0;
    // Puts the cell into the slot and refreshes it; the cell held before is stopped, hidden and
    // deleted later. Nothing for a slot out of range.
    virtual void putCell(int slot, QWidget *cell) = 0;
    // Gives the slot's cell up without hiding or deleting it; the caller owns it.
    virtual QWidget *takeCell(int slot) = 0;
    // The slot shown over the whole grid, -1 while the grid shows every slot; -1 returns to it.
    virtual int enlargedSlot() const = 0;
    virtual void setEnlargedSlot(int slot) = 0;
};
