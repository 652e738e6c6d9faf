/*
 * Runs the view of one map: it takes items into the scene, grows the scene rectangle around them,
 * zooms, restacks and turns drops into new items. Items enter through addMapItem, which connects
 * their signals to the view and the view's mode signals to them; setMode and setBackgroundMode
 * reach them only through those connections. Changes meet in setModified, which announces them
 * outside view mode. Once setVideoOverlay has run, the mouse, wheel and key handlers feed the
 * video viewer instead. The scene's focus changes decide which item the stacking commands act on.
 */
#include "maps/mapview.h"

#include "cells/cell.h"
#include "connection/omconnection.h"
#include "hwdecoder/omviewer.h"
#include "maps/mapbackgrounditem.h"
#include "maps/mapcameraitem.h"
#include "maps/mapcameraptzpresetitem.h"
#include "maps/mapgroupitem.h"
#include "maps/mapmapitem.h"
#include "maps/mapscreenitem.h"
#include "maps/mapsvgrenderer.h"
#include "model/omcameraref.h"
#include "model/omgroupref.h"
#include "model/omscreenref.h"
#include "session/context.h"

#include <QDebug>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRubberBand>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace {

const QString cameraType = QString::fromLatin1(OmCameraRef::mimeType);
const QString screenType = QString::fromLatin1(OmScreenRef::mimeType);
const QString groupType = QString::fromLatin1(OmGroupRef::mimeType);
const QString mapType = QString::fromLatin1(OmMapRef::mimeType);

bool hasReference(const QMimeData *data)
{
    return data
           && (data->hasFormat(cameraType) || data->hasFormat(screenType)
               || data->hasFormat(groupType) || data->hasFormat(mapType));
}

// The payload present names objects of that server tree (the last of camera, map, group and
// screen counts, as for nodes).
bool isOwnRoot(const QMimeData *data, const QUuid &root)
{
    // Stays null when none of the four formats is present, so the answer is then false unless the
    // root itself is null.
    QUuid named;
    if (data->hasFormat(cameraType))
        named = OmCameraRef::fromByteArray(data->data(cameraType)).rootId();
    if (data->hasFormat(mapType))
        named = OmMapRef::fromByteArray(data->data(mapType)).rootId();
    if (data->hasFormat(groupType))
        named = OmGroupRef::fromByteArray(data->data(groupType)).rootId();
    if (data->hasFormat(screenType))
        named = OmScreenRef::fromByteArray(data->data(screenType)).rootId();
    return named == root;
}

bool isFinite(const QRectF &r)
{
    // A single NaN or infinity would spread through every later union of the scene rectangle, so
    // all four values must pass.
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width())
           && std::isfinite(r.height());
}

} // namespace

MapView::MapView(const QSharedPointer<Context> &context, Cell *mapCell, QWidget *parent)
    : QGraphicsView(parent)
    , m_context(context)
    , m_mapCell(mapCell)
    , m_renderer(new MapSvgRenderer(this))
{
    setScene(new QGraphicsScene(this));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAcceptDrops(true);
    connect(scene(), &QGraphicsScene::focusItemChanged, this, &MapView::onFocusItemChanged);
}

// The items go while the view is whole: deleting them moves the scene's focus, which the view
// and the camera items follow.
MapView::~MapView()
{
    // Without this, onFocusItemChanged would run while the items are being deleted. The scene is
    // deleted here because, left to the QObject parent, it would go only after the members of this
    // class were destroyed.
    disconnect(scene(), nullptr, this, nullptr);
    delete scene();
}

void MapView::setZoomLevel(int level)
{
    level = qBound(minimumZoom, level, maximumZoom);
    if (level == m_zoomLevel)
        return;
    // Levels are tenths of the natural size, and scale() multiplies the current transform, so only
    // the ratio of new to old is applied. From 10 to 15 the factor is 1.5; from 15 down to 3 it is
    // 0.2, which leaves 0.3 in all.
    const double factor = double(level) / m_zoomLevel;
    scale(factor, factor);
    m_zoomLevel = level;
    // Listeners get the level counted from zero: 0 for level 3, 7 for level 10, 12 for level 15.
    emit zoomChanged(level - minimumZoom);
}

