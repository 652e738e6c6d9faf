#pragma once

#include "model/layout.h"

#include <QList>

// The twenty preset grids of the layout chooser, from one cell to sixteen, built once at start.
const QList<Layout> &predefinedLayouts();
