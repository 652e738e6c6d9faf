#include "servertree/servertreeitemgroup.h"

#include "connection/omconnection.h"
#include "model/omgroups.h"

ServerTreeItemGroup::ServerTreeItemGroup(const QSharedPointer<Context> &context,
                                         const OmGroupRef &ref, const QString &selectionId)
    : ServerTreeItem(context, selectionId), m_ref(ref)
{
    followConnection(group().connection());
    setDragEnabled(true);
}

OmGroup ServerTreeItemGroup::group() const
{
    const OmConnection *master = masterConnection();
    const OmGroups *groups = master ? master->groups() : nullptr;
    return groups ? groups->get(m_ref) : OmGroup();
}

QVariant ServerTreeItemGroup::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const OmGroup object = group();
        return codeLabel(object.displayCode(), object.name());
    }
    case Qt::DecorationRole:
        return icon(QStringLiteral(":/images/ic_group.svg"));
    case MimeTypeRole:
        return QString::fromLatin1(OmGroupRef::mimeType);
    case RefDataRole:
        return m_ref.toByteArray();
    case IdRole:
        return group().id();
    case DisplayCodeRole:
        return group().displayCode();
    case NameRole:
        return group().name();
    case NodeIdRole:
        return m_ref.nodeId();
    default:
        return ServerTreeItem::data(role);
    }
}
