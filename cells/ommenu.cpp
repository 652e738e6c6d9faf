/*
 * On release over an enabled checkable entry the action is triggered directly and QMenu's handler,
 * which would close the menu, is skipped.
 */
#include "cells/ommenu.h"

#include <QAction>

OmMenu::OmMenu(QWidget *parent) : QMenu(parent)
{
}

OmMenu::OmMenu(const QString &title, QWidget *parent) : QMenu(title, parent)
{
}

void OmMenu::mouseReleaseEvent(QMouseEvent *event)
{
    QAction *action = activeAction();
    if (action && action->isEnabled() && action->isCheckable()) {
        action->activate(QAction::Trigger);
        return;
    }
    QMenu::mouseReleaseEvent(event);
}
