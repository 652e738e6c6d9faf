#include "tst_mainwindows.h"

#include "mainwindowfixture.h"

#include "../cells/recordingviewer.h"
#include "cells/cameracell.h"
#include "cells/cellfactory.h"
#include "cells/livecell.h"
#include "cells/viewercell.h"
#include "cells/viewermap.h"
#include "events/v1devicecell.h"
#include "localserver/fakecameraroutes.h"
#include "fakecontrolpeer.h"
#include "localserver/fakegrouproutes.h"
#include "localserver/fakehttpserver.h"
#include "model/groupcontent.h"
#include "model/omgroups.h"
#include "model/omscreens.h"
#include "mosaic/grouplayout.h"
#include "mosaic/grouplayoutitem.h"
#include "mosaic/groupwidget.h"
#include "mosaic/shuttersound.h"
#include "records/recordscell.h"
#include "session/context.h"
#include "testcameras.h"
#include "testconnection.h"
#include "windows/screenwindow.h"

#include <QDir>
#include <QLabel>
#include <QShortcut>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// announce() only stores the name and emits nothing. The window's text changes when the test emits
// connected() afterwards.
class WallConnection : public TestConnection
{
    Q_OBJECT

public:
    using TestConnection::TestConnection;
    void announce(const QString &name) { m_serverName = name; }
};

// A group list without a server behind it: fetch() does nothing, so the groups are the ones add()
// puts in.
class WallGroups : public OmGroups
{
    Q_OBJECT

public:
    explicit WallGroups(OmConnection *connection) : OmGroups(connection, connection) {}
    void fetch() override {}
    void add(int id, int displayCode, const QString &name)
    {
        // replaceList() takes the complete list, so the groups already there are copied first.
        // Passing the new group alone would drop the others.
        OmGroupMap fresh;
        for (const OmGroup &group : values())
            fresh.insert(group.id(), group);
        OmGroup group(connection());
        group.setId(id);
        group.setDisplayCode(displayCode);
        group.setName(name);
        // One row with a single cell, so the group has a mosaic that is not empty when the window
        // shows it.
        group.setLayout(Layout(QList<QList<int>>{{0}}));
        fresh.insert(id, group);
        replaceList(fresh);
    }
};

class WallScreens : public OmScreens
{
    Q_OBJECT

public:
    explicit WallScreens(OmConnection *connection) : OmScreens(connection, connection) {}
    void fetch() override {}
    void add(int id, int displayCode)
    {
        // As with the groups, the whole list is rebuilt. Screens 2 and 4 added one after the other
        // are therefore both known afterwards.
        OmScreenMap fresh;
        for (const OmScreen &screen : values())
            fresh.insert(screen.id(), screen);
        OmScreen screen(connection());
        screen.setId(id);
        screen.setDisplayCode(displayCode);
        fresh.insert(id, screen);
        replaceList(fresh);
    }
    void setScreen(int screenId, int serverId, int cameraId, int groupId) override
    {
        // The fields are screen, server, camera and group, with 0 for the one not ordered.
        // "4:0:6:0" puts camera 6 of server 0 on screen 4, and "4:0:0:9" puts group 9 there.
        sent << QStringLiteral("%1:%2:%3:%4").arg(screenId).arg(serverId).arg(cameraId).arg(groupId);
    }
    // Orders in the sequence they were given. Tests compare the whole list, so an extra or swapped
    // order fails too.
    QStringList sent;
};

// A camera cell of the live type for the mosaics of these tests.
class WallCameraCell : public CameraCell
{
public:
    WallCameraCell(const QSharedPointer<Context> &context, QWidget *parent) : CameraCell(context, parent)
    {
        // screenCommands gives this cell the focus with setOmFocus() and then expects the group
        // widget to report it as the focused cell.
        setFocusable(true);
    }
    int type() const override { return 1; }
};

