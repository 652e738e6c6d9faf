#include "windows/screenwindow.h"

#include "cells/cameracell.h"
#include "cells/cell.h"
#include "cells/livecell.h"
#include "cells/viewercell.h"
#include "connection/omconnection.h"
#include "events/devicecell.h"
#include "model/omcamera.h"
#include "model/omcameras.h"
#include "model/omgroup.h"
#include "model/omgroups.h"
#include "model/omscreen.h"
#include "model/omscreens.h"
#include "mosaic/groupcontent.h"
#include "mosaic/grouplayout.h"
#include "mosaic/groupwidget.h"
#include "mosaic/shuttersound.h"
#include "mosaic/snapshotfilename.h"
#include "records/recordscell.h"
#include "records/recordsmetadatacell.h"
#include "session/context.h"
#include "windows/clientshell.h"

#include <QDir>
#include <QGuiApplication>
#include <QTimeZone>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

namespace {

QLabel *bannerLabel(int pixelSize, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->hide();
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::HighlightedText));
    label->setPalette(palette);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

// The keys the cells and the typed commands share, in the order they are bound.
QStringList routedKeys()
{
    QStringList keys;
    for (int digit = 0; digit <= 9; ++digit)
        keys << QString::number(digit);
    keys << QStringLiteral("I") << QStringLiteral("Shift+I") << QStringLiteral("-") << QStringLiteral("P")
         << QStringLiteral("Shift+P") << QStringLiteral("+") << QStringLiteral("R") << QStringLiteral("Shift+R")
         << QStringLiteral("Space") << QStringLiteral("L") << QStringLiteral("Shift+L") << QStringLiteral("C")
         << QStringLiteral("Shift+-") << QStringLiteral("Shift++") << QStringLiteral("Ctrl+-")
         << QStringLiteral("Ctrl++") << QStringLiteral("Ctrl+Left") << QStringLiteral("Ctrl+Right")
         << QStringLiteral("Ctrl+Up") << QStringLiteral("Ctrl+Down") << QStringLiteral("A") << QStringLiteral("E")
         << QStringLiteral("M") << QStringLiteral("Shift+M") << QStringLiteral("Ctrl+Space") << QStringLiteral("O")
         << QStringLiteral("Shift+O");
    for (int digit = 0; digit <= 9; ++digit)
        keys << QStringLiteral("Ctrl+%1").arg(digit);
    for (int digit = 0; digit <= 9; ++digit)
        keys << QStringLiteral("Alt+%1").arg(digit);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (letter != 'C')
            keys << QStringLiteral("Alt+%1").arg(QLatin1Char(letter));
    }
    return keys;
}

// The digit of a plain digit key, or -1.
int plainDigit(const QKeySequence &key)
{
    if (key.count() != 1)
        return -1;
    const QKeyCombination combination = key[0];
    if (combination.keyboardModifiers() != Qt::NoModifier)
        return -1;
    const int code = combination.key();
    return code >= Qt::Key_0 && code <= Qt::Key_9 ? code - Qt::Key_0 : -1;
}

bool isKey(const QKeySequence &key, Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return key == QKeySequence(QKeyCombination(modifiers, code));
}

} // namespace

ScreenWindow::ScreenWindow(const OmServer &server, int screenNumber)
    : m_server(server), m_screenNumber(screenNumber)
{
    QPoint anchor(10, 10);
    const QList<QScreen *> screens = QGuiApplication::screens();
    const int monitor = monitorIndex(m_screenNumber, int(screens.size()));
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
    m_context->withConnection([](OmConnection *) {});

    m_statusLabel = new QLabel;
    m_statusLabel->setFixedSize(200, 200);
    m_statusLabel->setAttribute(Qt::WA_DeleteOnClose);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setTextFormat(Qt::RichText);
    m_statusLabel->setText(tr("Loading..."));
    m_statusLabel->move(anchor);
    m_statusLabel->show();
    // The two windows live and go together.
    connect(m_statusLabel, &QObject::destroyed, this, &QObject::deleteLater);

    m_commandLabel = bannerLabel(27, QFont::Bold, this);
    m_helpLabel = bannerLabel(14, QFont::Normal, this);
    m_helpLabel->setText(tr("{/(num)/}:change cell   {/+(num)/}:change window   {/(num)-(num)/}:show cell in the "
                            "passif screen   {/*}:show name"));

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

    setupShortcuts();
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
    if (m_statusLabel) {
        disconnect(m_statusLabel, nullptr, this, nullptr);
        m_statusLabel->deleteLater();
    }
}

