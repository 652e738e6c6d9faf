/*
 * Puts the objects of a camera's map over its video. setCamera finds the camera's node, waiting
 * for it if needed, and follows that node's map news; reload looks up the map and asks the store
 * for it; onLoaded reads the answer into the document attached to the view. Loading is
 * asynchronous, so m_mapRef decides whether an answer still counts. setImageRect is independent of
 * this path and passes on where the picture lies.
 */
#include "maps/mapoverlay.h"

#include "connection/omconnection.h"
#include "maps/mapcameraitem.h"
#include "maps/mapmapitem.h"
#include "maps/mapstore.h"
#include "maps/mapview.h"
#include "model/ommaps.h"
#include "session/context.h"

void MapOverlay::registerForViewers()
{
    CameraObjects::setMaker(
        [](const QSharedPointer<Context> &context, Cell *cameraCell, OmViewer *viewer,
           QWidget *parent) -> CameraObjects * {
            auto *overlay = new MapOverlay(context, cameraCell, viewer, parent);
            MapView *view = overlay->view();
            view->setStyleSheet(QStringLiteral("background: transparent;"));
            view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            return overlay;
        });
}

MapOverlay::MapOverlay(const QSharedPointer<Context> &context, Cell *cameraCell, OmViewer *viewer,
                       QWidget *parent)
    : CameraObjects(parent)
    , m_context(context)
    , m_view(new MapView(context, cameraCell, parent))
    , m_store(new MapStore(this))
{
    m_view->setVideoOverlay(viewer);
    m_document.setView(m_view);
    m_document.cameraMap = true;
    connect(m_store, &MapStore::loaded, this, &MapOverlay::onLoaded);
    connect(m_view, &MapView::openRequested, this, &CameraObjects::openRequested);
    // Only cameras and maps open in the cell's place.
    connect(m_view, &MapView::openInCell, this, [this](MapItem *item) {
        if (auto *camera = qobject_cast<MapCameraItem *>(item))
            emit cameraOpenedInCell(camera->cameraRef);
        else if (auto *map = qobject_cast<MapMapItem *>(item))
            emit mapOpenedInCell(map->mapRef);
    });
    connect(m_view, &MapView::openCams, this, [this](MapCameraItem *item, bool inNewWindow) {
        if (item)
            emit cameraOpened(item->camera(), item->cameraRef, inNewWindow);
    });
}

QWidget *MapOverlay::widget() const
{
    return m_view;
}

void MapOverlay::setCamera(const OmCameraRef &ref)
{
    // Stored before any return, because the waiting handlers below retry with m_cameraRef. The old
    // connections go next, so a retry or a new camera leaves no second handler behind.
    m_cameraRef = ref;
    disconnect(m_follow);
    disconnect(m_wait);
    OmConnection *connection = m_context ? m_context->connection() : nullptr;
    if (!connection) {
        if (m_context)
            m_wait = connect(m_context.data(), &Context::connectionChanged, this,
                             [this] { setCamera(m_cameraRef); });
        return;
    }
    OmConnection *node = connection->nodeConnection(ref.nodeId());
    if (!node) {
        // Any added node triggers the retry: while node 3 is missing, the arrival of node 2 runs
        // setCamera again, which waits anew.
        m_wait = connect(connection, &OmConnection::nodesAdded, this, [this] { setCamera(m_cameraRef); });
        return;
    }
    if (OmMaps *maps = node->maps()) {
        m_follow = connect(maps, &OmMaps::updatedCamType, this,
                           [this](const OmMapMapCamType &added, const OmMapMapCamType &updated,
                                  const OmMapMapCamType &removed) {
                               // The collection is that of the camera's node, so the id alone
                               // identifies the camera.
                               const int id = m_cameraRef.cameraId();
                               if (added.contains(id) || updated.contains(id) || removed.contains(id))
                                   reload();
                           });
    }
    reload();
}

void MapOverlay::reload()
{
    OmConnection *connection = m_context ? m_context->connection() : nullptr;
    OmConnection *node = connection ? connection->nodeConnection(m_cameraRef.nodeId()) : nullptr;
    OmMaps *maps = node ? node->maps() : nullptr;
    const OmMap map = maps ? maps->mapOfCamera(m_cameraRef.cameraId(), m_cameraRef.nodeId()) : OmMap();
    const OmMapRef ref(m_cameraRef.rootId(), m_cameraRef.nodeId(), map.uuid(), map.name());
    if (ref != m_mapRef) {
        // Another camera's or another map's objects never stay over this video.
        m_view->clearItems();
        // Set before the signal and the load: listeners can already read it through mapRef(), and
        // onLoaded compares answers with it.
        m_mapRef = ref;
        m_document.mapRef = ref;
        m_view->mapRef = ref;
        emit mapRefChanged(ref);
    }
    // A load still under way is not stopped here; its answer fails the uuid check in onLoaded.
    if (map.uuid().isEmpty()) {
        m_view->clearItems();
        return;
    }
    m_store->load(node, map.uuid());
}

void MapOverlay::onLoaded(const QJsonObject &map)
{
    // A map asked for before the camera changed is not this camera's any more.
    const QString uuid = map.value(QStringLiteral("uuid")).toString();
    // The empty test is needed on its own: an answer without a document gives an empty uuid, which
    // would equal the empty id of a camera without a map.
    if (uuid.isEmpty() || uuid != m_mapRef.mapId())
        return;
    m_document.read(map);
    m_view->setModified(false);
    m_view->raise();
}

void MapOverlay::setImageRect(const QRect &rect)
{
    // QRect's right is left + width - 1, so a rectangle at x 10 of width 0 has right 9 and is
    // refused, while width 1 has right 10 and passes.
    if (rect.right() < rect.left() || rect.bottom() < rect.top())
        return;
    m_document.setCameraImageRect(QRectF(rect.x(), rect.y(), rect.width(), rect.height()));
    m_view->setCameraGeometry(true, m_document.camRect);
}