void MapView::setZoom(double factor)
{
    // A document's scale is outside input: a non-finite one leaves the zoom alone.
    if (!std::isfinite(factor))
        return;
    // Bounded before the cast, since converting a double beyond the range of int is undefined. The
    // cast drops the fraction: 1.25 gives 12.5 and so level 12, while 0.1 gives 1, which
    // setZoomLevel raises to 3. Unlike zoomIn and zoomOut, this does not mark the map as modified.
    setZoomLevel(int(qBound(-1000.0, factor * 10, 1000.0)));
}

void MapView::zoomIn(int steps)
{
    // The sign of steps is ignored, so a negative count cannot turn zooming in into zooming out.
    setZoomLevel(m_zoomLevel + std::abs(steps));
    setModified(true);
}

void MapView::zoomOut(int steps)
{
    setZoomLevel(m_zoomLevel - std::abs(steps));
    setModified(true);
}

void MapView::setModified(bool modified)
{
    // The flag is stored in every mode, but the signal is held back in view mode: a wheel zoom
    // there sets the flag silently. In the edit modes the signal also goes out when the flag is
    // cleared, so receivers have to read isModified().
    m_modified = modified;
    if (m_mode != ViewOnly)
        emit mapChanged();
}

void MapView::setMode(int mode)
{
    // Stored before the signal, because applyModeToItem reads m_mode when the signal reaches each
    // item.
    m_mode = mode;
    emit modeChanged();
}

void MapView::setBackgroundMode(bool dimmed)
{
    m_backgroundMode = dimmed;
    emit bkgroundModeChanged();
}

void MapView::applyModeToItem(MapItem *item)
{
    if (m_mode == EditBackgrounds || m_mode == EditItems) {
        setDragMode(QGraphicsView::NoDrag);
        item->editMode = true;
        const bool background = item->type() == MapItem::BackgroundType;
        // An edit mode unlocks only its own kind of item. In EditItems a background has editMode
        // set yet stays locked, so it cannot be shifted by accident while cameras are arranged.
        const bool edited = background ? m_mode == EditBackgrounds : m_mode == EditItems;
        item->setLocked(!edited);
    } else {
        item->setLocked(true);
        item->editMode = false;
        // Over live video the map must not scroll under the mouse, so an overlay gets no hand drag
        // even in view mode.
        setDragMode(m_overlay ? QGraphicsView::NoDrag : QGraphicsView::ScrollHandDrag);
    }
    // The menu is rebuilt after editMode and the lock have been set, so that it can follow the new
    // mode.
    if (item->type() != MapItem::BackgroundType)
        item->buildMenu();
    item->update();
    // Gives the view the keyboard focus, which the Shift handling in keyPressEvent depends on.
    setFocus(Qt::OtherFocusReason);
}

void MapView::applyBackgroundModeToItem(MapItem *item)
{
    if (item->type() != MapItem::BackgroundType)
        return;
    item->dimmed = m_backgroundMode;
    item->update();
}

void MapView::addMapItem(MapItem *item, bool addToScene)
{
    if (!item)
        return;
    connect(item, &MapItem::itemMoved, this, &MapView::onItemMoved);
    connect(item, &MapItem::itemMoved, this, &MapView::updateRelativeGeometry);
    connect(item, &MapItem::removed, this, &MapView::onItemRemoved);
    connect(item, &MapItem::openRequested, this, &MapView::openRequested);
    connect(item, &MapItem::openInCell, this, &MapView::openInCell);
    connect(item, &MapItem::openCams, this, &MapView::openCams);
    // The item is the context object of the lambda, so the connection ends with the item and the
    // captured pointer is never used after its deletion.
    connect(this, &MapView::modeChanged, item, [this, item] { applyModeToItem(item); });
    applyModeToItem(item);
    connect(this, &MapView::bkgroundModeChanged, item,
            [this, item] { applyBackgroundModeToItem(item); });
    // Called directly, not through itemMoved, to take the item's area into the scene rectangle. In
    // an edit mode this also marks the map as modified, so adding an item counts as a change.
    onItemMoved(item);
    if (addToScene)
        scene()->addItem(item);
    if (item->type() == MapItem::CameraType) {
        auto *camera = static_cast<MapCameraItem *>(item);
        connect(scene(), &QGraphicsScene::focusItemChanged, camera, &MapCameraItem::onFocusChanged);
        // onPresetChosen finds the camera item through sender(), so it has to be reached by a
        // signal of that item.
        connect(camera, &MapCameraItem::newPtzPreset, this, &MapView::onPresetChosen);
    }
}

MapItem *MapView::addItem(MapItem *item)
{
    addMapItem(item, true);
    return item;
}

