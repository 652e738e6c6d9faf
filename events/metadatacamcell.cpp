#include "metadatacamcell.h"

#include "cellfactory.h"
#include "clientshell.h"
#include "context.h"
#include "eventfeedsocket.h"
#include "livelistwidget.h"
#include "omcameraref.h"
#include "omcameras.h"
#include "omconnection.h"
#include "v12connection.h"

#include <QDropEvent>
#include <QEvent>
#include <QJsonObject>
#include <QMimeData>
#include <QNetworkRequest>
#include <QResizeEvent>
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
        Type, [](const QSharedPointer<Context> &context, QWidget *parent) -> Cell * { return new MetadataCamCell(context, parent); },
        [](Cell *cell, const QVariant &object) {
            auto *camera = qobject_cast<MetadataCamCell *>(cell);
            if (!camera || object.metaType() != QMetaType::fromType<OmCameraRef>())
                return false;
            camera->setCameraRef(object.value<OmCameraRef>());
            return true;
        });
}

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
    // The waits carry their own copy: the cell holds the camera only once bound.
    const auto rebind = [this, ref] { setCameraRef(ref); };
    if (!ref.isNull()) {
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
    refresh();
    setLoading(bool(pendingBinding));
    emit contentChanged();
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
    if (!eventPanel() || eventPanel()->property("firstResizeDone").toBool() || !context()
        || sourceId().isEmpty())
        return;
    const int stored = context()->server().metadataInfo(sourceId()).widthEventWidget;
    if (stored <= 0)
        return;
    eventPanel()->setProperty("firstResizeDone", true);
    if (isVisible())
        horizontalSplitter()->setSizes({width() - stored - CollapseBarWidth, CollapseBarWidth, stored});
    else
        eventPanel()->resize(stored, eventPanel()->height());
}

bool MetadataCamCell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == eventPanel() && event->type() == QEvent::Resize)
        storePanelWidth(static_cast<QResizeEvent *>(event)->size().width());
    return MetadataCell::eventFilter(watched, event);
}

void MetadataCamCell::storePanelWidth(int width)
{
    if (!context() || sourceId().isEmpty() || width <= 0)
        return;
    OmServer &record = context()->server();
    OmMetadataInfo info = record.metadataInfo(sourceId());
    // The layout's first sizes come before the stored width is applied: they do not replace it.
    if (info.widthEventWidget > 0 && !eventPanel()->property("firstResizeDone").toBool())
        return;
    if (info.widthEventWidget == width)
        return;
    info.id = sourceId();
    info.widthEventWidget = width;
    record.setMetadataInfo(info);
    // Kept at once; written to the saved servers once the drag has come to rest.
    context()->saveServerSoon();
}

QJsonValue MetadataCamCell::saveState() const
{
    QJsonObject state = MetadataCell::saveState().toObject();
    state.insert(QStringLiteral("cameraRef"), cameraRef().toJson());
    if (horizontalSplitter()) {
        state.insert(QStringLiteral("hSplitter"), QString::fromLatin1(horizontalSplitter()->saveState().toBase64()));
        state.insert(QStringLiteral("vSplitter"), QString::fromLatin1(verticalSplitter()->saveState().toBase64()));
    }
    return state;
}

void MetadataCamCell::restoreState(const QJsonValue &state)
{
    MetadataCell::restoreState(state);
    const QJsonObject object = state.toObject();
    // The splitters first: binding may then apply the panel width kept for the camera.
    setupUi();
    horizontalSplitter()->restoreState(
        QByteArray::fromBase64(object.value(QStringLiteral("hSplitter")).toString().toLatin1()));
    verticalSplitter()->restoreState(
        QByteArray::fromBase64(object.value(QStringLiteral("vSplitter")).toString().toLatin1()));
    OmCameraRef camera;
    camera.fromJson(object.value(QStringLiteral("cameraRef")));
    setCameraRef(camera);
}

void MetadataCamCell::startFeed()
{
    if (m_feed)
        return;
    m_feed = new EventFeedSocket(this);
    connect(m_feed, &EventFeedSocket::eventReceived, this, &MetadataCamCell::onEventReceived);
    connect(m_feed, &EventFeedSocket::reopenRequested, this, &MetadataCamCell::openFeed);
}

QString MetadataCamCell::feedUrl() const
{
    OmConnection *node = connection();
    OmCameras *cameras = qobject_cast<V12Connection *>(node) ? node->cameras() : nullptr;
    if (!cameras)
        return {};
    // The camera's second stream on the server's live service.
    return cameras->streamUrl(OmCameraRef(cameras->get(cameraRef())), OmCameras::LiveMode, 1);
}

void MetadataCamCell::openFeed()
{
    auto *v12 = qobject_cast<V12Connection *>(connection());
    if (!m_feed || !v12)
        return;
    QNetworkRequest request{QUrl(feedUrl())};
    v12->applyAuth(request);
    m_feed->open(request, v12);
}

void MetadataCamCell::stopFeed()
{
    if (m_feed)
        m_feed->close();
}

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
