#include "timelinestrip.h"

#include <algorithm>
#include <cstdlib>

namespace {

const QRgb RegularBar = qRgb(0x7E, 0xD3, 0x21);
const QRgb BarsArea = qRgb(0x36, 0x36, 0x36);
const QRgb CursorHandle = qRgb(149, 195, 194);
// The handle is a few pixels wide; a press this near its centre grabs it.
constexpr int HandleReach = 10;

bool near(QRgb pixel, QRgb colour, int tolerance)
{
    return std::abs(qRed(pixel) - qRed(colour)) < tolerance && std::abs(qGreen(pixel) - qGreen(colour)) < tolerance
        && std::abs(qBlue(pixel) - qBlue(colour)) < tolerance;
}

// A grey of the widgets around the bars' area: neither its ground, nor the white of the cursor's
// line and frame; the bars, the handle and the pointer are coloured.
bool isSurrounding(QRgb pixel)
{
    const int lowest = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    const int highest = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    return highest - lowest <= 6 && !near(pixel, BarsArea, 4) && lowest < 0xF0;
}

} // namespace

TimelineStrip TimelineStrip::read(const QImage &screen, const QRect &area)
{
    const QRect inside = area.intersected(screen.rect());
    for (int y = inside.bottom(); y > inside.top(); --y) {
        // The bars' area is framed by the greys of the widgets around it (the timeline's and the
        // bar's grounds, the window's): a row splits into stretches there, and the strip is one
        // stretch. Counted over the whole row, a green button beside a cell's strip that has no
        // bars yet would pass for recorded time on that strip.
        for (int from = inside.left(); from <= inside.right();) {
            int to = from;
            while (to <= inside.right() && !isSurrounding(screen.pixel(to, y)))
                ++to;
            if (to > from) {
                const TimelineStrip found = readStretch(screen, y, from, to - 1, inside.width());
                if (found.isValid())
                    return found;
            }
            from = to + 1;
        }
    }
    return TimelineStrip();
}

TimelineStrip TimelineStrip::readStretch(const QImage &screen, int y, int from, int to, int areaWidth)
{
    TimelineStrip found;
    int green = 0;
    int ground = 0;
    int handleRun = 0;
    // A run of the handle's colour that ends before x: the handle, which may cover an end of the bar.
    const auto endHandleRun = [&](int x) {
        if (handleRun >= 4 && handleRun <= 20) {
            found.cursor = (x - handleRun + x) / 2;
            found.left = found.left < 0 ? x - handleRun : qMin(found.left, x - handleRun);
            found.right = qMax(found.right, x - 1);
        }
        handleRun = 0;
    };
    for (int x = from; x <= to; ++x) {
        const QRgb pixel = screen.pixel(x, y);
        if (near(pixel, RegularBar, 12)) {
            ++green;
            found.left = found.left < 0 ? x : found.left;
            found.right = x;
        } else if (near(pixel, BarsArea, 4)) {
            ++ground;
        }
        // The focused cell's frame has the handle's colour too, one or two pixels wide.
        if (near(pixel, CursorHandle, 25))
            ++handleRun;
        else
            endHandleRun(x);
    }
    endHandleRun(to + 1);
    // The bar's row: some recorded time on the bars' ground, which only the timeline paints.
    if (green == 0 || green + ground <= areaWidth / 3)
        return TimelineStrip();
    while (found.left > from && near(screen.pixel(found.left - 1, y), BarsArea, 4))
        --found.left;
    while (found.right < to && near(screen.pixel(found.right + 1, y), BarsArea, 4))
        ++found.right;
    found.y = y;
    for (int x = found.left; x <= found.right; ++x)
        found.recorded.append(near(screen.pixel(x, y), RegularBar, 12));
    return found;
}

int TimelineStrip::recordedNear(int x, int margin) const
{
    const auto fits = [&](int candidate) {
        if (candidate - margin < left || candidate + margin > right)
            return false;
        if (cursor >= 0 && std::abs(candidate - cursor) <= HandleReach + margin)
            return false;
        for (int column = candidate - margin; column <= candidate + margin; ++column) {
            if (!recorded.at(column - left))
                return false;
        }
        return true;
    };
    for (int distance = 0; distance <= width(); ++distance) {
        if (fits(x - distance))
            return x - distance;
        if (fits(x + distance))
            return x + distance;
    }
    return -1;
}
