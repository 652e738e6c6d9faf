#pragma once

#include "cells/cell.h"

// What a slot with nothing to show holds: no header, the empty-set sign on the server's colour.
// It accepts drops like every cell, which is how an empty slot gets its content.
class EmptyCell : public Cell
{
public:
    EmptyCell(const QSharedPointer<Context> &context, QWidget *parent);

    int type() const override { return int(CellType::Empty); }
    bool setupUi() override;
};