// A viewer cell of a chosen type: 1 live, 5 recordings.
class WallViewerCell : public ViewerCell
{
public:
    // The type is a parameter because snapshotCell() has to answer differently for the two cells
    // in screenSnapshots: true for the live one, false for the recordings one.
    WallViewerCell(const QSharedPointer<Context> &context, QWidget *parent, int type)
        : ViewerCell(context, parent), m_type(type)
    {
        setFocusable(true);
    }
    int type() const override { return m_type; }

private:
    int m_type;
};

OmServer wallServer()
{
    OmServer server;
    server.setName(QStringLiteral("Wall"));
    server.setUrl(QUrl(QStringLiteral("http://op@127.0.0.1:9/")));
    return server;
}

// A screen window on its own stand-in connection, with cameras 5 (code 5), 6 (code 12), group 9
// (code 12) and screens 2 (code 3) and 4 (code 3).
struct Wall
{
    // The window starts without this connection. The lists are attached to the connection here,
    // but the window learns of them only through connect(), so a test can give orders before there
    // is any connection.
    explicit Wall(int screenNumber = 1) : window(new ScreenWindow(wallServer(), screenNumber))
    {
        connection = new WallConnection(wallServer());
        cameras = new TestCameras(connection);
        connection->setCameras(cameras);
        groups = new WallGroups(connection);
        connection->setGroups(groups);
        screens = new WallScreens(connection);
        connection->setScreens(screens);
    }
    // Deleting the window can leave objects queued with deleteLater(). Sending the deferred
    // deletes here removes them before the next test instead of waiting for an event loop. A null
    // window is fine, as deleting null does nothing.
    ~Wall()
    {
        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Call this before emitting signals on the connection, since the window follows it only once
    // its context has adopted it.
    void connect() { window->context()->adoptConnection(connection); }
    // Codes are shared on purpose: 12 is both camera 6 and group 9, and 3 is both screens 2 and 4.
    // A typed code can thus match more than one item. Filling also ends a wait for one of these
    // items, so tests of pending orders call it late.
    void fill()
    {
        OmCamera five = cameras->camera(5, QStringLiteral("Gate"));
        five.setDisplayCode(5);
        OmCamera six = cameras->camera(6, QStringLiteral("Hall"));
        six.setDisplayCode(12);
        cameras->setCameras({five, six});
        groups->add(9, 12, QStringLiteral("Yard"));
        screens->add(2, 3);
        screens->add(4, 3);
    }
    // For a single camera the content carries the camera's name, for a group the group's name, so
    // one string tells what fills the window.
    QString shown() const { return window->groupWidget()->content().name(); }

    // Owned by this struct. A test whose window deletes itself must set this to null before the
    // destructor runs.
    ScreenWindow *window;
    WallConnection *connection = nullptr;
    TestCameras *cameras = nullptr;
    WallGroups *groups = nullptr;
    WallScreens *screens = nullptr;
};

// Hands the keys straight to handleKey(), one sequence per character, so the window needs neither
// to be shown nor to have the keyboard focus.
void typeKeys(ScreenWindow *window, const QString &keys)
{
    for (const QChar key : keys)
        window->handleKey(QKeySequence(QString(key), QKeySequence::PortableText));
}

} // namespace

