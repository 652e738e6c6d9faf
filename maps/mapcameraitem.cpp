/*
 * Draws a camera's icon, name and selection on a map and keeps them in step with the camera's
 * model. The constructor subscribes to the camera collections of the nodes that a master
 * connection lists; a matching update then shows, repaints or hides the item. The camera's state
 * is not stored: camera() looks it up through cameraRef on demand, so painting and menus work on
 * the current one. Range, direction and angle pass through to angleItem, which holds the values.
 */
#include "maps/mapcameraitem.h"

#include "connection/omconnection.h"
#include "maps/mapcameraangleitem.h"
#include "maps/mapsvgrenderer.h"
#include "model/celltype.h"
#include "model/omcameras.h"
#include "session/context.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QPainter>

MapCameraItem::MapCameraItem(const QSharedPointer<Context> &context, MapSvgRenderer *renderer,
                             const OmCameraRef &ref, QGraphicsItem *parent)
    : MapItem(context, renderer, parent)
    , cameraRef(ref)
{
    setZValue(1.0);
    setFlags(QGraphicsItem::ItemIsSelectable);
    m_badge = true;
    m_draggable = true;
    setAcceptHoverEvents(true);
    angleItem = new MapCameraAngleItem(this);

    OmConnection *connection = context ? context->connection() : nullptr;
    if (connection && connection->isMaster()) {
        for (OmConnection *node : connection->connections()) {
            OmCameras *cameras = node ? node->cameras() : nullptr;
            if (!cameras)
                continue;
            // The collection is captured because the signal's maps are keyed by camera id alone;
            // onCamerasUpdated() needs the sender to tell which node they belong to.
            connect(cameras, &OmCameras::updated, this,
                    [this, cameras](const OmCameraMap &added, const OmCameraMap &updated,
                                    const OmCameraMap &removed) {
                        onCamerasUpdated(cameras, added, updated, removed);
                    });
        }
    }
    updateText();
    // Qualified so that just the base menu is built here: an unqualified call would already reach
    // this class's buildMenu().
    MapItem::buildMenu();
}

// The scene announces the focus leaving a deleted item only after this part of it is gone.
MapCameraItem::~MapCameraItem()
{
    // The null signal and null method are wildcards, so whatever the scene has connected to this
    // item is cut. An item outside a scene has nothing to cut.
    if (QGraphicsScene *s = scene())
        disconnect(s, nullptr, this, nullptr);
}

// Goes from the session's connection to the node that owns the camera and on to its collection. A
// missing link gives a default-constructed camera, so a caller that depends on real data must test
// isValid().
OmCamera MapCameraItem::camera() const
{
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmConnection *node = connection ? connection->nodeConnection(cameraRef.nodeId()) : nullptr;
    OmCameras *cameras = node ? node->cameras() : nullptr;
    return cameras ? cameras->get(cameraRef) : OmCamera();
}

// The name needs two things: the session connection's own collection must hold the reference, and
// the owning node must give a valid camera. Otherwise the text is emptied. A null reference leaves
// the text untouched.
void MapCameraItem::updateText()
{
    if (cameraRef.isNull())
        return;
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmCameras *cameras = connection ? connection->cameras() : nullptr;
    const OmCamera found = camera();
    setText(cameras && cameras->contains(cameraRef) && found.isValid() ? found.name() : QString());
}

void MapCameraItem::openInNewWindow()
{
    emit openRequested(GroupContent::fromCamera(camera(), int(CellType::Live)), true);
}

// Camera ids are per node: an update of another node's camera with the same id is not ours.
void MapCameraItem::onCamerasUpdated(const OmCameras *cameras, const OmCameraMap &added,
                                     const OmCameraMap &updated, const OmCameraMap &removed)
{
    if (!cameras->connection() || cameras->connection()->nodeId() != cameraRef.nodeId())
        return;
    const int id = cameraRef.cameraId();
    if (added.contains(id)) {
        // An item hidden by an earlier removal comes back with a fresh name; one still visible is
        // left as it is.
        if (!isVisible()) {
            updateText();
            show();
        }
    } else if (updated.contains(id)) {
        updateText();
        update();
        // The cone is an item of its own, so update() on the icon does not repaint it, while its
        // fill depends on the camera's state.
        angleItem->update();
    } else if (removed.contains(id)) {
        // Hidden rather than deleted, so the position and the cone's settings survive until the
        // camera is added again.
        hide();
    }
}

void MapCameraItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // An odd blink count passes no icon: at count 2 the icon is given, at 3 it is not. The label
    // and the selection are drawn either way.
    QSvgRenderer *icon = renderer() && blinkCount() % 2 == 0 ? renderer()->cameraFor(camera())
                                                             : nullptr;
    paintIcon(painter, icon);
    paintLabel(painter);
    paintSelection(painter);
}

void MapCameraItem::mimeData(QMimeData *data)
{
    data->setData(QString::fromLatin1(OmCameraRef::mimeType), cameraRef.toByteArray());
}

void MapCameraItem::buildMenu()
{
    MapItem::buildMenu();
    const OmCamera cam = camera();
    // The result of addOpenActions() picks the rest of the menu: camera options when it is true,
    // otherwise the presets, and those just for an unlocked item in edit mode.
    if (addOpenActions([this] { emit openCams(this, false); },
                       [this] { emit openCams(this, true); })) {
        const QList<CameraOption> options = cam.options();
        if (!options.isEmpty()) {
            QMenu *sub = menu()->addMenu(tr("Options"));
            for (const CameraOption &option : options) {
                const int id = option.id;
                connect(sub->addAction(option.name), &QAction::triggered, this, [this, id] {
                    // Looked up when the action fires, as the session's connection may have
                    // changed since the menu was built.
                    OmConnection *connection = context() ? context()->connection() : nullptr;
                    if (OmCameras *cameras = connection ? connection->cameras() : nullptr)
                        cameras->triggerOption(cameraRef, id);
                });
            }
        }
    } else if (!m_locked && editMode) {
        const QList<Preset> presets = cam.presets();
        if (!presets.isEmpty()) {
            QMenu *sub = menu()->addMenu(tr("Presets"));
            for (const Preset &preset : presets) {
                QAction *action = sub->addAction(preset.name());
                action->setData(preset.id());
                // The lambda keeps its own copy of the list, so the id is searched among the
                // presets the menu was built from, even if the camera's presets change meanwhile.
                connect(action, &QAction::triggered, this, [this, presets, id = preset.id()] {
                    emit newPtzPreset(findPreset(presets, id));
                });
            }
        }
    }
}

void MapCameraItem::setRange(double r)
{
    if (angleItem)
        angleItem->setRange(r);
}

void MapCameraItem::setDirection(double d)
{
    if (angleItem)
        angleItem->setDirection(d);
}

void MapCameraItem::setAngle(double a)
{
    if (angleItem)
        angleItem->setAngle(a);
}

void MapCameraItem::setRangeRatio(double ratio)
{
    if (angleItem)
        angleItem->rangeRatio = ratio;
}

double MapCameraItem::range() const
{
    return angleItem ? angleItem->range : 0;
}

double MapCameraItem::direction() const
{
    return angleItem ? angleItem->direction : 0;
}

double MapCameraItem::angle() const
{
    return angleItem ? angleItem->angle : 0;
}

QRectF MapCameraItem::sceneRectWithAngle()
{
    // Both rectangles are in scene coordinates before they are united: sceneTransform() maps the
    // item's own region there.
    const QRectF own = boundingRegion(sceneTransform()).boundingRect();
    return angleItem ? own.united(angleItem->paintedSceneRect()) : own;
}

void MapCameraItem::onFocusChanged(QGraphicsItem *newFocusItem, QGraphicsItem *oldFocusItem,
                                   Qt::FocusReason)
{
    // Gaining and losing the focus both repaint the cone; focus moving between other items is
    // ignored.
    if ((newFocusItem == this || oldFocusItem == this) && angleItem)
        angleItem->update();
}

void MapCameraItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    MapItem::mouseDoubleClickEvent(event);
    emit openInCell(this);
}
