/*
 * Declares the map item for a server group, which builds on MapItem for painting, dragging and
 * menu handling.
 */
#pragma once

#include "maps/mapitem.h"
#include "model/omgroup.h"
#include "model/omgroupref.h"

// A server mosaic on a map: it opens the mosaic, and drags its reference out.
class MapGroupItem : public MapItem
{
    Q_OBJECT

public:
    MapGroupItem(const QSharedPointer<Context> &context, MapSvgRenderer *renderer,
                 const OmGroupRef &ref, QGraphicsItem *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;
    int type() const override { return GroupType; }
    void mimeData(QMimeData *data) override;
    void buildMenu() override;

    // Looked up anew on each call; a default OmGroup when it cannot be reached.
    OmGroup group() const;
    void updateText();
    void openGroup(bool inNewWindow);

    // Fixed for the item's life, since the lookups, the drag data and the saved element rely on
    // it.
    const OmGroupRef groupRef;

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
};
