#include "windows/contentwindow.h"

#include "cells/cell.h"
#include "cells/viewermap.h"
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

#include <algorithm>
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

// What a window of one player lacks for its picture to keep the height that the window was asked
// for, less what lies above the picture (the tab and the cell's header).
int pictureLack(const MainWindow *window, const RecordsCell *cell, int askedHeight)
{
    const QWidget *picture = cell->viewer();
    if (!picture)
        return 0;
    return askedHeight - picture->mapTo(window, QPoint()).y() - picture->height();
}

// A size given for a content is the least it gets: once its cells are built, the window grows by
// what its players lack of the room they ask for (the bar with its dates and its time scale),
// and a window of one player by what its picture lacks, within the screen. A grown bar may take
// another row, so the window is measured again until it holds.
void growToContent(MainWindow *window, int askedHeight)
{
    // The mosaic builds its cells over a few turns of the event loop: the window looks for its
    // players until they are shown and hold, for two seconds at most.
    auto *wait = new QTimer(window);
    wait->setInterval(50);
    auto turns = std::make_shared<int>(40);
    QObject::connect(wait, &QTimer::timeout, window, [window, wait, turns, askedHeight] {
        QSize lack(0, 0);
        QList<const RecordsCell *> shown;
        for (const RecordsCell *cell : window->findChildren<RecordsCell *>()) {
            if (!cell->isVisible() || !cell->controls())
                continue;
            shown << cell;
            lack = lack.expandedTo(cell->sizeHint() - cell->size());
        }
        if (shown.size() == 1)
            lack.setHeight(std::max(lack.height(), pictureLack(window, shown.first(), askedHeight)));
        const QSize before = window->size();
        const QSize needed = (before + lack).expandedTo(window->minimumSizeHint());
        if (!shown.isEmpty() && needed != before)
            Utils::fitWindowToScreen(window, needed);
        if (--*turns > 0 && (shown.isEmpty() || window->size() != before))
            return;
        wait->deleteLater();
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
        growToContent(window, geometry.height());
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
