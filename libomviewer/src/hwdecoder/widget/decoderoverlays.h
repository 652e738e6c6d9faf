#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <ctime>

class QPainter;
class QSvgRenderer;

// The overlays the decoder widget paints over the video: on-screen texts, polygons with a
// display time, metadata boxes, the block grid with its mask, the selection, the magnifier
// frame, the pixel counter and the icons. Rarely changing overlays are cached in layers that
// are rebuilt only when marked dirty. GUI thread only.
class DecoderOverlays
{
public:
    struct OsdText
    {
        int x = 0;
        int y = 0;
        QString text;
        int pos = 0;
        int size = 0;
        QColor foreground;
        QColor background;
        quint64 index = 0;
    };
    struct OverlayPolygon
    {
        QString id;
        QColor color;
        QSize referenceSize;
        QList<QPoint> points;
        time_t time = 0;
        time_t duration = 0;
    };
    struct MetadataBox
    {
        QString id;
        QColor color;
        QSize referenceSize;
        QRect rect;
        time_t time = 0;
        time_t duration = 0;
    };

    DecoderOverlays();

    // The grid has at most 44 x 36 blocks.
    static int autoGridBlockSize(const QSize &pictureSize);
    static QByteArray cellsFromMask(const QString &mask);
    static QString maskFromCells(const QByteArray &cells);

    // Grid off with its defaults, mask emptied; texts and polygons stay.
    void reset();
    // A new layout: every layer is rebuilt at the next paint.
    void setGeometry(const QSize &widgetSize, const QRect &imageRect, const QSize &pictureSize);

    quint64 drawText(int x, int y, const QString &text, int pos, int size, const QColor &fg,
                     const QColor &bg, const QFont &font);
    void clearText(quint64 index);
    void clearTexts();
    QSize lastTextSize() const { return m_lastTextSize; }
    const QHash<QString, OsdText> &texts() const { return m_texts; }

    void drawPolygon(const QString &id, const QColor &color, const QSize &referenceSize,
                     const QList<QPoint> &points, time_t displayDuration);
    void setBox(const QString &id, const QColor &color, const QSize &referenceSize,
                const QRect &rect);
    // A metadata record of kind 'D': the stream's JSON object of boxes or polygons.
    void handleMetadata(const QString &json);
    const QHash<QString, OverlayPolygon> &polygons() const { return m_polygons; }
    const QHash<QString, MetadataBox> &boxes() const { return m_boxes; }

    bool isGridVisible() const { return m_gridVisible; }
    void setGridVisible(bool visible) { m_gridVisible = visible; }
    bool isGridEditable() const { return m_gridEditable; }
    void setGridEditable(bool editable);
    int gridFillOpacity() const { return m_gridFillOpacity; }
    void setGridFillOpacity(int percent);
    int gridLineOpacity() const { return m_gridLineOpacity; }
    void setGridLineOpacity(int percent);
    int gridBlockSize() const { return m_gridBlockSize; }
    void setGridBlockSize(int size);
    QString gridMask() const { return m_gridMask; }
    void setGridMask(const QString &mask);
    const QByteArray &cells() const { return m_cells; }
    void gridChanged() { m_gridDirty = true; }
    // Marks (grid visible) or clears (grid hidden) the blocks under a widget rectangle.
    void setCells(const QRect &rect);
    void setCellAt(const QPoint &point);
    // The blocks of a selection drag under way are drawn as marked; (0, 0) starts = none.
    void setSelectionDrag(const QPoint &start, const QPoint &end);

    void paintSelection(QPainter &painter, const QPoint &start, const QPoint &end) const;
    void paintGrid(QPainter &painter);
    // Expires items whose time is over; now in seconds since the epoch.
    void paintMetadata(QPainter &painter, time_t now);
    void paintTexts(QPainter &painter);
    void paintMagnifier(QPainter &painter, const QRect &inset, const QRect &marker) const;
    void paintPixelCounter(QPainter &painter, const QPoint &start, const QPoint &end,
                           const QPoint &pictureStart, const QPoint &pictureEnd) const;
    void paintServerIcon(QPainter &painter, const QImage &icon) const;
    void paintStatusIcon(QPainter &painter, QSvgRenderer *icon) const;

private:
    struct GridGeometry
    {
        double blockWidth = 0;
        double blockHeight = 0;
        int columns = 0;
        int rows = 0;
    };
    bool gridGeometry(GridGeometry &grid) const;
    QPoint textAnchor(const OsdText &text) const;
    void rebuildTexts();
    void rebuildGrid();
    void rebuildMetadata();

    QSize m_widgetSize;
    QRect m_imageRect;
    QSize m_pictureSize;

    QHash<QString, OsdText> m_texts;
    QHash<quint64, QString> m_textKeys;
    quint64 m_nextTextIndex = 1;
    QSize m_lastTextSize{-1, -1};
    bool m_textsDirty = false;
    QImage m_textsLayer;

    QHash<QString, OverlayPolygon> m_polygons;
    QHash<QString, MetadataBox> m_boxes;
    bool m_metadataDirty = false;
    QImage m_metadataLayer;

    bool m_gridVisible = false;
    bool m_gridEditable = false;
    int m_gridFillOpacity = 20;
    int m_gridLineOpacity = 50;
    int m_gridBlockSize = 8;
    bool m_gridDirty = false;
    QImage m_gridLayer;
    QByteArray m_cells;
    QString m_gridMask;
    QPoint m_dragStart;
    QPoint m_dragEnd;
};
