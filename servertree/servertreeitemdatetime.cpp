/*
 * Shows one date-time entry as a draggable leaf row that keeps its reference and fetches the entry
 * from the master connection at each role read. It follows no connection and keeps no sort key, so
 * its order is worked out from the present name.
 */
#include "servertree/servertreeitemdatetime.h"

#include "connection/omconnection.h"
#include "model/omdatetimes.h"

ServerTreeItemDateTime::ServerTreeItemDateTime(const QSharedPointer<Context> &context,
                                               const OmDateTimeRef &ref, const QString &selectionId)
    : ServerTreeItem(context, selectionId), m_ref(ref)
{
    setDragEnabled(true);
}

OmDateTime ServerTreeItemDateTime::dateTime() const
{
    const OmConnection *master = masterConnection();
    const OmDateTimes *entries = master ? master->dateTimes() : nullptr;
    // Without a master or its collection the row reads a default entry instead of failing.
    return entries ? entries->value(m_ref) : OmDateTime();
}

QVariant ServerTreeItemDateTime::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case NameRole:
        return dateTime().name;
    case Qt::DecorationRole:
        return icon(QStringLiteral(":/images/ic_widget_dat"));
    case MimeTypeRole:
        return QString::fromLatin1(OmDateTimeRef::mimeType);
    case RefDataRole:
        return m_ref.toByteArray();
    case IdRole:
        return dateTime().id;
    // With code 0 throughout, sort type 2 finds these rows tied and orders them by name.
    case DisplayCodeRole:
    case NodeIdRole:
        return 0;
    default:
        return ServerTreeItem::data(role);
    }
}
