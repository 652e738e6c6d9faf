#include "omwindow.h"

OmWindow::OmWindow(QWidget *parent) : QMainWindow(parent)
{
}

void OmWindow::joystickButtonPressed(int button)
{
}

void OmWindow::joystickAxesMoved(int x, int y, int z)
{
}
