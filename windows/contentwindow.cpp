#include "windows/contentwindow.h"

#include "cells/cell.h"
#include "model/groupcontent.h"
#include "model/layout.h"
#include "mosaic/grouplayout.h"
#include "mosaic/grouplayoutitem.h"
#include "mosaic/groupwidget.h"
#include "servertree/servertab.h"
#include "servertree/serverwidget.h"
#include "windows/mainwindow.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

ServerWidget *addBarePane(MainWindow *window, const OmServer &server)
{
    ServerTab *tab = window->serverTab(window->addServerTab(server));
    ServerWidget *pane = tab ? tab->widget() : nullptr;
    if (pane) {
        pane->setTreeVisible(false);
        pane->setEventWidgetVisible(false);
    }
    return pane;
}

} // namespace

namespace ContentWindow {

MainWindow *open(const OmServer &server, const GroupContent &content)
{
    auto *window = new MainWindow;
    if (ServerWidget *pane = addBarePane(window, server))
        pane->setContent(content);
    window->show();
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

} // namespace ContentWindow
