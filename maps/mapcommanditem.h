#pragma once

#include "maps/mapitem.h"
#include "model/omcommand.h"
#include "model/omcommandref.h"

class OmCommands;

// A command of the server on a map; "Trigger" or a double click fires it.
class MapCommandItem : public MapItem
{
    Q_OBJECT

public:
    MapCommandItem(const QSharedPointer<Context> &context, MapSvgRenderer *renderer,
                   const OmCommandRef &ref, QGraphicsItem *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;
    int type() const override { return CommandType; }
    void buildMenu() override;

    void updateText();
    void trigger();

    const OmCommandRef commandRef;

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    OmCommands *nodeCommands() const;
};
