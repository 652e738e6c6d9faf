#include "serverwidget.h"

#include "app.h"

ServerWidget::ServerWidget(QWidget *parent) : QWidget(parent)
{
}

void ServerWidget::setTreeVisible(bool visible)
{
    m_treeVisible = visible;
    if (App *app = App::instance())
        app->scheduleSave();
}

void ServerWidget::setEventWidgetVisible(bool visible)
{
    m_eventWidgetVisible = visible;
    if (App *app = App::instance())
        app->scheduleSave();
}

void ServerWidget::setContent(const GroupContent &content)
{
    m_content = content;
    emit contentChanged();
}
