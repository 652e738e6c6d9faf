/*
 * Shows events as table rows whose columns can grow with the parameters the events carry.
 * m_columnKeys holds one key per logical column and decides what fillRow writes into a cell; the
 * item in column 0 also carries the whole event, which selection, double click and eventAt read
 * back. Column moves and resizes by the user are reported as signals, while moveColumn and
 * resizeColumn run with m_silent set so that theirs are not. addEventRow is the path of a new
 * event: missing columns first, then the row, then the scrolling.
 */
#include "events/listwidget.h"

#include "connection/omconnection.h"
#include "events/metadatasource.h"
#include "profiles/profilesettings.h"

#include <QHeaderView>
#include <QLabel>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// These keys get special treatment in fillRow; another key names a parameter of the event.
const QStringList FixedKeys{QStringLiteral("omTime"), QStringLiteral("omCategory"),
                            QStringLiteral("omType")};

// With no profile, or none of these settings in it, the result is dd/MM/yyyy hh:mm:ss; showing
// milliseconds appends zzz after a colon.
QString timeFormat()
{
    const ProfileSettings *settings = ProfileSettings::current();
    const QString date = settings ? settings->value(ProfileSettings::DateFormat,
                                                    QStringLiteral("dd/MM/yyyy"))
                                        .toString()
                                  : QStringLiteral("dd/MM/yyyy");
    const bool hideMs = settings ? settings->value(ProfileSettings::MetadataHideMsEvents, true).toBool()
                                 : true;
    return date + (hideMs ? QStringLiteral(" hh:mm:ss") : QStringLiteral(" hh:mm:ss:zzz"));
}

} // namespace

QString ListWidget::categoryIcon(const QString &category)
{
    static const QHash<QString, QString> icons{
        {QStringLiteral("accesscontrol"), QStringLiteral(":/images/ic-key.svg")},
        {QStringLiteral("analytics"), QStringLiteral(":/images/ic-ai.svg")},
        {QStringLiteral("camera"), QStringLiteral(":/images/ic-alm.svg")},
        {QStringLiteral("detect"), QStringLiteral(":/images/ic-fire.svg")},
        {QStringLiteral("lpr"), QStringLiteral(":/images/ic-lpr.svg")},
        {QStringLiteral("pos"), QStringLiteral(":/images/ic-caisse.svg")}};
    return icons.value(category);
}

ListWidget::ListWidget(MetadataSource *cell, QWidget *parent) : QWidget(parent), m_cell(cell)
{
    m_table = new QTableWidget(this);
    m_table->verticalHeader()->hide();
    m_columnKeys = FixedKeys;
    m_columnLabels = {tr("Time"), tr("Category"), tr("Type")};
    resetColumns();
    m_table->setColumnCount(int(m_columnKeys.size()));
    m_table->setHorizontalHeaderLabels(m_columnLabels);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionsMovable(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setShowGrid(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);

    connect(m_table, &QTableWidget::itemSelectionChanged, this, &ListWidget::onSelectionChanged);
    connect(m_table, &QTableWidget::itemDoubleClicked, this, &ListWidget::onItemDoubleClicked);
    connect(m_table->horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this](int logicalIndex, int oldVisualIndex, int newVisualIndex) {
                if (!m_silent)
                    emit sectionMoved(logicalIndex, oldVisualIndex, newVisualIndex);
            });
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logicalIndex, int, int newSize) { onHeaderSectionResized(logicalIndex, newSize); });

    applyFontSize();
    m_table->horizontalHeader()->setFont(m_table->font());
    if (ProfileSettings *settings = ProfileSettings::current())
        m_fontConnection = connect(settings, &ProfileSettings::fontSizeChanged, this,
                                   &ListWidget::applyFontSize);
    m_timeFormat = timeFormat();
}

ListWidget::~ListWidget()
{
    disconnect(m_fontConnection);
}

void ListWidget::applyFontSize()
{
    const ProfileSettings *settings = ProfileSettings::current();
    const double factor =
        settings ? settings->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;
    QFont font = m_table->font();
    font.setPixelSize(int(factor * 11));
    m_table->setFont(font);
}

bool ListWidget::selectRow(int row)
{
    if (row < 0 || row >= m_table->rowCount())
        return false;
    m_table->selectRow(row);
    return true;
}

void ListWidget::setAutoScroll(bool on)
{
    m_autoScroll = on;
    scrollToNewest();
}

void ListWidget::setInsertAtTop(bool on)
{
    m_insertAtTop = on;
    scrollToNewest();
}

// The newest row is the first one when rows go in at the top, else the last. Without auto scroll
// the user's position is left alone.
void ListWidget::scrollToNewest()
{
    if (!m_autoScroll)
        return;
    if (m_insertAtTop)
        m_table->scrollToTop();
    else
        m_table->scrollToBottom();
}

// A row out of range, as -1 from currentEvent when no row is current, has no item and gives a
// default Event.
Event ListWidget::eventAt(int row) const
{
    const QTableWidgetItem *item = m_table->item(row, 0);
    const QVariant value = item ? item->data(EventRole) : QVariant();
    return value.canConvert<Event>() ? value.value<Event>() : Event();
}

