/*
 * Shows on one monitor what a server orders, next to a small status window. The constructor sets
 * up the context, and attachConnection() ties each connection it brings to the handlers here. An
 * order to show a camera or group either fills m_groupWidget at once or leaves one wait in
 * m_pendingShow, which runs the same order again when more data arrives. A newer order or a lost
 * connection cancels that wait. Keys go to m_keys, whose codes end in the same show methods, while
 * snapshots pick a cell, work out the moment it shows and hand both to CellSnapshot.
 */
#include "windows/screenwindow.h"

#include "cells/cameracell.h"
#include "cells/cell.h"
#include "cells/livecell.h"
#include "cells/viewercell.h"
#include "connection/omconnection.h"
#include "events/devicecell.h"
#include "model/groupcontent.h"
#include "model/omcamera.h"
#include "model/omcameras.h"
#include "model/omgroup.h"
#include "model/omgroups.h"
#include "model/omscreen.h"
#include "model/omscreens.h"
#include "mosaic/cellsnapshot.h"
#include "mosaic/grouplayout.h"
#include "mosaic/groupwidget.h"
#include "mosaic/shuttersound.h"
#include "mosaic/snapshotfilename.h"
#include "mosaic/viewcodekeys.h"
#include "records/recordscell.h"
#include "records/recordsmetadatacell.h"
#include "session/clientshell.h"
#include "session/context.h"

#include <QDir>
#include <QGuiApplication>
#include <QTimeZone>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

ScreenWindow::ScreenWindow(const OmServer &server, int screenNumber)
    : m_server(server), m_screenNumber(screenNumber)
{
    QPoint anchor(10, 10);
    const QList<QScreen *> screens = QGuiApplication::screens();
    const int monitor = monitorIndex(m_screenNumber, int(screens.size()));
    // Without a monitor the anchor stays at (10, 10) of the desktop; otherwise it lies 10 pixels
    // inside the chosen monitor's top left corner.
    if (monitor >= 0) {
        if (monitor != m_screenNumber - 1)
            qWarning() << "Screen" << m_screenNumber << "is beyond the" << screens.size()
                       << "monitors: the window goes to the last one";
        anchor = screens.at(monitor)->geometry().topLeft() + QPoint(10, 10);
    }

    m_context.reset(new Context);
    m_context->setServer(m_server);
    // The connection learns it is screen N of a wall before it connects, and a connection the
    // context makes again later is followed too.
    connect(m_context.data(), &Context::connectionChanged, this, &ScreenWindow::attachConnection);
    // The slot is connected ahead of this call, so a connectionChanged raised during it already
    // reaches attachConnection().
    m_context->withConnection([](OmConnection *) {});

    m_statusLabel = new QLabel;
    m_statusLabel->setFixedSize(200, 200);
    // Closing the status window deletes the label, and its destroyed signal then schedules the
    // deletion of this window. m_statusLabel is a QPointer and turns null by itself, hence the
    // null checks before its uses in later handlers.
    m_statusLabel->setAttribute(Qt::WA_DeleteOnClose);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setTextFormat(Qt::RichText);
    m_statusLabel->setText(tr("Loading..."));
    m_statusLabel->move(anchor);
    m_statusLabel->show();
    // The two windows live and go together.
    connect(m_statusLabel, &QObject::destroyed, this, &QObject::deleteLater);

    m_groupWidget = new GroupWidget(m_context, this);
    // An emptied mosaic brings the status window to the front.
    connect(m_groupWidget, &GroupWidget::cleared, this, [this] {
        if (m_statusLabel) {
            m_statusLabel->raise();
            m_statusLabel->activateWindow();
        }
    });
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_groupWidget);

    ViewCodeKeys::Host keys;
    keys.helpText = tr("{/(num)/}:change cell   {/+(num)/}:change window   {/(num)-(num)/}:show cell in the "
                       "passif screen   {/*}:show name");
    keys.connection = [this] { return connection(); };
    // A camera or group chosen by keys takes the same path as an order from the server, so it too
    // cancels an older wait and may have to wait itself.
    keys.showCamera = [this](OmConnection *node, const OmCamera &camera) { showCamera(node->nodeId(), camera.id()); };
    keys.showGroup = [this](OmConnection *, const OmGroup &group) { showGroup(group.id()); };
    m_keys = new ViewCodeKeys(this, m_groupWidget, keys);
    setupShortcuts();
    // The move comes first, so that full screen is taken on the monitor that holds the anchor.
    move(anchor);
    showFullScreen();
}

