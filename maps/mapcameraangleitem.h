#pragma once

#include <QColor>
#include <QGraphicsObject>

class MapCameraItem;
class OmCamera;

// The field of view of a camera on a map: a pie sector around the camera icon, with a handle
// at the middle of its arc that turns and lengthens it and one at its end that opens it.
class MapCameraAngleItem : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit MapCameraAngleItem(MapCameraItem *parent);

    QRectF boundingRect() const override;
    virtual QRectF coneRect() const;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;

    void setRange(double r);
    void setDirection(double d);
    void setAngle(double a);
    QRectF paintedSceneRect();

    QRectF directionHandleRect() const;
    QRectF angleHandleRect() const;
    QPointF angleLabelPos(const QString &text, const QFont &font) const;
    bool isDraggingAngle() const { return draggingAngle; }
    bool isDraggingDirection() const { return draggingDirection; }

    // The sector's fill for the camera's state, in the precedence of the camera icons.
    static QColor stateColor(const OmCamera &camera);
    // The clockwise angle of p around c in [0, 360) and the signed one in (-180, 180];
    // both need p away from c.
    static double clockwiseAngle(const QPointF &c, const QPointF &p);
    static double signedAngle(const QPointF &c, const QPointF &p);

    MapCameraItem *const cameraItem;
    double direction = 10.0;
    double angle = 90.0;
    double range = 0.0;
    double rangeRatio = 2.0;
    bool draggingAngle = false;
    bool draggingDirection = false;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QPointF centre() const;
    double minimumRadius() const;
    double radius() const;
    QPointF arcPoint(double degrees) const;
    void applyStateColors(QPainter *painter) const;
};