void TestMainWindows::screenMonitor()
{
    // The two monitors come from the screens.json that main() writes before the application
    // starts. The positions below depend on it.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    // Screen numbers count from 1 and monitor indexes from 0. A number above the monitor count is
    // held at the last one, so 5 with two monitors gives 1, and without monitors the result is -1.
    QCOMPARE(ScreenWindow::monitorIndex(1, 2), 0);
    QCOMPARE(ScreenWindow::monitorIndex(2, 2), 1);
    QCOMPARE(ScreenWindow::monitorIndex(5, 2), 1);
    QCOMPARE(ScreenWindow::monitorIndex(1, 0), -1);

    TestProfile profile;
    const QRect second = QGuiApplication::screens().at(1)->geometry();
    {
        Wall wall(2);
        // The second monitor begins at (1280, 0), so the label is expected at (1290, 10).
        QCOMPARE(wall.window->statusLabel()->pos(), second.topLeft() + QPoint(10, 10));
        QVERIFY(wall.window->isFullScreen());
        QCOMPARE(wall.window->statusLabel()->text(), QStringLiteral("Loading..."));
    }
    // Beyond the monitors: the last one, and still screen 5 for the server.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("beyond")));
    Wall beyond(5);
    QCOMPARE(beyond.window->statusLabel()->pos(), second.topLeft() + QPoint(10, 10));
    beyond.connect();
    QCOMPARE(beyond.connection->screenId(), 5);
    QCOMPARE(beyond.connection->mode(), 1);
}

// The checks right after an emit expect the window to react within the signal call. Only the
// emptying of the mosaic may come later and is waited for.
void TestMainWindows::screenFollowsTheServer()
{
    TestProfile profile;
    Wall wall;
    // Asked before the connection exists: shown once the camera is known.
    wall.window->showCamera(0, 5);
    QVERIFY(wall.window->isShowPending());
    wall.connect();
    // Adopting the connection is not enough to end the wait: camera 5 of server 0 is still unknown
    // until fill() sets the list.
    QVERIFY(wall.window->isShowPending());
    wall.fill();
    QCOMPARE(wall.shown(), QStringLiteral("Gate"));
    QVERIFY(!wall.window->isShowPending());

    // A node not yet known, then a newer order: the newer one wins.
    emit wall.connection->showCamera(3, 7);
    QVERIFY(wall.window->isShowPending());
    emit wall.connection->showGroup(9);
    QVERIFY(!wall.window->isShowPending());
    QCOMPARE(wall.shown(), QStringLiteral("Yard"));

    // "Show nothing" empties the mosaic and cancels an older wait.
    emit wall.connection->showCamera(0, 8);
    QVERIFY(wall.window->isShowPending());
    // The spy must exist before the order is emitted, or a signal sent at once would be missed.
    QSignalSpy cleared(wall.window->groupWidget(), &GroupWidget::cleared);
    emit wall.connection->showNone();
    QVERIFY(!wall.window->isShowPending());
    QTRY_VERIFY(cleared.size() >= 1);
    // Camera 8 is the one that was awaited before "show nothing". Its late arrival must not bring
    // the cancelled order back.
    wall.cameras->addCamera(wall.cameras->camera(8, QStringLiteral("Late")));
    QVERIFY(wall.shown() != QStringLiteral("Late"));

    // A node's camera once the node arrives.
    emit wall.connection->showCamera(3, 7);
    // The node has id 3, the server number in the order above. Its camera list is filled before
    // the node is merged and announced, so camera 7 can be found as soon as nodesAdded arrives.
    auto *node = new TestConnection(wallServer(), 3, wall.connection);
    auto *nodeCameras = new TestCameras(node);
    node->setCameras(nodeCameras);
    nodeCameras->setCameras({nodeCameras->camera(7, QStringLiteral("Dock"))});
    wall.connection->mergeNodes({node});
    emit wall.connection->nodesAdded({node});
    QCOMPARE(wall.shown(), QStringLiteral("Dock"));
}

