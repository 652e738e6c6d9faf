#pragma once

#include "events/event.h"
#include "profiles/servers/omcolumninfo.h"

#include <QHash>
#include <QMap>
#include <QMetaObject>
#include <QStringList>
#include <QWidget>

class MetadataSource;
class QTableWidget;
class QTableWidgetItem;

// A table of metadata events: time, category icon, type, then one column per event parameter
// met so far. Rows stay in the order they were added; each carries its event on the item of
// column 0. Selections and double clicks are reported as events.
class ListWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int EventRole = Qt::UserRole + 1;

    ListWidget(MetadataSource *cell, QWidget *parent = nullptr);
    ~ListWidget() override;

    QTableWidget *table() const { return m_table; }

    bool selectRow(int row);
    bool autoScroll() const { return m_autoScroll; }
    void setAutoScroll(bool on);
    bool insertAtTop() const { return m_insertAtTop; }
    void setInsertAtTop(bool on);
    Event eventAt(int row) const;
    Event currentEvent() const;
    void scrollToNewest();
    void clear();

    // The search list's way in: one event, one row at once.
    void addEventRow(const Event &event);

    void setTypeLabel(const QString &type, const QString &label);
    QString typeLabel(const QString &type) const { return m_typeLabels.value(type); }
    // Completes an event of the history search: its type label, and its label as text when it
    // has none.
    void applyTypeLabel(Event &event) const;

    // The header label of a parameter column; a key without one is its own label.
    void setColumnLabel(const QString &key, const QString &label);
    void resetColumns();
    QStringList columnKeys() const { return m_columnKeys; }
    QStringList columnLabels() const { return m_columnLabels; }
    QStringList hiddenColumns() const { return m_hiddenColumns; }

    // The columns kept for the source, in their stored order: keys, widths and hidden columns;
    // the visual order becomes the logical one again.
    void setColumnInfos(const QList<OmColumnInfo> &columns);
    // Takes over the other list's keys when it has more, the new columns 100 pixels wide.
    void syncColumnKeys(const QStringList &keys);
    // Hides exactly the columns whose keys are listed.
    void setHiddenColumns(const QStringList &keys);
    // Moves and resizes by visual position, silently: the other list's header follows this one.
    void moveColumn(int from, int to);
    void resizeColumn(int visualIndex, int width);
    // The keys in the order the header shows them.
    QStringList visualKeys() const;

    // The icon resource of an event category; empty for an unknown one.
    static QString categoryIcon(const QString &category);

signals:
    void currentEventChanged(Event event);
    void selectedItems(QList<Event> eventList);
    void doubleClicked(Event event);
    void sectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);
    void sectionResized(int visualIndex, int newVisualIndex);
    void paramAdded();

protected:
    // Appends a column for each parameter of the event that has a value and no column yet;
    // returns how many were added.
    int addParameterColumns(const Event &event);
    // Inserts the event's row, its time written with the format.
    void fillRow(const Event &event, const QString &timeFormat);

    MetadataSource *m_cell = nullptr;
    QHash<QString, QString> m_typeLabels;

private:
    void onSelectionChanged();
    void onItemDoubleClicked(QTableWidgetItem *item);
    void applyFontSize();
    void onHeaderSectionResized(int logicalIndex, int newSize);

    QTableWidget *m_table = nullptr;
    bool m_autoScroll = false;
    bool m_insertAtTop = false;
    QStringList m_columnKeys;
    QStringList m_columnLabels;
    QStringList m_hiddenColumns;
    // Set while the list changes its own columns: the header's signals are then not passed on.
    bool m_silent = false;
    QMap<QString, QString> m_columnLabelMap;
    QString m_timeFormat;
    QMetaObject::Connection m_fontConnection;
};
