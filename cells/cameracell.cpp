/*
 * Binds a cell to one camera by reference and keeps that binding alive. setCamera() is the centre:
 * it drops the earlier waits, looks for the connection, the node and the camera, and connects to a
 * signal of the first one missing, which calls it again with the same reference. Once the camera
 * is found, it watches for the camera's removal instead. A lost binding, a restored state and a
 * removed camera all go back through setCamera(), so the wait, the busy box and the title are
 * settled in one place.
 */
#include "cells/cameracell.h"

#include "cells/cellfactory.h"
#include "cells/cellslots.h"
#include "connection/omconnection.h"
#include "model/omcameras.h"
#include "model/omdeviceref.h"
#include "profiles/profilesettings.h"
#include "session/connectionwatch.h"
#include "session/context.h"

#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>

namespace {

OmConnection *nodeOf(const QSharedPointer<Context> &context, int nodeId)
{
    OmConnection *root = context ? context->connection() : nullptr;
    return root ? root->nodeConnection(nodeId) : nullptr;
}

} // namespace

CameraCell::CameraCell(const QSharedPointer<Context> &context, QWidget *parent)
    : Cell(context, parent)
    , m_connectionWatch(new ConnectionWatch(this))
{
    setAcceptDrops(true);
    connect(m_connectionWatch, &ConnectionWatch::bindingLost, this, &CameraCell::onBindingLost);
}

CameraCell::~CameraCell()
{
    // The slots behind these handles call back into this cell, so they are cut before its members
    // go; QObject's own cleanup would come only after that.
    disconnect(m_waitConnection);
    disconnect(m_removalConnection);
}

OmCamera CameraCell::camera() const
{
    const OmCameras *collection = cameras();
    return collection ? collection->get(m_cameraRef) : OmCamera();
}

bool CameraCell::hasCamera() const
{
    const OmCamera shown = camera();
    return shown.isValid() && shown.id() > 0;
}

OmConnection *CameraCell::connection() const
{
    return nodeOf(context(), m_cameraRef.nodeId());
}

OmCameras *CameraCell::cameras() const
{
    OmConnection *node = connection();
    return node ? node->cameras() : nullptr;
}

OmServer CameraCell::server() const
{
    const OmConnection *node = connection();
    return node ? node->server() : OmServer();
}

bool CameraCell::isKnownCamera(const OmCameraRef &ref) const
{
    OmConnection *node = nodeOf(context(), ref.nodeId());
    const OmCameras *collection = node ? node->cameras() : nullptr;
    return collection && collection->contains(ref);
}

bool CameraCell::isWaiting() const
{
    // A handle that was reset, or whose connection has been cut, converts to false.
    return bool(m_waitConnection);
}

// May be called with m_cameraRef itself, which is how each retry works. A cell restored before
// login, for example, passes here on connectionChanged, then on nodesAdded, then on the
// collection's update, and is bound at the last.
void CameraCell::setCamera(const OmCameraRef &ref)
{
    OmConnection *root = context() ? context()->connection() : nullptr;
    OmConnection *node = root ? root->nodeConnection(ref.nodeId()) : nullptr;
    OmCameras *collection = node ? node->cameras() : nullptr;

    // The two flags describe the present reference, so a retry keeps them and only another
    // reference clears them.
    if (ref != m_cameraRef) {
        m_bindingLost = false;
        m_cameraGone = false;
    }
    m_cameraRef = ref;
    disconnect(m_waitConnection);
    m_waitConnection = {};
    // A watcher of an earlier camera would clear this reference on that camera's removal.
    disconnect(m_removalConnection);
    m_removalConnection = {};
    m_connectionWatch->stop();

    if (!ref.isNull()) {
        // Reads the reference when the signal arrives and calls the virtual method, so a
        // subclass's override runs on each retry too.
        const auto bindAgain = [this] { setCamera(m_cameraRef); };
        // Whatever it waits for next, the cell follows the connection it has now.
        m_connectionWatch->watch(context(), ref.nodeId());
        if (!root) {
            if (context())
                m_waitConnection = connect(context().data(), &Context::connectionChanged, this, bindAgain);
        } else if (!node) {
            m_waitConnection = connect(root, &OmConnection::nodesAdded, this, bindAgain);
        } else if (hasCamera()) {
            m_removalConnection = connect(collection, &OmCameras::updated, this,
                                          [this](const OmCameraMap &, const OmCameraMap &,
                                                 const OmCameraMap &removed) { onCamerasUpdated(removed); });
        } else if (collection) {
            // Once the connection has told its cameras without this one (a restored cell, a
            // connection taken up again), the camera is no longer on the server: the cell says so
            // instead of waiting in silence, and still takes the camera if it comes back.
            if (collection->count() > 0)
                m_cameraGone = true;
            // An update means the server has listed its cameras, so the camera is first presumed
            // gone; if the retry finds it, the flag is cleared below.
            m_waitConnection = connect(collection, &OmCameras::updated, this, [this] {
                m_cameraGone = true;
                setCamera(m_cameraRef);
            });
        }
    }

    // A null reference also arrives here as not waiting, so an emptied cell is refreshed and
    // announced like a bound one.
    const bool waiting = isWaiting();
    if (!waiting) {
        m_bindingLost = false;
        m_cameraGone = false;
    }
    // The busy box is for a first wait. After a lost binding, or once the camera is known to be
    // missing, it stays hidden.
    setLoading(waiting && !m_bindingLost && !m_cameraGone);
    // Refreshed before the signal, so its receivers find the new title.
    if (m_refreshOnCameraChange && !waiting)
        refresh();
    if (!waiting)
        emit contentChanged();
}

