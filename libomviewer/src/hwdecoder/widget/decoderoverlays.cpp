/*
 * Keeps the texts, shapes and block grid drawn over the video and paints them with a painter
 * supplied by the caller. Setters store data and mostly just raise a dirty flag; paintGrid,
 * paintMetadata and paintTexts then rebuild their cached image if its flag is set and copy it to
 * the painter. setGeometry supplies the widget size, image rectangle and picture size that these
 * rebuilds depend on, so it has to come before painting. The grid marks live twice, as one byte
 * per block and as a base64-style mask string, and setGridMask and setCells update both together.
 * The selection, magnifier, pixel counter and icons are drawn directly, without a cache.
 */
#include "decoderoverlays.h"

#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPolygon>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace {

// Indexed by a six-bit value; the order must stay the inverse of base64Value, or masks will not
// survive a round trip.
const char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const int MaxGridBlocks = 1584; // 44 x 36

int base64Value(QChar c)
{
    const ushort code = c.unicode();
    if (code >= 'A' && code <= 'Z')
        return code - 'A';
    if (code >= 'a' && code <= 'z')
        return code - 'a' + 26;
    if (code >= '0' && code <= '9')
        return code - '0' + 52;
    if (code == '+')
        return 62;
    if (code == '/')
        return 63;
    // Anything else, including the padding sign '=', has no value.
    return -1;
}

// An invalid or empty size yields a null image, which rebuildMetadata and rebuildTexts test for
// before opening a painter.
QImage transparentLayer(const QSize &size)
{
    QImage layer(size.isValid() ? size : QSize(0, 0), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    return layer;
}

QColor actorColor(const QString &actorType)
{
    if (actorType.compare("PERSON", Qt::CaseInsensitive) == 0
        || actorType.compare("GROUP_OF_PERSONS", Qt::CaseInsensitive) == 0)
        return Qt::red;
    if (actorType.compare("CAR", Qt::CaseInsensitive) == 0)
        return Qt::blue;
    return Qt::yellow;
}

} // namespace

DecoderOverlays::DecoderOverlays() = default;

// Finds the smallest block edge, in picture pixels, that starts from the area estimate and keeps
// the block count within the limit. 704 x 576 gives exactly 16, with 44 x 36 blocks. An empty
// picture gives 0, which gridGeometry treats as no grid.
int DecoderOverlays::autoGridBlockSize(const QSize &pictureSize)
{
    const int w = pictureSize.width();
    const int h = pictureSize.height();
    if (w <= 0 || h <= 0)
        return 0;
    int e = int(std::ceil(std::sqrt(double(w) * h / MaxGridBlocks)));
    // Partial blocks at the right and bottom count as whole ones, so the estimate can be too
    // small: 640 x 480 starts at 14 with 46 x 35 = 1610 blocks and moves on to 15 with 43 x 32 =
    // 1376.
    while (std::ceil(double(w) / e) * std::ceil(double(h) / e) > MaxGridBlocks)
        ++e;
    return e;
}

// Each character holds six blocks, lowest bit first, so "B" (value 1) marks only the first of its
// six. Marked cells are the character '1' and clear ones are a zero byte, not '0'.
QByteArray DecoderOverlays::cellsFromMask(const QString &mask)
{
    QByteArray cells;
    cells.reserve(mask.size() * 6);
    for (const QChar c : mask) {
        const int value = c.unicode() > 255 ? -1 : base64Value(c);
        // An unknown character still adds six clear cells, which keeps all later blocks in their
        // places.
        for (int bit = 0; bit < 6; ++bit)
            cells.append(value >= 0 && (value >> bit & 1) ? '1' : '\0');
    }
    return cells;
}

// Inverse of cellsFromMask. A last group shorter than six is filled up with clear bits, so
// decoding the mask again can return up to five extra cells; 1584 cells make 264 characters.
QString DecoderOverlays::maskFromCells(const QByteArray &cells)
{
    QString mask;
    mask.reserve((cells.size() + 5) / 6);
    for (int i = 0; i < cells.size(); i += 6) {
        int value = 0;
        for (int bit = 0; bit < 6 && i + bit < cells.size(); ++bit) {
            if (cells[i + bit] == '1')
                value |= 1 << bit;
        }
        mask.append(QLatin1Char(Base64Alphabet[value]));
    }
    return mask;
}

