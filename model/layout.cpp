/*
 * Holds a mosaic as a grid of squares, each naming the slot that covers it. Grids come in as a
 * list of rows, as JSON or from a stream; the last two, and resize, go through assign, which
 * bounds the size and makes the grid's length fit it. The slot counts are derived from the grid by
 * update. assign and the constructor from rows call it but set does not, so code that changes
 * squares one by one must call update once it is done. geometry recovers a slot's rectangle from
 * the squares, and neighbour and preview build on it.
 */
#include "model/layout.h"

#include "model/savedforms.h"

#include <QDataStream>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QSet>
#include <QSharedData>

// grid holds width * height bytes, row after row, each a signed slot index: square (x, y) is byte
// x + y * width, so (2, 1) of a 3 x 2 grid is byte 5. The counts are a cache of what the grid
// says, filled by update.
class LayoutData : public QSharedData
{
public:
    int count = 0;
    QHash<int, int> columnCounts;
    QHash<int, int> rowCounts;
    QSize size{0, 0};
    QByteArray grid;
};

Layout::Layout() : d(new LayoutData) {}

Layout::Layout(int width, int height) : Layout(QSize(width, height)) {}

Layout::Layout(const QSize &size) : d(new LayoutData)
{
    resize(size);
}

Layout::Layout(const QList<QList<int>> &rows) : d(new LayoutData)
{
    const int height = int(rows.size());
    const int width = rows.isEmpty() ? 0 : int(rows.first().size());
    // Rows of unequal length cannot form a grid, so such a list leaves the layout empty.
    for (const QList<int> &row : rows) {
        if (row.size() != width)
            return;
    }
    // Checked before the grid is allocated, which keeps it to at most 100 * 100 bytes.
    if (width > MaxSide || height > MaxSide)
        return;
    d->size = QSize(width, height);
    d->grid = QByteArray(width * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            set(x, y, rows.at(y).at(x));
    }
    update();
}

Layout::Layout(const Layout &other) = default;
Layout &Layout::operator=(const Layout &other) = default;
Layout::~Layout() = default;

bool Layout::operator==(const Layout &other) const
{
    // The counts are left out: they follow from the grid, and may lag behind it between set and
    // update.
    return d->size == other.d->size && d->grid == other.d->grid;
}

int Layout::count() const
{
    return d->count;
}

int Layout::width() const
{
    return d->size.width();
}

int Layout::height() const
{
    return d->size.height();
}

QSize Layout::size() const
{
    return d->size;
}

int Layout::slotsInColumn(int x) const
{
    return d->columnCounts.value(x, 0);
}

int Layout::slotsInRow(int y) const
{
    return d->rowCounts.value(y, 0);
}

int Layout::cell(int x, int y) const
{
    // -1 stands for "no square here"; neighbour relies on it at the edges of the grid.
    if (x < 0 || x >= width() || y < 0 || y >= height())
        return -1;
    return static_cast<qint8>(d->grid.at(x + y * width()));
}

// Takes the slot to be a filled rectangle. Columns are scanned from the left, each from the top,
// so the first hit is the top left corner; the height is counted in that column alone, the width
// as the columns with a hit. For the rows {0,0,1} and {0,0,2}, slot 0 gives x 0, y 0, w 2, h 2 and
// slot 2 gives 2, 1, 1, 1. Null pointers are skipped; a slot not found gives false, with x and y
// at -1.
bool Layout::geometry(int slot, int *x, int *y, int *w, int *h) const
{
    int left = -1;
    int top = -1;
    int columns = 0;
    int rows = 0;
    for (int cx = 0; cx < width(); ++cx) {
        bool inColumn = false;
        for (int cy = 0; cy < height(); ++cy) {
            if (cell(cx, cy) != slot)
                continue;
            inColumn = true;
            if (left < 0) {
                left = cx;
                top = cy;
            }
            if (cx == left)
                ++rows;
        }
        if (inColumn)
            ++columns;
    }
    if (x)
        *x = left;
    if (y)
        *y = top;
    if (w)
        *w = columns;
    if (h)
        *h = rows;
    return left >= 0 && top >= 0 && columns > 0 && rows > 0;
}

// Only the signs of dx and dy count: the step goes just past the slot's edge, in line with its top
// left square. With the rows {0,0,1} and {0,0,2}, going right from slot 0 looks at column 0 + 2,
// row 0 and finds slot 1. Returns -1 off the grid or for an unknown slot.
int Layout::neighbour(int slot, int dx, int dy) const
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    if (!geometry(slot, &x, &y, &w, &h))
        return -1;
    const int column = dx < 0 ? x - 1 : (dx > 0 ? x + w : x);
    const int row = dy < 0 ? y - 1 : (dy > 0 ? y + h : y);
    return cell(column, row);
}

void Layout::set(int x, int y, int slot)
{
    if (x < 0 || x >= width() || y < 0 || y >= height())
        return;
    d->grid[x + y * width()] = static_cast<char>(static_cast<qint8>(slot));
}

