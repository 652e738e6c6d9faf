/*
 * Shows a server command on a map and fires it from the context menu or on a double click. The
 * constructor sets up label and menu; on a master connection it also follows the command's node,
 * so that news about the command runs updateText() again. Label and trigger both go through
 * nodeCommands(), which looks the node up anew on each call, so neither does anything useful while
 * that node has no connection.
 */
#include "maps/mapcommanditem.h"

#include "maps/mapsvgrenderer.h"
#include "model/omcommands.h"
#include "session/context.h"

MapCommandItem::MapCommandItem(const QSharedPointer<Context> &context, MapSvgRenderer *renderer,
                               const OmCommandRef &ref, QGraphicsItem *parent)
    : MapItem(context, renderer, parent)
    , commandRef(ref)
{
    setZValue(1.0);
    setAcceptHoverEvents(true);
    OmConnection *connection = context ? context->connection() : nullptr;
    if (connection && connection->isMaster())
        followNodes<OmCommands, OmCommandMap>(connection, commandRef.nodeId(),
                                              commandRef.commandId(), [this] { updateText(); });
    updateText();
    buildMenu();
}

OmCommands *MapCommandItem::nodeCommands() const
{
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmConnection *node = connection ? connection->nodeConnection(commandRef.nodeId()) : nullptr;
    return node ? node->commands() : nullptr;
}

void MapCommandItem::updateText()
{
    // Cleared first, so that a command that cannot be found leaves no stale name; paintLabel()
    // draws an empty name as "?".
    setText(QString());
    OmCommands *commands = nodeCommands();
    if (!commands || !commands->contains(commandRef))
        return;
    const OmCommand found = commands->get(commandRef);
    if (found.isValid())
        setText(found.name());
}

void MapCommandItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // An odd blink count passes no icon, which leaves the icon out for that tick.
    paintIcon(painter, renderer() && blinkCount() % 2 == 0 ? renderer()->command() : nullptr);
    paintLabel(painter);
    paintSelection(painter);
}

void MapCommandItem::buildMenu()
{
    MapItem::buildMenu();
    if (m_locked && !editMode)
        connect(menu()->addAction(tr("Trigger")), &QAction::triggered, this,
                &MapCommandItem::trigger);
}

void MapCommandItem::trigger()
{
    if (OmCommands *commands = nodeCommands())
        commands->trigger(commandRef, {});
}

void MapCommandItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    MapItem::mouseDoubleClickEvent(event);
    trigger();
}
