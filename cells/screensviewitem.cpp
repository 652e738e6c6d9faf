/*
 * Draws one display screen as a movable, resizable item and keeps it bound to the server's data.
 * The item stores only a reference: the screen's name and content are looked up through the
 * context, the node's connection and its screens at each paint. setScreen decides whether to wait
 * for a missing link of that chain or to repaint on updates, and runs again whenever a wait ends.
 * Drops are checked first and then passed to the node's screens, without changing the item itself.
 * Moving, resizing and deleting schedule a save of the board.
 */
#include "cells/screensviewitem.h"

#include "connection/omconnection.h"
#include "model/omcamera.h"
#include "model/omcameraref.h"
#include "model/omgroup.h"
#include "model/omgroupref.h"
#include "model/omscreens.h"
#include "session/clientshell.h"
#include "session/context.h"

#include <QDataStream>
#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QJsonObject>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QPainter>

namespace {

void scheduleSave()
{
    if (ClientShell *shell = ClientShell::instance())
        shell->scheduleSave();
}

// The version from which the old binary items carry fields.
constexpr quint32 FirstVersion = 0x20000;

} // namespace

ScreensViewItem::ScreensViewItem(const QSharedPointer<Context> &context, QGraphicsItem *parent)
    : QGraphicsObject(parent), m_context(context), m_renderer(QStringLiteral(":/images/ic_screen.svg"))
{
    // Focus is what brings the Delete key to the item and shows its frame; the movable flag lets
    // the base class do the dragging in mouseMoveEvent.
    setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsFocusable);
    setAcceptDrops(true);
}

ScreensViewItem::~ScreensViewItem()
{
    // Both bindings end here, while the members their lambdas use still exist; QObject would drop
    // them only later, in its own destructor.
    disconnect(m_pending);
    disconnect(m_repaint);
}

OmConnection *ScreensViewItem::node() const
{
    OmConnection *root = m_context ? m_context->connection() : nullptr;
    return root ? root->nodeConnection(m_screenRef.nodeId()) : nullptr;
}

// Looked up afresh on each call, so no stale copy is kept; a missing context, connection, node or
// screen list gives a null screen.
OmScreen ScreensViewItem::screen() const
{
    OmConnection *owner = node();
    const OmScreens *screens = owner ? owner->screens() : nullptr;
    return screens ? screens->get(m_screenRef) : OmScreen();
}

// Binds the item to the screen. At most one of the two connections is live afterwards: m_pending
// while the connection, the node or the screen is missing, m_repaint once the screen is known. A
// null reference leaves both empty.
void ScreensViewItem::setScreen(const OmScreenRef &ref)
{
    OmConnection *root = m_context ? m_context->connection() : nullptr;
    OmConnection *owner = root ? root->nodeConnection(ref.nodeId()) : nullptr;
    OmScreens *screens = owner ? owner->screens() : nullptr;

    m_screenRef = ref;
    disconnect(m_pending);
    // isPending() reads this handle, so a wait that is over must leave it empty or the item would
    // stay dimmed.
    m_pending = {};
    disconnect(m_repaint);
    m_repaint = {};

    if (!ref.isNull()) {
        // Runs the whole choice again with the current reference, so one wait can lead to the
        // next: first the connection, then the node, then the screen.
        const auto bindAgain = [this] { setScreen(m_screenRef); };
        if (!root) {
            // The context announces the connection once it holds it; its creator may not exist
            // yet or be replaced.
            if (m_context)
                m_pending = connect(m_context.data(), &Context::connectionChanged, this, [bindAgain](OmConnection *made) {
                    if (made)
                        bindAgain();
                });
        } else if (!owner) {
            // The nodes added may not include the wanted one; the new binding then simply waits
            // again.
            m_pending = connect(root, &OmConnection::nodesAdded, this, bindAgain);
        } else if (screens && screens->get(ref).isNull()) {
            m_pending = connect(screens, &OmScreens::updated, this, bindAgain);
        } else if (screens) {
            m_repaint = connect(screens, &OmScreens::updated, this, [this] { update(); });
        }
    }
    update();
}

void ScreensViewItem::setRect(const QRectF &rect)
{
    // Must come before the change: the scene still needs the old boundingRect(), which returns
    // m_rect, to update its index and clear the old area.
    prepareGeometryChange();
    m_rect = rect;
}

void ScreensViewItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF r = boundingRect();
    painter->setOpacity(isPending() ? 0.4 : 1.0);
    painter->setPen(Qt::white);
    // At the default 180 by 120 the glyph fills 160 by 90 from (10, 10), leaving the bottom 20
    // units for the name.
    m_renderer.render(painter, QRectF(r.x() + 10, r.y() + 10, r.width() - 20, r.height() - 30));

    const OmScreen shown = screen();
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap;
    if (!shown.isNull()) {
        QString content;
        if (shown.hasCamera()) {
            const OmCamera camera = shown.camera();
            const QString server = camera.connection() ? camera.connection()->server().name() : QString();
            content = server + QStringLiteral(" > ") + camera.name();
        } else if (shown.hasGroup()) {
            const OmGroup group = shown.group();
            const QString server = group.connection() ? group.connection()->server().name() : QString();
            content = server + QStringLiteral(" > ") + group.name();
        }
        painter->drawText(QRectF(r.x() + 20, r.y() + 20, r.width() - 40, r.height() - 65), flags, content);
    }
    // A question mark at full opacity means that the screen was known and has since gone from the
    // list; while waiting it is drawn dimmed.
    painter->drawText(QRectF(r.x(), r.y() + r.height() - 20, r.width(), 20), flags,
                      shown.isNull() ? QStringLiteral("?") : shown.name());
    if (m_focused) {
        painter->setPen(QPen(Qt::white, 1, Qt::SolidLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r);
        painter->setBrush(Qt::transparent);
        // Outlines the 10 by 10 corner that mousePressEvent treats as the resize handle; the two
        // sizes have to agree.
        painter->drawRect(QRectF(QPointF(r.width() - 10, r.height() - 10), QPointF(r.width(), r.height())));
    }
}

bool ScreensViewItem::acceptsDrop(const QMimeData *data) const
{
    OmConnection *owner = node();
    const QUuid root = m_context ? m_context->server().id() : QUuid();
    if (!data || !owner)
        return false;
    if (data->hasFormat(QLatin1String(OmCameraRef::mimeType))) {
        const OmCameraRef camera = OmCameraRef::fromByteArray(data->data(QLatin1String(OmCameraRef::mimeType)));
        // A screen of the master shows a camera of any node; a node's screen its own cameras.
        return camera.rootId() == root && (owner->isMaster() || camera.nodeId() == owner->nodeId());
    }
    if (data->hasFormat(QLatin1String(OmGroupRef::mimeType))) {
        const OmGroupRef group = OmGroupRef::fromByteArray(data->data(QLatin1String(OmGroupRef::mimeType)));
        // Stricter than for cameras: a mosaic must belong to the screen's own node, even when that
        // node is the master.
        return group.rootId() == root && group.nodeId() == owner->nodeId();
    }
    return false;
}

bool ScreensViewItem::handleDrop(const QMimeData *data)
{
    if (!acceptsDrop(data))
        return false;
    // node() is not null here, since acceptsDrop refuses a drop without one.
    OmScreens *screens = node()->screens();
    if (!screens)
        return false;
    // The camera format is tested first, as in acceptsDrop, so data carrying both formats is
    // applied by the same rule that admitted it.
    if (data->hasFormat(QLatin1String(OmCameraRef::mimeType)))
        screens->setCamera(m_screenRef, OmCameraRef::fromByteArray(data->data(QLatin1String(OmCameraRef::mimeType))));
    else
        screens->setGroup(m_screenRef, OmGroupRef::fromByteArray(data->data(QLatin1String(OmGroupRef::mimeType))));
    return true;
}

void ScreensViewItem::dragEnterEvent(QGraphicsSceneDragDropEvent *event)
{
    event->setAccepted(acceptsDrop(event->mimeData()));
}

void ScreensViewItem::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    if (handleDrop(event->mimeData()))
        event->accept();
    else
        QGraphicsObject::dropEvent(event);
}

void ScreensViewItem::focusInEvent(QFocusEvent *)
{
    m_focused = true;
    update();
}

void ScreensViewItem::focusOutEvent(QFocusEvent *)
{
    m_focused = false;
    update();
}

void ScreensViewItem::keyPressEvent(QKeyEvent *event)
{
    if (!event->matches(QKeySequence::Delete))
        return;
    // Removal hands ownership back to this code, hence the deleteLater() below; deletion is
    // deferred because the item is still handling its own key event. Once out of the scene, it is
    // no longer among the items the board saves.
    if (scene())
        scene()->removeItem(this);
    scheduleSave();
    deleteLater();
}

void ScreensViewItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsObject::mousePressEvent(event);
    const QPointF at = event->pos();
    // For a 180 by 120 item, a press beyond x 170 and y 110 starts resizing.
    if (at.x() > m_rect.width() - 10 && at.y() > m_rect.height() - 10) {
        m_resizing = true;
        m_lastPoint = at;
    }
    if (!scene())
        return;
    const QList<QGraphicsItem *> items = scene()->items(Qt::DescendingOrder);
    if (items.isEmpty())
        return;
    QGraphicsItem *top = items.first();
    // Brings the pressed item to the front without ever-growing values. With all items at 0, the
    // pressed one gets 1. Pressing another then makes front 1, sets the old top to min(1, 0) = 0
    // and the new one to 1.
    const qreal front = qMax(top->zValue(), qreal(1.0));
    top->setZValue(qMin(front, zValue()));
    setZValue(qMax(zValue(), front));
}

void ScreensViewItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_resizing) {
        const QPointF p = event->pos();
        const QPointF l = m_lastPoint;
        const qreal w = m_rect.width();
        const qreal h = m_rect.height();
        // The side follows the pointer's step: 180 wide, moving from 175 to 165 gives 170. At the
        // minimum of 42 it stays put until the last point is back past 32, so a pointer returning
        // from far inside does not widen the item before it reaches the edge again. Height works
        // the same way on its own.
        const qreal width = (w > MinimumSide || l.x() > w - 10) ? qMax(w - (l.x() - p.x()), MinimumSide) : MinimumSide;
        const qreal height = (h > MinimumSide || l.y() > h - 10) ? qMax(h - (l.y() - p.y()), MinimumSide) : MinimumSide;
        setRect(QRectF(0, 0, width, height));
        m_lastPoint = p;
        // Skips the base class, which would move the item along with the resize.
        return;
    }
    QGraphicsObject::mouseMoveEvent(event);
    // The base class has already moved the item; this pulls it back to the origin's side lines,
    // with no limit to the right or below.
    if (x() < 0)
        setX(0);
    if (y() < 0)
        setY(0);
}

void ScreensViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsObject::mouseReleaseEvent(event);
    m_resizing = false;
    scheduleSave();
}

QJsonValue ScreensViewItem::saveState() const
{
    return QJsonObject{
        {QStringLiteral("point"), QJsonObject{{QStringLiteral("x"), pos().x()}, {QStringLiteral("y"), pos().y()}}},
        {QStringLiteral("rect"), QJsonObject{{QStringLiteral("x"), m_rect.x()},
                                             {QStringLiteral("y"), m_rect.y()},
                                             {QStringLiteral("w"), m_rect.width()},
                                             {QStringLiteral("h"), m_rect.height()}}},
        {QStringLiteral("screenRef"), m_screenRef.toJson()}};
}

void ScreensViewItem::restoreState(const QJsonValue &state)
{
    const QJsonObject object = state.toObject();
    const QJsonObject point = object.value(QStringLiteral("point")).toObject();
    // Missing values read as 0, so an empty object puts the item at the origin and, through the
    // size check below, at 180 by 120.
    setPos(point.value(QStringLiteral("x")).toDouble(), point.value(QStringLiteral("y")).toDouble());
    const QJsonObject rect = object.value(QStringLiteral("rect")).toObject();
    QRectF restored(rect.value(QStringLiteral("x")).toDouble(), rect.value(QStringLiteral("y")).toDouble(),
                    rect.value(QStringLiteral("w")).toDouble(), rect.value(QStringLiteral("h")).toDouble());
    // An item without a size could never be seen, clicked or deleted again.
    if (restored.width() <= 0 || restored.height() <= 0)
        restored = defaultRect();
    setRect(restored);
    OmScreenRef ref;
    ref.fromJson(object.value(QStringLiteral("screenRef")));
    setScreen(ref);
}

// Writes the same keys as saveState, so restoreState reads converted and current items alike. An
// old version or a truncated item gives an empty object.
QJsonObject ScreensViewItem::stateFromLegacy(const QByteArray &bytes)
{
    QDataStream in(bytes);
    quint32 version = 0;
    in >> version;
    if (in.status() != QDataStream::Ok || version < FirstVersion)
        return QJsonObject();
    // Set before the point and rectangle are read, because the stream version governs how Qt types
    // are decoded.
    in.setVersion(QDataStream::Qt_5_0);
    QPointF point;
    QRectF rect;
    OmScreenRef ref;
    in >> point >> rect >> ref;
    if (in.status() != QDataStream::Ok)
        return QJsonObject();
    return QJsonObject{
        {QStringLiteral("point"), QJsonObject{{QStringLiteral("x"), point.x()}, {QStringLiteral("y"), point.y()}}},
        {QStringLiteral("rect"), QJsonObject{{QStringLiteral("x"), rect.x()},
                                             {QStringLiteral("y"), rect.y()},
                                             {QStringLiteral("w"), rect.width()},
                                             {QStringLiteral("h"), rect.height()}}},
        {QStringLiteral("screenRef"), ref.toJson()}};
}