// Counts distinct slots, not squares: the rows {0,0,1} and {0,0,2} give 3 in all, 1, 1 and 2 for
// the columns, and 2 for each row.
void Layout::update()
{
    d->columnCounts.clear();
    d->rowCounts.clear();
    QSet<int> all;
    for (int x = 0; x < width(); ++x) {
        QSet<int> column;
        for (int y = 0; y < height(); ++y)
            column.insert(cell(x, y));
        d->columnCounts.insert(x, int(column.size()));
        all.unite(column);
    }
    for (int y = 0; y < height(); ++y) {
        QSet<int> row;
        for (int x = 0; x < width(); ++x)
            row.insert(cell(x, y));
        d->rowCounts.insert(y, int(row.size()));
    }
    d->count = int(all.size());
}

// A new size drops the old squares and starts with slot 0 everywhere; the same size keeps the grid
// as it is.
void Layout::resize(const QSize &size)
{
    if (size == d->size)
        return;
    assign(size, QByteArray());
}

void Layout::assign(const QSize &size, const QByteArray &grid)
{
    const bool sane = size.width() >= 0 && size.width() <= MaxSide && size.height() >= 0
                   && size.height() <= MaxSide;
    const QSize kept = sane ? size : QSize(0, 0);
    const int squares = kept.width() * kept.height();
    // A 3 x 2 grid needs 6 bytes: 8 are cut to 6, and 4 get two zeros added. cell and set index by
    // the size alone, so the length has to match it.
    QByteArray bytes = grid.left(squares);
    if (bytes.size() < squares)
        bytes.append(QByteArray(squares - bytes.size(), 0));
    d->size = kept;
    d->grid = bytes;
    update();
}

QJsonValue Layout::toJson() const
{
    return QJsonObject{{"size", QJsonObject{{"w", width()}, {"h", height()}}},
                       {"data", QString::fromLatin1(d->grid.toBase64())}};
}

void Layout::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const QJsonObject size = object.value("size").toObject();
    // Absent or mistyped fields read as 0 and as no data, which gives the empty layout.
    assign(QSize(size.value("w").toInt(), size.value("h").toInt()),
           QByteArray::fromBase64(object.value("data").toString().toLatin1()));
}

QString Layout::toString() const
{
    QStringList lines{">> Layout:"};
    QString header = ">>>";
    for (int x = 0; x < width(); ++x)
        header += QString::asprintf(" %2.2d", slotsInColumn(x));
    lines << header << header.left(4) + QString(header.size(), '-');
    for (int y = 0; y < height(); ++y) {
        QString line = ">>>";
        for (int x = 0; x < width(); ++x)
            line += QString::asprintf(" %2.2d", cell(x, y));
        line += QString::asprintf(" |%d", slotsInRow(y));
        lines << line;
    }
    return lines.join('\n');
}

QPixmap Layout::preview(const QSize &size) const
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    if (width() <= 0 || height() <= 0 || image.isNull())
        return QPixmap::fromImage(image);

    // The grid is drawn in a centred 16:10 box within 90% of the image. For 160 x 100 the box is
    // 144 x 90 at (8, 5), and a 3 x 2 layout gets squares of 48 x 45. Whole division leaves spare
    // pixels at the right and bottom.
    const QSize bound(qRound(size.width() * 0.9), qRound(size.height() * 0.9));
    const QSize box = QSize(16, 10).scaled(bound, Qt::KeepAspectRatio);
    const QPoint centre = image.rect().center();
    const int left = centre.x() - (box.width() - 1) / 2;
    const int top = centre.y() - (box.height() - 1) / 2;
    const int squareWidth = box.width() / width();
    const int squareHeight = box.height() / height();

    QPainter painter(&image);
    painter.setPen(QPen(Qt::darkGray, 1, Qt::SolidLine));
    painter.setBrush(Qt::transparent);
    // Expects slots numbered from 0 without gaps, since count is the number of distinct slots; a
    // number not in the grid is passed over.
    for (int slot = 0; slot < count(); ++slot) {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        if (!geometry(slot, &x, &y, &w, &h))
            continue;
        painter.drawRect(left + squareWidth * x, top + squareHeight * y, squareWidth * w,
                         squareHeight * h);
    }
    painter.end();
    return QPixmap::fromImage(image);
}

QDataStream &operator<<(QDataStream &stream, const Layout &layout)
{
    return SavedForms::write(stream, layout);
}

QDataStream &operator>>(QDataStream &stream, Layout &layout)
{
    return SavedForms::readVersioned(stream, layout, [&]() {
        // Read into locals first, so that a failed read does not install half a layout.
        QSize size;
        QByteArray grid;
        stream >> size >> grid;
        if (stream.status() == QDataStream::Ok)
            layout.assign(size, grid);
    });
}