void TestMainWindows::screenStatus()
{
    TestProfile profile;
    Wall wall(2);
    wall.connect();
    emit wall.connection->connected();
    // Without an announced name: the host.
    QCOMPARE(wall.window->statusLabel()->text(),
             QStringLiteral("<img src=':/images/about.png'><br>Connected to <b>127.0.0.1</b>.<br>Screen number : <b>2</b>."));
    // The label shows rich text, so a name with markup has to appear escaped, as &lt;img
    // src=x&gt;Site, and not be taken as an image tag.
    wall.connection->announce(QStringLiteral("<img src=x>Site"));
    emit wall.connection->connected();
    QCOMPARE(wall.window->statusLabel()->text(),
             QStringLiteral("<img src=':/images/about.png'><br>Connected to <b>&lt;img src=x&gt;Site</b>.<br>Screen number : <b>2</b>."));
    wall.fill();
    wall.window->showCamera(0, 5);
    QCOMPARE(wall.shown(), QStringLiteral("Gate"));
    // Camera 99 is unknown, so this order is left waiting. The disconnect that follows must end
    // the wait as well as empty the mosaic.
    emit wall.connection->showCamera(0, 99);
    emit wall.connection->disconnected();
    QCOMPARE(wall.window->statusLabel()->text(),
             QStringLiteral("<img src=':/images/about.png'><br>Disconnected from <b>&lt;img src=x&gt;Site</b>."));
    QVERIFY(!wall.window->isShowPending());
    QTRY_VERIFY(wall.window->groupWidget()->content().isLayoutEmpty());

    // The windows go together.
    QPointer<ScreenWindow> window = wall.window;
    // Closing the label takes the screen window with it. The deletion may need the event loop,
    // hence the guarded pointer and the wait.
    wall.window->statusLabel()->close();
    QTRY_VERIFY(!window);
    // The window is already gone, so the destructor of Wall must not delete it a second time.
    wall.window = nullptr;
}