void DecoderOverlays::reset()
{
    m_gridVisible = false;
    m_gridEditable = false;
    m_nextTextIndex = 1;
    m_textsDirty = false;
    m_metadataDirty = false;
    m_gridFillOpacity = 20;
    m_gridLineOpacity = 50;
    m_gridBlockSize = 8;
    m_gridDirty = false;
    // Comes last because it empties the cells and raises m_gridDirty again, so the next paintGrid
    // rebuilds the layer despite the false written just above.
    setGridMask(QString());
}

void DecoderOverlays::setGeometry(const QSize &widgetSize, const QRect &imageRect,
                                  const QSize &pictureSize)
{
    m_widgetSize = widgetSize;
    m_imageRect = imageRect;
    m_pictureSize = pictureSize;
    // Replaces any block size set earlier, so a caller wanting its own size has to call
    // setGridBlockSize after this.
    m_gridBlockSize = autoGridBlockSize(pictureSize);
    m_gridDirty = true;
    m_metadataDirty = true;
    m_textsDirty = true;
}

// Position, anchor mode and size together identify a text: drawing again with the same four
// replaces the content and colours and returns the same index. The sign of size counts in the key
// although its absolute value is stored, so 12 and -12 are two entries.
quint64 DecoderOverlays::drawText(int x, int y, const QString &text, int pos, int size,
                                  const QColor &fg, const QColor &bg, const QFont &font)
{
    const QString key = QString("%1-%2-%3-%4").arg(x).arg(y).arg(pos).arg(size);
    quint64 index;
    const auto existing = m_texts.constFind(key);
    if (existing != m_texts.constEnd()) {
        index = existing->index;
    } else {
        index = m_nextTextIndex++;
    }
    // The old index was copied out beforehand, since inserting into the hash can invalidate the
    // iterator.
    m_texts[key] = OsdText{x, y, text, pos, std::abs(size), fg, bg, index};
    m_textKeys[index] = key;
    QFont measured(font);
    // Qt needs a pixel size above zero, hence the minimum of 1.
    measured.setPixelSize(std::max(1, std::abs(size)));
    m_lastTextSize
        = QFontMetrics(measured).boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, text).size();
    m_textsDirty = true;
    return index;
}

void DecoderOverlays::clearText(quint64 index)
{
    const auto key = m_textKeys.constFind(index);
    if (key != m_textKeys.constEnd()) {
        // The key string lives in the entry erased next, so the text has to be removed first.
        m_texts.remove(*key);
        m_textKeys.erase(key);
    }
    m_textsDirty = true;
}

void DecoderOverlays::clearTexts()
{
    m_texts.clear();
    m_textKeys.clear();
    m_textsDirty = true;
}

// An existing polygon with this id is replaced and its display time starts again. The duration is
// in seconds, counted from now.
void DecoderOverlays::drawPolygon(const QString &id, const QColor &color,
                                  const QSize &referenceSize, const QList<QPoint> &points,
                                  time_t displayDuration)
{
    m_polygons[id]
        = OverlayPolygon{id, color, referenceSize, points, time(nullptr), displayDuration};
    m_metadataDirty = true;
}

void DecoderOverlays::setBox(const QString &id, const QColor &color, const QSize &referenceSize,
                             const QRect &rect)
{
    // A box lives for one second, so the sender has to repeat it to keep it on screen.
    m_boxes[id] = MetadataBox{id, color, referenceSize, rect, time(nullptr), 1};
    m_metadataDirty = true;
}

