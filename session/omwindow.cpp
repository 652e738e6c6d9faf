/*
 * Compares the old and new window state on each state change to choose the signal that follows
 * shownChanged.
 */
#include "session/omwindow.h"

#include <QWindowStateChangeEvent>

OmWindow::OmWindow() : QWidget(nullptr)
{
}

void OmWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
    const Qt::WindowStates now = windowState();
    emit shownChanged();
    // Whatever is neither newly full screen nor newly minimised counts as normal, such as
    // minimised to maximised.
    if ((now & Qt::WindowFullScreen) && !(before & Qt::WindowFullScreen))
        emit shownFullScreen();
    else if (!(now & Qt::WindowMinimized) || (before & Qt::WindowMinimized))
        emit shownNormal();
    else
        emit shownMinimized();
}
