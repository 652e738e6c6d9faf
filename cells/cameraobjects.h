#pragma once

#include "model/groupcontent.h"
#include "model/omcamera.h"
#include "model/omcameraref.h"
#include "model/ommapref.h"

#include <QObject>
#include <QSharedPointer>

#include <functional>

class Cell;
class Context;
class OmViewer;
class QRect;
class QWidget;

// The objects linked to a camera, shown over its video: what a video cell's viewer sees of them.
// The maps draw them and fill in the maker at start-up (MapOverlay::registerForViewers); without
// one a viewer shows no objects. Their requests come as plain values, so the cell that acts on
// them knows nothing of the items that asked.
class CameraObjects : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The view is a child of parent (the widget holding the viewer), with the camera cell as
    // the host that receives the drops the view does not take.
    using Maker = std::function<CameraObjects *(const QSharedPointer<Context> &context, Cell *cameraCell,
                                                OmViewer *viewer, QWidget *parent)>;
    static void setMaker(const Maker &maker);
    static CameraObjects *create(const QSharedPointer<Context> &context, Cell *cameraCell, OmViewer *viewer,
                                 QWidget *parent);

    // The widget that shows the objects, transparent, without scroll bars.
    virtual QWidget *widget() const = 0;
    virtual void setCamera(const OmCameraRef &ref) = 0;
    // The video image rectangle as the viewer reports it.
    virtual void setImageRect(const QRect &rect) = 0;

signals:
    void mapRefChanged(OmMapRef ref);
    void openRequested(GroupContent content, bool inNewWindow);
    // A camera's or a map's object asks to be shown in the cell's place.
    void cameraOpenedInCell(OmCameraRef ref);
    void mapOpenedInCell(OmMapRef ref);
    // A camera's object asks for that camera, here or in a new window.
    void cameraOpened(OmCamera camera, OmCameraRef ref, bool inNewWindow);
};