// The wall shows a camera of a node that leaves the cluster and comes back: its cell lets go of
// the node that went and plays the camera again on the one that came.
void TestMainWindows::screenCellFollowsItsNode()
{
    TestProfile profile;
    // The wall's own live cells, not the stand-in of the other tests.
    CellFactory::registerType(1, {});
    ViewerMap::setViewerMaker([](int, QWidget *parent) { return new RecordingViewer(parent); });
    // Runs also when a failed check returns early. It is declared before the wall, so the maker is
    // put back only after the window and its viewers are destroyed.
    const auto restoreViewer = qScopeGuard([] { ViewerMap::setViewerMaker({}); });
    Wall wall;
    wall.connect();
    emit wall.connection->connected();
    // Each call builds a new connection object with the same id 3 and the same camera 7. The cell
    // therefore has to find its node again by id, as the old pointer is of no use.
    const auto addNode = [&wall] {
        auto *node = new TestConnection(wallServer(), 3, wall.connection);
        auto *nodeCameras = new TestCameras(node);
        node->setCameras(nodeCameras);
        nodeCameras->setCameras({nodeCameras->camera(7, QStringLiteral("Dock"))});
        wall.connection->mergeNodes({node});
        return node;
    };
    // A guarded pointer, so that the test can see the node's deletion below.
    QPointer<TestConnection> first = addNode();
    wall.window->showCamera(3, 7);
    QCOMPARE(wall.shown(), QStringLiteral("Dock"));
    const QPointer<ViewerCell> cell = qobject_cast<ViewerCell *>(wall.window->groupWidget()->cellAt(0));
    QVERIFY(cell);
    QCOMPARE(cell->connection(), first.data());

    // An empty list means that no node is left. The removed connection is deleted later, and
    // sending the deferred deletes makes that happen before the next check.
    wall.connection->mergeNodes({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QVERIFY(cell);
    QVERIFY(cell->isWaiting());

    // The cast holds because the viewer maker set above creates nothing but RecordingViewer. The
    // calls are cleared so that the cookie found later can only come from the node's return.
    auto *viewer = static_cast<RecordingViewer *>(cell->viewer()->omViewer());
    viewer->calls.clear();
    TestConnection *second = addNode();
    QVERIFY(cell);
    QVERIFY(!cell->isWaiting());
    QCOMPARE(cell->connection(), second);
    QCOMPARE(cell->camera().name(), QStringLiteral("Dock"));
    // The stream stopped with the node is set up again with the new node's session.
    QVERIFY2(viewer->calls.contains(QStringLiteral("cookie PHPSESSID=test")), qPrintable(viewer->calls.join(", ")));
    // Splitting at "/" gives "fake:", "", "cam" and "7" as fields 0 to 3. Whatever follows the
    // camera id in the address is left out of the comparison.
    QCOMPARE(viewer->url().section(QLatin1Char('/'), 0, 3), QStringLiteral("fake://cam/7"));
}

// "shown" is the name of the window's content and "focused" the camera in cell 0 afterwards, where
// an empty string skips that check. "sent" lists the expected orders to other screens.
void TestMainWindows::screenCommands_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QStringList>("sent");
    // Code 5 is Gate. It goes into the focused cell, so the content keeps the name Start while the
    // cell changes.
    QTest::newRow("into the focused cell") << "/5/" << "Start" << "Gate" << QStringList();
    // The plus makes Gate the content of the whole window instead of filling the cell.
    QTest::newRow("whole window") << "/+5/" << "Gate" << "" << QStringList();
    QTest::newRow("whole window, plus with Shift") << "/^5/" << "Gate" << "" << QStringList();
    QTest::newRow("plus with Shift after a digit") << "/5^/" << "Start" << "Gate" << QStringList();
    QTest::newRow("dash alone is no screen") << "/5-/" << "Start" << "Gate" << QStringList();
    QTest::newRow("no first number") << "/-5/" << "Start" << "Start" << QStringList();
    // No screen has code 9, so nothing is sent and the camera goes into the focused cell, just as
    // without a dash.
    QTest::newRow("screen code not found") << "/5-9/" << "Start" << "Gate" << QStringList();
    // Code 12 matches camera 6 and group 9, so two orders go out, camera first. Code 3 matches
    // screens 2 and 4, and the last one, 4, gets both. The window itself stays as it was.
    QTest::newRow("to the last screen of that code") << "/12-3/" << "Start" << "Start"
                                                     << QStringList({"4:0:6:0", "4:0:0:9"});
    QTest::newRow("camera then group: the group shows") << "/12/" << "Yard" << "" << QStringList();
    // Reads as /5-3/, which sends camera 5 to screen 4.
    QTest::newRow("second dash and late plus ignored") << "/5-+-3/" << "Start" << "Start"
                                                       << QStringList({"4:0:5:0"});
    QTest::newRow("cancelled") << "/5\x1b" << "Start" << "Start" << QStringList();
    QTest::newRow("cell keys ignored while typing") << "/5IMP/" << "Start" << "Gate" << QStringList();
}

void TestMainWindows::screenCommands()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, focused);
    QFETCH(QStringList, sent);
    TestProfile profile;
    // Cells of type 1 become focusable camera cells without a viewer. The last line of the test
    // takes this registration away again.
    CellFactory::registerType(1, [](const QSharedPointer<Context> &context, QWidget *parent) -> Cell * {
        return new WallCameraCell(context, parent);
    });
    Wall wall;
    wall.connect();
    wall.fill();
    OmCamera start = wall.cameras->camera(20, QStringLiteral("Start"));
    wall.cameras->addCamera(start);
    wall.window->showCamera(0, 20);
    QTRY_VERIFY(wall.window->groupWidget()->cellAt(0));
    auto *cell = qobject_cast<CameraCell *>(wall.window->groupWidget()->cellAt(0));
    QVERIFY(cell);
    // The camera is set on the cell directly, so each row starts from a focused cell that surely
    // holds Start.
    cell->setCamera(start.ref());
    cell->setOmFocus(true);
    QCOMPARE(wall.window->groupWidget()->focusedCell(), cell);

    // Keys go in one by one. Two characters stand for others: 0x1b is Escape, and "^" is a plus
    // with Shift held, which arrives as a different key sequence than a bare plus.
    for (const QChar key : typed) {
        if (key == QChar(0x1b))
            wall.window->handleKey(QKeySequence(Qt::Key_Escape));
        else if (key == QLatin1Char('^')) // "+" as layouts that need Shift for it type it
            wall.window->handleKey(QKeySequence(Qt::SHIFT | Qt::Key_Plus));
        else
            typeKeys(wall.window, QString(key));
    }
    // Each row ends with a closing slash or Escape, and both must leave command mode and hide the
    // label.
    QVERIFY(!wall.window->isCommandMode());
    QVERIFY(!wall.window->commandLabel()->isVisible());
    QCOMPARE(wall.shown(), shown);
    if (!focused.isEmpty()) {
        // The cell is fetched again instead of using the earlier pointer, since a command may have
        // replaced the cells.
        auto *now = qobject_cast<CameraCell *>(wall.window->groupWidget()->cellAt(0));
        QCOMPARE(now ? now->camera().name() : QString(), focused);
    }
    QCOMPARE(wall.screens->sent, sent);
    CellFactory::registerType(1, {});
}

