#pragma once

#include "maps/mapitem.h"
#include "model/omscreen.h"
#include "model/omscreenref.h"

// A screen of the server's monitor wall on a map: it shows what the screen displays, and a
// camera or a server mosaic dropped on it is sent to the screen.
class MapScreenItem : public MapItem
{
    Q_OBJECT

public:
    MapScreenItem(const QSharedPointer<Context> &context, MapSvgRenderer *renderer,
                  const OmScreenRef &ref, QGraphicsItem *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;
    int type() const override { return ScreenType; }

    OmScreen screen() const;
    void updateText();
    // What the screen shows: the server of the camera or mosaic, " > " and its name.
    QString caption() const;

    const OmScreenRef screenRef;

protected:
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;
};