Event ListWidget::currentEvent() const
{
    return eventAt(m_table->currentRow());
}

void ListWidget::clear()
{
    m_table->clearContents();
    m_table->setRowCount(0);
}

void ListWidget::setTypeLabel(const QString &type, const QString &label)
{
    m_typeLabels.insert(type, label);
}

// An event's own text is kept. An empty one is filled from its label, and without a label from a
// general text. A type that has no entry in m_typeLabels gets an empty type label.
void ListWidget::applyTypeLabel(Event &event) const
{
    event.setTypeLabel(m_typeLabels.value(event.type()));
    if (!event.text().isEmpty())
        return;
    event.setText(event.label().isEmpty() ? tr("Unknown event") : event.label());
}

// Changes the map alone: a column already shown keeps its heading until the headings are built
// again, as in setColumnInfos.
void ListWidget::setColumnLabel(const QString &key, const QString &label)
{
    m_columnLabelMap.insert(key, label);
}

// Replaces the whole map, so labels given by setColumnLabel are gone; the table's columns are not
// touched.
void ListWidget::resetColumns()
{
    m_columnLabelMap = {{QStringLiteral("omTime"), tr("Time")},
                        {QStringLiteral("omCategory"), tr("Category")},
                        {QStringLiteral("omType"), tr("Type")}};
}

void ListWidget::onHeaderSectionResized(int logicalIndex, int newSize)
{
    if (m_silent)
        return;
    const QHeaderView *header = m_table->horizontalHeader();
    // Hiding a column shrinks it to nothing, and the stretched last column follows the width of
    // the table: neither is a width the user chose, and mirrored or kept they would overwrite one.
    if (header->isSectionHidden(logicalIndex))
        return;
    if (header->stretchLastSection()) {
        // Looks from the right for the last shown column, the stretched one. With columns 0, 1 and
        // 2 in place and 2 hidden, that is 1: its new width is not reported, that of column 0 is.
        for (int visual = header->count() - 1; visual >= 0; --visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical))
                continue;
            if (logical == logicalIndex)
                return;
            break;
        }
    }
    // Reported by visual index, the kind resizeColumn takes.
    emit sectionResized(header->visualIndex(logicalIndex), newSize);
}

// The given list becomes the columns, in its order; a name without a label in the map serves as
// its own heading.
void ListWidget::setColumnInfos(const QList<OmColumnInfo> &columns)
{
    m_columnKeys.clear();
    m_columnLabels.clear();
    m_hiddenColumns.clear();
    for (const OmColumnInfo &column : columns) {
        m_columnKeys.append(column.name);
        m_columnLabels.append(m_columnLabelMap.value(column.name, column.name));
    }
    QHeaderView *header = m_table->horizontalHeader();
    {
        // Putting 0, 1, 2 in place one after another settles the order from the left: the visual
        // order 2, 0, 1 becomes 0, 2, 1 and then 0, 1, 2. Silent, since these are not the user's
        // moves.
        const QScopedValueRollback<bool> silent(m_silent, true);
        m_table->setColumnCount(int(m_columnKeys.size()));
        m_table->setHorizontalHeaderLabels(m_columnLabels);
        // Moves made on the columns of an earlier source do not apply to these.
        for (int logical = 0; logical < header->count(); ++logical)
            header->moveSection(header->visualIndex(logical), logical);
    }
    for (int i = 0; i < columns.size(); ++i) {
        {
            const QScopedValueRollback<bool> silent(m_silent, true);
            m_table->setColumnWidth(i, columns.at(i).width);
        }
        if (!columns.at(i).show)
            m_hiddenColumns.append(columns.at(i).name);
        m_table->setColumnHidden(i, !columns.at(i).show);
    }
}

// Only adds columns: a list that is not longer is ignored. The keys must begin with the present
// ones in the same order, because existing columns and their cells stay where they are. Going from
// 3 to 5 keys adds columns 3 and 4, each 100 wide.
void ListWidget::syncColumnKeys(const QStringList &keys)
{
    const int added = int(keys.size() - m_columnKeys.size());
    if (added <= 0)
        return;
    m_columnKeys = keys;
    m_columnLabels.clear();
    for (const QString &key : keys)
        m_columnLabels.append(m_columnLabelMap.value(key, key));
    const QScopedValueRollback<bool> silent(m_silent, true);
    m_table->setColumnCount(m_table->columnCount() + added);
    m_table->setHorizontalHeaderLabels(m_columnLabels);
    for (int column = m_table->columnCount() - added; column < m_table->columnCount(); ++column)
        m_table->setColumnWidth(column, 100);
}

// A column whose key is not in the list is shown again. The bound on both counts covers a moment
// when keys and table columns differ in number, as during paramAdded.
void ListWidget::setHiddenColumns(const QStringList &keys)
{
    for (int i = 0; i < m_columnKeys.size() && i < m_table->columnCount(); ++i)
        m_table->setColumnHidden(i, keys.contains(m_columnKeys.at(i)));
    m_hiddenColumns = keys;
}

