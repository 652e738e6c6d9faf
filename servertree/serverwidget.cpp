#include "serverwidget.h"

#include "clientshell.h"
#include "context.h"
#include "groupwidget.h"
#include "groupwidgetplaceholder.h"
#include "servertreeitemnode.h"
#include "xxxtreemodel.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedLayout>
#include <QTreeView>

ServerWidget::ServerWidget(const QSharedPointer<Context> &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_model(new XXXTreeModel(context, this)),
      m_view(new QTreeView(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    auto *mosaic = new QWidget(this);
    layout->addWidget(mosaic, 1);

    m_pages = new QStackedLayout(mosaic);
    m_placeHolder = new GroupWidgetPlaceHolder(m_context, mosaic);
    m_group = new GroupWidget(mosaic);
    m_pages->addWidget(m_placeHolder);
    m_pages->addWidget(m_group);
    connect(m_placeHolder, &GroupWidgetPlaceHolder::layoutClicked, this,
            [this](const Layout &layout) { setContent(GroupContent::fromLayout(layout)); });

    m_view->setHeaderHidden(true);
    m_view->setModel(m_model);
    m_view->setDragEnabled(true);
    connect(m_model, &QStandardItemModel::rowsInserted, this, [this] {
        m_model->sort(0);
        m_view->expandAll();
    });
    if (!m_context)
        return;
    const QPointer<ServerWidget> self(this);
    m_context->withConnection([self](OmConnection *connection) {
        if (self)
            self->showServer(connection);
    });
}

void ServerWidget::showServer(OmConnection *connection)
{
    if (m_model->rowCount() > 0)
        return;
    m_model->setRegExp(QString(), m_context->server().regExp());
    auto *node = new ServerTreeItemNode(m_context, connection, QString());
    m_model->appendRow(node);
    node->addPresentObjects();
    node->addWidgetsFolder();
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