ScreenWindow::~ScreenWindow()
{
    // The mosaic's cells may hold the last references to the context: the connection then goes
    // with them, while this window is being taken apart, and must reach none of its handlers.
    cancelPendingShow();
    if (OmConnection *master = connection())
        disconnect(master, nullptr, this, nullptr);
    disconnect(m_context.data(), nullptr, this, nullptr);
    // Null when the label went first. Otherwise its destroyed signal is cut off before the label
    // is deleted, as it would call deleteLater on a window that is already going.
    if (m_statusLabel) {
        disconnect(m_statusLabel, nullptr, this, nullptr);
        m_statusLabel->deleteLater();
    }
}

int ScreenWindow::monitorIndex(int screenNumber, int monitorCount)
{
    if (monitorCount <= 0)
        return -1;
    // Screen 1 of 2 monitors gives index 0, screen 2 gives 1, and screen 5 gives 1 as well, the
    // last one.
    return qBound(0, screenNumber - 1, monitorCount - 1);
}

OmConnection *ScreenWindow::connection() const
{
    return m_context ? m_context->connection() : nullptr;
}

void ScreenWindow::joystickButtonPressed(int button)
{
    m_groupWidget->onJoystickButton(button);
}

void ScreenWindow::joystickAxesMoved(int x, int y, int z)
{
    m_groupWidget->onJoystickAxes(x, y, z);
}

// Runs for each connection the context announces, and may get a null one. Qt::UniqueConnection
// keeps a connection announced twice from calling a handler twice; it works with member functions
// but not with lambdas, so these slots have to stay methods.
void ScreenWindow::attachConnection(OmConnection *connection)
{
    if (!connection)
        return;
    connection->setMode(1);
    connection->setScreenId(m_screenNumber);
    connect(connection, &OmConnection::connected, this, &ScreenWindow::onConnected, Qt::UniqueConnection);
    connect(connection, &OmConnection::disconnected, this, &ScreenWindow::onDisconnected, Qt::UniqueConnection);
    // A lost channel only changes the state (the connection then tries again): the wall tells it
    // all the same.
    connect(connection, &OmConnection::stateChanged, this, &ScreenWindow::onStateChanged, Qt::UniqueConnection);
    connect(connection, &OmConnection::showCamera, this, &ScreenWindow::showCamera, Qt::UniqueConnection);
    connect(connection, &OmConnection::showGroup, this, &ScreenWindow::showGroup, Qt::UniqueConnection);
    connect(connection, &OmConnection::showNone, this, &ScreenWindow::showNone, Qt::UniqueConnection);
}

// Following the server ----------------------------------------------------------------------------

void ScreenWindow::cancelPendingShow()
{
    // The show methods call this first, so at most one wait exists. It also makes a wait fire
    // once: the retry enters showCamera() or showGroup() again, which drops the connection that
    // has just fired.
    if (m_pendingShow)
        disconnect(m_pendingShow);
    m_pendingShow = QMetaObject::Connection();
}

void ScreenWindow::showContentFullScreen()
{
    // The window comes back above the status window.
    QTimer::singleShot(10, this, [this] {
        // The window is normally in full screen already, and setting the same state again would do
        // nothing; passing through WindowNoState makes the second call a real change.
        setWindowState(Qt::WindowNoState);
        setWindowState(Qt::WindowFullScreen);
        activateWindow();
    });
}

