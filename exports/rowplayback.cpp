/*
 * Packs the camera and the interval into a group content with a single cell and hands it to the
 * window opener, together with the rectangle the window is to take.
 */
#include "exports/rowplayback.h"

#include "connection/omconnection.h"
#include "exports/rowdrag.h"
#include "model/celltype.h"
#include "model/groupcontent.h"
#include "model/omcamera.h"
#include "session/windowopener.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

MainWindow *RowPlayback::open(OmConnection *connection, const OmCamera &camera,
                              const QDateTime &from, const QDateTime &to)
{
    WindowOpener *opener = WindowOpener::instance();
    if (!connection || !opener)
        return nullptr;
    // A cluster member gives way to its master; a connection without a master stands for itself.
    OmConnection *master = connection->master() ? connection->master() : connection;
    // Without a primary screen the rectangle keeps its size and stays at the origin.
    QRect geometry(QPoint(), QSize(640, 360));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        geometry = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, geometry.size(), screen->geometry());
    return opener->open(master->server(),
                        GroupContent::fromCameraRef(RowDrag::timedRef(camera, from, to), camera.name(),
                                                    int(CellType::Records)),
                        geometry);
}
