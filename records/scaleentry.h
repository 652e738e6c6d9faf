#pragma once

#include <QDateTime>
#include <QString>

// One entry of the timeline's scale: a tick of the tick band or a block of the day band.
struct ScaleEntry
{
    // Text drawn for the entry; empty for minor ticks.
    QString label;
    QDateTime time;
    // Horizontal position of a tick, or left edge of a day block; may lie outside the widget.
    int x = 0;
    // Length of a tick (8 major, 4 minor), or width of a day block.
    int extent = 0;
};
