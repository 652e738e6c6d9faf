/*
 * Gives map items their shared behaviour: geometry with a label below, painting, blinking, moving,
 * resizing, dragging out and the context menu. Two flags steer most of it: an unlocked item can be
 * moved, resized and removed, while a locked one outside edit mode can be opened or dragged.
 * Derived classes paint through paintIcon(), paintLabel() and paintSelection(), in that order, and
 * extend buildMenu() and mimeData(). Changes of the rectangle or the name go through
 * updateTextRect(), because the label is part of the bounds.
 */
#include "maps/mapitem.h"

#include "maps/mapsvgrenderer.h"
#include "session/context.h"

#include <QApplication>
#include <QDrag>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QSvgRenderer>

#include <cmath>

namespace {
// The badge disc is 720 units wide; the icon sits in its inner 626 by 538 units.
constexpr double badgeWidthRatio = 1.1501597444089458;
constexpr double badgeHeightRatio = 1.338289962825279;
// In view pixels; divided by viewScale() it gives item units, so the handle keeps its size on
// screen at any zoom.
constexpr double handleSide = 10.0;
}

MapItem::MapItem(const QSharedPointer<Context> &context, MapSvgRenderer *renderer,
                 QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_context(context)
    , m_renderer(renderer)
{
    m_blinkTimer.setInterval(200);
    connect(&m_blinkTimer, &QTimer::timeout, this, &MapItem::onBlinkTick);
}

// The range test relies on the type values of the map items lying together between these two; a
// new kind has to be numbered inside them to be recognised.
MapItem *MapItem::cast(QGraphicsItem *item)
{
    return item && item->type() >= BackgroundType && item->type() <= CameraPtzPresetType
               ? static_cast<MapItem *>(item)
               : nullptr;
}

QRectF MapItem::boundingRect() const
{
    return m_rect.united(m_textRect);
}

void MapItem::setRect(const QRect &r)
{
    // The scene has to hear of the change while boundingRect() still returns the old area, or the
    // item may leave traces behind.
    prepareGeometryChange();
    m_rect = QRectF(r.x(), r.y(), r.width(), r.height());
    updateTextRect();
}

void MapItem::setText(const QString &text)
{
    prepareGeometryChange();
    m_name = text;
    updateTextRect();
}

// Centres the text below the icon with a margin of 7 at the sides and 3 above and below. For a 50
// by 50 rectangle at (0, 0) and text bounds of (0, -10, 30, 13) the box is (3, 53, 44, 19). An
// empty name is measured as "?", the text paintLabel() draws for it.
QRectF MapItem::labelBox(const QRectF &rect, const QString &name)
{
    const QFontMetrics metrics{QFont()};
    const QRect b = metrics.boundingRect(name.isEmpty() ? QStringLiteral("?") : name);
    return QRectF(rect.x() + 0.5 * rect.width() - 0.5 * b.width() + b.x() - 7,
                  rect.y() + rect.height() + 16 + b.y() - 3, b.width() + 14, b.height() + 6);
}

void MapItem::updateTextRect()
{
    m_textRect = labelBox(m_rect, m_name);
}

// The factors give one side's change from the other's: 200 by 100 yields 2 and 0.5. A zero divisor
// yields 1.
void MapItem::setImageRatio(double width, double height)
{
    m_ratioW = height == 0 ? 1.0 : width / height;
    m_ratioH = width == 0 ? 1.0 : height / width;
}

void MapItem::mimeData(QMimeData *)
{
}

// Starts from an empty menu, so an override has to call this before adding its own entries. The
// entries reflect the lock and edit state at this moment; setLocked() does not rebuild them.
void MapItem::buildMenu()
{
    m_menu.clear();
    if (!m_locked && editMode) {
        connect(m_menu.addAction(tr("Remove")), &QAction::triggered, this, [this] {
            // The menu may have been built before the view locked the item.
            if (!m_locked)
                removeFromMap();
        });
    }
}

bool MapItem::addOpenActions(const std::function<void()> &open,
                             const std::function<void()> &openInNewWindow)
{
    if (!m_locked || editMode)
        return false;
    connect(m_menu.addAction(tr("Open")), &QAction::triggered, this, open);
    connect(m_menu.addAction(tr("Open In New Window")), &QAction::triggered, this,
            openInNewWindow);
    return true;
}

void MapItem::removeFromMap()
{
    // Taking an item out of the scene hands its ownership back, so it has to delete itself. This
    // is deferred, because the call can come from the item's own key handler or menu action, and
    // receivers of removed() still need a valid pointer.
    if (scene())
        scene()->removeItem(this);
    emit removed(this);
    deleteLater();
}

void MapItem::setLocked(bool lock)
{
    if (lock) {
        // setFlags() replaces the whole set, so locking also takes away moving and keyboard focus.
        setFlags(QGraphicsItem::ItemIsSelectable);
        m_locked = true;
        m_resizing = false;
    } else {
        setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable
                 | QGraphicsItem::ItemIsFocusable);
        m_locked = false;
    }
}