int ScreenWindow::monitorIndex(int screenNumber, int monitorCount)
{
    if (monitorCount <= 0)
        return -1;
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
    if (m_pendingShow)
        disconnect(m_pendingShow);
    m_pendingShow = QMetaObject::Connection();
}

void ScreenWindow::showContentFullScreen()
{
    // The window comes back above the status window.
    QTimer::singleShot(10, this, [this] {
        setWindowState(Qt::WindowNoState);
        setWindowState(Qt::WindowFullScreen);
        activateWindow();
    });
}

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
    cancelPendingShow();
    m_groupWidget->clear();
}

void ScreenWindow::onStateChanged(OmConnection::State state)
{
    if (state == OmConnection::Disconnected)
        onDisconnected();
}

// Keys ------------------------------------------------------------------------------------------

void ScreenWindow::setupShortcuts()
{
    for (const QString &text : routedKeys()) {
        auto *shortcut = new QShortcut(QKeySequence(text, QKeySequence::PortableText), this);
        connect(shortcut, &QShortcut::activated, this,
                [this, text] { handleKey(QKeySequence(text, QKeySequence::PortableText)); });
    }
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
        if (m_commandMode) {
            handleKey(QKeySequence(Qt::Key_Escape));
            return;
        }
        if (Cell *cell = m_groupWidget->focusedCell(); cell && cell->isTitleOverlayShown())
            cell->setTitleOverlayShown(false);
    });
    connect(new QShortcut(QKeySequence(Qt::Key_Slash), this), &QShortcut::activated, this, [this] {
        if (Cell *cell = m_groupWidget->focusedCell(); cell && cell->isTitleOverlayShown())
            cell->setTitleOverlayShown(false);
        handleKey(QKeySequence(Qt::Key_Slash));
    });
    connect(new QShortcut(QKeySequence(Qt::Key_Asterisk), this), &QShortcut::activated, this, [this] {
        const QPointer<Cell> cell = m_groupWidget->focusedCell();
        if (m_commandMode)
            handleKey(QKeySequence(Qt::Key_Slash));
        if (cell)
            cell->setTitleOverlayShown(!cell->isTitleOverlayShown());
    });
    connect(new QShortcut(QKeySequence(Qt::Key_S), this), &QShortcut::activated, this, [this] {
        if (snapshotCell(m_groupWidget->focusedCell()))
            playShutterSound();
    });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_S), this), &QShortcut::activated, this, [this] {
        bool any = false;
        GroupLayout *grid = m_groupWidget->groupLayout();
        for (int slot = 0; grid && slot < grid->count(); ++slot) {
            if (auto *cell = qobject_cast<Cell *>(grid->widgetAt(slot)))
                any = snapshotCell(cell) || any;
        }
        if (any)
            playShutterSound();
    });
}

void ScreenWindow::handleKey(const QKeySequence &key)
{
    if (m_commandMode) {
        if (isKey(key, Qt::Key_Escape)) {
            endCommand();
            return;
        }
        if (isKey(key, Qt::Key_Slash)) {
            runCommand(m_command.text());
            endCommand();
            return;
        }
        const int digit = plainDigit(key);
        if (digit >= 0)
            m_command.append(QChar(u'0' + digit));
        else if (isKey(key, Qt::Key_Minus))
            m_command.append(QLatin1Char('-'));
        else if (isKey(key, Qt::Key_Plus))
            m_command.append(QLatin1Char('+'));
        m_commandLabel->setText(m_command.label());
        return;
    }
    if (isKey(key, Qt::Key_Slash)) {
        m_commandLabel->setText(QStringLiteral("/"));
        m_commandLabel->show();
        m_helpLabel->show();
        m_commandLabel->raise();
        m_helpLabel->raise();
        m_commandMode = true;
        return;
    }
    if (isKey(key, Qt::Key_P, Qt::ShiftModifier)) {
        m_groupWidget->switchToRecordings();
        return;
    }
    if (isKey(key, Qt::Key_L, Qt::ShiftModifier)) {
        m_groupWidget->switchToRealTime();
        return;
    }
    if (isKey(key, Qt::Key_O, Qt::ShiftModifier)) {
        m_groupWidget->toggleCameraObjects();
        return;
    }
    Cell *cell = m_groupWidget->focusedCell();
    if (!cell)
        return;
    const int digit = plainDigit(key);
    if (digit == 5) {
        cell->setMovingGroupFocus(!cell->hasMovingGroupFocus());
        return;
    }
    if (cell->hasMovingGroupFocus() && (digit == 8 || digit == 2 || digit == 4 || digit == 6)) {
        const int dx = digit == 4 ? -1 : digit == 6 ? 1 : 0;
        const int dy = digit == 8 ? -1 : digit == 2 ? 1 : 0;
        m_groupWidget->moveFocus(dx, dy);
        return;
    }
    cell->handleShortcut(key);
}

