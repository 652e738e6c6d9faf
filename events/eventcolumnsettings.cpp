/*
 * Keeps two event tables and one stored column list in step. A list signal reaches a mirror
 * method, which repeats the change in the other table, edits a copy of the stored columns and
 * saves it through the context. The stored list is in visual order while the chooser works in
 * logical order, so entries are matched by name wherever the two meet. The chooser is a panel of
 * check boxes put at the top of a pop-up's layout, read when the pop-up is accepted and removed
 * when it closes.
 */
#include "events/eventcolumnsettings.h"

#include "events/listwidget.h"
#include "events/metadatasource.h"
#include "records/popup.h"
#include "session/context.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHash>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int NewColumnWidth = 100;
constexpr int ChooserRows = 4;

QStringList names(const QList<OmColumnInfo> &columns)
{
    QStringList keys;
    for (const OmColumnInfo &column : columns)
        keys.append(column.name);
    return keys;
}

} // namespace

EventColumnSettings::EventColumnSettings(MetadataSource *source, ListWidget *liveList,
                                         ListWidget *searchList, QObject *parent)
    : QObject(parent), m_source(source), m_liveList(liveList), m_searchList(searchList)
{
    connect(liveList, &ListWidget::sectionMoved, this, &EventColumnSettings::onLiveSectionMoved);
    connect(searchList, &ListWidget::sectionMoved, this, &EventColumnSettings::onSearchSectionMoved);
    connect(liveList, &ListWidget::sectionResized, this, &EventColumnSettings::onLiveSectionResized);
    connect(searchList, &ListWidget::sectionResized, this,
            &EventColumnSettings::onSearchSectionResized);
    connect(liveList, &ListWidget::paramAdded, this, &EventColumnSettings::onLiveParamAdded);
    connect(searchList, &ListWidget::paramAdded, this, &EventColumnSettings::onSearchParamAdded);
}

QList<OmColumnInfo> EventColumnSettings::storedColumns() const
{
    // Without a context the tables can still be built from the default columns, but
    // saveColumnInfos then stores nothing.
    if (!m_context)
        return OmColumnInfo::defaultColumns();
    return m_context->server().metadataInfo(m_source->sourceId()).columnInfos;
}

void EventColumnSettings::load()
{
    // A source with nothing stored gets the server's default columns saved first, so that later
    // moves and resizes find entries to change.
    if (m_context && storedColumns().isEmpty())
        saveColumnInfos(m_context->server().defaultColumns());
    const QList<OmColumnInfo> columns = storedColumns();
    if (m_liveList)
        m_liveList->setColumnInfos(columns);
    if (m_searchList)
        m_searchList->setColumnInfos(columns);
}

void EventColumnSettings::saveColumnInfos(const QList<OmColumnInfo> &columns)
{
    if (!m_context)
        return;
    const QString sourceId = m_source->sourceId();
    // The whole record is read, changed and written back, so that its other fields survive; the id
    // is set in case the source had no record yet.
    OmMetadataInfo info = m_context->server().metadataInfo(sourceId);
    info.id = sourceId;
    info.columnInfos = columns;
    m_context->server().setMetadataInfo(info);
    // Kept in the record at once; the saved servers are written once the changes have come to
    // rest (a drag resizes a column many times), the server's entry moved to the end of them.
    m_context->saveServerAtEndSoon();
}

QList<OmColumnInfo> EventColumnSettings::resynced(const ListWidget *list) const
{
    // Follows the table's visual keys: a known key keeps its stored width and visibility, a new
    // one gets the default width and the visibility the table gives it. Stored entries whose key
    // the table lacks are dropped.
    QHash<QString, OmColumnInfo> known;
    for (const OmColumnInfo &column : storedColumns())
        known.insert(column.name, column);
    QList<OmColumnInfo> columns;
    for (const QString &key : list->visualKeys())
        columns.append(known.value(key, OmColumnInfo(key, NewColumnWidth,
                                                     !list->hiddenColumns().contains(key))));
    return columns;
}

