#include "exports/rowplayback.h"

#include "connection/omconnection.h"
#include "exports/rowdrag.h"
#include "model/celltype.h"
#include "model/groupcontent.h"
#include "model/omcamera.h"
#include "servertree/servertab.h"
#include "servertree/serverwidget.h"
#include "windows/mainwindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

MainWindow *RowPlayback::open(OmConnection *connection, const OmCamera &camera,
                              const QDateTime &from, const QDateTime &to)
{
    if (!connection)
        return nullptr;
    auto *window = new MainWindow;
    OmConnection *master = connection->master() ? connection->master() : connection;
    if (ServerTab *tab = window->serverTab(window->addServerTab(master->server()))) {
        if (ServerWidget *pane = tab->widget()) {
            pane->setTreeVisible(false);
            pane->setEventWidgetVisible(false);
            pane->setContent(GroupContent::fromCameraRef(RowDrag::timedRef(camera, from, to),
                                                         camera.name(), int(CellType::Records)));
        }
    }
    window->resize(640, 360);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(),
                                                screen->geometry()));
    window->show();
    return window;
}
