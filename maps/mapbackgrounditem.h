#pragma once

#include "maps/mapitem.h"

#include <QImage>
#include <QMimeType>

// A background image of a plan map, under every other item; resized in its own proportions,
// drawn under a veil while the map is dimmed.
class MapBackgroundItem : public MapItem
{
    Q_OBJECT

public:
    MapBackgroundItem(const QSharedPointer<Context> &context, MapSvgRenderer *renderer,
                      const QImage &image, QGraphicsItem *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;
    int type() const override { return BackgroundType; }

    const QImage image;
    // The type of the image data as loaded or added; set by the code that makes the item.
    QMimeType mimeType;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
};
