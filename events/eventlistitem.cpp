/*
 * Serves the drag data of an alarm cell on request and finds the alarm's camera among the
 * connections of the master. The drag data is built from the item's own fields, while the camera
 * search also needs the node id stored under NodeIdRole.
 */
#include "events/eventlistitem.h"

#include "connection/omconnection.h"
#include "model/omcameras.h"
#include "session/context.h"

EventListItem::EventListItem(const QString &text, const QDateTime &alarmTime,
                             const QSharedPointer<Context> &context, const OmCameraRef &cameraRef)
    : QStandardItem(text), m_alarmTime(alarmTime), m_context(context), m_cameraRef(cameraRef)
{
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    setToolTip(tr("Drag and drop an alarm into the Scene"));
}

QVariant EventListItem::data(int role) const
{
    if (role == MimeTypeRole)
        return QString::fromLatin1(OmCameraRef::mimeType);
    if (role == MimeDataRole) {
        // The receiving cell opens the camera at the moment of the alarm.
        OmCameraRef ref = m_cameraRef;
        // The time is set on the copy; m_cameraRef itself stays as it was given.
        ref.setHasTime(true);
        ref.setTime(m_alarmTime);
        return ref.toByteArray();
    }
    return QStandardItem::data(role);
}

OmCamera EventListItem::camera() const
{
    OmConnection *master = m_context ? m_context->connection() : nullptr;
    if (!master)
        return OmCamera();
    // Where the role was not set this reads 0, so the search then looks for node 0.
    const int nodeId = data(NodeIdRole).toInt();
    for (OmConnection *connection : master->connections()) {
        if (connection && connection->nodeId() == nodeId) {
            const OmCameras *cameras = connection->cameras();
            return cameras ? cameras->get(m_cameraRef) : OmCamera();
        }
    }
    return OmCamera();
}
