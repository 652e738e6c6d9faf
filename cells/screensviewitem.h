#pragma once

#include "model/omscreen.h"
#include "model/omscreenref.h"

#include <QGraphicsObject>
#include <QMetaObject>
#include <QSharedPointer>
#include <QSvgRenderer>

class Context;
class OmConnection;
class QMimeData;

// One display screen of the server's monitor wall on the screens board: the screen glyph with
// the screen's name and what it shows now. It is moved and resized by the operator, deleted with
// the Delete key, and takes cameras and server mosaics dropped on it, which the server is asked
// to show on that screen.
class ScreensViewItem : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit ScreensViewItem(const QSharedPointer<Context> &context, QGraphicsItem *parent = nullptr);
    ~ScreensViewItem() override;

    static constexpr qreal MinimumSide = 42;
    static QRectF defaultRect() { return QRectF(0, 0, 180, 120); }

    void setScreen(const OmScreenRef &ref);
    const OmScreenRef &screenRef() const { return m_screenRef; }
    OmScreen screen() const;
    // True while the screen is not known yet: the item waits for it.
    bool isPending() const { return bool(m_pending); }

    QJsonValue saveState() const;
    void restoreState(const QJsonValue &state);
    static QJsonObject stateFromLegacy(const QByteArray &bytes);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    QRectF boundingRect() const override { return m_rect; }
    virtual void setRect(const QRectF &rect);

    // The drop rules of the item, as its events apply them (a test's drop has no event).
    bool acceptsDrop(const QMimeData *data) const;
    bool handleDrop(const QMimeData *data);

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    OmConnection *node() const;

    QSharedPointer<Context> m_context;
    OmScreenRef m_screenRef;
    QRectF m_rect = defaultRect();
    bool m_resizing = false;
    QPointF m_lastPoint;
    bool m_focused = false;
    QMetaObject::Connection m_pending;
    // Repaints on changes of the screens once the screen is known; one, replaced per binding.
    QMetaObject::Connection m_repaint;
    QSvgRenderer m_renderer;
};