void DecoderOverlays::handleMetadata(const QString &json)
{
    // Text that is not a JSON object yields an empty one; its type then matches neither branch and
    // nothing changes.
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    const QString type = object.value("type").toString();
    const QJsonObject description = object.value("description").toObject();
    const QSize reference(description.value("width").toInt(), description.value("height").toInt());
    if (type == "Actor.BoundingBox") {
        for (const QJsonValue &value : description.value("boxes").toArray()) {
            const QJsonObject box = value.toObject();
            // Both spellings of the field names are accepted, with the underscore form taking
            // precedence.
            const QString actorType = box.contains("actor_type")
                                          ? box.value("actor_type").toString()
                                          : box.value("actorType").toString();
            const QString id = box.contains("actor_id") ? box.value("actor_id").toString()
                                                        : box.value("actorId").toString();
            const int xmin = box.value("xmin").toInt();
            const int ymin = box.value("ymin").toInt();
            // The maximum is exclusive: xmin 10 and xmax 30 give a width of 20, covering pixels 10
            // to 29.
            const QRect rect(xmin, ymin, box.value("xmax").toInt() - xmin,
                             box.value("ymax").toInt() - ymin);
            setBox(id, actorColor(actorType), reference, rect);
        }
    } else if (type == "Actor.BoundingPolygon") {
        const QJsonArray polygons = description.value("polygons").toArray();
        for (int i = 0; i < polygons.size(); ++i) {
            QList<QPoint> points;
            for (const QJsonValue &value : polygons[i].toArray()) {
                const QJsonObject point = value.toObject();
                points << QPoint(point.value("x").toInt(), point.value("y").toInt());
            }
            // The position in the array serves as id, so a new record overwrites the polygons of
            // the previous one, and also any that drawPolygon stored under the same number.
            // Leftovers of a longer record go when their second is over.
            drawPolygon(QString::number(i), Qt::red, reference, points, 1);
        }
    }
}

// Editing needs a visible grid, so turning it on shows the grid; turning it off leaves the
// visibility alone.
void DecoderOverlays::setGridEditable(bool editable)
{
    m_gridEditable = editable;
    if (editable)
        m_gridVisible = true;
    gridChanged();
}

void DecoderOverlays::setGridFillOpacity(int percent)
{
    m_gridFillOpacity = std::clamp(percent, 1, 100);
    gridChanged();
}

void DecoderOverlays::setGridLineOpacity(int percent)
{
    m_gridLineOpacity = std::clamp(percent, 1, 100);
    gridChanged();
}

// The size is in picture pixels. A value below 1 makes setCells do nothing until rebuildGrid
// replaces it with the automatic size.
void DecoderOverlays::setGridBlockSize(int size)
{
    m_gridBlockSize = size;
    gridChanged();
}

void DecoderOverlays::setGridMask(const QString &mask)
{
    m_gridMask = mask;
    // The cell count follows the mask length, not the grid, so readers of m_cells have to check
    // their index against its size.
    m_cells = cellsFromMask(mask);
    gridChanged();
}

// Converts the block size from picture to widget pixels. A 1920 x 1080 picture shown at 960 x 540
// with blocks of 37 gives blocks of 18.5 pixels, 52 columns and 30 rows, the last of each only
// partly inside the image. On false the values must not be used.
bool DecoderOverlays::gridGeometry(GridGeometry &grid) const
{
    if (m_gridBlockSize <= 0 || m_pictureSize.width() <= 0 || m_pictureSize.height() <= 0
        || !m_imageRect.isValid())
        return false;
    grid.blockWidth = double(m_imageRect.width()) * m_gridBlockSize / m_pictureSize.width();
    grid.blockHeight = double(m_imageRect.height()) * m_gridBlockSize / m_pictureSize.height();
    grid.columns = int(std::ceil(m_imageRect.width() / grid.blockWidth));
    grid.rows = int(std::ceil(m_imageRect.height() / grid.blockHeight));
    return grid.blockWidth > 0 && grid.blockHeight > 0;
}

void DecoderOverlays::setCells(const QRect &rect)
{
    const QRect r = rect.intersected(m_imageRect);
    // A rectangle wholly outside the image intersects to a null one, which contains() rejects.
    if (!m_imageRect.contains(r))
        return;
    GridGeometry grid;
    if (!gridGeometry(grid))
        return;
    // With 18.5 pixel blocks, 52 columns and the image at the origin, point (100, 50) falls in
    // column 5, row 2, which is cell 2 * 52 + 5 = 109.
    const int firstColumn = int((r.left() - m_imageRect.left()) / grid.blockWidth);
    const int firstRow = int((r.top() - m_imageRect.top()) / grid.blockHeight);
    const int columnCount = int(std::ceil(r.width() / grid.blockWidth));
    const int rowCount = int(std::ceil(r.height() / grid.blockHeight));
    // An empty mask has no cells yet, so the whole grid is allocated before marking.
    if (m_cells.isEmpty())
        m_cells = QByteArray(grid.columns * grid.rows, '\0');
    for (int row = firstRow; row < firstRow + rowCount; ++row) {
        // Without the column limit, a count running past the right edge would mark blocks at the
        // start of the next row.
        for (int column = firstColumn; column < firstColumn + columnCount && column < grid.columns;
             ++column) {
            const int index = row * grid.columns + column;
            // Stops rows below the grid, and also blocks beyond the end of a mask shorter than the
            // grid.
            if (index < m_cells.size())
                m_cells[index] = m_gridVisible ? '1' : '\0';
        }
    }
    // Re-encoded at once so that gridMask() and cells() keep describing the same blocks.
    m_gridMask = maskFromCells(m_cells);
    gridChanged();
}

