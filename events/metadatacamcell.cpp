/*
 * Binds a metadata cell to one camera and feeds it that camera's events. `setCameraRef` is the
 * centre: it drops the previous feed and waits, then either binds or waits for the connection, the
 * node or the camera and starts over when that arrives. Once bound, the feed socket delivers
 * events to `onEventReceived`, which describes them and hands them to the live list. The
 * connection, source id and feed address are all derived from the camera in the embedded camera
 * cell, so they are meaningful only after binding.
 */
#include "events/metadatacamcell.h"

#include "cells/cellfactory.h"
#include "connection/omconnection.h"
#include "events/eventfeedsocket.h"
#include "events/livelistwidget.h"
#include "model/omcameraref.h"
#include "model/omcameras.h"
#include "session/clientshell.h"
#include "session/connectionwatch.h"
#include "session/context.h"

#include <QDropEvent>
#include <QEvent>
#include <QJsonObject>
#include <QMimeData>
#include <QNetworkRequest>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

MetadataCamCell::MetadataCamCell(const QSharedPointer<Context> &context, QWidget *parent)
    : MetadataCell(context, parent)
{
    m_historyTimer = new QTimer(this);
    m_historyTimer->setSingleShot(true);
    m_historyTimer->setInterval(HistoryDelayMs);
    connect(m_historyTimer, &QTimer::timeout, this, &MetadataCamCell::turnToHistory);
}

MetadataCamCell::~MetadataCamCell()
{
    QObject::disconnect(pendingBinding);
}

void MetadataCamCell::registerCellType()
{
    CellFactory::registerType(
        int(CellType::MetadataCam),
        [](const QSharedPointer<Context> &context, QWidget *parent) -> Cell * { return new MetadataCamCell(context, parent); },
        [](Cell *cell, const QVariant &object) {
            // Returns false, binding nothing, unless the cell is of this class and the variant
            // holds exactly an `OmCameraRef`.
            auto *camera = qobject_cast<MetadataCamCell *>(cell);
            if (!camera || object.metaType() != QMetaType::fromType<OmCameraRef>())
                return false;
            camera->setCameraRef(object.value<OmCameraRef>());
            return true;
        });
}

// The connection of the node that owns the camera, looked up through the context's connection at
// each call. It is null while either is absent, so callers test it.
OmConnection *MetadataCamCell::connection() const
{
    OmConnection *master = context() ? context()->connection() : nullptr;
    return master ? master->nodeConnection(cameraRef().nodeId()) : nullptr;
}

QString MetadataCamCell::sourceId() const
{
    const OmCameraRef camera = cameraRef();
    return camera.isNull() ? QString() : QString::number(camera.cameraId());
}

OmServer MetadataCamCell::server() const
{
    OmConnection *master = context() ? context()->connection() : nullptr;
    return master ? master->nodeServer(cameraRef().nodeId()) : OmServer();
}

// Can be called at any time and repeatedly: it first undoes the previous binding (feed, pending
// wait, watch), then takes the first missing link in the order connection, node, camera and waits
// for that one. Each wait calls this method again with the same reference, so a cell created
// before login may pass through it several times. A null reference undoes the previous binding and
// waits for nothing.
void MetadataCamCell::setCameraRef(const OmCameraRef &ref)
{
    OmConnection *master = context() ? context()->connection() : nullptr;
    OmConnection *node = master ? master->nodeConnection(ref.nodeId()) : nullptr;
    OmCameras *cameras = node ? node->cameras() : nullptr;
    setupUi();
    eventPanel()->setProperty("firstResizeDone", false);
    stopFeed();
    if (ClientShell *shell = ClientShell::instance())
        shell->scheduleSave();
    QObject::disconnect(pendingBinding);
    pendingBinding = {};
    connectionWatch()->stop();
    // Stored before anything can fail, because `bindAgain` needs the reference even if the camera
    // was never reached.
    m_wantedRef = ref;
    // The waits carry their own copy: the cell holds the camera only once bound.
    const auto rebind = [this, ref] { setCameraRef(ref); };
    if (!ref.isNull()) {
        // Whatever it waits for next, the cell follows the connection it has now.
        connectionWatch()->watch(context(), ref.nodeId());
        if (!master) {
            // The context announces its connection however it came.
            if (context())
                pendingBinding = connect(context().data(), &Context::connectionChanged, this, rebind);
        } else if (!node) {
            pendingBinding = connect(master, &OmConnection::nodesAdded, this, rebind);
        } else if (!cameras || !cameras->contains(ref)) {
            if (cameras)
                pendingBinding = connect(cameras, &OmCameras::updated, this, rebind);
        } else {
            // The camera goes into the camera cell first: `openFeed` and the loading calls below
            // find their connection and source id through `cameraRef()`, which reads that cell.
            MetadataCell::setCameraRef(ref);
            openFeed();
            loadLabels();
            loadCategories();
            loadSearchCriteria();
            clearDetails();
            // One pending turn to the history, whatever the number of bindings meanwhile.
            if (ref.hasTime())
                m_historyTimer->start();
            probeMultiEventPage();
        }
    }
    // Runs after the binding, because the stored panel width is looked up under the bound camera's
    // id.
    refresh();
    setLoading(bool(pendingBinding));
    emit contentChanged();
}

