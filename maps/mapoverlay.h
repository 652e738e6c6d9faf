#pragma once

#include "maps/mapdocument.h"
#include "model/omcameraref.h"
#include "model/ommap.h"
#include "model/ommapref.h"

#include <QObject>
#include <QSharedPointer>

class Cell;
class Context;
class MapStore;
class MapView;
class OmViewer;
class QWidget;

// The objects linked to a camera, shown read-only over its video: the camera's map is found in
// the map collection of the camera's node, loaded, placed on the video image and loaded again
// whenever the server reports it changed.
class MapOverlay : public QObject
{
    Q_OBJECT

public:
    // The view is a child of parent (the widget holding the viewer), with the camera cell as
    // the host that receives the drops the view does not take.
    MapOverlay(const QSharedPointer<Context> &context, Cell *cameraCell, OmViewer *viewer,
               QWidget *parent);

    MapView *view() const { return m_view; }
    // The camera's map; no identifier while the camera has none.
    const OmMapRef &mapRef() const { return m_mapRef; }
    void setCamera(const OmCameraRef &ref);
    // The video image rectangle as the viewer reports it.
    void setImageRect(const QRect &rect);

signals:
    void mapRefChanged(OmMapRef ref);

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