void DecoderOverlays::setCellAt(const QPoint &point)
{
    // One pixel rounds up to one block in each direction, so exactly the block under the point
    // changes.
    setCells(QRect(point, QSize(1, 1)));
}

// Only stores the points; the preview changes at the next grid rebuild, so gridChanged() has to be
// called for it to show.
void DecoderOverlays::setSelectionDrag(const QPoint &start, const QPoint &end)
{
    m_dragStart = start;
    m_dragEnd = end;
}

// Draws marked blocks first, then the blocks of a drag in progress, and the lines last so that
// they stay on top. The drag is only a preview and leaves m_cells untouched.
void DecoderOverlays::rebuildGrid()
{
    m_gridLayer = transparentLayer(m_widgetSize);
    if (m_gridBlockSize < 1)
        m_gridBlockSize = autoGridBlockSize(m_pictureSize);
    GridGeometry grid;
    if (!m_gridVisible || !gridGeometry(grid))
        return;
    QPainter painter(&m_gridLayer);
    QColor fill(Qt::red);
    // Percent to an alpha of 0 to 255: the default 20 becomes 51.
    fill.setAlpha(m_gridFillOpacity * 255 / 100);
    const auto fillBlock = [&](int row, int column) {
        // Half a pixel is left free on each side for the grid lines, and the intersection cuts off
        // partial blocks at the image edge.
        const QRectF block(m_imageRect.left() + column * grid.blockWidth + 0.5,
                           m_imageRect.top() + row * grid.blockHeight + 0.5, grid.blockWidth - 1,
                           grid.blockHeight - 1);
        painter.fillRect(block.intersected(QRectF(m_imageRect)), fill);
    };
    for (int row = 0; row < grid.rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            const int index = row * grid.columns + column;
            if (index < m_cells.size() && m_cells[index] == '1')
                fillBlock(row, column);
        }
    }
    if (m_dragStart != QPoint(0, 0)) {
        const QRect r = QRect(m_dragStart, m_dragEnd).normalized().intersected(m_imageRect);
        if (!r.isEmpty()) {
            const int firstColumn = int((r.left() - m_imageRect.left()) / grid.blockWidth);
            const int firstRow = int((r.top() - m_imageRect.top()) / grid.blockHeight);
            const int columnCount = int(std::ceil(r.width() / grid.blockWidth));
            const int rowCount = int(std::ceil(r.height() / grid.blockHeight));
            // No grid limits are needed here, as fillBlock clips to the image and a block wholly
            // outside draws nothing.
            for (int row = firstRow; row < firstRow + rowCount; ++row)
                for (int column = firstColumn; column < firstColumn + columnCount; ++column)
                    fillBlock(row, column);
        }
    }
    QColor line(Qt::white);
    line.setAlpha(m_gridLineOpacity * 255 / 100);
    painter.setPen(QPen(line, 1));
    // The loop ends because gridGeometry returned true only for block sizes above zero.
    for (int k = 0; m_imageRect.left() + k * grid.blockWidth <= m_imageRect.right(); ++k) {
        const double x = m_imageRect.left() + k * grid.blockWidth;
        painter.drawLine(QPointF(x, m_imageRect.top()), QPointF(x, m_imageRect.bottom()));
    }
    for (int k = 0; m_imageRect.top() + k * grid.blockHeight <= m_imageRect.bottom(); ++k) {
        const double y = m_imageRect.top() + k * grid.blockHeight;
        painter.drawLine(QPointF(m_imageRect.left(), y), QPointF(m_imageRect.right(), y));
    }
}

// The flag is cleared even if the grid is hidden and its layer left empty, so after
// setGridVisible(true) a gridChanged() call is needed to get the blocks drawn.
void DecoderOverlays::paintGrid(QPainter &painter)
{
    if (m_gridDirty) {
        rebuildGrid();
        m_gridDirty = false;
    }
    if (m_gridVisible)
        painter.drawImage(0, 0, m_gridLayer);
}

