/*
 * Keeps a pop-up dialog on an anchor given in global coordinates. setAnchor, anchorTo and
 * placeBelow record the point and the side, then reposition works out the corner and moves the
 * window. Showing or resizing the popup runs reposition again, because the corner depends on its
 * size.
 */
#include "records/popup.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <limits>

namespace {

// The screen that holds the point; otherwise the nearest one, so that a popup anchored off
// every screen still opens where it can be used.
QScreen *screenFor(const QPoint &point)
{
    if (QScreen *screen = QGuiApplication::screenAt(point))
        return screen;
    QScreen *nearest = QGuiApplication::primaryScreen();
    qint64 best = std::numeric_limits<qint64>::max();
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        // The distance on an axis is 0 within the screen's span: for columns 0 to 1919, a point at
        // 2000 is 81 away. Comparing squares in 64 bits needs no root and does not overflow.
        const qint64 dx = qMax(qMax(area.left() - point.x(), point.x() - area.right()), 0);
        const qint64 dy = qMax(qMax(area.top() - point.y(), point.y() - area.bottom()), 0);
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = screen;
        }
    }
    return nearest;
}

} // namespace

Popup::Popup(QWidget *parent)
    : QDialog(parent, Qt::Popup)
{
}

void Popup::setAnchor(const QPoint &point)
{
    m_anchor = point;
    m_below = false;
    reposition();
}

void Popup::placeBelow(QWidget *widget)
{
    // The row at height() is the first one under the widget; anchorTo uses the last row inside it.
    m_anchor = widget->mapToGlobal(QPoint((widget->width() - 1) / 2, widget->height()));
    m_below = true;
    reposition();
}

void Popup::anchorTo(QWidget *widget)
{
    setAnchor(widget->mapToGlobal(QPoint((widget->width() - 1) / 2, widget->height() - 1)));
}

void Popup::reposition()
{
    const int w = width();
    const int h = height();
    // With an anchor at (500, 300) and a size of 101 by 50, the popup spans columns 450 to 550
    // and, unless placed below, rows 251 to 300.
    int left = m_anchor.x() - (w - 1) / 2;
    int top = m_below ? m_anchor.y() : m_anchor.y() - (h - 1);
    const int right = left + w - 1;
    const QPoint centre((left + right) / 2, (top + top + h - 1) / 2);

    const QScreen *screen = screenFor(centre);
    if (screen) {
        const QRect area = screen->geometry();
        // The order matters for a popup larger than the screen: the last test on each axis wins,
        // which keeps its bottom row and its left column visible.
        if (top < area.top())
            top = area.top();
        if (top + h - 1 > area.bottom())
            top = area.bottom() - h + 1;
        if (right > area.right())
            left = area.right() - w + 1;
        if (left < area.left())
            left = area.left();
    }
    move(left, top);
}

void Popup::mouseReleaseEvent(QMouseEvent *event)
{
    if (!QRect(0, 0, width(), height()).contains(event->position().toPoint()))
        reject();
}

void Popup::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    reposition();
}

void Popup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    reposition();
}
