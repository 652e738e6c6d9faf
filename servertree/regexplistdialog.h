#pragma once

#include <QDialog>
#include <QPointer>

class EditorPages;
class OmConnection;
class RegExpList;

// The editor of a server's sorting criteria: the list with a row per criterion, "Add" and "Ok".
// After each change a busy page waits for the server's new list.
class RegExpListDialog : public QDialog
{
    Q_OBJECT

public:
    RegExpListDialog(OmConnection *connection, QWidget *parent = nullptr);

    RegExpList *list() const { return m_list; }
    EditorPages *pages() const { return m_pages; }

private:
    void refill();
    void addRegExp();
    // Asks the server for its criteria again.
    void reread();

    QPointer<OmConnection> m_connection;
    RegExpList *m_list = nullptr;
    EditorPages *m_pages = nullptr;
};
