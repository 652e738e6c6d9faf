#pragma once

#include "cells/cell.h"

// A stand-in cell for the grid tests: counts what the slot asks of it.
class TestCell : public Cell
{
    Q_OBJECT

public:
    explicit TestCell(QWidget *parent = nullptr, int type = 90) : Cell({}, parent), m_type(type) {}

    int type() const override { return m_type; }
    void refresh() override { ++refreshes; }
    void stop() override { ++stops; }

    int refreshes = 0;
    int stops = 0;

private:
    int m_type;
};
