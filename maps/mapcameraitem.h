/*
 * Declares the map item for one camera, which it knows by reference and looks up when needed
 * instead of holding a copy. The cone's geometry is reached through this class but kept in the
 * child item.
 */
#pragma once

#include "maps/mapitem.h"
#include "model/omcamera.h"
#include "model/omcameraref.h"
#include "model/preset.h"

class MapCameraAngleItem;
class OmCameras;

// A camera on a map: its state icon on a badge, its name, and its view cone.
class MapCameraItem : public MapItem
{
    Q_OBJECT

public:
    MapCameraItem(const QSharedPointer<Context> &context, MapSvgRenderer *renderer,
                  const OmCameraRef &ref, QGraphicsItem *parent = nullptr);
    ~MapCameraItem() override;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;
    // Code that finds an item of this type casts it statically to MapCameraItem, so no unrelated
    // class may return the same value.
    int type() const override { return CameraType; }
    void mimeData(QMimeData *data) override;
    void buildMenu() override;

    OmCamera camera() const;
    void updateText();
    // Asks for the camera live in a new window.
    void openInNewWindow();

    void setRange(double r);
    void setDirection(double d);
    void setAngle(double a);
    void setRangeRatio(double ratio);
    double range() const;
    double direction() const;
    double angle() const;
    QRectF sceneRectWithAngle();

    // Constant, because updates are matched against its node and camera ids for the whole life of
    // the item.
    const OmCameraRef cameraRef;
    // Null until the constructor's body creates it, hence the tests in the accessors.
    MapCameraAngleItem *angleItem = nullptr;

public slots:
    void onFocusChanged(QGraphicsItem *newFocusItem, QGraphicsItem *oldFocusItem,
                        Qt::FocusReason reason);

signals:
    void newPtzPreset(Preset preset);

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void onCamerasUpdated(const OmCameras *cameras, const OmCameraMap &added,
                          const OmCameraMap &updated, const OmCameraMap &removed);
};
