/*
 * Shows one mosaic as a draggable leaf row whose name, code and id are read in place from the
 * master connection's groups. Following the group's connection also lets the base class keep the
 * row's sort key between changes.
 */
#include "servertree/servertreeitemgroup.h"

#include "connection/omconnection.h"
#include "model/omgroups.h"

ServerTreeItemGroup::ServerTreeItemGroup(const QSharedPointer<Context> &context,
                                         const OmGroupRef &ref, const QString &selectionId)
    : ServerTreeItem(context, selectionId), m_ref(ref)
{
    // Looked up once, at construction. Were the connection null, the row would have no follower
    // and its sort key would be read afresh at each comparison.
    followConnection(group().connection());
    setDragEnabled(true);
}

OmGroup ServerTreeItemGroup::group() const
{
    const OmConnection *master = masterConnection();
    const OmGroups *groups = master ? master->groups() : nullptr;
    return groups ? groups->get(m_ref) : OmGroup();
}

const OmGroup &ServerTreeItemGroup::heldGroup() const
{
    const OmConnection *master = masterConnection();
    return held<OmGroup>(master ? master->groups() : nullptr, m_ref, m_ref.groupId());
}

QVariant ServerTreeItemGroup::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const OmGroup &object = heldGroup();
        // Label and tooltip may carry the code, as in "(7) Lobby", while NameRole returns "Lobby"
        // for sorting.
        return codeLabel(object.displayCode(), object.name());
    }
    case Qt::DecorationRole:
        return icon(QStringLiteral(":/images/ic_group.svg"));
    case MimeTypeRole:
        return QString::fromLatin1(OmGroupRef::mimeType);
    case RefDataRole:
        return m_ref.toByteArray();
    case IdRole:
        return heldGroup().id();
    case DisplayCodeRole:
        return heldGroup().displayCode();
    case NameRole:
        return heldGroup().name();
    case NodeIdRole:
        return m_ref.nodeId();
    default:
        return ServerTreeItem::data(role);
    }
}
