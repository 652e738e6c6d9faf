/*
 * Turns a dragged alarm cell into mime data by asking the item for its format and its payload.
 * mimeTypes names the same format that the items return under MimeTypeRole, and the two must stay
 * equal for drops to be recognised.
 */
#include "events/eventlistmodel.h"

#include "events/eventlistitem.h"
#include "model/omcameraref.h"

#include <QMimeData>

EventListModel::EventListModel(QObject *parent) : QStandardItemModel(parent) {}

QStringList EventListModel::mimeTypes() const
{
    return {QString::fromLatin1(OmCameraRef::mimeType)};
}

QMimeData *EventListModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    const QStandardItem *item = itemFromIndex(indexes.first());
    if (!item)
        return nullptr;
    const QString type = item->data(EventListItem::MimeTypeRole).toString();
    const QByteArray payload = item->data(EventListItem::MimeDataRole).toByteArray();
    // A null camera reference writes nothing: no drag starts.
    if (type.isEmpty() || payload.isEmpty())
        return nullptr;
    // The caller takes ownership of the returned object.
    auto *mime = new QMimeData;
    mime->setData(type, payload);
    return mime;
}
