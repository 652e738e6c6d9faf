#include "windows/contentwindow.h"

#include "cells/cell.h"
#include "core/utils.h"
#include "model/groupcontent.h"
#include "model/layout.h"
#include "mosaic/grouplayout.h"
#include "mosaic/grouplayoutitem.h"
#include "mosaic/groupwidget.h"
#include "records/recordscell.h"
#include "servertree/servertab.h"
#include "servertree/serverwidget.h"
#include "session/windowopener.h"
#include "windows/mainwindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <memory>

namespace {

ServerTab *addBareTab(MainWindow *window, const OmServer &server)
{
    ServerTab *tab = window->serverTab(window->addServerTab(server));
    if (ServerWidget *pane = tab ? tab->widget() : nullptr) {
        pane->setTreeVisible(false);
        pane->setEventWidgetVisible(false);
    }
    return tab;
}

// A size given for a content is the least it gets: once its cells are built, the window grows by
// what its players lack of the room they ask for (the bar with its dates and its time scale),
// within the screen.
void growToContent(MainWindow *window)
{
    // The mosaic builds its cells over a few turns of the event loop: the window looks for its
    // players until they are shown, for two seconds at most.
    auto *wait = new QTimer(window);
    wait->setInterval(50);
    auto turns = std::make_shared<int>(40);
    QObject::connect(wait, &QTimer::timeout, window, [window, wait, turns] {
        QSize lack(0, 0);
        bool shown = false;
        for (const RecordsCell *cell : window->findChildren<RecordsCell *>()) {
            if (!cell->isVisible() || !cell->controls())
                continue;
            shown = true;
            lack = lack.expandedTo(cell->sizeHint() - cell->size());
        }
        if (!shown && --*turns > 0)
            return;
        wait->deleteLater();
        const QSize needed = (window->size() + lack).expandedTo(window->minimumSizeHint());
        if (needed != window->size())
            Utils::fitWindowToScreen(window, needed);
    });
    wait->start();
}

ServerWidget *addBarePane(MainWindow *window, const OmServer &server)
{
    ServerTab *tab = addBareTab(window, server);
    return tab ? tab->widget() : nullptr;
}

class ContentWindowOpener : public WindowOpener
{
public:
    MainWindow *open(const OmServer &server, const GroupContent &content, const QRect &geometry) override
    {
        return ContentWindow::open(server, content, geometry);
    }

    MainWindow *openCell(const OmServer &server, Cell *cell) override
    {
        return ContentWindow::openCell(server, cell);
    }

    QWidget *addTab(QWidget *window, const OmServer &server, const GroupContent &content) override
    {
        auto *main = window ? qobject_cast<MainWindow *>(window) : new MainWindow;
        ServerTab *tab = main ? addBareTab(main, server) : nullptr;
        if (!tab)
            return nullptr;
        if (ServerWidget *pane = tab->widget())
            pane->setContent(content);
        main->show();
        return tab;
    }

    void showInTab(QWidget *tab, const GroupContent &content) override
    {
        auto *serverTab = qobject_cast<ServerTab *>(tab);
        if (!serverTab)
            return;
        if (ServerWidget *pane = serverTab->widget())
            pane->setContent(content);
        if (auto *window = qobject_cast<MainWindow *>(serverTab->window()))
            window->setCurrentTabIndex(window->indexOfServerTab(serverTab));
    }

    QWidget *windowOf(QWidget *tab) const override
    {
        // The tab's own window, not its top level: a closed tab belongs to none until it is deleted.
        auto *serverTab = qobject_cast<ServerTab *>(tab);
        return serverTab ? qobject_cast<MainWindow *>(serverTab->window()) : nullptr;
    }

    QMetaObject::Connection onCloseRequested(QWidget *tab, QObject *receiver,
                                             const std::function<void()> &slot) override
    {
        auto *serverTab = qobject_cast<ServerTab *>(tab);
        if (!serverTab)
            return {};
        return QObject::connect(serverTab, &ServerTab::closeTabRequested, receiver, slot, Qt::DirectConnection);
    }
};

} // namespace

namespace ContentWindow {

MainWindow *open(const OmServer &server, const GroupContent &content, const QRect &geometry)
{
    auto *window = new MainWindow;
    if (ServerWidget *pane = addBarePane(window, server))
        pane->setContent(content);
    if (geometry.isValid())
        window->setGeometry(geometry);
    window->show();
    if (geometry.isValid())
        growToContent(window);
    return window;
}

MainWindow *openCell(const OmServer &server, Cell *cell)
{
    auto *window = new MainWindow;
    ServerWidget *pane = addBarePane(window, server);
    if (pane)
        pane->setContent(GroupContent::fromLayout(Layout(1, 1)));
    GroupWidget *group = pane ? pane->groupWidget() : nullptr;
    if (GroupLayoutItem *slot = group && group->groupLayout() ? group->groupLayout()->item(0) : nullptr)
        slot->setWidget(cell, true);
    else
        delete cell;
    QRect geometry(0, 0, 640, 360);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        geometry.moveCenter(screen->geometry().center());
    window->setGeometry(geometry);
    window->show();
    return window;
}

void registerOpener()
{
    static ContentWindowOpener opener;
    WindowOpener::setInstance(&opener);
}

} // namespace ContentWindow