void CameraCell::waitFor(const OmCameraRef &ref, const QMetaObject::Connection &wait)
{
    if (ref != m_cameraRef) {
        m_bindingLost = false;
        m_cameraGone = false;
    }
    m_cameraRef = ref;
    disconnect(m_waitConnection);
    disconnect(m_removalConnection);
    m_removalConnection = {};
    m_connectionWatch->watch(context(), ref.nodeId());
    // The caller has already made this connection; it is stored after the old one is cut. From
    // here on it is what isWaiting() reports.
    m_waitConnection = wait;
    setLoading(isWaiting() && !m_bindingLost);
}

void CameraCell::onBindingLost()
{
    // A cell that was bound has shown the reference's moment already, so the time is dropped; one
    // still waiting has not, and keeps it.
    if (!isWaiting())
        m_cameraRef.setHasTime(false);
    // Survives the call below because the reference passed is the stored one, which does not count
    // as a change.
    m_bindingLost = true;
    m_cameraGone = false;
    setCamera(m_cameraRef);
}

void CameraCell::onCamerasUpdated(const OmCameraMap &removed)
{
    if (!removed.contains(m_cameraRef.cameraId()))
        return;
    disconnect(m_removalConnection);
    m_removalConnection = {};
    // The null reference empties the cell and stops the watch on the connection, so it does not
    // wait for the camera to return.
    setCamera(OmCameraRef());
}

void CameraCell::refresh()
{
    Cell::refresh();
    showCameraTitle();
}

void CameraCell::showCameraTitle()
{
    const OmCamera shown = camera();
    if (!shown.isValid()) {
        setTitle(tr("<no-camera>"));
        setToolTip(QString());
        return;
    }
    const ProfileSettings *profile = ProfileSettings::current();
    const bool withCode = profile ? profile->value(ProfileSettings::InterfaceCodeVueFrameEnabled, true).toBool() : true;
    // Code 12 and name "Gate" give "(12) Gate", or just "Gate" when the profile turns codes off.
    // Without a profile the code is shown.
    if (shown.displayCode() > 0) {
        const QString prefix = withCode ? QStringLiteral("(%1) ").arg(shown.displayCode()) : QString();
        setTitle(QStringLiteral("%1%2").arg(prefix, shown.name()));
    } else {
        setTitle(shown.name());
    }
    setToolTip(tr("%1 camera on %2.").arg(shown.name(), server().name()));
}

QJsonValue CameraCell::saveState() const
{
    // Extends the base class's object, so the keys saved there are kept.
    QJsonObject state = Cell::saveState().toObject();
    state.insert(QStringLiteral("cameraRef"), m_cameraRef.toJson());
    return state;
}

void CameraCell::restoreState(const QJsonValue &state)
{
    Cell::restoreState(state);
    OmCameraRef ref;
    ref.fromJson(state.toObject().value(QStringLiteral("cameraRef")));
    // The connection need not exist yet; setCamera() waits for it.
    setCamera(ref);
}

void CameraCell::updateTitleStyle()
{
    if (!titleLabel)
        return;
    // Polishing again makes the style sheet rules be evaluated anew for the label.
    titleLabel->style()->unpolish(titleLabel);
    titleLabel->style()->polish(titleLabel);
}

Cell *CameraCell::openCamera(const OmCameraRef &ref)
{
    // Grid and slot are noted first, because after a switch of type this cell no longer holds the
    // slot.
    CellSlots *grid = cellSlots();
    const int slot = position();
    setCamera(ref);
    // A reference with a time opens the camera's recordings; the cell in the slot is then the
    // recordings cell that took this one's place.
    if (ref.hasTime() && type() != int(CellType::Records) && switchType(int(CellType::Records)))
        return slot >= 0 ? qobject_cast<Cell *>(grid->cellIn(slot)) : nullptr;
    return this;
}

Cell *CameraCell::openDevice(const OmDeviceRef &ref)
{
    if (position() < 0)
        return nullptr;
    Cell *cell = CellFactory::make(CellFactory::deviceType(context()), context(), parentWidget());
    if (!cell)
        return nullptr;
    // The new cell takes the slot only once both the device and the camera are bound; on failure
    // it is deleted and this cell stays where it is.
    if (!CellFactory::bind(cell, QVariant::fromValue(ref)) || !CellFactory::bind(cell, QVariant::fromValue(m_cameraRef))) {
        delete cell;
        return nullptr;
    }
    replaceInSlot(cell);
    return cell;
}

void CameraCell::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Only remembers where a drag might begin; the drag itself starts from a later move.
        dragStartPosition = event->position().toPoint();
        return;
    }
    Cell::mousePressEvent(event);
}

void CameraCell::mouseMoveEvent(QMouseEvent *event)
{
    // An empty cell has nothing to drag, so its moves go to the base class.
    if (!m_cameraRef.isNull() && isDragMove(event)) {
        auto *data = new QMimeData;
        data->setData(QLatin1String(OmCameraRef::mimeType), m_cameraRef.toByteArray());
        startDrag(data);
        return;
    }
    Cell::mouseMoveEvent(event);
}