void MapView::placeCreated(MapItem *item, const QPoint &position)
{
    // The position comes first: addMapItem measures the item at once, and the scene rectangle,
    // which never shrinks, would otherwise also take in the default position.
    item->setPos(position);
    addMapItem(item, true);
}

MapCameraItem *MapView::addCameraItem(const QPoint &position, const QByteArray &reference)
{
    auto *item = new MapCameraItem(m_context, m_renderer, OmCameraRef::fromByteArray(reference));
    placeCreated(item, position);
    return item;
}

MapScreenItem *MapView::addScreenItem(const QPoint &position, const QByteArray &reference)
{
    auto *item = new MapScreenItem(m_context, m_renderer, OmScreenRef::fromByteArray(reference));
    placeCreated(item, position);
    return item;
}

MapGroupItem *MapView::addGroupItem(const QPoint &position, const QByteArray &reference)
{
    auto *item = new MapGroupItem(m_context, m_renderer, OmGroupRef::fromByteArray(reference));
    placeCreated(item, position);
    return item;
}

MapMapItem *MapView::addMapLinkItem(const QPoint &position, const QByteArray &reference)
{
    auto *item = new MapMapItem(m_context, m_renderer, OmMapRef::fromByteArray(reference));
    placeCreated(item, position);
    return item;
}

void MapView::centreOnItem(MapItem *item)
{
    const QRectF r = item->rect();
    // Only the size of the rectangle is used, which takes it to start at the item's origin: a 200
    // by 100 item is centred on its point (100, 50).
    centerOn(item->mapToScene(QPointF(r.width() * 0.5, r.height() * 0.5)));
}

MapCameraPtzPresetItem *MapView::addPresetItem(MapCameraItem *cameraItem, const Preset &preset)
{
    if (!cameraItem)
        return nullptr;
    auto *item = new MapCameraPtzPresetItem(m_context, m_renderer, preset, cameraItem);
    addMapItem(item, false);
    const QRectF r = cameraItem->rect();
    // Puts the preset 10 units beyond the lower right corner of the camera item; for a 40 by 30
    // camera that is (50, 40).
    item->setPos(r.width() + 10, r.height() + 10);
    centreOnItem(item);
    return item;
}

MapItem *MapView::addItemAtCentre(MapItem *item)
{
    if (!item)
        return nullptr;
    addMapItem(item, true);
    // Read after addMapItem, which may just have enlarged the scene rectangle.
    const QRectF area = sceneRect();
    item->setPos(area.width() * 0.5, area.height() * 0.5);
    centreOnItem(item);
    return item;
}

void MapView::clearItems()
{
    // The current item and the focus are dropped before clear() deletes the items, so that neither
    // refers to one that is being destroyed.
    m_currentItem.clear();
    scene()->clearFocus();
    scene()->clear();
}

void MapView::onPresetChosen(Preset preset)
{
    // The cast yields null when the slot was not called by a camera item's signal; addPresetItem
    // then creates nothing.
    addPresetItem(qobject_cast<MapCameraItem *>(sender()), preset);
}

void MapView::onItemMoved(MapItem *item)
{
    const QRectF area = item->type() == MapItem::CameraType
                            ? static_cast<MapCameraItem *>(item)->sceneRectWithAngle()
                            : item->mapRectToScene(item->boundingRect());
    // The scene rectangle only grows, and never takes a value that cannot be drawn or saved.
    if (isFinite(area)) {
        const QRectF current = sceneRect();
        // Example: (0, 0) sized 100 by 100 united with an item area at (150, 20) sized 50 by 50
        // becomes (0, 0) sized 200 by 100. Moving the item back leaves it at that size.
        setSceneRect(current.width() == 0 && current.height() == 0 ? area : current.united(area));
    }
    if (m_mode == EditBackgrounds || m_mode == EditItems)
        setModified(true);
}

void MapView::onItemRemoved(MapItem *item)
{
    // Done by hand because the QPointer turns null only when the item is destroyed, not when it is
    // merely removed.
    if (m_currentItem == item)
        m_currentItem.clear();
    setModified(true);
}

void MapView::setCameraGeometry(bool cameraMap, const QRectF &cameraRect)
{
    // Only stores the values. Items keep their relative geometry until they move or
    // updateRelativeGeometry is called for them.
    m_cameraMap = cameraMap;
    m_camRect = cameraRect;
}

