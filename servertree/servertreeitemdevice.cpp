/*
 * Shows one device as a draggable leaf row, resolving its reference through the master connection
 * at each role read. The constructor also ties the row to the connection the device reports.
 */
#include "servertree/servertreeitemdevice.h"

#include "connection/omconnection.h"
#include "model/omdevices.h"

ServerTreeItemDevice::ServerTreeItemDevice(const QSharedPointer<Context> &context,
                                           const OmDeviceRef &ref, const QString &selectionId)
    : ServerTreeItem(context, selectionId), m_ref(ref)
{
    // The lookup needs the context and m_ref, both set by the initialisers. It happens once: the
    // row stays with the connection found now, and a null one leaves it without a follower.
    followConnection(device().connection());
    setDragEnabled(true);
}

OmDevice ServerTreeItemDevice::device() const
{
    const OmConnection *master = masterConnection();
    const OmDevices *devices = master ? master->devices() : nullptr;
    return devices ? devices->get(m_ref) : OmDevice();
}

QVariant ServerTreeItemDevice::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case NameRole:
        return device().name();
    case Qt::DecorationRole:
        return icon(QStringLiteral(":/images/ic_metadata.svg"));
    case MimeTypeRole:
        return QString::fromLatin1(OmDeviceRef::mimeType);
    case RefDataRole:
        return m_ref.toByteArray();
    case IdRole:
        return device().id();
    case DisplayCodeRole:
        return 0;
    case NodeIdRole:
        return m_ref.nodeId();
    default:
        return ServerTreeItem::data(role);
    }
}
