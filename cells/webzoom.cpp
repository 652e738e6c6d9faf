/*
 * Turns zoom keys, wheel turns and zoom factors into the small whole numbers that the web cells
 * work with.
 */
#include "cells/webzoom.h"

#include <QKeySequence>
#include <QPoint>
#include <QtMath>

namespace WebZoom {

int shortcutStep(const QKeySequence &keys)
{
    if (keys == QKeySequence(Qt::CTRL | Qt::Key_Minus))
        return -1;
    if (keys == QKeySequence(Qt::CTRL | Qt::Key_Plus))
        return 1;
    return 0;
}

int wheelStep(Qt::KeyboardModifiers modifiers, const QPoint &angleDelta)
{
    // The comparison is exact: Ctrl together with Shift gives 0.
    if (modifiers != Qt::ControlModifier || angleDelta.y() == 0)
        return 0;
    return angleDelta.y() > 0 ? -1 : 1;
}

int percent(double factor)
{
    // Rounded, not cut: 0.29 * 100.0 falls just below 29 and would become 28.
    return qRound(factor * 100.0);
}

} // namespace WebZoom