void MapView::updateRelativeGeometry(MapItem *item)
{
    // Until the camera image is known its rectangle has no size; the relative values keep what
    // they hold rather than becoming infinite.
    if (!m_cameraMap || !item || !isFinite(m_camRect) || m_camRect.width() <= 0
        || m_camRect.height() <= 0)
        return;
    const QPointF p = item->pos();
    const QRectF r = item->rect();
    // Fractions of the camera image: with the image at (100, 50) sized 400 by 200, an item at
    // (200, 100) sized 40 by 20 gets relX and relY 0.25, relW and relH 0.1.
    item->relX = (p.x() - m_camRect.x()) / m_camRect.width();
    item->relY = (p.y() - m_camRect.y()) / m_camRect.height();
    item->relW = r.width() / m_camRect.width();
    item->relH = r.height() / m_camRect.height();
}

MapItem *MapView::currentItem() const
{
    MapItem *item = m_currentItem.data();
    // The pointer may outlive the item's stay on the map, so an item that has left this scene
    // counts as none.
    return item && item->scene() == scene() ? item : nullptr;
}

void MapView::onFocusItemChanged(QGraphicsItem *newFocusItem, QGraphicsItem *,
                                 Qt::FocusReason reason)
{
    // Focus lost for another reason, such as an opened menu or a change of window, keeps the
    // current item, so a stacking command chosen from a menu still has its target.
    if (MapItem *item = MapItem::cast(newFocusItem)) {
        m_currentItem = item;
    } else if (reason == Qt::MouseFocusReason) {
        m_currentItem.clear();
    }
}

void MapView::setVideoOverlay(OmViewer *viewer)
{
    // Never set back, so a view stays an overlay for life. applyModeToItem reads it and keeps the
    // drag mode off on later mode changes.
    m_overlay = true;
    m_viewer = viewer;
    setDragMode(QGraphicsView::NoDrag);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("background: transparent"));
    viewport()->setAutoFillBackground(false);
}

bool MapView::passToViewer(QEvent *event)
{
    if (!m_overlay)
        return false;
    // The viewer can be destroyed before this view; the QPointer is then null and the event is
    // swallowed, still reported as handled.
    if (m_viewer)
        m_viewer->sendEventToView(event);
    return true;
}

QPoint MapView::scenePoint(const QPointF &viewportPoint) const
{
    return mapToScene(viewportPoint.toPoint()).toPoint();
}

void MapView::mousePressEvent(QMouseEvent *event)
{
    if (passToViewer(event))
        return;
    // The base class goes first, so the scene sees the press before a band starts.
    QGraphicsView::mousePressEvent(event);
    // The modifiers are compared for equality: Shift together with Ctrl starts no band.
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::ShiftModifier) {
        m_selecting = true;
        m_bandOrigin = event->position().toPoint();
        if (!m_rubberBand)
            m_rubberBand = new QRubberBand(QRubberBand::Rectangle, this);
        m_rubberBand->setGeometry(QRect(m_bandOrigin, QSize()));
        m_rubberBand->show();
    }
}

void MapView::mouseMoveEvent(QMouseEvent *event)
{
    if (passToViewer(event))
        return;
    if (m_selecting && m_rubberBand) {
        // Normalised so that the band can also be drawn upwards or to the left of its origin. The
        // base class is skipped meanwhile, which keeps items from being dragged along.
        m_rubberBand->setGeometry(QRect(m_bandOrigin, event->position().toPoint()).normalized());
        return;
    }
    QGraphicsView::mouseMoveEvent(event);
}

void MapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (passToViewer(event))
        return;
    // The base class got the press, so it must get the release too, even when a band was drawn.
    QGraphicsView::mouseReleaseEvent(event);
    if (m_rubberBand && m_selecting) {
        // The band is drawn over the viewport; the items it covers are found in scene units at
        // the current zoom and scroll.
        QPainterPath area;
        area.addPolygon(mapToScene(m_rubberBand->geometry()));
        area.closeSubpath();
        // Replaces the earlier selection, and an item counts as soon as its shape touches the
        // band.
        scene()->setSelectionArea(area, Qt::ReplaceSelection, Qt::IntersectsItemShape,
                                  QTransform());
        m_rubberBand->hide();
    }
    m_selecting = false;
}

