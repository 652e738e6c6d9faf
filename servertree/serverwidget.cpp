#include "serverwidget.h"

#include "clientshell.h"
#include "groupwidget.h"
#include "groupwidgetplaceholder.h"

#include <QStackedLayout>

ServerWidget::ServerWidget(const QSharedPointer<Context> &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    m_pages = new QStackedLayout(this);
    m_placeHolder = new GroupWidgetPlaceHolder(m_context, this);
    m_group = new GroupWidget(this);
    m_pages->addWidget(m_placeHolder);
    m_pages->addWidget(m_group);
    connect(m_placeHolder, &GroupWidgetPlaceHolder::layoutClicked, this,
            [this](const Layout &layout) { setContent(GroupContent::fromLayout(layout)); });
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
    m_pages->setCurrentWidget(content.isLayoutEmpty() ? static_cast<QWidget *>(m_placeHolder) : m_group);
    emit contentChanged();
}
