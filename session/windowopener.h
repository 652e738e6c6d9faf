#pragma once

#include <QMetaObject>
#include <QRect>

#include <functional>

class Cell;
class GroupContent;
class MainWindow;
class OmServer;
class QObject;
class QWidget;

// The road by which a content opens in a main window of its own ("in a new window"), and by which
// a server's pop-ups reach their tabs. Cells, maps, mosaics, exports and the server tree ask it;
// the main windows are above them all, so the windows fill it in at start-up
// (ContentWindow::registerOpener) and the asker never names them. Without one (a widget's test)
// nothing opens.
class WindowOpener
{
public:
    virtual ~WindowOpener() = default;

    static WindowOpener *instance();
    static void setInstance(WindowOpener *opener);

    // A new main window with one tab of the server whose tree and alarms console are hidden,
    // showing the content; placed at the geometry when one is given.
    virtual MainWindow *open(const OmServer &server, const GroupContent &content, const QRect &geometry = QRect()) = 0;
    // The tab shows a one-slot mosaic holding the cell (taken over; deleted when no slot takes it),
    // in a 640 by 360 window at the centre of the primary screen.
    virtual MainWindow *openCell(const OmServer &server, Cell *cell) = 0;

    // Adds a tab of the server, tree and alarms console hidden, showing the content, to the main
    // window (a new one when null) and shows that window; null when no tab was added.
    virtual QWidget *addTab(QWidget *window, const OmServer &server, const GroupContent &content) = 0;
    // Shows the content in a tab that addTab made and makes it the current tab of its window.
    virtual void showInTab(QWidget *tab, const GroupContent &content) = 0;
    // The main window holding the tab; null when none does, as for a closed tab until it is
    // deleted.
    virtual QWidget *windowOf(QWidget *tab) const = 0;
    // Calls the slot, bound to the receiver, when the tab's close is asked.
    virtual QMetaObject::Connection onCloseRequested(QWidget *tab, QObject *receiver,
                                                     const std::function<void()> &slot) = 0;
};