// Looks up the connection, then the node, then the camera. At the first one missing it connects
// retry to a signal that may bring it and returns; retry starts again from the top, so the wait
// can move on step by step. For camera 12 on an unknown node 3, it waits for nodesAdded, then
// perhaps for the camera list's updated signal, and then shows the camera.
void ScreenWindow::showCamera(int nodeId, int cameraId)
{
    cancelPendingShow();
    OmConnection *master = connection();
    auto retry = [this, nodeId, cameraId] { showCamera(nodeId, cameraId); };
    if (!master) {
        m_pendingShow = connect(m_context.data(), &Context::connectionChanged, this, retry);
        return;
    }
    OmConnection *node = master->nodeConnection(nodeId);
    if (!node) {
        m_pendingShow = connect(master, &OmConnection::nodesAdded, this, retry);
        return;
    }
    OmCameras *cameras = node->cameras();
    // A missing list yields a null camera too, so both cases meet in the branch below, which picks
    // the signal to wait for.
    const OmCamera camera = cameras ? cameras->get(cameraId, -1) : OmCamera();
    if (camera.isNull()) {
        // Without a collection yet, the node's list arrives with its first update.
        if (cameras)
            m_pendingShow = connect(cameras, &OmCameras::updated, this, retry);
        else
            m_pendingShow = connect(master, &OmConnection::nodesUpdated, this, retry);
        return;
    }
    m_groupWidget->setContent(GroupContent::fromCamera(camera, int(CellType::Live)));
    showContentFullScreen();
}

// Works like showCamera() without the node step: the order carries just a group number, so the
// group is looked up under the master connection's own root and node.
void ScreenWindow::showGroup(int groupId)
{
    cancelPendingShow();
    OmConnection *master = connection();
    auto retry = [this, groupId] { showGroup(groupId); };
    if (!master) {
        m_pendingShow = connect(m_context.data(), &Context::connectionChanged, this, retry);
        return;
    }
    OmGroups *groups = master->groups();
    const OmGroup group = groups ? groups->get(OmGroupRef(master->rootId(), master->nodeId(), groupId)) : OmGroup();
    if (group.isNull()) {
        // With a list at hand its own update may bring the group; without one, the wait is for the
        // master's nodesUpdated.
        if (groups)
            m_pendingShow = connect(groups, &OmGroups::updated, this, retry);
        else
            m_pendingShow = connect(master, &OmConnection::nodesUpdated, this, retry);
        return;
    }
    m_groupWidget->setContent(GroupContent::fromGroup(group));
    showContentFullScreen();
}

void ScreenWindow::showNone()
{
    // The server's latest order wins: an older wait must not show its camera later.
    cancelPendingShow();
    m_groupWidget->clear();
}

// Falls back to the host of the configured address while there is no connection or the server has
// announced no name.
QString ScreenWindow::serverDisplayName() const
{
    const OmConnection *master = connection();
    const QString announced = master ? master->serverName() : QString();
    return announced.isEmpty() ? m_server.url().host(QUrl::FullyDecoded) : announced;
}

void ScreenWindow::onConnected()
{
    if (!m_statusLabel)
        return;
    // The name comes from the server: never read as markup.
    m_statusLabel->setText(tr("<img src=':/images/about.png'><br>Connected to <b>%1</b>.<br>Screen number : <b>%2</b>.")
                               .arg(serverDisplayName().toHtmlEscaped())
                               .arg(m_screenNumber));
}

void ScreenWindow::onDisconnected()
{
    if (m_statusLabel)
        m_statusLabel->setText(tr("<img src=':/images/about.png'><br>Disconnected from <b>%1</b>.")
                                   .arg(serverDisplayName().toHtmlEscaped()));
    // Orders from before the loss are dropped: the wait ends and the mosaic empties, so nothing
    // old appears until a new order comes.
    cancelPendingShow();
    m_groupWidget->clear();
}

// Other states are ignored. One loss may arrive both here and through the disconnected signal; the
// second run sets the same text and clears the mosaic again.
void ScreenWindow::onStateChanged(OmConnection::State state)
{
    if (state == OmConnection::Disconnected)
        onDisconnected();
}

// Keys ------------------------------------------------------------------------------------------

