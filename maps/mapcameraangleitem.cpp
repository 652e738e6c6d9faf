/*
 * Draws a camera's field of view as a pie behind its map item and lets the user turn, lengthen and
 * widen it with two handles. The shape rests on three values: direction, the starting edge in
 * degrees; angle, the opening clockwise from there; and range, the wanted radius. Painting, handle
 * positions and hit tests all derive from them. A press on a handle picks the drag mode, moves
 * rewrite the values, and the release ends the drag and reports through the camera item.
 */
#include "maps/mapcameraangleitem.h"

#include "maps/mapcameraitem.h"
#include "model/omcamera.h"

#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QtMath>

#include <cmath>

MapCameraAngleItem::MapCameraAngleItem(MapCameraItem *parent)
    : QGraphicsObject(parent)
    , cameraItem(parent)
    , range(2 * parent->rect().width())
{
    // Being a child, the cone moves with the camera item, but this flag draws it underneath. The
    // parent's rect must be set by now, since the initial range is twice its width.
    setFlags(QGraphicsItem::ItemStacksBehindParent);
}

QPointF MapCameraAngleItem::centre() const
{
    return cameraItem->rect().center();
}

// The cone is never drawn shorter than 1.1 times the camera item's width.
double MapCameraAngleItem::minimumRadius() const
{
    return cameraItem->rect().width() * 2.2 * 0.5;
}

double MapCameraAngleItem::radius() const
{
    // A drag stores the raw pointer distance in range, so the minimum has to be applied on reading
    // too. With a camera item 40 wide, a range of 30 is drawn as 44.
    const double m = minimumRadius();
    return range - m < 0 ? m : range;
}

void MapCameraAngleItem::setRange(double r)
{
    prepareGeometryChange();
    const double m = minimumRadius();
    range = r - m < 0 ? m : r;
}

void MapCameraAngleItem::setDirection(double d)
{
    // The bounding rectangle spans the full circle and does not depend on the direction; the call
    // is here for the repaint it schedules.
    prepareGeometryChange();
    // Values out of range are clamped, not wrapped: 270 becomes 180.
    direction = d > 180 ? 180 : d < -180 ? -179 : d;
}

void MapCameraAngleItem::setAngle(double a)
{
    prepareGeometryChange();
    angle = a > 360 ? 360 : a < 0 ? 0 : a;
}

QRectF MapCameraAngleItem::coneRect() const
{
    const QPointF c = centre();
    const double r = radius();
    return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
}

QRectF MapCameraAngleItem::boundingRect() const
{
    return coneRect().adjusted(-5, -5, 5, 5);
}

QRectF MapCameraAngleItem::paintedSceneRect()
{
    // At granularity 1 Qt finds the region by painting the item into a mask, so the result fits
    // the visible cone and handles. At the default of 0 it would be the rectangle of the full
    // circle.
    setBoundingRegionGranularity(1.0);
    return boundingRegion(sceneTransform()).boundingRect();
}

QPointF MapCameraAngleItem::arcPoint(double degrees) const
{
    const double t = qDegreesToRadians(degrees);
    return centre() + radius() * QPointF(std::cos(t), std::sin(t));
}

QRectF MapCameraAngleItem::directionHandleRect() const
{
    // This handle sits in the middle of the arc, the other at its far edge: direction 30 and angle
    // 60 put them at 60 and 90 degrees.
    const QPointF p = arcPoint(direction + angle / 2);
    return QRectF(p.x() - 5, p.y() - 5, 10, 10);
}

QRectF MapCameraAngleItem::angleHandleRect() const
{
    const QPointF p = arcPoint(direction + angle);
    return QRectF(p.x() - 6, p.y() - 6, 12, 12);
}

QPointF MapCameraAngleItem::angleLabelPos(const QString &text, const QFont &font) const
{
    const QFontMetricsF metrics(font);
    const double tw = metrics.horizontalAdvance(text);
    const double th = metrics.height();
    const double t = qDegreesToRadians(direction + angle / 2);
    const double r = radius() - 10;
    const QPointF p = centre() + r * QPointF(std::cos(t), std::sin(t));
    // Text grows right and up from its position. On the right side it is moved left by up to its
    // width, in the upper half down by up to its height, so it stays towards the centre; elsewhere
    // it needs no shift.
    return p - QPointF(std::max(0.0, tw * std::cos(t)), std::min(0.0, th * std::sin(t)));
}

QColor MapCameraAngleItem::stateColor(const OmCamera &camera)
{
    // The first match wins, so a disconnected camera is grey whatever else holds, and an alarm
    // hides the recording colour.
    if (!camera.isConnected())
        return QColor(127, 127, 127, 60);
    if (camera.hasRecordingError())
        return QColor(244, 164, 39, 60);
    if (camera.isInAlarm())
        return QColor(208, 1, 27, 60);
    if (camera.isRecordingForced())
        return QColor(246, 166, 35, 60);
    if (camera.isRecording())
        return QColor(126, 211, 33, 60);
    return QColor(109, 156, 176, 100);
}

void MapCameraAngleItem::applyStateColors(QPainter *painter) const
{
    painter->setPen(QPen(QBrush(QColor(0xbd, 0xcc, 0xf4)), 1.0, Qt::DotLine, Qt::SquareCap,
                         Qt::BevelJoin));
    painter->setBrush(stateColor(cameraItem->camera()));
}

void MapCameraAngleItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    applyStateColors(painter);
    // Qt counts pie angles counter-clockwise in sixteenths of a degree, while here they grow
    // clockwise because y points down; hence the factor -16. Direction 30 and angle 60 give -480
    // and -960.
    painter->drawPie(coneRect(), int(-16 * direction), int(-16 * angle));
    if (!((cameraItem->isSelected() && !cameraItem->isLocked()) || draggingAngle
          || draggingDirection))
        return;
    // The handles reuse the state colour left in the brush by applyStateColors(), made nearly
    // opaque.
    QColor handle = painter->brush().color();
    handle.setAlpha(254);
    painter->setBrush(handle);
    painter->setPen(QPen(QBrush(Qt::white), 1.0));
    painter->drawRect(directionHandleRect());
    painter->drawEllipse(angleHandleRect());
    QFont font = painter->font();
    font.setPixelSize(11);
    painter->setFont(font);
    const QString text = QString::number(angle, 'f', 0) + QStringLiteral(" °");
    painter->drawText(angleLabelPos(text, font), text);
}

void MapCameraAngleItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // The base class runs first because it may ignore the event; accept() below then has the last
    // word and keeps the following moves coming to this item.
    QGraphicsObject::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || cameraItem->isLocked())
        return;
    const QPointF p = mapFromScene(event->scenePos());
    // The angle handle is tested first. At angle 0 it covers the direction handle completely, and
    // a closed cone could not be opened again if the other one won.
    if (angleHandleRect().contains(p)) {
        draggingAngle = true;
    } else if (directionHandleRect().contains(p)) {
        draggingDirection = true;
    } else {
        event->ignore();
        return;
    }
    event->accept();
    cameraItem->setFocus(Qt::MouseFocusReason);
}

double MapCameraAngleItem::clockwiseAngle(const QPointF &c, const QPointF &p)
{
    // The distance divides below, so p must differ from c; mouseMoveEvent() makes sure of it.
    // Results run from 0 to below 360: a point up and to the right at 45 degrees gives 315, one
    // straight above 270.
    const double d = std::hypot(p.x() - c.x(), p.y() - c.y());
    const bool above = p.y() < c.y();
    if (p.x() > c.x()) {
        const double a = qRadiansToDegrees(std::acos((p.x() - c.x()) / d));
        return above ? 360 - a : a;
    }
    const double a = 180 - qRadiansToDegrees(std::acos((c.x() - p.x()) / d));
    return above ? 180 + (180 - a) : a;
}

double MapCameraAngleItem::signedAngle(const QPointF &c, const QPointF &p)
{
    const double d = std::hypot(p.x() - c.x(), p.y() - c.y());
    const double a = p.x() > c.x() ? qRadiansToDegrees(std::acos((p.x() - c.x()) / d))
                                   : 180 - qRadiansToDegrees(std::acos((c.x() - p.x()) / d));
    // The same measure as clockwiseAngle(), but the upper half is negative: 315 becomes -45, which
    // suits the range of direction.
    return p.y() < c.y() ? -a : a;
}

void MapCameraAngleItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsObject::mouseMoveEvent(event);
    const QPointF p = event->pos();
    const QPointF c = centre();
    const double d = std::hypot(p.x() - c.x(), p.y() - c.y());
    // On the centre itself the pointer gives no direction: keep the cone as it is.
    if (!(d > 0))
        return;
    const double a = angle;
    if (draggingDirection) {
        prepareGeometryChange();
        range = d;
        // The pointer holds the middle of the arc, so the starting edge lies half the angle before
        // it. Pointer at -170 with angle 60 gives -200, which wraps to 160.
        double dir = signedAngle(c, p) - a / 2;
        if (dir < -180)
            dir += 360;
        direction = dir;
    } else if (draggingAngle) {
        const double phi = clockwiseAngle(c, p);
        // Brings the starting edge onto the scale of clockwiseAngle(): -30 becomes 330.
        const double start = direction > 0 ? direction : direction + 360;
        if (start > phi) {
            // The opening runs across the 0 degree line: start 330 and pointer 20 give 50.
            const double s = phi + 360 - start;
            if (a >= 0 && a < 20) {
                prepareGeometryChange();
                angle = 0;
                // With the flag cleared, further moves leave the angle alone until the next press
                // on a handle.
                draggingAngle = false;
            } else if (s >= 0 && s <= 360) {
                prepareGeometryChange();
                angle = s;
            }
        } else {
            const double s = phi - start;
            if (a > 360 - start && s < start + 20) {
                prepareGeometryChange();
                angle = 360;
                draggingAngle = false;
            } else if (s >= 0 && s <= 360) {
                prepareGeometryChange();
                angle = s;
            }
        }
    }
}

void MapCameraAngleItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsObject::mouseReleaseEvent(event);
    draggingAngle = false;
    draggingDirection = false;
    // Emitted after the flags are cleared, so a receiver that repaints sees the drag as finished.
    // It is sent on every release handled here, even if nothing changed.
    emit cameraItem->itemMoved(cameraItem);
}