void MapView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Unlike the other mouse handlers, an overlay keeps a double click that hits a map item; only
    // one beside the items goes to the video.
    if (m_overlay && !itemAt(event->position().toPoint())) {
        passToViewer(event);
        return;
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

void MapView::wheelEvent(QWheelEvent *event)
{
    if (passToViewer(event))
        return;
    // With a modifier held the wheel keeps its standard behaviour; without one it zooms a single
    // level per event, however large the angle.
    if (event->modifiers() != Qt::NoModifier) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    if (event->angleDelta().y() > 0)
        zoomIn(1);
    else
        zoomOut(1);
    event->accept();
}

void MapView::keyPressEvent(QKeyEvent *event)
{
    if (passToViewer(event))
        return;
    QGraphicsView::keyPressEvent(event);
    // Hand drag would scroll the map while the band is drawn, so Shift suspends it until
    // keyReleaseEvent restores it. The edit modes have no hand drag to suspend.
    if (event->key() == Qt::Key_Shift && m_mode == ViewOnly)
        setDragMode(QGraphicsView::NoDrag);
}

void MapView::keyReleaseEvent(QKeyEvent *event)
{
    if (passToViewer(event))
        return;
    QGraphicsView::keyReleaseEvent(event);
    if (event->key() == Qt::Key_Shift && m_mode == ViewOnly)
        setDragMode(QGraphicsView::ScrollHandDrag);
}

void MapView::dragEnterEvent(QDragEnterEvent *event)
{
    QGraphicsView::dragEnterEvent(event);
}

// A map stored on the master may hold objects of every node, a map stored on a node only
// objects of that node.
bool MapView::acceptsNodeOf(const QMimeData *data) const
{
    OmConnection *connection = m_context ? m_context->connection() : nullptr;
    // An object of another server would never be found on this map.
    if (connection && !isOwnRoot(data, connection->rootId()))
        return false;
    OmConnection *node = connection ? connection->nodeConnection(mapRef.nodeId()) : nullptr;
    // Without a connection to the map's node there is nothing to compare with, so only a map that
    // has no id yet takes the object.
    if (!node)
        return mapRef.mapId().isEmpty();
    if (node->isMaster())
        return true;
    // The formats are tested in the same order as in isOwnRoot, a later one overriding an earlier
    // one. With a map on node 2, which is not the master, a camera of node 2 is accepted and one
    // of node 3 refused.
    int objectNode = -1;
    if (data->hasFormat(cameraType))
        objectNode = OmCameraRef::fromByteArray(data->data(cameraType)).nodeId();
    if (data->hasFormat(mapType))
        objectNode = OmMapRef::fromByteArray(data->data(mapType)).nodeId();
    if (data->hasFormat(groupType))
        objectNode = OmGroupRef::fromByteArray(data->data(groupType)).nodeId();
    if (data->hasFormat(screenType))
        objectNode = OmScreenRef::fromByteArray(data->data(screenType)).nodeId();
    return objectNode == mapRef.nodeId();
}

void MapView::dragMoveEvent(QDragMoveEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (m_mode == EditItems && hasReference(data)) {
        if (acceptsNodeOf(data))
            event->acceptProposedAction();
        else
            QGraphicsView::dragMoveEvent(event);
        return;
    }
    if (m_mode == ViewOnly) {
        QGraphicsItem *under = itemAt(event->position().toPoint());
        // In view mode a screen item judges the drag itself, through the scene. Anywhere else the
        // drag is accepted, because dropEvent can pass the drop to the host cell.
        if (under && under->type() == MapItem::ScreenType)
            QGraphicsView::dragMoveEvent(event);
        else
            event->acceptProposedAction();
        return;
    }
    QGraphicsView::dragMoveEvent(event);
}

void MapView::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (m_mode == EditItems) {
        OmConnection *connection = m_context ? m_context->connection() : nullptr;
        if (connection && !isOwnRoot(data, connection->rootId()))
            return;
        const QPoint at = scenePoint(event->position());
        MapItem *created = nullptr;
        // The first format present decides, so a payload creates one item at most.
        if (data->hasFormat(cameraType))
            created = addCameraItem(at, data->data(cameraType));
        else if (data->hasFormat(screenType))
            created = addScreenItem(at, data->data(screenType));
        else if (data->hasFormat(groupType))
            created = addGroupItem(at, data->data(groupType));
        else if (data->hasFormat(mapType))
            created = addMapLinkItem(at, data->data(mapType));
        if (created) {
            // addMapItem calls onItemMoved without emitting itemMoved, so the relative geometry
            // has to be set here.
            updateRelativeGeometry(created);
            event->acceptProposedAction();
        }
        return;
    }
    if (m_mode == ViewOnly) {
        QGraphicsItem *under = itemAt(event->position().toPoint());
        // A screen item takes only cameras and groups; whatever else is dropped on it goes to the
        // host cell, like a drop beside it.
        if (under && under->type() == MapItem::ScreenType
            && (data->hasFormat(cameraType) || data->hasFormat(groupType))) {
            QGraphicsView::dropEvent(event);
            return;
        }
        if (!m_mapCell) {
            qDebug() << "m_mapCell null !!";
            return;
        }
        m_mapCell->forwardDropEvent(event);
        return;
    }
    QGraphicsView::dropEvent(event);
}