void MetadataCamCell::bindAgain()
{
    setCameraRef(m_wantedRef);
}

void MetadataCamCell::turnToHistory()
{
    // A cell already in its history stays there: the click would turn it back to real time.
    if (displayState() == RealTime && historyButton())
        historyButton()->click();
}

void MetadataCamCell::refresh()
{
    MetadataCell::refresh();
    setTitle(tr("Metadata of current camera"));
    setToolTip(QString());
    applyStoredPanelWidth();
}

bool MetadataCamCell::keepsPanelWidth() const
{
    return !sourceId().isEmpty();
}

QJsonValue MetadataCamCell::saveState() const
{
    QJsonObject state = MetadataCell::saveState().toObject();
    state.insert(QStringLiteral("cameraRef"), cameraRef().toJson());
    saveSplitters(state);
    return state;
}

void MetadataCamCell::restoreState(const QJsonValue &state)
{
    MetadataCell::restoreState(state);
    const QJsonObject object = state.toObject();
    // The splitters first: binding may then apply the panel width kept for the camera.
    setupUi();
    restoreSplitters(object);
    OmCameraRef camera;
    camera.fromJson(object.value(QStringLiteral("cameraRef")));
    setCameraRef(camera);
}

// Creates the socket without opening it, since no camera need be bound yet. A reopen request goes
// through `openFeed`, so the address and credentials are built afresh for each attempt.
void MetadataCamCell::startFeed()
{
    if (m_feed)
        return;
    m_feed = new EventFeedSocket(this);
    connect(m_feed, &EventFeedSocket::eventReceived, this, &MetadataCamCell::onEventReceived);
    connect(m_feed, &EventFeedSocket::reopenRequested, this, &MetadataCamCell::openFeed);
}

// Empty when the node does not offer the live service or has no camera list. `openFeed` makes the
// same service test before it uses the address.
QString MetadataCamCell::feedUrl() const
{
    OmConnection *node = connection();
    OmCameras *cameras = node && node->offers(OmConnection::LiveService) ? node->cameras() : nullptr;
    if (!cameras)
        return {};
    // The camera's second stream on the server's live service.
    return cameras->streamUrl(OmCameraRef(cameras->get(cameraRef())), OmCameras::LiveMode, 1);
}

void MetadataCamCell::openFeed()
{
    OmConnection *node = connection();
    if (!m_feed || !node || !node->offers(OmConnection::LiveService))
        return;
    QNetworkRequest request{QUrl(feedUrl())};
    node->applyAuth(request);
    m_feed->open(request, node);
}

void MetadataCamCell::stopFeed()
{
    if (m_feed)
        m_feed->close();
}

// Takes the event by value because `describe` writes the label and text into it. That has to come
// first, as `addEvent` may show the row immediately.
void MetadataCamCell::onEventReceived(Event event)
{
    liveList()->describe(event);
    liveList()->addEvent(event);
}

void MetadataCamCell::dropEvent(QDropEvent *event)
{
    // The cell keeps its camera: a camera dropped on it is not taken.
    if (event->mimeData()->hasFormat(QLatin1String(OmCameraRef::mimeType))) {
        QWidget::dropEvent(event);
        return;
    }
    Cell::dropEvent(event);
}
