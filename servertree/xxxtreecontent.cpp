#include "servertree/xxxtreecontent.h"

#include "profiles/profilesettings.h"
#include "servertree/filteredtreemodel.h"
#include "servertree/omtreeview.h"
#include "servertree/servertreeitem.h"
#include "servertree/xxxtreemodel.h"
#include "session/context.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

double interfaceScale()
{
    const ProfileSettings *settings = ProfileSettings::current();
    return settings ? settings->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;
}

} // namespace

XXXTreeContent::XXXTreeContent(const QSharedPointer<Context> &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
}

XXXTreeContent::~XXXTreeContent()
{
    if (m_fontSizeConnection)
        disconnect(m_fontSizeConnection);
}

void XXXTreeContent::setupView()
{
    m_filter = new FilteredTreeModel(this);
    m_filter->setSourceModel(m_model);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);

    // Well above the time between two slices of a large site's rows.
    m_expandAllTimer = new QTimer(this);
    m_expandAllTimer->setSingleShot(true);
    m_expandAllTimer->setInterval(100);
    connect(m_expandAllTimer, &QTimer::timeout, this, &XXXTreeContent::expandEverything);
    connect(m_model, &QStandardItemModel::rowsInserted, this,
            [this](const QModelIndex &parent, int first, int last) {
                if (!parent.isValid())
                    m_view->setRootIndex(m_filter->index(0, 0));
                if (m_view->isVisible()) {
                    expandInserted(parent, first, last);
                    m_expandAllTimer->start();
                } else {
                    m_expandPending = true;
                }
            });

    m_view = new OmTreeView(m_context, this);
    m_view->setHeaderHidden(true);
    m_view->setModel(m_filter);
    m_view->setDragEnabled(true);
    // Drops over the tree reach the content, in the content's coordinates.
    m_view->setAcceptDrops(false);
    m_view->viewport()->setAcceptDrops(false);
    m_view->setItemsExpandable(true);
    // Every row asks for the same height (ServerTreeItem's size hint): the view then places a
    // row by its number, where it would otherwise add up the heights of the rows above it on
    // each change of a row, thousands of times over on a large site.
    m_view->setUniformRowHeights(true);
    m_view->setRootIndex(m_filter->index(0, 0));
    applyScale();
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(0, Qt::AscendingOrder);
    if (ProfileSettings *settings = ProfileSettings::current()) {
        m_fontSizeConnection = connect(settings, &ProfileSettings::fontSizeChanged, this,
                                       &XXXTreeContent::applyScale);
    }
    expandEverything();
    m_expandPending = true;
    connect(m_view, &QTreeView::collapsed, this, [this] { m_allExpanded = false; });
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &XXXTreeContent::countSelection);

    // The selection colour comes from the style sheet.
    QPalette palette = m_view->palette();
    palette.setBrush(QPalette::All, QPalette::Highlight, QBrush(Qt::transparent));
    m_view->setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
}

void XXXTreeContent::applyScale()
{
    const double scale = interfaceScale();
    const int side = int(scale * 20);
    m_view->setIconSize(QSize(side, side));
    QFont font = m_view->font();
    font.setPixelSize(int(scale * 11));
    m_view->setFont(font);
}

void XXXTreeContent::followServerStyle()
{
    applyServerStyle();
    connect(m_context.data(), &Context::serverChanged, this, &XXXTreeContent::applyServerStyle);
}

void XXXTreeContent::applyServerStyle()
{
    const QColor color = m_context->server().colorInfo().color;
    const QColor text = m_context->server().colorInfo().textColor;
    m_view->setStyleSheet(QStringLiteral("background-color:%1;").arg(color.name()));
    setStyleSheet(QStringLiteral("QTreeView::item:hover{background-color:%1;}  QTreeView "
                                 "QToolTip{color: %2;} QTreeView::item:selected{background-color:%3;}")
                      .arg(color.lighter(200).name(), text.name(), color.lighter(250).name()));
    resort();
}

void XXXTreeContent::resort()
{
    // The proxy keeps its order as long as the sort column does not change: it must be told
    // that what the rows order by changed.
    m_filter->invalidate();
}

void XXXTreeContent::expandInserted(const QModelIndex &parent, int first, int last)
{
    for (QModelIndex above = parent; above.isValid(); above = above.parent()) {
        const QModelIndex shown = m_filter->mapFromSource(above);
        if (shown.isValid())
            m_view->expand(shown);
    }
    for (int row = first; row <= last; ++row) {
        const QModelIndex inserted = m_model->index(row, 0, parent);
        if (!m_model->hasChildren(inserted))
            continue;
        const QModelIndex shown = m_filter->mapFromSource(inserted);
        if (shown.isValid())
            m_view->expandRecursively(shown);
    }
}

void XXXTreeContent::expandEverything()
{
    m_view->expandAll();
    m_allExpanded = true;
}

void XXXTreeContent::setFilter(const QString &text)
{
    m_filterText = text;
    // The content that the tree does not show (the groupings while the servers are shown, or
    // the other way round) filters once it is shown.
    if (!isHidden())
        applyFilter();
}

void XXXTreeContent::applyFilter()
{
    if (m_filterText == m_appliedFilter)
        return;
    m_appliedFilter = m_filterText;
    m_filter->setFilterWildcard(m_filterText);
    // The matches of branches folded by hand are shown unfolded.
    if (!m_allExpanded)
        expandEverything();
}

void XXXTreeContent::setHideSlaveItems(bool hide)
{
    m_filter->setHideSlaveItems(hide);
}

ServerTreeItem *XXXTreeContent::itemAt(const QModelIndex &viewIndex) const
{
    if (!viewIndex.isValid())
        return nullptr;
    return dynamic_cast<ServerTreeItem *>(m_model->itemFromIndex(m_filter->mapToSource(viewIndex)));
}

ServerTreeItem *XXXTreeContent::currentItem() const
{
    return itemAt(m_view->currentIndex());
}

ServerTreeItem *XXXTreeContent::itemAtPosition(const QPoint &position) const
{
    return itemAt(m_view->indexAt(m_view->viewport()->mapFrom(this, position)));
}

void XXXTreeContent::countSelection()
{
    int count = 0;
    for (const QModelIndex &index : m_view->selectionModel()->selectedIndexes()) {
        const ServerTreeItem *item = itemAt(index);
        if (item && item->type() != ServerTreeItem::NodeType
            && item->type() != ServerTreeItem::WidgetsType
            && item->type() != ServerTreeItem::CategoryType)
            ++count;
    }
    emit selectionCount(count);
}

void XXXTreeContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyFilter();
    if (m_expandPending) {
        m_expandPending = false;
        expandEverything();
    }
}
