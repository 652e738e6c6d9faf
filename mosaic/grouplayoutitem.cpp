/*
 * Holds one cell of the mosaic grid, remembers its rectangle and passes on its change signal.
 * setWidget brings a cell in and takeWidget gives it up, while a cell that is displaced, or still
 * held at destruction, goes through dispose. The held pointer is guarded, so a cell deleted
 * elsewhere reads as an empty slot.
 */
#include "mosaic/grouplayoutitem.h"

#include "cells/cell.h"
#include "mosaic/grouplayout.h"

#include <QWidget>

GroupLayoutItem::GroupLayoutItem(GroupLayout *layout, int index)
    : QObject(nullptr), QLayoutItem(Qt::Alignment()), m_layout(layout), m_index(index)
{
}

GroupLayoutItem::~GroupLayoutItem()
{
    if (m_widget)
        dispose(m_widget);
}

Qt::Orientations GroupLayoutItem::expandingDirections() const
{
    return Qt::Horizontal | Qt::Vertical;
}

QRect GroupLayoutItem::geometry() const
{
    return m_geometry;
}

bool GroupLayoutItem::isEmpty() const
{
    return !m_widget;
}

QSize GroupLayoutItem::maximumSize() const
{
    return m_widget ? m_widget->maximumSize() : QSize(-1, -1);
}

QSize GroupLayoutItem::minimumSize() const
{
    return m_widget ? m_widget->minimumSize() : QSize(-1, -1);
}

void GroupLayoutItem::setGeometry(const QRect &rect)
{
    m_geometry = rect;
    if (m_widget)
        m_widget->setGeometry(rect);
}

QSize GroupLayoutItem::sizeHint() const
{
    return m_widget ? m_widget->sizeHint() : QSize(-1, -1);
}

void GroupLayoutItem::setWidget(QWidget *cell, bool notify)
{
    // The same cell may be set again: it is then placed anew, not disposed of.
    if (cell != m_widget && m_widget)
        dispose(m_widget);
    m_widget = cell;
    if (m_widget) {
        // Unique, because setting the same cell again would otherwise double each signal.
        if (auto *cell = qobject_cast<Cell *>(m_widget.data()))
            connect(cell, &Cell::contentChanged, this, &GroupLayoutItem::contentChanged, Qt::UniqueConnection);
        QWidget *host = m_layout ? m_layout->parentWidget() : nullptr;
        if (host && m_widget->parentWidget() != host)
            m_widget->setParent(host);
        // The remembered rectangle places the cell at once, without waiting for a layout pass.
        m_widget->setGeometry(m_geometry);
        m_widget->show();
        if (notify) {
            if (auto *cell = qobject_cast<Cell *>(m_widget.data()))
                cell->refresh();
            emit contentChanged();
        }
    } else if (notify) {
        emit contentChanged();
    }
}

QWidget *GroupLayoutItem::takeWidget()
{
    QWidget *cell = m_widget;
    if (cell)
        cell->disconnect(this);
    // Cleared before the signal, so that listeners already find the slot empty.
    m_widget = nullptr;
    emit contentChanged();
    return cell;
}

void GroupLayoutItem::dispose(QWidget *cell)
{
    // Disconnected first, so that nothing the cell emits while stopping reaches this slot.
    cell->disconnect(this);
    if (auto *held = qobject_cast<Cell *>(cell))
        held->stop();
    cell->hide();
    cell->deleteLater();
}
