/*
 * Shows one image entry as a draggable leaf row that keeps its reference and fetches the entry
 * from the master connection at each role read. It follows no connection, so nothing here triggers
 * a repaint when the entry changes.
 */
#include "servertree/servertreeitemimage.h"

#include "connection/omconnection.h"
#include "model/omimages.h"

ServerTreeItemImage::ServerTreeItemImage(const QSharedPointer<Context> &context,
                                         const OmImageRef &ref, const QString &selectionId)
    : ServerTreeItem(context, selectionId), m_ref(ref)
{
    setDragEnabled(true);
}

OmImage ServerTreeItemImage::image() const
{
    const OmConnection *master = masterConnection();
    const OmImages *entries = master ? master->images() : nullptr;
    // A missing master or collection yields a default image, whose fields the roles then return.
    return entries ? entries->value(m_ref) : OmImage();
}

QVariant ServerTreeItemImage::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case NameRole:
        return image().name;
    case Qt::DecorationRole:
        return icon(QStringLiteral(":/images/ic_widget_img"));
    case MimeTypeRole:
        return QString::fromLatin1(OmImageRef::mimeType);
    case RefDataRole:
        return m_ref.toByteArray();
    case IdRole:
        return image().id;
    // These rows have no code of their own; under sort type 2 the equal zeros leave the order to
    // the name.
    case DisplayCodeRole:
    case NodeIdRole:
        return 0;
    default:
        return ServerTreeItem::data(role);
    }
}
