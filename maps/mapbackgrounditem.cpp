#include "maps/mapbackgrounditem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

MapBackgroundItem::MapBackgroundItem(const QSharedPointer<Context> &context,
                                     MapSvgRenderer *renderer, const QImage &image,
                                     QGraphicsItem *parent)
    : MapItem(context, renderer, parent)
    , image(image)
{
    setRect(QRect(0, 0, image.width() + 10, image.height() + 10));
    setZValue(0.0);
    setImageRatio(image.width(), image.height());
}

void MapBackgroundItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (image.isNull())
        return;
    const QRectF r = rect();
    const QRectF target(r.x() + 5, r.y() + 5, r.width() - 10, r.height() - 10);
    // The texture is a little larger than the target and starts at the item origin.
    const QImage scaled = image.scaled(int(r.width() - 10 + 6), int(r.height() - 10 + 6),
                                       Qt::IgnoreAspectRatio, Qt::FastTransformation);
    painter->fillRect(target, QBrush(scaled));
    if (dimmed)
        painter->fillRect(target, QColor(0, 0, 0, 125));
    paintSelection(painter);
}

void MapBackgroundItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // A locked background lets the press through to the view and the items below.
    if (!m_locked && editMode)
        MapItem::mousePressEvent(event);
    else
        event->ignore();
}
