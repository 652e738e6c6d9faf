#pragma once

#include "maps/mapitem.h"
#include "model/omcamera.h"
#include "model/preset.h"

class OmCameras;

// A PTZ preset of a camera on a map, a child of the camera's item: it moves the camera to the
// preset and opens the camera there; it goes when the camera no longer has the preset.
class MapCameraPtzPresetItem : public MapItem
{
    Q_OBJECT

public:
    MapCameraPtzPresetItem(const QSharedPointer<Context> &context, MapSvgRenderer *renderer,
                           const Preset &preset, MapCameraItem *parent);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;
    int type() const override { return CameraPtzPresetType; }
    void mimeData(QMimeData *data) override;
    void buildMenu() override;

    MapCameraItem *cameraItem() const;
    void updateText();
    void gotoPreset();
    void openPreset();
    void openPresetInNewWindow();

    const Preset preset;

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void onCamerasUpdated(const OmCameras *cameras, const OmCameraMap &updated);
};
