#include "serverwidget.h"

#include "clientshell.h"

ServerWidget::ServerWidget(QWidget *parent) : QWidget(parent)
{
}

void ServerWidget::setTreeVisible(bool visible)
{
    m_treeVisible = visible;
    if (ClientShell *shell = ClientShell::instance())
        shell->scheduleSave();
}

void ServerWidget::setEventWidgetVisible(bool visible)
{
    m_eventWidgetVisible = visible;
    if (ClientShell *shell = ClientShell::instance())
        shell->scheduleSave();
}

void ServerWidget::setContent(const GroupContent &content)
{
    m_content = content;
    emit contentChanged();
}