void ScreenWindow::setupShortcuts()
{
    // If no cell has the focus and a null cell is passed, snapshotCell() returns false and nothing
    // is taken.
    connect(new QShortcut(QKeySequence(Qt::Key_S), this), &QShortcut::activated, this,
            [this] { snapshotCell(m_groupWidget->focusedCell()); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_S), this), &QShortcut::activated, this, [this] {
        // One shutter for the whole mosaic, once the first image is written.
        const std::function<void()> saved = ShutterSound::once(this, [this] { playShutterSound(); });
        GroupLayout *grid = m_groupWidget->groupLayout();
        // Widgets in the grid that are not cells are skipped, and a cell that cannot be pictured
        // does not stop the others. They share one callback, so the sound is not repeated for each
        // cell.
        for (int slot = 0; grid && slot < grid->count(); ++slot) {
            if (auto *cell = qobject_cast<Cell *>(grid->widgetAt(slot)))
                snapshotCell(cell, saved);
        }
    });
}

void ScreenWindow::handleKey(const QKeySequence &key)
{
    m_keys->handleKey(key);
}

bool ScreenWindow::isCommandMode() const
{
    return m_keys->isCommandMode();
}

QLabel *ScreenWindow::commandLabel() const
{
    return m_keys->commandLabel();
}

QLabel *ScreenWindow::helpLabel() const
{
    return m_keys->helpLabel();
}

// Snapshots -------------------------------------------------------------------------------------

bool ScreenWindow::snapshotCell(Cell *cell)
{
    // A single snapshot gets a once-callback of its own, so each press of S can sound the shutter.
    return snapshotCell(cell, ShutterSound::once(this, [this] { playShutterSound(); }));
}

bool ScreenWindow::snapshotCell(Cell *cell, const std::function<void()> &saved)
{
    // A device cell's picture is that of the camera cell it embeds, taken like any other: a
    // recordings cursor is converted to the server's time as for a recordings cell of the mosaic.
    if (auto *device = qobject_cast<DeviceCell *>(cell)) {
        // The live cell goes first when the device has one. If the recordings cell is null as
        // well, the cast below fails and the result is false.
        if (LiveCell *live = device->liveCell())
            cell = live;
        else
            cell = device->recordsCell();
    }
    auto *viewerCell = qobject_cast<ViewerCell *>(cell);
    const OmConnection *master = connection();
    if (!viewerCell || !viewerCell->viewer() || !master)
        return false;
    // Without a valid zone from the server, the moment is written in UTC.
    const QTimeZone zone = master->timeZone().isValid() ? master->timeZone() : QTimeZone::utc();
    QDateTime shown;
    if (auto *records = qobject_cast<RecordsCell *>(cell)) {
        // A recordings cell shows its cursor's moment, in the server's time like every other.
        const QDateTime cursor = records->cursorTime();
        // Without a cursor there is no moment to name the picture after, so none is taken.
        if (!cursor.isValid())
            return false;
        shown = cursor.toTimeZone(zone);
    } else if (const auto type = CellType(cell->type());
               type == CellType::Live || type == CellType::Alarm || type == CellType::Replay) {
        // The live, alarm and replay cells show the server's present moment.
        const qint64 offset = master->serverTimeOffset() == -1 ? 0 : master->serverTimeOffset();
        // The offset is in milliseconds and is subtracted from this computer's clock; -1 counts as
        // no offset. With an offset of 5000 and a UTC zone, a snapshot at 12:00:10 is marked
        // 12:00:05.
        shown = QDateTime::currentDateTimeUtc().toTimeZone(zone).addMSecs(-offset);
    } else {
        // Other kinds of viewer cell have no known moment here, so they give no picture.
        return false;
    }
    ClientShell *shell = ClientShell::instance();
    // Without a shell the folder stays empty, and the snapshot is refused just as when no pictures
    // folder is set.
    const QString pictures = shell ? shell->picturesDir() : QString();
    if (pictures.isEmpty())
        return false;
    // Names from the server never lead out of the pictures folder.
    const QString path = SnapshotFileName::path(QDir(pictures), m_server.name(), viewerCell->camera().name(), shown);
    return CellSnapshot::take(viewerCell, path, saved);
}

void ScreenWindow::playShutterSound()
{
    ShutterSound::play(this);
}

// Layout ----------------------------------------------------------------------------------------

void ScreenWindow::resizeEvent(QResizeEvent *event)
{
    // m_keys is used without a check, so the constructor has to create it before showing the
    // window, which brings the first resize event.
    OmWindow::resizeEvent(event);
    m_keys->placeBanners();
}
