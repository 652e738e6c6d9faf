#pragma once

#include <QDialog>
#include <QSharedPointer>

class Context;
class EditorPages;
class SelectionList;

// The editor of a server's groupings: the list with a row per grouping, "Add", "Sort" and
// "Ok". After each change a busy page waits for the server's new list.
class SelectionListDialog : public QDialog
{
    Q_OBJECT

public:
    SelectionListDialog(const QSharedPointer<Context> &context, QWidget *parent = nullptr);

    SelectionList *list() const { return m_list; }
    EditorPages *pages() const { return m_pages; }

private:
    void refill();
    void addSelection();
    void sortSelections();
    // Asks the server for its groupings again.
    void reread();

    QSharedPointer<Context> m_context;
    SelectionList *m_list = nullptr;
    EditorPages *m_pages = nullptr;
};
