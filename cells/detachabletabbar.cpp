/*
 * Paints each tab in its own colours and turns a vertical drag of a tab into a request signal.
 * Press records the start point and tab, move decides when a drag has begun, and release picks the
 * target bar, resets the drag state and then emits. The bar moves no tab to another bar itself;
 * receivers of the signals do that.
 */
#include "cells/detachabletabbar.h"

#include "profiles/servers/omcolorinfoserver.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>

#include <cstdlib>

DetachableTabBar::DetachableTabBar(QWidget *parent) : QTabBar(parent)
{
    setDrawBase(false);
    setMovable(true);
    setToolTip(tr("Right-click : options"));
}

void DetachableTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        const QVariant data = tabData(i);
        // Tabs without data, or with data of another type, get the colours of a
        // default-constructed OmColorInfoServer.
        const OmColorInfoServer colors = data.metaType() == QMetaType::fromType<OmColorInfoServer>()
            ? data.value<OmColorInfoServer>() : OmColorInfoServer();
        option.palette.setBrush(QPalette::All, backgroundRole(), QBrush(colors.color, Qt::SolidPattern));
        option.palette.setBrush(QPalette::All, foregroundRole(), QBrush(colors.textColor, Qt::SolidPattern));
        style()->drawControl(QStyle::CE_TabBarTab, &option, &painter, this);
    }
}

void DetachableTabBar::mousePressEvent(QMouseEvent *event)
{
    QTabBar::mousePressEvent(event);
    m_pressPosition = event->position().toPoint();
    m_dragging = false;
    m_pressedIndex = tabAt(m_pressPosition);
}

void DetachableTabBar::mouseMoveEvent(QMouseEvent *event)
{
    QTabBar::mouseMoveEvent(event);
    if (m_pressedIndex < 0)
        return;
    // Only vertical travel counts, up or down, because sideways movement is QTabBar's own
    // reordering.
    const int distance = std::abs(event->position().toPoint().y() - m_pressPosition.y());
    if (distance < QApplication::startDragDistance())
        return;
    m_dragging = true;
    // Override cursors form a stack, so repeated moves must push only one.
    if (!m_overrideCursor) {
        QApplication::setOverrideCursor(Qt::DragMoveCursor);
        m_overrideCursor = true;
    }
}

void DetachableTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    QTabBar::mouseReleaseEvent(event);
    if (!m_dragging) {
        m_pressedIndex = -1;
        return;
    }
    // The deepest widget under the cursor may be a child of a bar (its scroll buttons, a tab's
    // close button): the bar that holds it is the target. A release over this bar does nothing.
    DetachableTabBar *target = barAt(QApplication::widgetAt(event->globalPosition().toPoint()));
    // Reordering during the drag can make the pressed index stale, so the current tab is reported.
    const int index = currentIndex();
    // The state is reset before emitting, so receivers see isDragging() as false.
    endDrag();
    if (target) {
        // The last remaining tab is never offered for detaching, but it may still be attached to
        // another bar.
        if (target != this)
            emit target->tabAttachRequested(this, index);
    } else if (count() > 1) {
        emit tabDetachRequested(index);
    }
}

DetachableTabBar *DetachableTabBar::barAt(QWidget *widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (auto *bar = qobject_cast<DetachableTabBar *>(widget))
            return bar;
    }
    return nullptr;
}

void DetachableTabBar::endDrag()
{
    m_dragging = false;
    m_pressedIndex = -1;
    if (m_overrideCursor) {
        QGuiApplication::restoreOverrideCursor();
        m_overrideCursor = false;
    }
}
