/*
 * Shows a wall screen as an icon with a label and the name of what it displays, and turns drops
 * into requests to the screen. The constructor follows the screen's news, which renews the label,
 * while caption() is worked out afresh at each paint. A drop goes to the screens collection and
 * sets nothing in the item itself.
 */
#include "maps/mapscreenitem.h"

#include "connection/omconnection.h"
#include "maps/mapsvgrenderer.h"
#include "model/omcamera.h"
#include "model/omcameraref.h"
#include "model/omgroup.h"
#include "model/omgroupref.h"
#include "model/omscreens.h"
#include "session/context.h"

#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>
#include <QPainter>

MapScreenItem::MapScreenItem(const QSharedPointer<Context> &context, MapSvgRenderer *renderer,
                             const OmScreenRef &ref, QGraphicsItem *parent)
    : MapItem(context, renderer, parent)
    , screenRef(ref)
{
    setZValue(1.0);
    setAcceptHoverEvents(true);
    // Without this the scene delivers no drop events to the item.
    setAcceptDrops(true);
    followNodes<OmScreens, OmScreenMap>(context ? context->connection() : nullptr,
                                        screenRef.nodeId(), screenRef.screenId(),
                                        [this] { updateText(); });
    updateText();
    buildMenu();
}

OmScreen MapScreenItem::screen() const
{
    // The node is looked up on each call, so a connection or node that has gone gives a default
    // OmScreen instead of a stale one.
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmConnection *node = connection ? connection->nodeConnection(screenRef.nodeId()) : nullptr;
    OmScreens *screens = node ? node->screens() : nullptr;
    return screens ? screens->get(screenRef) : OmScreen();
}

void MapScreenItem::updateText()
{
    setText(QString());
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmScreens *screens = connection ? connection->screens() : nullptr;
    if (!screens || !connection->nodeConnection(screenRef.nodeId()) || !screens->contains(screenRef))
        return;
    const OmScreen found = screens->ref(screenRef);
    if (!found.isNull())
        setText(found.name());
}

QString MapScreenItem::caption() const
{
    const OmScreen s = screen();
    if (s.isNull())
        return QString();
    // The camera is tested first, so it wins over a group. Server A and camera Gate give "A >
    // Gate"; without a connection the server part is empty and the text is " > Gate".
    if (s.hasCamera()) {
        const OmCamera camera = s.camera();
        const QString server = camera.connection() ? camera.connection()->server().name() : QString();
        return server + QStringLiteral(" > ") + camera.name();
    }
    if (s.hasGroup()) {
        const OmGroup group = s.group();
        const QString server = group.connection() ? group.connection()->server().name() : QString();
        return server + QStringLiteral(" > ") + group.name();
    }
    return QString();
}

void MapScreenItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    paintIcon(painter, renderer() && blinkCount() % 2 == 0 ? renderer()->screen() : nullptr);
    paintLabel(painter);
    paintSelection(painter);
    const QString text = caption();
    if (text.isEmpty())
        return;
    // A 90 by 90 icon at 0, 0 gives a text box of 70 by 55 at 10, 10, with margins of 10 at the
    // top and sides and 25 at the bottom.
    const QRectF r = iconRect();
    painter->drawText(QRectF(r.x() + 10, r.y() + 10, r.width() - 20, r.height() - 35),
                      Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, text);
}

void MapScreenItem::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    OmConnection *connection = context() ? context()->connection() : nullptr;
    OmScreens *screens = connection ? connection->screens() : nullptr;
    const QMimeData *data = event->mimeData();
    if (!screens || !data)
        return;
    // context() is not null here, since screens was reached through it. Only references whose root
    // is this server's id are sent on.
    const QUuid own = context()->server().id();
    const QString cameraType = QString::fromLatin1(OmCameraRef::mimeType);
    const QString groupType = QString::fromLatin1(OmGroupRef::mimeType);
    // Camera data wins when both formats are present; a camera of another server does not fall
    // through to the group.
    if (data->hasFormat(cameraType)) {
        const OmCameraRef camera = OmCameraRef::fromByteArray(data->data(cameraType));
        if (camera.rootId() == own) {
            screens->setCamera(screenRef, camera);
            event->accept();
        }
    } else if (data->hasFormat(groupType)) {
        const OmGroupRef group = OmGroupRef::fromByteArray(data->data(groupType));
        if (group.rootId() == own) {
            screens->setGroup(screenRef, group);
            event->accept();
        }
    }
}
