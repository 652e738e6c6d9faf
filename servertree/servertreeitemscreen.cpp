/*
 * Shows one screen by looking it up through its reference in the master connection's collection on
 * each request, so the row stores no name or code that could grow stale. Without a master there is
 * no collection to look in.
 */
#include "servertree/servertreeitemscreen.h"

#include "connection/omconnection.h"
#include "model/omscreens.h"

ServerTreeItemScreen::ServerTreeItemScreen(const QSharedPointer<Context> &context,
                                           const OmScreenRef &ref, const QString &selectionId)
    : ServerTreeItem(context, selectionId), m_ref(ref)
{
    // m_ref is already set at this point, which screen() needs for its lookup.
    followConnection(screen().connection());
    setDragEnabled(true);
    setDropEnabled(true);
}

OmScreen ServerTreeItemScreen::screen() const
{
    const OmConnection *master = masterConnection();
    const OmScreens *screens = master ? master->screens() : nullptr;
    return screens ? screens->get(m_ref) : OmScreen();
}

// Avoids a copy for data(), which views call often; the reference should be used at once and not
// stored.
const OmScreen &ServerTreeItemScreen::heldScreen() const
{
    const OmConnection *master = masterConnection();
    return held<OmScreen>(master ? master->screens() : nullptr, m_ref, m_ref.screenId());
}

QVariant ServerTreeItemScreen::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const OmScreen &object = heldScreen();
        return codeLabel(object.displayCode(), object.name());
    }
    case Qt::DecorationRole:
        return icon(QStringLiteral(":/images/ic_screen.svg"));
    case MimeTypeRole:
        return QString::fromLatin1(OmScreenRef::mimeType);
    case RefDataRole:
        return m_ref.toByteArray();
    case IdRole:
        return heldScreen().id();
    case DisplayCodeRole:
        return heldScreen().displayCode();
    case NameRole:
        return heldScreen().name();
    case NodeIdRole:
        return m_ref.nodeId();
    default:
        return ServerTreeItem::data(role);
    }
}

bool ServerTreeItemScreen::sortsBefore(const QStandardItem &other, const XXXTreeModel *) const
{
    if (other.type() != ScreenType)
        return other.type() > ScreenType;
    // This is a plain, case-sensitive text comparison, so "Wall 10" comes before "Wall 9" because
    // 1 sorts before 9.
    return data(Qt::DisplayRole).toString() < other.data(Qt::DisplayRole).toString();
}
