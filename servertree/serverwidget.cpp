#include "serverwidget.h"

#include "cell.h"
#include "clientshell.h"
#include "context.h"
#include "eventwidget.h"
#include "groupwidget.h"
#include "groupwidgetplaceholder.h"
#include "omconnection.h"
#include "selectionsbar.h"
#include "servertree.h"

#include <QDataStream>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QPointer>
#include <QSplitter>
#include <QStackedLayout>
#include <QVBoxLayout>

ServerWidget::ServerWidget(const QSharedPointer<Context> &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    if (m_context) {
        m_bar = new SelectionsBar(m_context, this);
        m_bar->hide();
        column->addWidget(m_bar);
        buildTree(row);
    }
    column->addLayout(row, 1);
    // The mosaic, with the alarms console under it.
    m_splitter = new QSplitter(Qt::Vertical, this);
    row->addWidget(m_splitter, 1);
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
    connect(m_group, &GroupWidget::closeTabRequested, this, &ServerWidget::closeTabRequested);
    // A mosaic emptied from one of its cells shows the preset layouts again.
    connect(m_group, &GroupWidget::cleared, this, [this] {
        m_content = GroupContent();
        m_pages->setCurrentWidget(m_placeHolder);
        emit contentChanged();
    });
}

void ServerWidget::buildTree(QLayout *row)
{
    m_tree = new ServerTree(m_context, this);
    // The tool row may be squeezed: the tree keeps no small window (an alarm pop-up) from its
    // size.
    m_tree->setMinimumWidth(1);
    row->addWidget(m_tree);
    connect(m_tree, &ServerTree::openRequested, this,
            [this](const GroupContent &content) { setContent(content); });
    connect(m_bar, &SelectionsBar::selectionChanged, m_tree, &ServerTree::showSelection);
    connect(m_bar, &SelectionsBar::selectionCount, this, [this](int count) {
        m_tree->setGroupingsAvailable(count > 0);
        m_bar->setVisible(count > 0);
    });
    const QPointer<ServerWidget> self(this);
    m_context->withConnection([self](OmConnection *connection) {
        if (!self)
            return;
        connect(connection, &OmConnection::selectionsCreated, self->m_bar, &SelectionsBar::refresh,
                Qt::UniqueConnection);
        self->m_bar->refresh();
    });
}

void ServerWidget::setTreeVisible(bool visible)
{
    m_treeVisible = visible;
    if (m_tree)
        m_tree->setVisible(visible);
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

bool ServerWidget::isSelectionBarVisible() const
{
    return m_bar && m_bar->isVisible();
}

void ServerWidget::setSelectionBarVisible(bool visible)
{
    if (m_bar)
        m_bar->setVisible(visible);
    if (ClientShell *shell = ClientShell::instance())
        shell->scheduleSave();
}

void ServerWidget::open(const GroupContent &content, bool inNewWindow)
{
    if (m_tree)
        emit m_tree->openRequested(content, inNewWindow);
}

void ServerWidget::setActive(bool active)
{
    if (active)
        return;
    if (Cell *cell = m_group->focusedCell())
        cell->setOmFocus(false);
}

QString ServerWidget::contentTitle() const
{
    return m_pages->currentWidget() == m_group ? m_group->title() : QString();
}

QJsonValue ServerWidget::saveState() const
{
    return QJsonObject({{QStringLiteral("treeHidden"), m_tree ? m_tree->isHidden() : false},
                        {QStringLiteral("eventHidden"), m_eventWidget ? m_eventWidget->isHidden() : false},
                        {QStringLiteral("selectionBarHidden"), m_bar ? m_bar->isHidden() : true}});
}

void ServerWidget::restoreState(const QJsonValue &state)
{
    const QJsonObject object = state.toObject();
    m_treeVisible = !object.value(QStringLiteral("treeHidden")).toBool();
    m_eventWidgetVisible = !object.value(QStringLiteral("eventHidden")).toBool();
    if (m_tree)
        m_tree->setHidden(!m_treeVisible);
    if (m_eventWidget)
        m_eventWidget->setHidden(!m_eventWidgetVisible);
    if (m_bar)
        m_bar->setHidden(object.value(QStringLiteral("selectionBarHidden")).toBool());
}

QJsonValue ServerWidget::stateFromLegacy(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    quint32 version = 0;
    stream >> version;
    if (version <= 0x1FFFF)
        return QJsonObject();
    stream.setVersion(QDataStream::Qt_5_0);
    bool treeHidden = false;
    bool eventHidden = false;
    QByteArray group;
    QByteArray splitter;
    stream >> treeHidden >> eventHidden >> group >> splitter;
    return QJsonObject({{QStringLiteral("treeHidden"), treeHidden},
                        {QStringLiteral("eventHidden"), eventHidden},
                        {QStringLiteral("hsplitter"), QString::fromLatin1(splitter.toBase64())}});
}
