#pragma once

#include <QImage>
#include <QRect>

// Reads the recorded clock that the demo server's player burns into its pictures, from a grab of
// the screen: a row of cells on black between two magenta ends, white for a one, the seconds of
// the day (local time) least significant bit first. The picture may be scaled.
namespace PictureClock {

constexpr int Bits = 17;

// The seconds of the day shown in `area` of the screen, or -1 when no row is found there.
int read(const QImage &screen, const QRect &area);

} // namespace PictureClock
