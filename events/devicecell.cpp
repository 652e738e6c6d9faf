/*
 * Ties a cell to one device and keeps trying until that device can be reached through the
 * context's connection. setDevice() is the centre: it stores the reference, stops the old feed and
 * either opens a new one or connects pendingBinding to a signal of what it waits for, which leads
 * through bindAgain() back to setDevice(). The device is looked up from the stored reference when
 * it is needed instead of being kept as a copy, so the answers follow the connection's device
 * list. Direct creation and the cell factory's rule share one test of the server, so both pick the
 * same cell type.
 */
#include "events/devicecell.h"

#include "cells/cellfactory.h"
#include "cells/livecell.h"
#include "connection/omconnection.h"
#include "events/v1devicecell.h"
#include "events/v2devicecell.h"
#include "model/omcameraref.h"
#include "model/omdevices.h"
#include "records/recordsmetadatacell.h"
#include "session/clientshell.h"
#include "session/connectionwatch.h"
#include "session/context.h"

#include <QEvent>
#include <QJsonObject>
#include <QSplitter>

namespace {

bool takesSecondInterface(const QSharedPointer<Context> &context)
{
    const OmConnection *connection = context ? context->connection() : nullptr;
    return connection && connection->offers(OmConnection::SecondMetadata);
}

} // namespace

DeviceCell *DeviceCell::create(const QSharedPointer<Context> &context, QWidget *parent)
{
    if (takesSecondInterface(context))
        return new V2DeviceCell(context, parent);
    return new V1DeviceCell(context, parent);
}

int DeviceCell::cellTypeFor(const QSharedPointer<Context> &context)
{
    return int(takesSecondInterface(context) ? CellType::V2Device : CellType::V1Device);
}

void DeviceCell::registerCellTypes()
{
    // One binder serves both cell types, as it works through their base class. The exact type in
    // the variant decides: a device reference binds the whole cell, a camera reference sets just
    // the camera, and false tells that nothing was bound.
    const CellFactory::Binder bind = [](Cell *cell, const QVariant &object) {
        auto *device = qobject_cast<DeviceCell *>(cell);
        if (!device)
            return false;
        if (object.metaType() == QMetaType::fromType<OmDeviceRef>()) {
            device->setDevice(object.value<OmDeviceRef>());
            return true;
        }
        if (object.metaType() == QMetaType::fromType<OmCameraRef>()) {
            device->setCameraRef(object.value<OmCameraRef>());
            return true;
        }
        return false;
    };
    CellFactory::registerType(
        int(CellType::V1Device),
        [](const QSharedPointer<Context> &context, QWidget *parent) -> Cell * { return new V1DeviceCell(context, parent); },
        bind);
    CellFactory::registerType(
        int(CellType::V2Device),
        [](const QSharedPointer<Context> &context, QWidget *parent) -> Cell * { return new V2DeviceCell(context, parent); },
        bind);
    CellFactory::setDeviceTypeRule(&DeviceCell::cellTypeFor);
}

DeviceCell::DeviceCell(const QSharedPointer<Context> &context, QWidget *parent) : MetadataCell(context, parent)
{
}

DeviceCell::~DeviceCell() = default;

// Gives an empty OmDevice while the context, its connection or the device list is missing;
// connection(), playerOffset() and usesEventIds() build on that result.
OmDevice DeviceCell::device() const
{
    OmConnection *master = context() ? context()->connection() : nullptr;
    OmDevices *devices = master ? master->devices() : nullptr;
    return devices ? devices->get(m_deviceRef) : OmDevice();
}

OmConnection *DeviceCell::connection() const
{
    return device().connection();
}

int DeviceCell::playerOffset() const
{
    return device().playerOffset();
}

QString DeviceCell::sourceId() const
{
    return m_deviceRef.deviceId().toString(QUuid::WithoutBraces);
}

// Looked up by node id alone, so it does not depend on the device being in the list yet.
OmServer DeviceCell::server() const
{
    OmConnection *master = context() ? context()->connection() : nullptr;
    return master ? master->nodeServer(m_deviceRef.nodeId()) : OmServer();
}

bool DeviceCell::usesEventIds() const
{
    return device().isV2();
}

