/*
 * Answers a tooltip event with the tooltip of the action under the pointer and leaves other events
 * to QMenu.
 */
#include "core/menuwithtooltips.h"

#include <QHelpEvent>
#include <QToolTip>

MenuWithTooltips::MenuWithTooltips(QWidget *parent) : QMenu(parent)
{
}

MenuWithTooltips::MenuWithTooltips(const QString &title, QWidget *parent) : QMenu(title, parent)
{
}

bool MenuWithTooltips::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QAction *action = actionAt(help->pos());
        // QAction falls back to its own text when no tooltip was set, so few actions have an empty
        // one.
        if (action && !action->toolTip().isEmpty()) {
            QToolTip::showText(help->globalPos(), action->toolTip());
            return true;
        }
    }
    return QMenu::event(event);
}
