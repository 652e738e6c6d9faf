#include "groupwidget.h"

GroupWidget::GroupWidget(QWidget *parent) : QWidget(parent)
{
}

void GroupWidget::updateHeaderVisibility()
{
}

void GroupWidget::onJoystickButton(int button)
{
}
