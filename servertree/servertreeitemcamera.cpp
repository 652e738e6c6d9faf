/*
 * Shows one camera as a leaf row that stores the camera's reference and looks the object up
 * through the master connection when a role is read. Changes reach it by way of watchCamera(),
 * which the constructor calls: it follows the node's connection, or waits for the master to
 * announce nodes and tries again.
 */
#include "servertree/servertreeitemcamera.h"

#include "connection/omconnection.h"
#include "model/omcameras.h"
#include "session/context.h"

#include <QDateTime>

ServerTreeItemCamera::ServerTreeItemCamera(const QSharedPointer<Context> &context,
                                           const OmCameraRef &ref, const QString &selectionId)
    : ServerTreeItem(context, selectionId), m_ref(ref)
{
    watchCamera(ref);
    setDragEnabled(true);
}

OmCamera ServerTreeItemCamera::camera() const
{
    const OmConnection *master = masterConnection();
    const OmCameras *cameras = master ? master->cameras() : nullptr;
    return cameras ? cameras->get(m_ref) : OmCamera();
}

const OmCamera &ServerTreeItemCamera::heldCamera() const
{
    const OmConnection *master = masterConnection();
    return held<OmCamera>(master ? master->cameras() : nullptr, m_ref, m_ref.cameraId());
}

QVariant ServerTreeItemCamera::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole: {
        const OmCamera &object = heldCamera();
        // The code is part of the label alone; NameRole stays the bare name, so showing codes does
        // not alter the sort.
        return codeLabel(object.displayCode(), object.name());
    }
    case Qt::DecorationRole:
        return icon(iconName());
    case Qt::ToolTipRole:
        return QVariant();
    case MimeTypeRole:
        return QString::fromLatin1(OmCameraRef::mimeType);
    case RefDataRole:
        return m_ref.toByteArray();
    case IdRole:
        return heldCamera().id();
    case DisplayCodeRole:
        return heldCamera().displayCode();
    case NameRole:
        return heldCamera().name();
    case NodeIdRole:
        return m_ref.nodeId();
    default:
        return ServerTreeItem::data(role);
    }
}

// The first state that holds wins, so the order of the tests is the priority: a camera both in
// alarm and recording gets the alarm icon, and a disconnected one shows that before anything else.
QString ServerTreeItemCamera::iconName() const
{
    const OmCamera &object = heldCamera();
    if (!object.isConnected())
        return QStringLiteral(":/images/ic_cam_disconnected");
    if (object.hasRecordingError())
        return QStringLiteral(":/images/ic_cam_werror");
    if (object.isInAlarm())
        return QStringLiteral(":/images/ic_cam_alarm");
    if (object.isRecordingForced())
        return QStringLiteral(":/images/ic_cam_forced");
    if (object.isRecording())
        return QStringLiteral(":/images/ic_cam_regular");
    return QStringLiteral(":/images/ic_cam");
}

bool ServerTreeItemCamera::popupsEnabled() const
{
    if (!context())
        return true;
    const QDateTime until =
        context()->server().cameraInfo(m_ref.nodeId(), m_ref.cameraId()).startActivatePopup;
    // An unset time means no suspension. With a time of 10:00 the answer is false at 09:59 and
    // true at 10:01.
    return !until.isValid() || until < QDateTime::currentDateTime();
}

void ServerTreeItemCamera::watchCamera(const OmCameraRef &ref)
{
    OmConnection *master = masterConnection();
    OmConnection *node = master ? master->nodeConnection(ref.nodeId()) : nullptr;
    // An earlier wait is dropped first, so repeated calls do not pile up handlers on nodesAdded.
    if (pendingNodeConnection)
        disconnect(pendingNodeConnection);
    if (node) {
        followConnection(node, ref.cameraId());
        updateEnabled(node);
        return;
    }
    if (master) {
        // The reference is captured by value because the wait outlives this call. If the announced
        // nodes do not include the camera's, the new call waits again.
        pendingNodeConnection = connect(master, &OmConnection::nodesAdded, this,
                                        [this, ref] { watchCamera(ref); });
    }
}
