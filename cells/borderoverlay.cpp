/*
 * Paints a coloured outline over the widget's area and repaints when its colour or width is set.
 */
#include "cells/borderoverlay.h"

#include <QPainter>

BorderOverlay::BorderOverlay(QWidget *parent) : QWidget(parent)
{
    setPalette(QPalette(Qt::transparent));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BorderOverlay::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void BorderOverlay::setBorderWidth(int width)
{
    m_width = width;
    update();
}

void BorderOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::transparent);
    painter.setPen(QPen(m_color, m_width));
    // The pen is centred on the edge and its outer half is clipped: width 4 shows about 2 pixels.
    painter.drawRect(rect());
}
