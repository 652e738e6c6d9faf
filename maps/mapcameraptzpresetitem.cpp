/*
 * Shows one preset under its camera's map item and sends the camera there when the preset is
 * opened, set or double-clicked. The item holds the preset alone and takes the camera from its
 * parent, so without a camera parent its actions do nothing. Camera updates are matched by node
 * and camera id; the item then refreshes its text, or leaves the scene and deletes itself once the
 * preset is gone.
 */
#include "maps/mapcameraptzpresetitem.h"

#include "cells/cell.h"
#include "connection/omconnection.h"
#include "maps/mapcameraitem.h"
#include "maps/mapsvgrenderer.h"
#include "model/omcameras.h"
#include "session/context.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QMimeData>

namespace {

// A camera dragged from a preset item is first sent to that preset by the cell it lands on.
void registerPresetSource()
{
    // The cast gives null for a drag source of another kind, and the empty id then stands for no
    // preset.
    Cell::setPresetOfSource([](const QObject *source) {
        const auto *item = qobject_cast<const MapCameraPtzPresetItem *>(source);
        return item ? item->preset.id() : QString();
    });
}

} // namespace

// Runs the registration when the application object is constructed, so no other code has to call
// it.
Q_COREAPP_STARTUP_FUNCTION(registerPresetSource)

MapCameraPtzPresetItem::MapCameraPtzPresetItem(const QSharedPointer<Context> &context,
                                               MapSvgRenderer *renderer, const Preset &preset,
                                               MapCameraItem *parent)
    : MapItem(context, renderer, parent)
    , preset(preset)
{
    setZValue(1.0);
    m_draggable = true;
    setAcceptHoverEvents(true);
    OmConnection *connection = context ? context->connection() : nullptr;
    if (connection) {
        // Camera ids are per node, so every node's collection is followed and the sender's
        // node told apart.
        for (OmConnection *node : connection->connections()) {
            OmCameras *cameras = node ? node->cameras() : nullptr;
            if (!cameras)
                continue;
            connect(cameras, &OmCameras::updated, this,
                    [this, cameras](const OmCameraMap &, const OmCameraMap &updated,
                                    const OmCameraMap &) { onCamerasUpdated(cameras, updated); });
        }
    }
    updateText();
    // Inside a constructor the call resolves to this class's version, so the preset's own entries
    // are added at once.
    buildMenu();
}

MapCameraItem *MapCameraPtzPresetItem::cameraItem() const
{
    QGraphicsItem *parent = parentItem();
    // The type is tested before the static cast, which checks nothing itself.
    return parent && parent->type() == CameraType ? static_cast<MapCameraItem *>(parent)
                                                  : nullptr;
}

void MapCameraPtzPresetItem::updateText()
{
    // Cleared first, so that each early return below leaves an empty text instead of an outdated
    // name.
    setText(QString());
    MapCameraItem *camera = cameraItem();
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmCameras *cameras = connection ? connection->cameras() : nullptr;
    if (!camera || !cameras || !cameras->contains(camera->cameraRef))
        return;
    const OmCamera found = cameras->get(camera->cameraRef);
    if (!found.isValid())
        return;
    const QList<Preset> presets = found.presets();
    for (const Preset &p : presets) {
        if (p.id() == preset.id()) {
            // A camera "Gate" with a preset "Door" gives "Gate" over "Door"; a preset without a
            // name gives "Gate" over "?".
            setText(found.name() + QLatin1Char('\n')
                    + (p.name().isEmpty() ? QStringLiteral("?") : p.name()));
            return;
        }
    }
}

void MapCameraPtzPresetItem::onCamerasUpdated(const OmCameras *cameras, const OmCameraMap &updated)
{
    // Camera ids repeat between nodes, so both the node and the id must match before the update
    // concerns this item.
    MapCameraItem *camera = cameraItem();
    if (!camera || !cameras->connection()
        || cameras->connection()->nodeId() != camera->cameraRef.nodeId()
        || !updated.contains(camera->cameraRef.cameraId()))
        return;
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmCameras *master = connection ? connection->cameras() : nullptr;
    if (!master || !master->contains(camera->cameraRef))
        return;
    // The presets are read from the session connection's collection, the same source updateText()
    // uses. If that collection lacks the camera, the item stays as it is.
    const QList<Preset> presets = master->get(camera->cameraRef).presets();
    const bool kept = std::any_of(presets.cbegin(), presets.cend(),
                                  [this](const Preset &p) { return p.id() == preset.id(); });
    if (kept) {
        updateText();
        update();
        return;
    }
    if (scene())
        scene()->removeItem(this);
    // Deletion is put off to the event loop because this runs inside the delivery of the
    // collection's signal; removal from the scene makes the item disappear at once.
    deleteLater();
}

void MapCameraPtzPresetItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    paintIcon(painter, renderer() && blinkCount() % 2 == 0 ? renderer()->preset() : nullptr);
    paintLabel(painter);
    paintSelection(painter);
}

void MapCameraPtzPresetItem::mimeData(QMimeData *data)
{
    // The payload is the parent camera's reference, so a drop target receives an ordinary camera.
    // The preset id travels separately, through the function registered at start-up.
    if (MapCameraItem *camera = cameraItem())
        data->setData(QString::fromLatin1(OmCameraRef::mimeType), camera->cameraRef.toByteArray());
}

void MapCameraPtzPresetItem::buildMenu()
{
    MapItem::buildMenu();
    // When the open actions are refused, the entry that moves the camera is left out as well.
    if (!addOpenActions([this] { openPreset(); }, [this] { openPresetInNewWindow(); }))
        return;
    connect(menu()->addAction(tr("Set")), &QAction::triggered, this,
            &MapCameraPtzPresetItem::gotoPreset);
}

// The camera and the connection are looked up on each call; if one is missing, the request is
// dropped silently.
void MapCameraPtzPresetItem::gotoPreset()
{
    MapCameraItem *camera = cameraItem();
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmCameras *cameras = connection ? connection->cameras() : nullptr;
    if (camera && cameras)
        cameras->ptzGotoPreset(camera->cameraRef, preset.id(), 3);
}

void MapCameraPtzPresetItem::openPreset()
{
    MapCameraItem *camera = cameraItem();
    if (!camera)
        return;
    // The move is requested before the camera is opened. The camera's item is emitted instead of
    // this one, because the map cell opens items of the camera and map types and would ignore a
    // preset.
    gotoPreset();
    emit openInCell(camera);
}

void MapCameraPtzPresetItem::openPresetInNewWindow()
{
    MapCameraItem *camera = cameraItem();
    if (!camera)
        return;
    gotoPreset();
    camera->openInNewWindow();
}

void MapCameraPtzPresetItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    MapItem::mouseDoubleClickEvent(event);
    // A double click moves the camera without opening it, unlike the menu's open actions.
    gotoPreset();
}
