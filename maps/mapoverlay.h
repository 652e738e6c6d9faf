#pragma once

#include "cells/cameraobjects.h"
#include "maps/mapdocument.h"
#include "model/omcameraref.h"
#include "model/ommap.h"
#include "model/ommapref.h"

#include <QSharedPointer>

class Cell;
class Context;
class MapStore;
class MapView;
class OmViewer;
class QWidget;

// The objects linked to a camera, shown read-only over its video: the camera's map is found in
// the map collection of the camera's node, loaded, placed on the video image and loaded again
// whenever the server reports it changed. The objects' requests leave as plain values.
class MapOverlay : public CameraObjects
{
    Q_OBJECT

public:
    // Makes the video cells' viewers show their camera's objects; run once at start-up.
    static void registerForViewers();

    MapOverlay(const QSharedPointer<Context> &context, Cell *cameraCell, OmViewer *viewer,
               QWidget *parent);

    MapView *view() const { return m_view; }
    QWidget *widget() const override;
    // The camera's map; no identifier while the camera has none.
    const OmMapRef &mapRef() const { return m_mapRef; }
    void setCamera(const OmCameraRef &ref) override;
    void setImageRect(const QRect &rect) override;

private:
    void reload();
    void onLoaded(const QJsonObject &map);

    QSharedPointer<Context> m_context;
    MapView *m_view;
    MapStore *m_store;
    MapDocument m_document;
    OmCameraRef m_cameraRef;
    OmMapRef m_mapRef;
    QMetaObject::Connection m_follow;
    QMetaObject::Connection m_wait;
};