void MapView::centerOnCamera(const OmCameraRef &ref)
{
    // In ascending order, the lowest item wins when a camera is on the map twice. Without a match
    // the view stays where it is.
    for (QGraphicsItem *graphics : scene()->items(Qt::AscendingOrder)) {
        if (graphics->type() != MapItem::CameraType)
            continue;
        auto *camera = static_cast<MapCameraItem *>(graphics);
        const OmCameraRef &own = camera->cameraRef;
        if (own.rootId() == ref.rootId() && own.nodeId() == ref.nodeId()
            && own.cameraId() == ref.cameraId()) {
            centreOnItem(camera);
            camera->startBlink();
            return;
        }
    }
}

// Stacking is changed by stackBefore, which acts only between siblings: only siblings of equal
// z take part, so that every command ends.
QList<MapItem *> MapView::siblingsOfCurrent() const
{
    MapItem *current = currentItem();
    QList<MapItem *> level;
    if (!current)
        return level;
    // The scene lists the children of other items too, hence the test for the same parent.
    for (QGraphicsItem *graphics : scene()->items(Qt::AscendingOrder)) {
        MapItem *item = MapItem::cast(graphics);
        if (item && item->parentItem() == current->parentItem() && item->zValue() == current->zValue())
            level << item;
    }
    return level;
}

MapItem *MapView::topmostItemWithZ(double z) const
{
    const QList<MapItem *> level = siblingsOfCurrent();
    // Walked from the end, since the list ascends. It holds only the current item's z value, so
    // asking for another z gives null.
    for (auto it = level.crbegin(); it != level.crend(); ++it) {
        if ((*it)->zValue() == z)
            return *it;
    }
    return nullptr;
}

MapItem *MapView::bottommostItemWithZ(double z) const
{
    for (MapItem *item : siblingsOfCurrent()) {
        if (item->zValue() == z)
            return item;
    }
    return nullptr;
}

void MapView::sendBackward()
{
    const QList<MapItem *> level = siblingsOfCurrent();
    const int n = int(level.indexOf(currentItem()));
    // Covers both -1, when there is no current item, and 0, when it is already lowest.
    if (n <= 0)
        return;
    // With A, B, C from bottom to top and C current, C goes below B: A, C, B.
    level.at(n)->stackBefore(level.at(n - 1));
    setModified(true);
}

void MapView::bringForward()
{
    const QList<MapItem *> level = siblingsOfCurrent();
    const int n = int(level.indexOf(currentItem()));
    if (n < 0 || n + 1 >= level.size())
        return;
    // The neighbour above is moved, not the current item: with A, B, C and A current, B goes below
    // A, giving B, A, C.
    level.at(n + 1)->stackBefore(level.at(n));
    setModified(true);
}

void MapView::bringToFront()
{
    MapItem *current = currentItem();
    bool moved = false;
    // Each step puts one item from above the current one below it: at most one per sibling.
    for (int steps = int(siblingsOfCurrent().size()); current && steps > 0; --steps) {
        // Looked up anew on each turn, because every stackBefore changes the order; the loop ends
        // once the current item is itself the topmost.
        MapItem *top = topmostItemWithZ(current->zValue());
        if (!top || top == current)
            break;
        top->stackBefore(current);
        moved = true;
    }
    if (moved)
        setModified(true);
}

void MapView::sendToBack()
{
    MapItem *current = currentItem();
    MapItem *bottom = current ? bottommostItemWithZ(current->zValue()) : nullptr;
    if (!bottom || bottom == current)
        return;
    // One call is enough here: with A, B, C and C current, placing C below A gives C, A, B.
    current->stackBefore(bottom);
    setModified(true);
}
