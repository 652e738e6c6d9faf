#pragma once

#include "maps/mapitem.h"
#include "model/omcamera.h"
#include "model/ommap.h"
#include "model/ommapref.h"

class OmMaps;

// A link to another map of the server: it opens that map, drags its reference out, and shows
// the alarm icon while a camera placed on the linked map is in alarm.
class MapMapItem : public MapItem
{
    Q_OBJECT

public:
    MapMapItem(const QSharedPointer<Context> &context, MapSvgRenderer *renderer,
               const OmMapRef &ref, QGraphicsItem *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;
    int type() const override { return MapType; }
    void mimeData(QMimeData *data) override;
    void buildMenu() override;

    OmMap map() const;
    void updateText();
    void openMap(bool inNewWindow);
    // Follows the master's cameras again, so the icon tracks the linked map's alarms.
    void watchCameras();

    const OmMapRef mapRef;

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void onMapsUpdated(const OmMaps *maps, const OmMapMap &updated, const OmMapMap &removed);
    void onCamerasUpdated(int nodeId, const OmCameraMap &updated);

    QMetaObject::Connection m_camerasConnection;
};
