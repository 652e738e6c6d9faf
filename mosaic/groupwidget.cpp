#include "groupwidget.h"

#include "grouplayout.h"

#include <QVBoxLayout>

GroupWidget::GroupWidget(QWidget *parent) : QWidget(parent), m_grid(new GroupLayout)
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addLayout(m_grid, 1);
}

void GroupWidget::updateHeaderVisibility()
{
}

void GroupWidget::onJoystickButton(int button)
{
}
