/*
 * Builds the preset grids from short row strings before main() runs and hands out a reference to
 * that one constant list. Code that runs during static initialisation elsewhere must not rely on
 * the list being filled yet.
 */
#include "mosaic/predefinedlayouts.h"

#include <QStringList>

namespace {

// Rows from top to bottom separated by slashes, each row's cell indices as hexadecimal digits.
Layout fromRows(const char *text)
{
    QList<QList<int>> rows;
    for (const QString &row : QString::fromLatin1(text).split(QLatin1Char('/'))) {
        QList<int> cells;
        // One hexadecimal digit per grid square limits a preset to sixteen cells, 0 to f.
        for (const QChar digit : row)
            cells << QString(digit).toInt(nullptr, 16);
        rows << cells;
    }
    return Layout(rows);
}

// A repeated digit makes a cell span squares: in "0123/4556/7558/9abc" cell 5 is the two by two
// block in the middle.
const QList<Layout> presets = {
    fromRows("0"),
    fromRows("01/01"),
    fromRows("01/21"),
    fromRows("01/22"),
    fromRows("01/23"),
    fromRows("001/002"),
    fromRows("001/233"),
    fromRows("011/211"),
    fromRows("011/223"),
    fromRows("012/345"),
    fromRows("000/000/123"),
    fromRows("001/002/003"),
    fromRows("001/002/345"),
    fromRows("011/211/311"),
    fromRows("012/345/678"),
    fromRows("0001/0002/0003/0004"),
    fromRows("0000/0000/0000/1234"),
    fromRows("0012/0034/5677/8977"),
    fromRows("0123/4556/7558/9abc"),
    fromRows("0123/4567/89ab/cdef"),
};

} // namespace

const QList<Layout> &predefinedLayouts()
{
    return presets;
}
