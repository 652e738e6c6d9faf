#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QDialog;
class QDialogButtonBox;
class QLabel;
class QStackedLayout;
class QWidget;

// The two pages of an editor of a server-side list: the list, and a busy page shown after a
// change until the server sends its list again. Entering the busy page asks the server for the
// list; a server that does not answer in time sends the editor back to its list.
class EditorPages : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultTimeoutMs = 15000;

    // The list page: its title over the list, the buttons at the foot, in the editors' font.
    static QWidget *listPage(QLabel *title, QWidget *list, QDialogButtonBox *buttons);

    EditorPages(QDialog *dialog, QWidget *listPage, std::function<void()> reread);

    void showBusy();
    void showList();
    int currentIndex() const;
    void setTimeout(int ms) { m_timer.setInterval(ms); }

signals:
    void timedOut();

private:
    QStackedLayout *m_pages = nullptr;
    QTimer m_timer;
    std::function<void()> m_reread;
};
