#pragma once

#include <QImage>
#include <QList>
#include <QRect>

// The records cell's strip of bars as the screen shows it: the lowest row of an area where the
// bar of recorded spans shows on the bars' ground, whatever share of it is recorded (a strip
// without any recorded time is not found), the strip's ends (the bars' ground counts, so a
// gap of the recordings at an end moves neither end), the cursor's handle on it, and which of
// its columns show recorded time. The strip is a stretch of its row between the greys of the
// widgets around it, so a green button beside it never counts as recorded time. Screen coordinates.
struct TimelineStrip
{
    int y = -1;
    int left = -1;
    int right = -1;
    int cursor = -1; // the centre of the cursor's handle; -1 when none is seen
    QList<bool> recorded; // from `left` to `right`

    static TimelineStrip read(const QImage &screen, const QRect &area);

    bool isValid() const { return y >= 0; }
    int width() const { return right - left + 1; }
    // The column nearest to `x` whose neighbours within `margin` all show recorded time and that
    // lies clear of the cursor's handle (a press on the handle drags the cursor instead of
    // seeking); -1 when there is none.
    int recordedNear(int x, int margin) const;

private:
    // The strip in the row y from `from` to `to`, a stretch between the widgets around it.
    static TimelineStrip readStretch(const QImage &screen, int y, int from, int to, int areaWidth);
};