// Both positions are visual. The move is silent, so one mirrored from elsewhere is not reported
// back.
void ListWidget::moveColumn(int from, int to)
{
    QHeaderView *header = m_table->horizontalHeader();
    if (from < 0 || to < 0 || from >= header->count() || to >= header->count())
        return;
    const QScopedValueRollback<bool> silent(m_silent, true);
    header->moveSection(from, to);
}

void ListWidget::resizeColumn(int visualIndex, int width)
{
    QHeaderView *header = m_table->horizontalHeader();
    const int logical = header->logicalIndex(visualIndex);
    if (logical < 0)
        return;
    const QScopedValueRollback<bool> silent(m_silent, true);
    header->resizeSection(logical, width);
}

// The keys in the order the user sees: with the third of the fixed columns dragged to the front,
// omType, omTime, omCategory.
QStringList ListWidget::visualKeys() const
{
    const QHeaderView *header = m_table->horizontalHeader();
    QStringList keys;
    for (int visual = 0; visual < header->count(); ++visual)
        keys.append(m_columnKeys.value(header->logicalIndex(visual)));
    return keys;
}

// A filled parameter that has no column yet gets one at the end; empty ones are passed over, so
// they make no blank column. New keys come in the map's sorted order.
int ListWidget::addParameterColumns(const Event &event)
{
    const QVariantMap params = event.params();
    int added = 0;
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        if (it.value().toString().isEmpty() || m_columnKeys.contains(it.key()))
            continue;
        m_columnKeys.append(it.key());
        m_columnLabels.append(m_columnLabelMap.value(it.key(), it.key()));
        ++added;
    }
    if (added > 0) {
        // The key list is already extended here, but the table still has its old column count.
        emit paramAdded();
        m_table->setColumnCount(m_table->columnCount() + added);
        m_table->setHorizontalHeaderLabels(m_columnLabels);
    }
    return added;
}

void ListWidget::fillRow(const Event &event, const QString &timeFormat)
{
    const QString icon = categoryIcon(event.category());
    const int row = m_insertAtTop ? 0 : m_table->rowCount();
    m_table->insertRow(row);

    const OmConnection *connection = m_cell ? m_cell->connection() : nullptr;
    // Without a connection the zone is invalid and the time is shown as the event holds it.
    const QTimeZone zone = connection ? connection->timeZone() : QTimeZone();
    const QVariantMap params = event.params();
    for (int column = 0; column < m_columnKeys.size(); ++column) {
        const QString &key = m_columnKeys.at(column);
        QString text;
        if (key == QLatin1String("omTime")) {
            const QDateTime time = zone.isValid() ? event.time().toTimeZone(zone) : event.time();
            text = time.toString(timeFormat);
        } else if (key == QLatin1String("omCategory")) {
            // The icon is a widget over the cell, owned by the table once set; the cell itself
            // gets an item only if this is column 0.
            auto *category = new QLabel;
            category->setAlignment(Qt::AlignCenter);
            category->setPixmap(
                QPixmap(icon).scaled(25, 25, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            m_table->setCellWidget(row, column, category);
        } else if (key == QLatin1String("omType")) {
            text = event.typeLabel();
        } else if (params.contains(key)) {
            text = params.value(key).toString();
        }
        // Column 0 always has an item: it carries the row's event.
        if (!text.isEmpty() || column == 0)
            m_table->setItem(row, column, new QTableWidgetItem(text));
    }
    // The loop has made this item, which requires m_columnKeys to hold at least one key.
    m_table->item(row, 0)->setData(EventRole, QVariant::fromValue(event));
}

void ListWidget::addEventRow(const Event &event)
{
    // Taken before the new columns exist: with 3 columns and 2 added ones, the loop below sets the
    // widths of 3 and 4.
    const int first = m_table->columnCount();
    const int added = addParameterColumns(event);
    if (added > 0) {
        const QScopedValueRollback<bool> silent(m_silent, true);
        for (int column = first; column < first + added; ++column)
            m_table->setColumnWidth(column, 100);
    }
    fillRow(event, m_timeFormat);
    scrollToNewest();
}

void ListWidget::onSelectionChanged()
{
    // A hidden list reports nothing.
    if (!isVisible())
        return;
    const QList<QTableWidgetItem *> selected = m_table->selectedItems();
    if (selected.isEmpty()) {
        emit selectedItems({});
        return;
    }
    QList<Event> events;
    // Selecting a row selects the items of all its cells; taking only column 0 gives one event per
    // row.
    for (const QTableWidgetItem *item : selected) {
        if (item->column() == 0)
            events.append(item->data(EventRole).value<Event>());
    }
    if (events.size() == 1)
        emit currentEventChanged(events.first());
    else if (events.size() > 1)
        emit selectedItems(events);
}

// Whichever cell was hit, the event is read from column 0 of its row.
void ListWidget::onItemDoubleClicked(QTableWidgetItem *item)
{
    const QTableWidgetItem *first = item ? m_table->item(item->row(), 0) : nullptr;
    const QVariant value = first ? first->data(EventRole) : QVariant();
    emit doubleClicked(value.canConvert<Event>() ? value.value<Event>() : Event());
}
