#include "pictureclock.h"

#include <QColor>
#include <QHash>
#include <QList>

#include <cmath>

namespace PictureClock {

namespace {

bool isMagenta(QRgb pixel)
{
    return qRed(pixel) > 170 && qBlue(pixel) > 170 && qGreen(pixel) < 90;
}

bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 150 && qGreen(pixel) > 150 && qBlue(pixel) > 150;
}

bool isBlack(QRgb pixel)
{
    return qRed(pixel) < 100 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
}

struct Run
{
    int start = 0;
    int length = 0;
};

// The row's value when two magenta runs of one cell's width stand Bits cells apart.
int readRow(const QImage &screen, int y, int left, int right)
{
    QList<Run> runs;
    for (int x = left; x <= right; ++x) {
        if (!isMagenta(screen.pixel(x, y)))
            continue;
        Run run{x, 0};
        while (x <= right && isMagenta(screen.pixel(x, y)))
            ++x, ++run.length;
        if (run.length >= 3)
            runs.append(run);
    }
    for (int i = 0; i + 1 < runs.size(); ++i) {
        for (int j = i + 1; j < runs.size(); ++j) {
            const Run &first = runs.at(i);
            const Run &last = runs.at(j);
            const double cell = (last.start - first.start) / double(Bits + 1);
            if (cell < 3 || std::abs(first.length - cell) > cell * 0.4 || std::abs(last.length - cell) > cell * 0.4)
                continue;
            // The bits are white or black: magenta of the pattern around coloured cells is no row.
            int value = 0;
            bool bits = true;
            for (int bit = 0; bit < Bits && bits; ++bit) {
                const QRgb pixel = screen.pixel(int(first.start + cell * (bit + 1.5)), y);
                if (isWhite(pixel))
                    value |= 1 << bit;
                else
                    bits = isBlack(pixel);
            }
            if (bits && value < 86400)
                return value;
        }
    }
    return -1;
}

} // namespace

int read(const QImage &screen, const QRect &area)
{
    const QRect inside = area.intersected(screen.rect());
    // Rows through the cells' edges may read wrong: the value most rows agree on counts.
    QHash<int, int> votes;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const int value = readRow(screen, y, inside.left(), inside.right());
        if (value >= 0)
            ++votes[value];
    }
    int best = -1;
    for (auto it = votes.cbegin(); it != votes.cend(); ++it) {
        if (it.value() >= 2 && (best < 0 || it.value() > votes.value(best)))
            best = it.key();
    }
    return best;
}

} // namespace PictureClock