void TestMainWindows::screenCommandKeys()
{
    TestProfile profile;
    Wall wall;
    wall.connect();
    wall.window->show();
    // These are real key events, unlike handleKey() elsewhere, and Qt delivers shortcuts only to
    // an active window.
    QVERIFY(QTest::qWaitForWindowActive(wall.window));
    // Typed at the window: the label follows the command.
    QTest::keyClick(wall.window, Qt::Key_Slash);
    QVERIFY(wall.window->isCommandMode());
    // isVisibleTo() asks whether the label would show with its window, whatever the state of the
    // window on the platform.
    QVERIFY(wall.window->helpLabel()->isVisibleTo(wall.window));
    QTest::keyClick(wall.window, Qt::Key_1);
    QTest::keyClick(wall.window, Qt::Key_2);
    QTest::keyClick(wall.window, Qt::Key_Minus);
    QCOMPARE(wall.window->commandLabel()->text(), QStringLiteral("/12-"));
    QTest::keyClick(wall.window, Qt::Key_Escape);
    QVERIFY(!wall.window->isCommandMode());
    QCOMPARE(wall.window->commandLabel()->text(), QString());
}

void TestMainWindows::screenSnapshots()
{
    TestProfile profile;
    QTemporaryDir pictures;
    // Snapshots are written to this temporary folder, where the last part of the test counts them.
    profile.shell().pictures = pictures.path();
    RecordingViewers viewers;
    int sounds = 0;
    // Replaces the real sound by a counter, so one increment means one sound asked for.
    ShutterSound::setPlayer([&sounds](QObject *) { ++sounds; });
    Wall wall;
    wall.connect();
    wall.window->groupWidget()->setContent(GroupContent::fromLayout(Layout(QList<QList<int>>{{0, 1}})));
    // The layout has one row with cells 0 and 1. Both items must exist before widgets are put into
    // them.
    QTRY_VERIFY(wall.window->groupWidget()->groupLayout()->count() == 2);
    auto *live = new WallViewerCell(wall.window->context(), wall.window->groupWidget(), 1);
    // The slashes and dots in the camera's name cannot go into a file name as they are. The count
    // at the end looks for the images directly in the pictures folder.
    live->setCamera(wall.cameras->camera(5, QStringLiteral("Gate/../up")).ref());
    auto *records = new WallViewerCell(wall.window->context(), wall.window->groupWidget(), 5);
    wall.window->groupWidget()->groupLayout()->item(0)->setWidget(live, true);
    wall.window->groupWidget()->groupLayout()->item(1)->setWidget(records, true);
    QVERIFY(live->viewer() && records->viewer());

    QVERIFY(wall.window->snapshotCell(live));
    QVERIFY(!wall.window->snapshotCell(records));
    QVERIFY(!wall.window->snapshotCell(nullptr));
    // A recordings cell: none before it has its viewer, its cursor's moment afterwards.
    RecordsCell recordings(wall.window->context(), nullptr);
    QVERIFY(!wall.window->snapshotCell(&recordings));
    recordings.setupUi();
    // The outcome depends on whether the cursor has a valid time, so the result is compared with
    // that and not with a fixed value.
    QCOMPARE(wall.window->snapshotCell(&recordings), recordings.cursorTime().isValid());

    // A device cell: through the live cell it embeds; nothing without one.
    V1DeviceCell bare(wall.window->context(), nullptr);
    QVERIFY(!wall.window->snapshotCell(&bare));
    V1DeviceCell device(wall.window->context(), nullptr);
    device.setupUi();
    QVERIFY(device.liveCell());
    device.liveCell()->setCamera(wall.cameras->camera(6, QStringLiteral("Hall")).ref());
    QVERIFY(wall.window->snapshotCell(&device));

    // The window's own keys (a shown viewer needs OpenGL, which this platform lacks).
    auto press = [&wall](const QKeySequence &key) {
        // Emits activated() on every matching shortcut below the window, so no key event, and no
        // shown window, is needed.
        for (QShortcut *shortcut : wall.window->findChildren<QShortcut *>()) {
            if (shortcut->key() == key)
                emit shortcut->activated();
        }
    };
    // Each snapshot above sounds once its image is written.
    QTRY_VERIFY(sounds >= 2);
    // The live cell and the device cell give two sounds, and the recordings cell may add a third.
    // The short wait lets a late one arrive before the counter is reset.
    QTest::qWait(50);
    sounds = 0;
    // Nothing written: no sound.
    records->setOmFocus(true);
    press(QKeySequence(Qt::Key_S));
    QTest::qWait(50);
    QCOMPARE(sounds, 0);
    live->setOmFocus(true);
    press(QKeySequence(Qt::Key_S));
    // Still 0 directly after the key press: the sound follows the written image and not the key.
    QCOMPARE(sounds, 0);
    QTRY_COMPARE(sounds, 1);
    // The whole mosaic: one sound for all its snapshots.
    press(QKeySequence(Qt::SHIFT | Qt::Key_S));
    // The counter goes from 1 to 2, although the mosaic has two cells.
    QTRY_COMPARE(sounds, 2);
    // An image the viewer could not write: no sound, and the cell says why.
    RecordingViewers::of(live->viewer())->snapshotError = QStringLiteral("No space left on device");
    press(QKeySequence(Qt::Key_S));
    const auto failure = [live] {
        for (const RecordingViewer::Text &text : RecordingViewers::of(live->viewer())->texts) {
            if (text.text.contains(QStringLiteral("Snapshot not saved: No space left on device")))
                return true;
        }
        return false;
    };
    // Waiting for the message first makes the next check meaningful: by then the failed write has
    // been handled, and the counter must still be 2.
    QTRY_VERIFY(failure());
    QCOMPARE(sounds, 2);
    // Two snapshots of one camera within a second are two files.
    RecordingViewers::of(live->viewer())->snapshotError.clear();
    // Earlier snapshots are in the folder too, so only the difference counts. If both images got
    // the same file name, the count would rise by one and the wait would fail.
    const int before = int(QDir(pictures.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files).size());
    QVERIFY(wall.window->snapshotCell(live));
    QVERIFY(wall.window->snapshotCell(live));
    QTRY_COMPARE(int(QDir(pictures.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files).size()), before + 2);
    // The player refers to the local counter, so it must be removed before this function returns.
    ShutterSound::setPlayer({});
}

