/*
 * Shows one website entry as a draggable row, fetching it through its reference from the master
 * connection each time data is asked for.
 */
#include "servertree/servertreeitemwebsite.h"

#include "connection/omconnection.h"
#include "model/omwebsites.h"

ServerTreeItemWebsite::ServerTreeItemWebsite(const QSharedPointer<Context> &context,
                                             const OmWebsiteRef &ref, const QString &selectionId)
    : ServerTreeItem(context, selectionId), m_ref(ref)
{
    setDragEnabled(true);
}

OmWebsite ServerTreeItemWebsite::website() const
{
    // Without a master or its collection the result is a default entry, so data() needs no null
    // checks.
    const OmConnection *master = masterConnection();
    const OmWebsites *entries = master ? master->websites() : nullptr;
    return entries ? entries->value(m_ref) : OmWebsite();
}

QVariant ServerTreeItemWebsite::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case NameRole:
        return website().name;
    case Qt::DecorationRole:
        return icon(QStringLiteral(":/images/ic_widget_web"));
    case MimeTypeRole:
        return QString::fromLatin1(OmWebsiteRef::mimeType);
    case RefDataRole:
        return m_ref.toByteArray();
    case IdRole:
        return website().id;
    // The row answers 0 for both roles instead of falling through to the base class.
    case DisplayCodeRole:
    case NodeIdRole:
        return 0;
    default:
        return ServerTreeItem::data(role);
    }
}
