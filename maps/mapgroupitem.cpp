/*
 * Shows a server group on a map, opens it and lets it be dragged out as a reference. The
 * constructor follows the group on its node and sets the label and menu; later news runs
 * updateText() again. Opening looks the group up at that moment and hands its content on through
 * openRequested(), while "Open" in the menu emits openInCell() instead.
 */
#include "maps/mapgroupitem.h"

#include "maps/mapsvgrenderer.h"
#include "model/omgroups.h"
#include "session/context.h"

#include <QMimeData>

MapGroupItem::MapGroupItem(const QSharedPointer<Context> &context, MapSvgRenderer *renderer,
                           const OmGroupRef &ref, QGraphicsItem *parent)
    : MapItem(context, renderer, parent)
    , groupRef(ref)
{
    setZValue(1.0);
    m_draggable = true;
    setAcceptHoverEvents(true);
    followNodes<OmGroups, OmGroupMap>(context ? context->connection() : nullptr,
                                      groupRef.nodeId(), groupRef.groupId(),
                                      [this] { updateText(); });
    updateText();
    buildMenu();
}

// Each link may be absent: without context, connection, node or group list the result is a default
// OmGroup.
OmGroup MapGroupItem::group() const
{
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmConnection *node = connection ? connection->nodeConnection(groupRef.nodeId()) : nullptr;
    OmGroups *groups = node ? node->groups() : nullptr;
    return groups ? groups->get(groupRef) : OmGroup();
}

void MapGroupItem::updateText()
{
    // Cleared first, so that a missing group or node connection leaves no stale name behind.
    setText(QString());
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmGroups *groups = connection ? connection->groups() : nullptr;
    if (!groups || !connection->nodeConnection(groupRef.nodeId()) || !groups->contains(groupRef))
        return;
    const OmGroup found = groups->ref(groupRef);
    if (!found.isNull())
        setText(found.name());
}

void MapGroupItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    paintIcon(painter, renderer() && blinkCount() % 2 == 0 ? renderer()->group() : nullptr);
    paintLabel(painter);
    paintSelection(painter);
}

// Called by MapItem::mouseMoveEvent() when a drag starts, which needs m_draggable and a locked
// item outside edit mode.
void MapGroupItem::mimeData(QMimeData *data)
{
    data->setData(QString::fromLatin1(OmGroupRef::mimeType), groupRef.toByteArray());
}

void MapGroupItem::buildMenu()
{
    MapItem::buildMenu();
    // Adds nothing unless the item is locked and edit mode is off.
    addOpenActions([this] { emit openInCell(this); }, [this] { openGroup(true); });
}

void MapGroupItem::openGroup(bool inNewWindow)
{
    emit openRequested(GroupContent::fromGroup(group()), inNewWindow);
}

void MapGroupItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    MapItem::mouseDoubleClickEvent(event);
    openGroup(false);
}
