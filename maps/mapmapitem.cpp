/*
 * Keeps a map link's label, icon and existence in step with the server. Map news from the nodes
 * reaches onMapsUpdated, which renews the label or takes the item off its scene; camera news
 * reaches onCamerasUpdated, which repaints when a camera placed on the linked map changed.
 * Painting asks map() for the current state, so the item holds no copy of the linked map.
 */
#include "maps/mapmapitem.h"

#include "maps/mapsvgrenderer.h"
#include "model/omcameras.h"
#include "model/ommaps.h"
#include "session/context.h"

#include <QGraphicsScene>
#include <QMimeData>

MapMapItem::MapMapItem(const QSharedPointer<Context> &context, MapSvgRenderer *renderer,
                       const OmMapRef &ref, QGraphicsItem *parent)
    : MapItem(context, renderer, parent)
    , mapRef(ref)
{
    setZValue(1.0);
    m_draggable = true;
    setAcceptHoverEvents(true);
    OmConnection *connection = context ? context->connection() : nullptr;
    if (connection) {
        for (OmConnection *node : connection->connections()) {
            OmMaps *maps = node ? node->maps() : nullptr;
            if (!maps)
                continue;
            connect(maps, &OmMaps::updated, this,
                    [this, maps](const OmMapMap &, const OmMapMap &updated,
                                 const OmMapMap &removed) { onMapsUpdated(maps, updated, removed); });
        }
        if (connection->maps())
            watchCameras();
    }
    updateText();
    // Called from a constructor, buildMenu runs as defined here, even if a derived class overrides
    // it.
    buildMenu();
}

OmMap MapMapItem::map() const
{
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmConnection *node = connection ? connection->nodeConnection(mapRef.nodeId()) : nullptr;
    OmMaps *maps = node ? node->maps() : nullptr;
    return maps ? maps->get(mapRef) : OmMap();
}

void MapMapItem::updateText()
{
    // Cleared first, so that the early return below leaves an empty label rather than an outdated
    // name.
    setText(QString());
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmMaps *maps = connection ? connection->maps() : nullptr;
    if (!maps || !connection->nodeConnection(mapRef.nodeId()) || !maps->contains(mapRef))
        return;
    const OmMap found = maps->ref(mapRef);
    if (found.isValid())
        setText(found.name());
}

void MapMapItem::watchCameras()
{
    // Dropping the previous connection keeps repeated calls, one per update of the map, from
    // stacking handlers that would each run for the same news.
    disconnect(m_camerasConnection);
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmCameras *cameras = connection ? connection->cameras() : nullptr;
    if (!cameras)
        return;
    m_camerasConnection = connect(
        cameras, &OmCameras::updated, this,
        [this, cameras](const OmCameraMap &, const OmCameraMap &updated, const OmCameraMap &) {
            onCamerasUpdated(cameras->connection() ? cameras->connection()->nodeId() : 0, updated);
        });
}

void MapMapItem::onCamerasUpdated(int nodeId, const OmCameraMap &updated)
{
    const QList<OmMap::CameraPair> placed = map().cameras();
    for (auto it = updated.cbegin(); it != updated.cend(); ++it) {
        // Camera ids may repeat between nodes, so the pair is compared: news of camera 7 from node
        // 2 repaints for a placed (7, 2), not for (7, 3).
        if (placed.contains(OmMap::CameraPair(it.key(), nodeId))) {
            update();
            return;
        }
    }
}

// Map ids are uuids, yet the sender's node is checked as for every other kind; the link goes
// only on the server's definite removal of its map.
void MapMapItem::onMapsUpdated(const OmMaps *maps, const OmMapMap &updated, const OmMapMap &removed)
{
    if (!maps->connection() || maps->connection()->nodeId() != mapRef.nodeId())
        return;
    if (updated.contains(mapRef.mapId())) {
        updateText();
        watchCameras();
        update();
    } else if (removed.contains(mapRef.mapId())) {
        if (scene())
            scene()->removeItem(this);
        // removeItem leaves the item to its caller, and this code still runs inside a handler of
        // the item, so deletion waits for the event loop. The removed signal is not emitted on
        // this path.
        deleteLater();
    }
}

void MapMapItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // Odd blink counts pass a null icon: counts 4, 3, 2 give icon, null, icon.
    paintIcon(painter, renderer() && blinkCount() % 2 == 0 ? renderer()->mapFor(map()) : nullptr);
    paintLabel(painter);
    paintSelection(painter);
}

void MapMapItem::mimeData(QMimeData *data)
{
    data->setData(QString::fromLatin1(OmMapRef::mimeType), mapRef.toByteArray());
}

void MapMapItem::buildMenu()
{
    MapItem::buildMenu();
    addOpenActions([this] { emit openInCell(this); }, [this] { openMap(true); });
}

void MapMapItem::openMap(bool inNewWindow)
{
    emit openRequested(GroupContent::fromMap(map(), OmCameraRef()), inNewWindow);
}

void MapMapItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    MapItem::mouseDoubleClickEvent(event);
    emit openInCell(this);
}