void EventColumnSettings::mirrorMove(ListWidget *from, ListWidget *to, int oldVisualIndex,
                                     int newVisualIndex)
{
    if (!from || !to)
        return;
    // The same visual indexes are used for the other table, which holds only while both tables
    // show their columns in the same order.
    to->moveColumn(oldVisualIndex, newVisualIndex);
    QList<OmColumnInfo> columns = storedColumns();
    // Moving 0 to 2 turns a, b, c into b, c, a, as in the table. An index beyond the stored list
    // skips the move and leaves the repair to the name check below.
    if (oldVisualIndex < columns.size() && newVisualIndex < columns.size())
        columns.move(oldVisualIndex, newVisualIndex);
    // Entry i names the column shown at position i; a list that no longer matches the table
    // is taken again from the table's order.
    if (names(columns) != from->visualKeys())
        columns = resynced(from);
    saveColumnInfos(columns);
}

void EventColumnSettings::mirrorResize(ListWidget *to, int visualIndex, int width,
                                       const char *listName)
{
    if (to)
        to->resizeColumn(visualIndex, width);
    QList<OmColumnInfo> columns = storedColumns();
    // Entries are in visual order, so the visual index picks the entry directly. Without an entry
    // the other table keeps its new width, but nothing is saved.
    if (visualIndex < 0 || visualIndex >= columns.size()) {
        qDebug("Error %s::sectionResized visualIndex<columnsInfos.size() => %d < %d", listName,
               visualIndex, int(columns.size()));
        return;
    }
    columns[visualIndex].width = width;
    saveColumnInfos(columns);
}

void EventColumnSettings::mirrorParam(ListWidget *from, ListWidget *to)
{
    if (!from || !to)
        return;
    to->syncColumnKeys(from->columnKeys());
    QList<OmColumnInfo> columns = storedColumns();
    const QStringList stored = names(columns);
    const QStringList keys = from->columnKeys();
    // Only keys beyond the number of stored entries are looked at: with 5 stored and 7 keys, those
    // at 5 and 6. The name check keeps a column from being stored twice.
    for (qsizetype i = stored.size(); i < keys.size(); ++i) {
        if (!stored.contains(keys.at(i)))
            columns.append(OmColumnInfo(keys.at(i), NewColumnWidth, true));
    }
    saveColumnInfos(columns);
}

void EventColumnSettings::onLiveSectionMoved(int, int oldVisualIndex, int newVisualIndex)
{
    mirrorMove(m_liveList, m_searchList, oldVisualIndex, newVisualIndex);
}

void EventColumnSettings::onSearchSectionMoved(int, int oldVisualIndex, int newVisualIndex)
{
    mirrorMove(m_searchList, m_liveList, oldVisualIndex, newVisualIndex);
}

void EventColumnSettings::onLiveSectionResized(int visualIndex, int width)
{
    // The target is the other list, while the name passed for the debug message is that of the
    // list that sent the signal.
    mirrorResize(m_searchList, visualIndex, width, "m_liveList");
}

void EventColumnSettings::onSearchSectionResized(int visualIndex, int width)
{
    mirrorResize(m_liveList, visualIndex, width, "m_searchList");
}

void EventColumnSettings::onLiveParamAdded()
{
    mirrorParam(m_liveList, m_searchList);
}

void EventColumnSettings::onSearchParamAdded()
{
    mirrorParam(m_searchList, m_liveList);
}

void EventColumnSettings::setColumnsPopup(Popup *popup)
{
    // The former pop-up must stop reporting here, or closing it would still apply or remove the
    // panel of the new one.
    if (m_popup)
        m_popup->disconnect(this);
    m_popup = popup;
    if (!popup)
        return;
    connect(popup, &QDialog::accepted, this, [this] {
        // The boxes are read while the panel is still in the layout; removing it first would leave
        // applyChooser nothing to read.
        applyChooser();
        removeChooserPanel();
    });
    connect(popup, &QDialog::rejected, this, &EventColumnSettings::removeChooserPanel);
}