// The layer is only as large as the image rectangle, so shapes are scaled from their reference
// size to coordinates starting at 0, and paintMetadata adds the offset.
void DecoderOverlays::rebuildMetadata()
{
    m_metadataLayer = transparentLayer(m_imageRect.size());
    if (m_metadataLayer.isNull())
        return;
    QPainter painter(&m_metadataLayer);
    const int w = m_imageRect.width();
    const int h = m_imageRect.height();
    for (const MetadataBox &box : std::as_const(m_boxes)) {
        const int W = box.referenceSize.width();
        const int H = box.referenceSize.height();
        // A record without a usable reference size is skipped, as the scaling below divides by it.
        if (W == 0 || H == 0)
            continue;
        QPen pen(box.color, 2);
        painter.setPen(pen);
        painter.setOpacity(1.0);
        const int left = box.rect.left() * w / W;
        const int top = box.rect.top() * h / H;
        // Inclusive edge: with reference width 100 and image width 800, a box at 10 with width 20
        // runs from 80 to 80 + 160 - 1 = 239.
        const int right = left + box.rect.width() * w / W - 1;
        const int bottom = top + box.rect.height() * h / H - 1;
        painter.drawRect(QRect(QPoint(left, top), QPoint(right, bottom)));
    }
    for (const OverlayPolygon &polygon : std::as_const(m_polygons)) {
        const int W = polygon.referenceSize.width();
        const int H = polygon.referenceSize.height();
        if (W == 0 || H == 0)
            continue;
        painter.setPen(QPen(polygon.color, 2));
        QPolygon outline;
        for (const QPoint &point : polygon.points)
            outline << QPoint(point.x() * w / W, point.y() * h / H);
        painter.drawPolygon(outline);
    }
}

void DecoderOverlays::paintMetadata(QPainter &painter, time_t now)
{
    if (m_metadataDirty) {
        rebuildMetadata();
        m_metadataDirty = false;
    }
    for (auto it = m_boxes.begin(); it != m_boxes.end();) {
        // An item stored at second 100 with duration 1 goes once now reaches 101. Erasing raises
        // the dirty flag again, so the next call redraws the layer without it.
        if (it->time + it->duration <= now) {
            it = m_boxes.erase(it);
            m_metadataDirty = true;
        } else {
            ++it;
        }
    }
    for (auto it = m_polygons.begin(); it != m_polygons.end();) {
        if (it->time + it->duration <= now) {
            it = m_polygons.erase(it);
            m_metadataDirty = true;
        } else {
            ++it;
        }
    }
    if ((!m_boxes.isEmpty() || !m_polygons.isEmpty()) && !m_metadataLayer.isNull())
        painter.drawImage(m_imageRect.topLeft(), m_metadataLayer);
}

// A negative mode means x and y are widget pixels. Otherwise they are picture pixels and follow
// the image: x 480 of 1920 lands 240 pixels into a 960 wide image.
QPoint DecoderOverlays::textAnchor(const OsdText &text) const
{
    if (text.pos < 0)
        return QPoint(text.x, text.y);
    if (!m_imageRect.isValid() || m_pictureSize.width() <= 0 || m_pictureSize.height() <= 0)
        return QPoint(0, 0);
    return QPoint(
        int(m_imageRect.left() + double(text.x) * m_imageRect.width() / m_pictureSize.width()),
        int(m_imageRect.top() + double(text.y) * m_imageRect.height() / m_pictureSize.height()));
}

