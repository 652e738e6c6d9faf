/*
 * Entering the label shows a pop-up window, whose show and resize events call back to have it
 * placed against the label. The placing is plain arithmetic in placePopup(), and leaving the
 * pop-up hides it.
 */
#include "cells/onhoverbutton.h"

#include "cells/ohbpopup.h"

#include <QGuiApplication>
#include <QScreen>

// The pop-up is a window without a parent, so the destructor has to delete it.
OnHoverButton::OnHoverButton(QWidget *parent) : QLabel(parent), m_popup(new OHBPopup)
{
    setAlignment(Qt::AlignCenter);
    connect(m_popup, &OHBPopup::needPosUpdate, this, &OnHoverButton::updatePopupPosition);
    connect(m_popup, &OHBPopup::mouseLeft, m_popup, &QWidget::hide);
}

OnHoverButton::~OnHoverButton()
{
    delete m_popup;
}

QWidget *OnHoverButton::popupWidget() const
{
    return m_popup->contentWidget();
}

void OnHoverButton::setPopupWidget(QWidget *widget)
{
    m_popup->setContentWidget(widget);
}

bool OnHoverButton::isPopupVisible() const
{
    return m_popup->isVisible();
}

void OnHoverButton::setPopupVisible(bool visible)
{
    m_popup->setVisible(visible);
}

void OnHoverButton::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    m_popup->show();
}

QRect OnHoverButton::placePopup(const QRect &label, const QSize &popup, int flags, const QRect &screen)
{
    const int bl = label.left();
    const int bt = label.top();
    // Edges are inclusive: left 100 and width 50 give right 149.
    const int br = bl + label.width() - 1;
    const int bb = bt + label.height() - 1;
    const int pw = popup.width();
    const int ph = popup.height();

    // A label from 100 to 119 and a height of 51 give 109 - 25 = 84.
    int top = (bt + bb) / 2 - (ph - 1) / 2;
    if (flags & AlignTops)
        top = bt;
    if (flags & AlignBottoms)
        top = bb - (ph - 1);
    int left = (bl + br) / 2 - (pw - 1) / 2;
    if (flags & AlignLefts)
        left = bl;
    if (flags & AlignRights)
        left = br - (pw - 1);

    // The order decides what stays visible when the pop-up exceeds the screen: its bottom edge and
    // its left edge.
    if (!screen.isNull()) {
        if (top < screen.top())
            top = screen.top();
        if (left + pw - 1 > screen.right())
            left = screen.right() - (pw - 1);
        if (top + ph - 1 > screen.bottom())
            top = screen.bottom() - (ph - 1);
        if (left < screen.left())
            left = screen.left();
    }
    return QRect(left, top, pw, ph);
}

void OnHoverButton::updatePopupPosition()
{
    const QRect label(mapToGlobal(QPoint(0, 0)), size());
    // The first pass is unclamped and only finds the screen under the pop-up's centre. If there is
    // none, this position stands.
    QRect placed = placePopup(label, m_popup->size(), m_popupPlacement, QRect());
    const QScreen *screen = QGuiApplication::screenAt(placed.center());
    if (screen)
        placed = placePopup(label, m_popup->size(), m_popupPlacement, screen->geometry());
    m_popup->move(placed.topLeft());
    m_popup->raise();
}