void EventColumnSettings::chooseColumns(QWidget *anchor)
{
    if (!m_liveList || !anchor)
        return;
    // The fallback pop-up goes through setColumnsPopup like a given one, so it is wired the same
    // way and reused at the next opening.
    if (!m_popup) {
        auto *popup = new Popup(anchor);
        auto *layout = new QVBoxLayout(popup);
        auto *buttons = new QDialogButtonBox(popup);
        buttons->addButton(tr("Validate"), QDialogButtonBox::AcceptRole);
        buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, popup, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, popup, &QDialog::reject);
        setColumnsPopup(popup);
    }
    if (!qobject_cast<QVBoxLayout *>(m_popup->layout()))
        return;
    // Clears a panel left from an earlier opening, so that index 0 holds a single, fresh panel.
    removeChooserPanel();

    auto *panel = new QWidget(m_popup);
    auto *grid = new QGridLayout(panel);
    // These keys are kept until the pop-up is accepted: box i stands for key i, even if the table
    // gains columns meanwhile.
    m_chooserKeys = m_liveList->columnKeys();
    const QStringList labels = m_liveList->columnLabels();
    for (int i = 0; i < m_chooserKeys.size(); ++i) {
        auto *box = new QCheckBox(labels.value(i, m_chooserKeys.at(i)), panel);
        box->setChecked(!m_liveList->hiddenColumns().contains(m_chooserKeys.at(i)));
        // Fills downwards, four boxes to a column: box 5 goes to row 1, column 1.
        grid->addWidget(box, i % ChooserRows, i / ChooserRows);
    }
    static_cast<QVBoxLayout *>(m_popup->layout())->insertWidget(0, panel);
    m_popup->adjustSize();
    m_popup->placeBelow(anchor);
    m_popup->setModal(true);
    // Returns at once; the outcome arrives through the accepted and rejected connections.
    m_popup->open();
}

void EventColumnSettings::applyChooser()
{
    if (!m_popup->layout())
        return;
    // With a single item in the layout, that item is the button row and there is no panel to read.
    QLayoutItem *item = m_popup->layout()->count() > 1 ? m_popup->layout()->itemAt(0) : nullptr;
    QWidget *panel = item ? item->widget() : nullptr;
    if (!panel)
        return;
    // Child widgets are found in the order they were created, which is the order of m_chooserKeys.
    const QList<QCheckBox *> boxes = panel->findChildren<QCheckBox *>(Qt::FindDirectChildrenOnly);
    QHash<QString, bool> shown;
    QStringList hidden;
    for (int i = 0; i < boxes.size() && i < m_chooserKeys.size(); ++i) {
        shown.insert(m_chooserKeys.at(i), boxes.at(i)->isChecked());
        if (!boxes.at(i)->isChecked())
            hidden.append(m_chooserKeys.at(i));
    }
    QList<OmColumnInfo> columns = storedColumns();
    if (columns.size() != boxes.size())
        qDebug("ERROR synch Size");
    // The boxes follow the columns' logical order and the stored entries their visual order:
    // each entry takes the box of its own column, and a column without an entry gets one.
    QStringList stored;
    for (OmColumnInfo &column : columns) {
        stored.append(column.name);
        // An entry that has no box keeps the visibility it had.
        column.show = shown.value(column.name, column.show);
    }
    for (const QString &key : std::as_const(m_chooserKeys)) {
        if (!stored.contains(key))
            columns.append(OmColumnInfo(key, NewColumnWidth, shown.value(key, true)));
    }
    m_liveList->setHiddenColumns(hidden);
    if (m_searchList)
        m_searchList->setHiddenColumns(hidden);
    saveColumnInfos(columns);
}

void EventColumnSettings::removeChooserPanel()
{
    if (!m_popup || !m_popup->layout() || m_popup->layout()->count() <= 1)
        return;
    // takeAt hands the item over, so it is deleted here; deleting a layout item does not delete
    // its widget, which is released separately.
    QLayoutItem *item = m_popup->layout()->takeAt(0);
    if (QWidget *panel = item->widget()) {
        panel->hide();
        panel->deleteLater();
    }
    delete item;
}