void MapItem::startBlink()
{
    m_blinkCount = blinkTicks;
    m_blinkTimer.start();
}

void MapItem::onBlinkTick()
{
    // Counts down to 0, an even number, so the derived items end a blink with their icon visible.
    if (--m_blinkCount <= 0) {
        m_blinkCount = 0;
        m_blinkTimer.stop();
    }
    update();
}

double MapItem::viewScale() const
{
    if (!scene() || scene()->views().isEmpty())
        return 1.0;
    const double s = scene()->views().constFirst()->transform().m11();
    // A degenerate transform would make the handle infinitely large.
    return s > 0 && std::isfinite(s) ? s : 1.0;
}

void MapItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    paintIcon(painter, nullptr);
    paintLabel(painter);
    paintSelection(painter);
}

void MapItem::paintIcon(QPainter *painter, QSvgRenderer *icon)
{
    const double x = m_rect.x(), y = m_rect.y(), w = m_rect.width(), h = m_rect.height();
    if (m_badge) {
        const double dx = w - w / badgeWidthRatio;
        const double dy = h - h / badgeHeightRatio;
        m_iconRect = QRectF(x + dx, y + dy, w - 2 * dx, h - 2 * dy);
        // Drawn before the icon, which would otherwise be covered.
        if (m_renderer)
            m_renderer->badge()->render(painter, m_rect);
    } else {
        m_iconRect = m_rect.adjusted(15, 15, -15, -15);
    }
    // The painter keeps this opacity, so the icon and the label drawn later are dimmed too, while
    // the badge above is not.
    if (m_locked && editMode)
        painter->setOpacity(0.65);
    if (icon)
        icon->render(painter, m_iconRect);
}

void MapItem::paintLabel(QPainter *painter)
{
    painter->setBrush(QColor(0, 0, 0, 60));
    painter->setPen(QColor(0, 0, 0, 10));
    painter->drawRoundedRect(m_textRect, 3, 3);
    painter->setPen(QPen(QBrush(Qt::white), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawText(m_textRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap,
                      m_name.isEmpty() ? QStringLiteral("?") : m_name);
    painter->setBackgroundMode(Qt::TransparentMode);
}

void MapItem::paintSelection(QPainter *painter)
{
    // A locked item shows no selection frame unless it is a camera, and the resize handle below
    // appears only when unlocked.
    if (!isSelected() || (m_locked && type() != CameraType))
        return;
    const double s = viewScale();
    painter->setPen(QPen(QBrush(QColor(0x66, 0x66, 0xff)), 4.0, Qt::SolidLine, Qt::SquareCap,
                         Qt::BevelJoin));
    painter->drawRect(m_rect);
    if (!m_locked) {
        const double w = m_rect.width(), h = m_rect.height();
        const int side = int(handleSide / s);
        painter->drawRect(QRect(int(w - handleSide / s), int(h - handleSide / s), side, side));
    }
}

void MapItem::focusInEvent(QFocusEvent *event)
{
    QGraphicsObject::focusInEvent(event);
    update();
}

void MapItem::focusOutEvent(QFocusEvent *event)
{
    QGraphicsObject::focusOutEvent(event);
    update();
}

void MapItem::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Delete) && !m_locked && hasFocus()) {
        event->accept();
        removeFromMap();
    }
}

void MapItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsObject::mousePressEvent(event);
    const QPointF p = mapFromScene(event->scenePos());
    const double s = viewScale();
    // Only remembers where the button went down; mouseMoveEvent() starts the drag once the pointer
    // has gone far enough.
    if (m_locked && !editMode && m_draggable && event->button() == Qt::LeftButton) {
        m_dragStart = event->pos();
        return;
    }
    const QRectF r = rect();
    // The same corner that paintSelection() marks: on a 50 by 50 item at scale 1, both coordinates
    // have to be above 40.
    if (event->button() == Qt::LeftButton && !m_locked && p.x() > r.width() - handleSide / s
        && p.y() > r.height() - handleSide / s) {
        m_resizing = true;
        m_resizeLast = p;
    }
}

// The axis with the larger movement leads and the other side follows by its ratio. From 100 by 50
// with rh 0.5, moving from (98, 48) to (108, 50) gives 110 by 55. When the leading side is already
// at its minimum, the item stays a minimum square until the pointer is back at the handle.
QSizeF MapItem::resizedSize(const QSizeF &size, const QPointF &last, const QPointF &p,
                            double rw, double rh, double handle)
{
    const double w = size.width(), h = size.height();
    const double dx = last.x() - p.x();
    const double dy = last.y() - p.y();
    if (std::abs(dx) >= std::abs(dy)) {
        if (w > minimumSide || last.x() > w - handle)
            return QSizeF(std::max(w - dx, minimumSide), std::max(h - dx * rh, minimumSide));
    } else if (h > minimumSide || last.y() > h - handle) {
        return QSizeF(std::max(w - dy * rw, minimumSide), std::max(h - dy, minimumSide));
    }
    return QSizeF(minimumSide, minimumSide);
}

void MapItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // While resizing, the base class is not called, since it would move the item at the same time.
    if (!m_resizing) {
        if (m_locked && !editMode && m_draggable && (event->buttons() & Qt::LeftButton)
            && (event->pos() - m_dragStart).manhattanLength() > QApplication::startDragDistance()) {
            auto *drag = new QDrag(this);
            auto *data = new QMimeData;
            mimeData(data);
            // The drag takes ownership of the data, and exec() returns only when the drag has
            // ended.
            drag->setMimeData(data);
            drag->exec(Qt::MoveAction);
            return;
        }
        QGraphicsObject::mouseMoveEvent(event);
        return;
    }
    const QPointF p = event->pos();
    // With a badge both sides change by the same amount; otherwise the image's proportions apply.
    const double rw = m_badge ? 1.0 : m_ratioW;
    const double rh = m_badge ? 1.0 : m_ratioH;
    const QSizeF size = resizedSize(m_rect.size(), m_resizeLast, p, rw, rh,
                                    handleSide / viewScale());
    prepareGeometryChange();
    m_rect = QRectF(QPointF(0, 0), size);
    updateTextRect();
    // The next step is measured from here, as the new size already contains this one.
    m_resizeLast = p;
}

void MapItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsObject::mouseReleaseEvent(event);
    m_resizing = false;
    // Sent on every release, after a plain click as well as after a move or resize.
    emit itemMoved(this);
}

void MapItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    setCursor(Qt::ArrowCursor);
    QGraphicsObject::hoverEnterEvent(event);
}

void MapItem::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    // True for a locked item outside edit mode and an unlocked one in it, the two states for which
    // menu entries are built.
    if (m_locked != editMode && !m_menu.isEmpty())
        m_menu.exec(event->screenPos());
}

// Only one kind of news is handled per call, with added first. A removed object merely hides its
// item, so the reference survives and the item can return with a fresh label; an update does not
// show a hidden item.
void MapItem::followNews(bool added, bool updated, bool removed,
                         const std::function<void()> &updateText)
{
    if (added) {
        if (!isVisible()) {
            updateText();
            show();
        }
    } else if (updated) {
        updateText();
        update();
    } else if (removed && isVisible()) {
        hide();
    }
}