void DecoderOverlays::rebuildTexts()
{
    m_textsLayer = transparentLayer(m_widgetSize);
    if (m_textsLayer.isNull())
        return;
    QPainter painter(&m_textsLayer);
    for (const OsdText &text : std::as_const(m_texts)) {
        if (text.text.isEmpty())
            continue;
        QFont font = painter.font();
        font.setPixelSize(std::max(1, text.size));
        font.setFamily("Tahoma");
        painter.setFont(font);
        const QSize box = QFontMetrics(font)
                              .boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, text.text)
                              .size();
        const QPoint anchor = textAnchor(text);
        int left = anchor.x();
        int top = anchor.y();
        // The absolute mode tells which point of the text box sits on the anchor: 2 top right, 3
        // bottom right, 4 bottom left, 5 top centre, 6 bottom centre, 7 left middle, 8 right
        // middle, 9 the centre, and others top left. Mode 3 with a 60 x 14 box at (100, 50) starts
        // at (40, 36).
        switch (std::abs(text.pos)) {
        case 2: left -= box.width(); break;
        case 3:
            left -= box.width();
            top -= box.height();
            break;
        case 4: top -= box.height(); break;
        case 5: left -= box.width() / 2; break;
        case 6:
            left -= box.width() / 2;
            top -= box.height();
            break;
        case 7: top -= box.height() / 2; break;
        case 8:
            left -= box.width();
            top -= box.height() / 2;
            break;
        case 9:
            left -= box.width() / 2;
            top -= box.height() / 2;
            break;
        default: break;
        }
        const QRect rect(QPoint(left, top), box);
        // An invalid colour means the text has no background.
        if (text.background.isValid())
            painter.fillRect(rect, text.background);
        painter.setPen(QPen(text.foreground));
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop, text.text);
    }
}

void DecoderOverlays::paintTexts(QPainter &painter)
{
    if (m_textsDirty) {
        rebuildTexts();
        m_textsDirty = false;
    }
    if (!m_texts.isEmpty() && !m_textsLayer.isNull())
        painter.drawImage(0, 0, m_textsLayer);
}

void DecoderOverlays::paintSelection(QPainter &painter, const QPoint &start,
                                     const QPoint &end) const
{
    painter.setPen(QPen(Qt::red, 1));
    painter.setBrush(Qt::NoBrush);
    // Normalizing lets the drag run in any direction.
    painter.drawRect(QRect(start, end).normalized());
}

void DecoderOverlays::paintMagnifier(QPainter &painter, const QRect &inset,
                                     const QRect &marker) const
{
    if (inset.isEmpty())
        return;
    QImage veil(inset.size(), QImage::Format_ARGB32_Premultiplied);
    // The value is written as a premultiplied pixel, so 128 in each channel at alpha 128 is
    // half-transparent white, which lightens the video beneath.
    veil.fill(qRgba(128, 128, 128, 128));
    painter.drawImage(inset, veil);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so both are
    // reduced to keep the frame inside.
    painter.drawRect(inset.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(Qt::red, 1));
    painter.drawRect(marker.adjusted(0, 0, -1, -1));
}

void DecoderOverlays::paintPixelCounter(QPainter &painter, const QPoint &start, const QPoint &end,
                                        const QPoint &pictureStart, const QPoint &pictureEnd) const
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::yellow, 1));
    painter.drawRect(QRect(start, end));
    const QString label = QString("%1 x %2")
                              .arg(std::abs(pictureEnd.x() - pictureStart.x()))
                              .arg(std::abs(pictureEnd.y() - pictureStart.y()));
    // The label goes 5 pixels above the box, or 15 below it when too near the top: edges at 12 and
    // 80 give 7, so it moves to 95.
    int y = std::min(start.y(), end.y()) - 5;
    if (y <= 10)
        y = std::max(start.y(), end.y()) + 15;
    painter.drawText(QPoint(std::min(start.x(), end.x()), y), label);
}

void DecoderOverlays::paintServerIcon(QPainter &painter, const QImage &icon) const
{
    const int cx = (m_widgetSize.width() - 1) / 2;
    const int cy = (m_widgetSize.height() - 1) / 2;
    // Inclusive edges from -23 to +24 make a 48 x 48 square, to which the icon is stretched.
    const QRect square(QPoint(cx - 23, cy - 23), QPoint(cx + 24, cy + 24));
    if (!icon.isNull())
        painter.drawImage(square, icon);
}

void DecoderOverlays::paintStatusIcon(QPainter &painter, QSvgRenderer *icon) const
{
    if (!icon || !icon->isValid())
        return;
    // Fits the icon into 64 x 64 without distortion, also enlarging it: 32 x 16 becomes 64 x 32.
    const QSize size = icon->defaultSize().scaled(64, 64, Qt::KeepAspectRatio);
    const int left = (m_widgetSize.width() - 1) / 2 - (size.width() - 1) / 2;
    const int top = (m_widgetSize.height() - 1) / 2 - (size.height() - 1) / 2;
    icon->render(&painter, QRectF(left, top, size.width(), size.height()));
}