void ScreenWindow::endCommand()
{
    m_command.clear();
    m_commandLabel->clear();
    m_commandLabel->hide();
    m_helpLabel->hide();
    m_commandMode = false;
}

void ScreenWindow::runCommand(const QString &command)
{
    OmConnection *master = connection();
    if (!master)
        return;
    const ViewCodeCommand::Target target = ViewCodeCommand::parse(command);
    OmScreens *screens = master->screens();
    OmScreen screen;
    if (!target.plus && target.screen > 0 && screens) {
        // The collection is walked in ascending id order: the last match wins.
        for (const OmScreen &candidate : screens->values()) {
            if (candidate.displayCode() == target.screen)
                screen = candidate;
        }
    }
    if (target.object <= 0)
        return;
    const bool toScreen = !screen.isNull() && screens;
    const OmScreenRef screenRef(master->rootId(), master->nodeId(), screen.id());
    for (OmConnection *server : master->connections()) {
        if (OmCameras *cameras = server->cameras()) {
            for (const OmCamera &camera : cameras->values()) {
                if (camera.displayCode() != target.object)
                    continue;
                auto *focused = qobject_cast<CameraCell *>(m_groupWidget->focusedCell());
                if (toScreen)
                    screens->setCamera(screenRef, camera.ref());
                else if (focused && m_groupWidget->isVisible() && !target.plus)
                    focused->setCamera(camera.ref());
                else
                    showCamera(server->nodeId(), camera.id());
            }
        }
        if (OmGroups *groups = server->groups()) {
            for (const OmGroup &group : groups->values()) {
                if (group.displayCode() != target.object)
                    continue;
                if (toScreen)
                    screens->setGroup(screenRef, OmGroupRef(server->rootId(), server->nodeId(), group.id()));
                else
                    showGroup(group.id());
            }
        }
    }
}

// Snapshots -------------------------------------------------------------------------------------

bool ScreenWindow::snapshotCell(Cell *cell)
{
    // A device cell's picture is that of the camera cell it embeds, taken like any other: a
    // recordings cursor is converted to the server's time as for a recordings cell of the mosaic.
    if (auto *device = qobject_cast<DeviceCell *>(cell)) {
        if (LiveCell *live = device->liveCell())
            cell = live;
        else
            cell = device->recordsCell();
    }
    auto *viewerCell = qobject_cast<ViewerCell *>(cell);
    const OmConnection *master = connection();
    if (!viewerCell || !viewerCell->viewer() || !master)
        return false;
    const QTimeZone zone = master->timeZone().isValid() ? master->timeZone() : QTimeZone::utc();
    QDateTime shown;
    if (auto *records = qobject_cast<RecordsCell *>(cell)) {
        // A recordings cell shows its cursor's moment, in the server's time like every other.
        const QDateTime cursor = records->cursorTime();
        if (!cursor.isValid())
            return false;
        shown = cursor.toTimeZone(zone);
    } else if (const auto type = CellType(cell->type());
               type == CellType::Live || type == CellType::Alarm || type == CellType::Replay) {
        // The live, alarm and replay cells show the server's present moment.
        const qint64 offset = master->serverTimeOffset() == -1 ? 0 : master->serverTimeOffset();
        shown = QDateTime::currentDateTimeUtc().toTimeZone(zone).addMSecs(-offset);
    } else {
        return false;
    }
    ClientShell *shell = ClientShell::instance();
    const QString pictures = shell ? shell->picturesDir() : QString();
    if (pictures.isEmpty())
        return false;
    // Names from the server never lead out of the pictures folder.
    const QString path = SnapshotFileName::path(QDir(pictures), m_server.name(), viewerCell->camera().name(), shown);
    if (path.isEmpty())
        return false;
    viewerCell->saveSnapshot(path, 0);
    return true;
}

void ScreenWindow::playShutterSound()
{
    ShutterSound::play(this);
}

// Layout ----------------------------------------------------------------------------------------

void ScreenWindow::resizeEvent(QResizeEvent *event)
{
    OmWindow::resizeEvent(event);
    const int h = m_commandLabel->sizeHint().height();
    const int top = (height() - 1) / 2 - (h - 1) / 2;
    m_commandLabel->setGeometry(0, top, width(), h);
    m_helpLabel->setGeometry(0, top + h - 1, width(), h);
}