// Starts over from the first check rather than going on from the one that waited, since the
// connections may have changed in the meantime.
void DeviceCell::bindAgain()
{
    setDevice(m_deviceRef);
}

// Takes the conditions in order: master connection, node connection, device in the node's list.
// With the node missing, for example, nodesAdded runs bindAgain(), which may then get as far as
// the device list and wait for updated. An invalid reference leaves the cell unbound, with its old
// feed stopped and nothing awaited.
void DeviceCell::setDevice(const OmDeviceRef &ref)
{
    OmConnection *master = context() ? context()->connection() : nullptr;
    OmConnection *node = master ? master->nodeConnection(ref.nodeId()) : nullptr;
    OmDevices *devices = node ? node->devices() : nullptr;
    setupUi();
    eventPanel()->setProperty("firstResizeDone", false);
    m_deviceRef = ref;
    stopFeed();
    if (ClientShell *shell = ClientShell::instance())
        shell->scheduleSave();
    // At most one wait is alive: without this, a signal awaited for the former device would run
    // the binding again for the new one.
    QObject::disconnect(pendingBinding);
    pendingBinding = {};
    connectionWatch()->stop();

    if (ref.isValid()) {
        // Whatever it waits for next, the cell follows the connection it has now.
        connectionWatch()->watch(context(), ref.nodeId());
        if (!master) {
            // The context announces its connection however it came (made by its creator or
            // handed over), also when no creator runs yet.
            if (context())
                pendingBinding = connect(context().data(), &Context::connectionChanged, this, &DeviceCell::bindAgain);
        } else if (!node) {
            pendingBinding = connect(master, &OmConnection::nodesAdded, this, &DeviceCell::bindAgain);
        } else if (!devices || !devices->contains(ref)) {
            if (devices)
                pendingBinding = connect(devices, &OmDevices::updated, this, &DeviceCell::bindAgain);
        } else {
            openFeed();
            if (recordsCell())
                needsInitialHistorySearch = true;
            // The camera reference takes its root and node ids from the device's connection, so
            // the camera is left alone when there is none.
            if (OmConnection *source = connection())
                setCameraRef(OmCameraRef(source->rootId(), source->nodeId(), device().cameraId()));
            loadLabels();
            loadCategories();
            loadSearchCriteria();
            clearDetails();
            probeMultiEventPage();
        }
    }
    refresh();
    // The handle is true when one of the waits above was set up, so the spinner ends with the pass
    // that binds the device.
    setLoading(bool(pendingBinding));
    emit contentChanged();
}

ViewerCell *DeviceCell::snapshotShooter(QDateTime *moment)
{
    if (LiveCell *embedded = liveCell())
        return embedded->snapshotShooter(moment);
    if (RecordsMetadataCell *embedded = recordsCell())
        return embedded->snapshotShooter(moment);
    return nullptr;
}

void DeviceCell::refresh()
{
    MetadataCell::refresh();
    const OmDevice bound = device();
    if (bound.isValid()) {
        setTitle(bound.name());
        setToolTip(tr("%1 on %2.").arg(bound.name(), server().name()));
    } else {
        // Cleared, so that the name of a former device does not stay on a cell that is still
        // waiting for its new one.
        setTitle(QString());
        setToolTip(QString());
    }
    applyStoredPanelWidth();
}

bool DeviceCell::keepsPanelWidth() const
{
    return !m_deviceRef.deviceId().isNull();
}

QJsonValue DeviceCell::saveState() const
{
    QJsonObject state = MetadataCell::saveState().toObject();
    state.insert(QStringLiteral("deviceRef"), m_deviceRef.toJson());
    state.insert(QStringLiteral("cameraRef"), cameraRef().toJson());
    saveSplitters(state);
    return state;
}

void DeviceCell::restoreState(const QJsonValue &state)
{
    MetadataCell::restoreState(state);
    const QJsonObject object = state.toObject();
    OmDeviceRef device;
    device.fromJson(object.value(QStringLiteral("deviceRef")));
    // This comes before the splitters and the camera: it calls setupUi() and, when it can bind at
    // once, sets the device's own camera, which the saved one then replaces.
    setDevice(device);
    restoreSplitters(object);
    OmCameraRef camera;
    camera.fromJson(object.value(QStringLiteral("cameraRef")));
    setCameraRef(camera);
}
