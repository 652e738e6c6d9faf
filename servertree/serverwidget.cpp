#include "serverwidget.h"

#include "clientshell.h"
#include "context.h"
#include "eventwidget.h"
#include "contextfactory.h"
#include "customlineedit.h"
#include "filteredtreemodel.h"
#include "groupwidget.h"
#include "groupwidgetplaceholder.h"
#include "omtreeview.h"
#include "servertreemodel.h"

#include <QHBoxLayout>
#include <QSplitter>
#include <QStackedLayout>
#include <QVBoxLayout>

ServerWidget::ServerWidget(const QSharedPointer<Context> &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_context)
        layout->addWidget(buildTree());
    // The mosaic, with the alarms console under it.
    m_splitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(m_splitter, 1);
    auto *mosaic = new QWidget(m_splitter);
    m_splitter->addWidget(mosaic);
    m_splitter->setStretchFactor(0, 1);
    if (m_context) {
        m_eventWidget = new EventWidget(m_context, m_splitter);
        m_splitter->addWidget(m_eventWidget);
        const int eventsHeight = m_context->server().eventsHeight();
        if (eventsHeight > 0)
            m_splitter->setSizes({qMax(1, m_splitter->height() - eventsHeight), eventsHeight});
        connect(m_eventWidget, &EventWidget::openRequested, this,
                [this](const GroupContent &content) { setContent(content); });
    }

    m_pages = new QStackedLayout(mosaic);
    m_placeHolder = new GroupWidgetPlaceHolder(m_context, mosaic);
    // The chooser may not keep a small window (an alarm pop-up) from its size while a mosaic
    // shows: a hidden page of the stack still counts in its minimum size.
    m_placeHolder->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    m_placeHolder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_group = new GroupWidget(m_context, mosaic);
    m_pages->addWidget(m_placeHolder);
    m_pages->addWidget(m_group);
    connect(m_placeHolder, &GroupWidgetPlaceHolder::layoutClicked, this,
            [this](const Layout &layout) { setContent(GroupContent::fromLayout(layout)); });
    // A mosaic emptied from one of its cells shows the preset layouts again.
    connect(m_group, &GroupWidget::cleared, this, [this] {
        m_content = GroupContent();
        m_pages->setCurrentWidget(m_placeHolder);
        emit contentChanged();
    });
}

ServerWidget::~ServerWidget()
{
    // The rows hold the context: the shared model goes once no tab shows the server.
    if (m_model && !ContextFactory::instance()->contains(m_context->server().id())) {
        m_context->unregisterModel(m_model);
        m_model->deleteLater();
    }
}

QWidget *ServerWidget::buildTree()
{
    auto *tree = new QWidget(this);
    auto *column = new QVBoxLayout(tree);
    column->setContentsMargins(0, 0, 0, 0);
    m_search = new CustomLineEdit(tree);
    m_search->setPlaceholderText(tr("Search..."));
    m_search->setClearButtonEnabled(true);
    column->addWidget(m_search);

    m_model = qobject_cast<ServerTreeModel *>(m_context->model(QStringLiteral("ServerTreeModel")));
    if (!m_model) {
        m_model = new ServerTreeModel(m_context);
        m_context->registerModel(m_model);
    }
    m_filter = new FilteredTreeModel(tree);
    m_filter->setSourceModel(m_model);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_filter->setDynamicSortFilter(true);
    m_filter->sort(0, Qt::AscendingOrder);

    m_view = new OmTreeView(m_context, tree);
    m_view->setHeaderHidden(true);
    m_view->setModel(m_filter);
    m_view->setDragEnabled(true);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setRootIndex(m_filter->index(0, 0));
    m_view->expandAll();
    column->addWidget(m_view, 1);

    connect(m_model, &QStandardItemModel::rowsInserted, this, [this](const QModelIndex &parent) {
        if (!parent.isValid())
            m_view->setRootIndex(m_filter->index(0, 0));
        m_view->expandAll();
    });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter->setFilterWildcard(text);
        m_view->expandAll();
    });
    connect(m_search, &CustomLineEdit::escape, m_search, &QLineEdit::clear);
    return tree;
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
    if (m_eventWidget)
        m_eventWidget->setVisible(visible);
    if (ClientShell *shell = ClientShell::instance())
        shell->scheduleSave();
}

void ServerWidget::setContent(const GroupContent &content)
{
    m_content = content;
    m_group->setContent(content);
    m_pages->setCurrentWidget(content.isLayoutEmpty() ? static_cast<QWidget *>(m_placeHolder) : m_group);
    emit contentChanged();
}
