#include "expservermenu.h"

#include "context.h"

ExpServerMenu::ExpServerMenu(const QSharedPointer<Context> &context, QWidget *parent)
    : QMenu(parent), m_context(context)
{
    QAction *hide = addAction(tr("Hide slave server items"));
    hide->setCheckable(true);
    connect(hide, &QAction::triggered, this, &ExpServerMenu::hideSlaveServerItems);
}
