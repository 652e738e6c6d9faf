/*
 * Turns changes of the window state into shownNormal and shownMinimized, and gives joystick
 * handlers that do nothing until a subclass overrides them.
 */
#include "omwindow.h"

#include <QWindowStateChangeEvent>

OmWindow::OmWindow(QWidget *parent) : QMainWindow(parent)
{
}

void OmWindow::joystickButtonPressed(int)
{
}

void OmWindow::joystickAxesMoved(int, int, int)
{
}

void OmWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
    const Qt::WindowStates now = windowState();
    // Entering full screen is neither.
    if ((now & Qt::WindowFullScreen) && !(before & Qt::WindowFullScreen))
        return;
    // From normal to minimised emits shownMinimized; from full screen to normal emits shownNormal.
    if (!(now & Qt::WindowMinimized) || (before & Qt::WindowMinimized))
        emit shownNormal();
    else
        emit shownMinimized();
}
