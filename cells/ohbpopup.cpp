/*
 * Asks its owner for a position from its show and resize events, since its size may have changed,
 * and reports when the pointer has left.
 */
#include "cells/ohbpopup.h"

#include <QCursor>
#include <QHBoxLayout>

OHBPopup::OHBPopup() : QWidget(nullptr, Qt::Popup), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void OHBPopup::setContentWidget(QWidget *widget)
{
    if (m_contentWidget)
        m_layout->removeWidget(m_contentWidget);
    m_contentWidget = widget;
    if (widget)
        m_layout->addWidget(widget);
}

void OHBPopup::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit needPosUpdate();
}

void OHBPopup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    emit needPosUpdate();
}

void OHBPopup::leaveEvent(QEvent *event)
{
    // The cursor is checked too, as a leave event alone doesn't prove it is outside; both
    // positions are global.
    if (!geometry().contains(QCursor::pos()))
        emit mouseLeft();
    QWidget::leaveEvent(event);
}