void TestMainWindows::screenOnTheServer()
{
    // The window's own connection to a v1 server on 127.0.0.1: announced as screen 2, it then
    // follows what the control channel pushes.
    TestProfile profile;
    FakeHttpServer http;
    FakeControlPeer peer;
    QVERIFY(http.listen());
    // The peer must listen before the server list below is built, because its port number is
    // written into that reply as controlPort.
    QVERIFY(peer.listen());
    http.route("GET", QStringLiteral("/api/"), 200, "{\"versions\":{\"v1\":{}}}");
    http.route("GET", QStringLiteral("/api/v1.1/users/op/auth"), 200, "{\"auth\":[{\"type\":\"basic\"}]}");
    http.route("GET", QStringLiteral("/api/v1/servers"), 200,
               "{\"servers\":[{\"id\":0,\"name\":\"Ormelian\",\"livePort\":8100,\"controlPort\":"
                   + QByteArray::number(peer.port()) + ",\"recordsPort\":8102}]}");
    FakeReply start;
    start.status = 200;
    // The session id in this cookie is what the window must repeat on the control channel, as
    // "screen 2 wall42" below.
    start.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("PHPSESSID=wall42; path=/")));
    http.route("GET", QStringLiteral("/start.php"), start);
    http.route("GET", QStringLiteral("/screens/login.php"), 200, "x.user = \"wall\";\nx.pass = \"0123abcd\";\n");
    FakeCameraRoutes cameras(&http);
    cameras.setCameras(FakeCameraRoutes::V1, {FakeCameraRoutes::v1Entry(5, QStringLiteral("Gate"))});
    FakeGroupRoutes groups(&http);
    groups.setGroups(FakeGroupRoutes::V1, {FakeGroupRoutes::v1Group(9, QStringLiteral("Yard"))});
    groups.setScreens(FakeGroupRoutes::V1, {});
    // The peer's scripted answer to the window's "screen" line.
    peer.script("screen", {"server 120000 0 x x t f f f"});

    OmServer record;
    record.setName(QStringLiteral("Wall"));
    record.setUrl(http.url(QStringLiteral("op"), QStringLiteral("secret")));
    ScreenWindow window(record, 2);
    // Logging in takes several requests through the event loop, so this wait gets a longer limit.
    // Exactly one "screen" line is expected.
    QTRY_COMPARE_WITH_TIMEOUT(peer.lines(QByteArrayLiteral("screen")).size(), 1, 5000);
    QCOMPARE(peer.lines(QByteArrayLiteral("screen")).first(), QByteArrayLiteral("screen 2 wall42"));
    QTRY_VERIFY(window.statusLabel()->text().contains(QStringLiteral("Connected to <b>127.0.0.1</b>")));

    // A camera the window may not know yet: shown once the list has come.
    peer.push("show camera 0 5");
    QTRY_COMPARE_WITH_TIMEOUT(window.groupWidget()->content().name(), QStringLiteral("Gate"), 5000);
    peer.push("show group 9");
    QTRY_COMPARE(window.groupWidget()->content().name(), QStringLiteral("Yard"));
    // An unknown camera waits; "show nothing" empties the mosaic and ends that wait.
    peer.push("show camera 0 77");
    // The pending state has to be seen before "show none" is pushed. Otherwise the last check
    // would pass without a wait ever having begun.
    QTRY_VERIFY(window.isShowPending());
    peer.push("show none");
    QTRY_VERIFY(window.groupWidget()->content().isLayoutEmpty());
    QVERIFY(!window.isShowPending());

    // A lost channel: told, and the mosaic stays empty.
    peer.push("show camera 0 5");
    QTRY_COMPARE(window.groupWidget()->content().name(), QStringLiteral("Gate"));
    // Kept before closing, because the HTTP server's list still names this port and the peer has
    // to come back on the same one.
    const quint16 port = peer.port();
    peer.close();
    peer.drop();
    QTRY_VERIFY(window.statusLabel()->text().contains(QStringLiteral("Disconnected from <b>127.0.0.1</b>")));
    QTRY_VERIFY(window.groupWidget()->content().isLayoutEmpty());
    // The connection comes back by itself once the server does, and so does the connected text.
    QVERIFY(peer.listenTcp(port));
    // The window reconnects in its own time, so the limit is generous.
    QTRY_VERIFY_WITH_TIMEOUT(window.statusLabel()->text().contains(QStringLiteral("Connected to")), 15000);
}

#include "tst_screenwindow.moc"
