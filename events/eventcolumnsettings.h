#pragma once

#include "profiles/servers/omcolumninfo.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class Context;
class ListWidget;
class MetadataSource;
class Popup;
class QWidget;

// The columns that the live and the search list of a metadata cell share: the same keys, visual
// order, widths and hidden columns in both tables, kept per source in the server record of the
// context and written to the profile's saved servers. A move, resize or new column in one table
// is mirrored at once in the other; the chooser hides and shows columns.
class EventColumnSettings : public QObject
{
    Q_OBJECT

public:
    EventColumnSettings(MetadataSource *source, ListWidget *liveList, ListWidget *searchList,
                        QObject *parent = nullptr);

    void setContext(Context *context) { m_context = context; }

    // Builds both tables from the columns kept for the source (its search criteria, and with
    // them the column labels, have arrived).
    void load();
    // The columns kept for the source, in the tables' visual order.
    QList<OmColumnInfo> storedColumns() const;
    void saveColumnInfos(const QList<OmColumnInfo> &columns);

    // The cell's pop-up of the chooser: a vertical layout ending with the "Validate" (accept)
    // and "Close" (reject) buttons. Without one, the chooser makes its own below its anchor.
    void setColumnsPopup(Popup *popup);
    Popup *columnsPopup() const { return m_popup; }
    // Opens the chooser below the anchor; "Validate" applies the boxes, "Close" changes nothing.
    void chooseColumns(QWidget *anchor);

    void onLiveSectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);
    void onSearchSectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);
    void onLiveSectionResized(int visualIndex, int width);
    void onSearchSectionResized(int visualIndex, int width);
    void onLiveParamAdded();
    void onSearchParamAdded();

private:
    void mirrorMove(ListWidget *from, ListWidget *to, int oldVisualIndex, int newVisualIndex);
    void mirrorResize(ListWidget *to, int visualIndex, int width, const char *listName);
    void mirrorParam(ListWidget *from, ListWidget *to);
    // The stored columns rebuilt in the list's visual order: known entries kept by name, the
    // others 100 pixels wide.
    QList<OmColumnInfo> resynced(const ListWidget *list) const;
    void applyChooser();
    void removeChooserPanel();

    MetadataSource *m_source = nullptr;
    QPointer<ListWidget> m_liveList;
    QPointer<ListWidget> m_searchList;
    QPointer<Context> m_context;
    QPointer<Popup> m_popup;
    QStringList m_chooserKeys;
};
