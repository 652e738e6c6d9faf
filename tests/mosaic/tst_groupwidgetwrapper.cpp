#include "mosaichelpers.h"
#include "mosaicsuites.h"
#include "testwindow.h"

#include "../cells/recordingviewer.h"
#include "cells/alarmcell.h"
#include "cells/cell.h"
#include "cells/livecell.h"
#include "core/apparguments.h"
#include "core/appstate.h"
#include "model/omgroups.h"
#include "model/omscreens.h"
#include "model/omwebsiteref.h"
#include "mosaic/cellsnapshot.h"
#include "mosaic/grouplayout.h"
#include "mosaic/grouplayoutitem.h"
#include "mosaic/groupwidget.h"
#include "mosaic/groupwidgetwrapper.h"
#include "mosaic/shuttersound.h"
#include "records/recordscell.h"
#include "testcameracell.h"
#include "testprofile.h"
#include "testserver.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The page numbers are also what a saved state carries as "index" (see savedState), while
// restoreRules and legacyState feed plain numbers. Renumbering the pages therefore changes the
// meaning of stored states as well as these tests.
constexpr int Chooser = GroupWidgetWrapper::ChooserPage;
constexpr int Busy = GroupWidgetWrapper::BusyPage;
constexpr int Mosaic = GroupWidgetWrapper::MosaicPage;

// A group collection whose content changes when a test calls set(). This lets a test place the
// arrival of a server mosaic before or after the frame asks for it.
class WrapperGroups : public OmGroups
{
    Q_OBJECT

public:
    explicit WrapperGroups(OmConnection *connection) : OmGroups(connection, connection) {}
    // Does nothing, so no list arrives on its own and a frame that awaits a group stays waiting
    // until set() is called.
    void fetch() override {}
    void set(const QList<OmGroup> &groups)
    {
        // The list is replaced as a whole: a group missing from the argument is gone afterwards,
        // and a changed one is given again with the same id.
        OmGroupMap fresh;
        for (const OmGroup &group : groups)
            fresh.insert(group.id(), group);
        replaceList(fresh);
    }
};

// The monitor walls of a test server; what is sent to them is recorded.
class TestScreens : public OmScreens
{
    Q_OBJECT

public:
    explicit TestScreens(OmConnection *connection) : OmScreens(connection, connection) {}
    void fetch() override {}
    void add(int id, int displayCode)
    {
        // replaceList() takes a complete map, so the present screens are copied first and the new
        // one is put on top. Adding an id that is already there replaces that screen.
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
        // Records the call as text instead of sending it, in the order screen, server, camera,
        // group. "2:0:6:0" is camera 6 sent to screen 2, and "2:0:0:9" is group 9 sent to the same
        // screen.
        sent << QStringLiteral("%1:%2:%3:%4").arg(screenId).arg(serverId).arg(cameraId).arg(groupId);
    }
    // Grows by one entry per setScreen() call, in call order. commandTargets compares the whole
    // list, so a surplus command fails as much as a missing one.
    QStringList sent;
};

// Builds a mosaic of a single row with one slot per column and one level that has an item for each
// slot. With columns 3 the row is {0, 1, 2}, so the tests can tell versions of a mosaic apart by
// the slot count alone.
OmGroup serverGroup(OmConnection *connection, int id, const QString &name, int columns, int displayCode = 0)
{
    OmGroup group(connection);
    group.setId(id);
    group.setName(name);
    group.setDisplayCode(displayCode);
    QList<int> row;
    Level level;
    for (int slot = 0; slot < columns; ++slot) {
        row << slot;
        LevelItem item;
        item.setPos(slot);
        // Option 0 is the value shownType() reads back. It is 0 here, which is what the dropped
        // server mosaic in drops is expected to show.
        item.setOption(0, 0);
        level.addItem(item);
    }
    group.setLayout(Layout(QList<QList<int>>{row}));
    group.setLevels({level});
    return group;
}

// Yields a content that has a reference but no layout of its own. The frame has to find the camera
// on the server before it can show anything, which is what makes the waits testable.
GroupContent naming(const OmCameraRef &camera)
{
    GroupContent content;
    content.setCameraRef(camera);
    return content;
}

// The same for a server mosaic: the layout, levels and name have to come from the group on the
// server, so nothing can be shown until it is listed.
GroupContent naming(const OmGroupRef &group)
{
    GroupContent content;
    content.setGroupRef(group);
    return content;
}

int shownType(const GroupContent &content)
{
    return content.levels().isEmpty() ? -1 : content.levels().first().itemAt(0).option(0).toInt();
}

// A mosaic of camera cells without cameras, one per slot of the row.
GroupContent cameraMosaic(int cells)
{
    QList<int> row;
    Level level;
    for (int pos = 0; pos < cells; ++pos) {
        row << pos;
        LevelItem item;
        item.setPos(pos);
        // The value 1 is the one the tests pass to TestCameraCell::Kinds and the one a single live
        // camera shows. No camera reference is set, so the cells start with a null camera.
        item.setOption(0, 1);
        level.addItem(item);
    }
    GroupContent content = GroupContent::fromLayout(Layout(QList<QList<int>>{row}));
    content.setLevels({level});
    return content;
}

// A pane's mosaic frame over a stand-in server whose collections the test fills: cameras,
// server mosaics and monitor walls.
struct Frame
{
    // The frame is built on the server's context before any connection exists. A test that sets a
    // content before connect() therefore exercises the wait for the connection itself.
    Frame() : frame(server.context) {}
    // The destructor body runs before the members are destroyed, so objects scheduled with
    // deleteLater() go while the server and the frame are still alive.
    ~Frame() { runDeferredDeletes(); }

    // Installs the collections first, so that the retries after the connection see them.
    TestConnection *connect(bool withCollections = true)
    {
        // Without collections the three pointers below stay null on a first call, so addCamera()
        // and direct use of groups or screens need a connect() with collections first. It may be
        // called again, in which case the new connection and collections replace the pointers.
        connection = new TestConnection(server.context->server());
        if (withCollections) {
            cameras = new TestCameras(connection);
            connection->setCameras(cameras);
            groups = new WrapperGroups(connection);
            connection->setGroups(groups);
            screens = new TestScreens(connection);
            connection->setScreens(screens);
        }
        // Adopted last, because adopting is what lets the frame retry a content it holds back.
        // Collections installed after this point would be missed by that retry.
        server.context->adoptConnection(connection);
        return connection;
    }
    QUuid rootId() const { return server.context->server().id(); }
    // With node 0 the id is looked up in the collections of the main connection. Another number
    // names a cluster node, so camera 4 of node 3 is a different camera from camera 4 of node 0.
    OmCameraRef camera(int id, int node = 0) const { return OmCameraRef(rootId(), node, id); }
    OmGroupRef group(int id, int node = 0) const { return OmGroupRef(rootId(), node, id); }
    // Needs cameras to be set, so connect() with collections has to run first. The display code is
    // the number an operator types in a command and is independent of the id.
    void addCamera(int id, const QString &name, int displayCode = 0)
    {
        OmCamera camera = cameras->camera(id, name);
        camera.setDisplayCode(displayCode);
        cameras->addCamera(camera);
    }

    // Declared before the frame on purpose: members are built in this order and destroyed in
    // reverse, so the context that the frame was given outlives it.
    TestServer server;
    GroupWidgetWrapper frame;
    TestConnection *connection = nullptr;
    TestCameras *cameras = nullptr;
    // Null until connect() installs the collections. awaitedMosaicKeepsItsSavedState relies on
    // this to find out whether it still has to connect.
    WrapperGroups *groups = nullptr;
    TestScreens *screens = nullptr;
};

// Feeds a command one key at a time straight into handleKeySequence(), so neither an active window
// nor keyboard focus is needed. keysOnTheWindow covers the way through real shortcuts.
void type(GroupWidgetWrapper &frame, const QString &keys)
{
    for (const QChar key : keys) {
        if (key == QLatin1Char('/'))
            frame.handleKeySequence(QKeySequence(Qt::Key_Slash));
        else if (key == QLatin1Char('+'))
            frame.handleKeySequence(QKeySequence(Qt::Key_Plus));
        else if (key == QLatin1Char('^')) // "+" as layouts that need Shift for it type it
            frame.handleKeySequence(QKeySequence(Qt::SHIFT | Qt::Key_Plus));
        else if (key == QLatin1Char('-'))
            frame.handleKeySequence(QKeySequence(Qt::Key_Minus));
        else
            frame.handleKeySequence(QKeySequence(QString(key)));
    }
}

} // namespace

class TestGroupWidgetWrapper : public QObject
{
    Q_OBJECT

private:
    // Created once for the whole suite and shared by the tests. Its shell settings, such as
    // restoringDesk or pictures, keep their value from one test to the next unless a test sets
    // them again.
    std::unique_ptr<TestProfile> m_profile;

private slots:
    void initTestCase() { m_profile = std::make_unique<TestProfile>(); }
    void cleanupTestCase() { m_profile.reset(); }
    // Runs after every test function and after every data row, so objects left to deleteLater() do
    // not reach into the next one.
    void cleanup() { runDeferredDeletes(); }

    void pagesWithoutWaits()
    {
        Frame f;
        f.connect();
        QCOMPARE(f.frame.currentPage(), Chooser);
        // The count of empty cells is -1 while another page than the mosaic is up, which differs
        // from 0, a mosaic with no empty cell.
        QCOMPARE(f.frame.emptyCellCount(), -1);
        // The counter belongs to the shared profile, so the check below uses the difference:
        // showing a content asks for one save, not one per cell.
        const int saves = m_profile->saveRequests();
        f.frame.setContent(GroupContent::fromLayout(gridOf({{0, 1}})));
        QCOMPARE(f.frame.currentPage(), Mosaic);
        QCOMPARE(f.frame.emptyCellCount(), 2);
        QCOMPARE(m_profile->saveRequests(), saves + 1);
        // A content without layout and without reference has nothing to look up, so the frame goes
        // back to the chooser at once and no wait is started.
        f.frame.setContent(GroupContent());
        QCOMPARE(f.frame.currentPage(), Chooser);
        QVERIFY(!f.frame.isWaiting());

        // Cameras are added only to a shown mosaic.
        f.addCamera(5, QStringLiteral("Gate"));
        f.frame.addCamerasToScene({f.camera(5)});
        QCOMPARE(f.frame.groupWidget()->groupLayout()->count(), 0);
        // The busy page can be up without a wait behind it. emptyCellCount() follows the page, so
        // it turns to -1 here too.
        f.frame.showLoading();
        QCOMPARE(f.frame.currentPage(), Busy);
        QCOMPARE(f.frame.emptyCellCount(), -1);
    }

    // No connection, then a connection that does not list the camera yet, then the camera.
    void waitsForConnectionThenCamera()
    {
        Frame f;
        // Set while there is no connection at all, so the first wait is for the server and the
        // second for the camera. The content has to survive the step from one to the other.
        f.frame.setContent(naming(f.camera(7)));
        QCOMPARE(f.frame.currentPage(), Busy);
        QVERIFY(f.frame.isWaiting());
        f.connect();
        QCOMPARE(f.frame.currentPage(), Busy);
        QVERIFY(f.frame.isWaiting());
        // A change of the list that does not bring camera 7 must leave the wait in place. Showing
        // the mosaic on any change would fail here.
        f.addCamera(3, QStringLiteral("Other"));
        QCOMPARE(f.frame.currentPage(), Busy);
        f.addCamera(7, QStringLiteral("Gate"));
        QCOMPARE(f.frame.currentPage(), Mosaic);
        QVERIFY(!f.frame.isWaiting());
        // An empty content naming a camera is that camera in one live cell.
        QCOMPARE(f.frame.content().cameraRef(), f.camera(7));
        // The content named a camera and had no layout, so the frame has to supply one itself: one
        // slot whose option 0 is 1.
        QCOMPARE(f.frame.content().layout().count(), 1);
        QCOMPARE(shownType(f.frame.content()), 1);
    }

    // A camera of a cluster node: first the node, then its camera in the node's collection.
    void waitsForNodeThenItsCamera()
    {
        Frame f;
        f.connect();
        // Frame::connect() makes its own connection and does not touch the pointer in the test
        // server, so the test sets it before it calls addNode().
        f.server.connection = f.connection;
        f.frame.setContent(naming(f.camera(4, 3)));
        QCOMPARE(f.frame.currentPage(), Busy);
        TestConnection *node = f.server.addNode(3);
        // The node alone is not enough, since its camera list does not have camera 4 yet. The
        // frame has to move on from watching for the node to watching the node's cameras.
        QCOMPARE(f.frame.currentPage(), Busy);
        // The cast relies on the test server giving its nodes TestCameras. The camera goes into
        // this list and not into f.cameras, where id 4 of node 0 would be found.
        auto *nodeCameras = static_cast<TestCameras *>(node->cameras());
        nodeCameras->addCamera(nodeCameras->camera(4, QStringLiteral("Dock")));
        QCOMPARE(f.frame.currentPage(), Mosaic);
        QCOMPARE(f.frame.content().cameraRef(), f.camera(4, 3));
    }

    // A newer content drops the wait of the older one: only one wait is ever pending.
    void onePendingWait()
    {
        Frame f;
        f.connect();
        f.frame.setContent(naming(f.camera(7)));
        f.frame.setContent(naming(f.camera(8)));
        // Camera 7 was asked for first and arrives first. If its wait were still alive the frame
        // would show it here, so the page has to stay busy and the layout empty.
        f.addCamera(7, QStringLiteral("Gate"));
        QCOMPARE(f.frame.currentPage(), Busy);
        QVERIFY(f.frame.content().isLayoutEmpty());
        f.addCamera(8, QStringLiteral("Dock"));
        QCOMPARE(f.frame.currentPage(), Mosaic);
        QCOMPARE(f.frame.content().cameraRef(), f.camera(8));
        // A shown content leaves nothing pending: later changes of the list do nothing.
        f.frame.setContent(GroupContent::fromLayout(gridOf({{0}})));
        f.addCamera(9, QStringLiteral("Yard"));
        // The last content is a plain layout, so its camera reference equals a default one. A
        // leftover wait or watch would have put camera 8 back when the list changed.
        QCOMPARE(f.frame.content().cameraRef(), OmCameraRef());
    }

    // A connection without the collection the content needs holds it back until another
    // connection brings one.
    void missingCollectionIsNotYetAvailable()
    {
        Frame f;
        // The connection is there but has neither cameras nor groups. The frame has to treat a
        // missing collection like an entry that is not listed yet, and not as a failure that ends
        // the wait.
        f.connect(false);
        f.frame.setContent(naming(f.camera(7)));
        QCOMPARE(f.frame.currentPage(), Busy);
        f.frame.setContent(naming(f.group(9)));
        QCOMPARE(f.frame.currentPage(), Busy);
        // A second connection to the same server takes the place of the first. Its groups are
        // filled before it is adopted, so the retry on adoption finds group 9 and the mosaic shows
        // with no further change of a list.
        auto *connection = new TestConnection(f.server.context->server());
        auto *groups = new WrapperGroups(connection);
        connection->setGroups(groups);
        groups->set({serverGroup(connection, 9, QStringLiteral("Lobby"), 2)});
        // The content awaited now is group 9. Camera 7 was dropped when the group was set, so the
        // name checked below comes from the group.
        f.server.context->adoptConnection(connection);
        QCOMPARE(f.frame.currentPage(), Mosaic);
        QCOMPARE(f.frame.content().name(), QStringLiteral("Lobby"));
    }

    void groupFollowsServerUnlessLocked()
    {
        Frame f;
        f.connect();
        f.frame.setContent(naming(f.group(9)));
        QCOMPARE(f.frame.currentPage(), Busy);
        f.groups->set({serverGroup(f.connection, 9, QStringLiteral("Lobby"), 2)});
        QCOMPARE(f.frame.currentPage(), Mosaic);
        QCOMPARE(f.frame.content().layout().count(), 2);

        // The same id with three columns instead of two stands for an edit on the server. The
        // shown mosaic has to be rebuilt without a new setContent().
        f.groups->set({serverGroup(f.connection, 9, QStringLiteral("Lobby"), 3)});
        QCOMPARE(f.frame.content().layout().count(), 3);
        // Other groups coming and going change nothing.
        f.groups->set({serverGroup(f.connection, 9, QStringLiteral("Lobby"), 3),
                       serverGroup(f.connection, 10, QStringLiteral("Hall"), 1)});
        QCOMPARE(f.frame.content().name(), QStringLiteral("Lobby"));

        // A locked mosaic keeps its cells: the server now says four columns, yet the shown layout
        // stays at three.
        f.frame.groupWidget()->setLocked(true);
        f.groups->set({serverGroup(f.connection, 9, QStringLiteral("Lobby"), 4)});
        QCOMPARE(f.frame.content().layout().count(), 3);
        f.frame.groupWidget()->setLocked(false);
        // After unlocking, the next change is followed again, down to one column. What the frame
        // does about the change it passed over while locked is not checked, since a new change
        // comes first.
        f.groups->set({serverGroup(f.connection, 9, QStringLiteral("Lobby"), 1)});
        QCOMPARE(f.frame.content().layout().count(), 1);

        // Another content ends the watch.
        f.frame.setContent(GroupContent::fromLayout(gridOf({{0, 1}})));
        // Group 9 changes once more after the frame has moved on. A watch that was still active
        // would bring the group back, and with it a group reference.
        f.groups->set({serverGroup(f.connection, 9, QStringLiteral("Lobby"), 3)});
        QVERIFY(!f.frame.content().hasGroupRef());
    }

    // The mosaic of a cluster node follows that node's group, not the master's of the same number.
    void nodeGroupFollowsItsNode()
    {
        Frame f;
        f.connect();
        f.server.connection = f.connection;
        TestConnection *node = f.server.addNode(3);
        auto *nodeGroups = new WrapperGroups(node);
        node->setGroups(nodeGroups);
        // Both connections list a group 9, told apart by the names "Dock" on the node and "Lobby"
        // on the main connection. A lookup that ignored the node number would show "Lobby".
        nodeGroups->set({serverGroup(node, 9, QStringLiteral("Dock"), 2)});
        f.groups->set({serverGroup(f.connection, 9, QStringLiteral("Lobby"), 1)});
        // The group is already known on the node, so it shows at once and the test goes straight
        // to following changes.
        f.frame.setContent(naming(f.group(9, 3)));
        QCOMPARE(f.frame.content().name(), QStringLiteral("Dock"));
        // The main connection's group 9 changes to four columns. The name shows that the frame did
        // not take it, and the next change, on the node, shows that it still follows the right
        // list.
        f.groups->set({serverGroup(f.connection, 9, QStringLiteral("Lobby"), 4)});
        QCOMPARE(f.frame.content().name(), QStringLiteral("Dock"));
        nodeGroups->set({serverGroup(node, 9, QStringLiteral("Dock"), 3)});
        QCOMPARE(f.frame.content().layout().count(), 3);
    }

    // The window closes while the cells of a server mosaic are built.
    void windowClosedDuringBuild()
    {
        // Has to stay in scope while cells are built, as in the other tests that use
        // cameraMosaic(), so it is declared before the frame and destroyed after it.
        TestCameraCell::Kinds kinds({1});
        Frame f;
        f.connect();
        auto *window = new TestWindow;
        // This frame lives in a window of its own instead of using f.frame, because deleting the
        // window has to delete it. The QPointer turns null at that moment, which is how the end of
        // the test sees it.
        QPointer<GroupWidgetWrapper> frame = new GroupWidgetWrapper(f.server.context);
        window->setCentralWidget(frame);
        frame->setContent(naming(f.group(9)));
        // A zero timer fires when the event loop next runs. If building the cells ran the loop in
        // between, the window and the frame would be deleted in the middle of the build.
        QTimer::singleShot(0, window, [window]() { delete window; });
        OmGroup group = serverGroup(f.connection, 9, QStringLiteral("Lobby"), 3);
        Level level;
        for (int pos = 0; pos < 3; ++pos) {
            LevelItem item;
            item.setPos(pos);
            item.setOption(0, 1);
            level.addItem(item);
        }
        // Replaces the level made by serverGroup(), whose items have option 0 set to 0, so that
        // the three slots hold camera cells, which the frame has to build.
        group.setLevels({level});
        // Delivers the awaited group, and the frame builds its mosaic within this call. The event
        // loop has not run since the timer was set, so the delete is still pending afterwards.
        f.groups->set({group});
        // The mosaic is built whole before the window's close runs.
        QVERIFY(frame);
        QCOMPARE(frame->groupWidget()->groupLayout()->count(), 3);
        for (int slot = 0; slot < 3; ++slot)
            QVERIFY(frame->groupWidget()->cellAt(slot));
        // Waiting runs the event loop, so the timer fires now, the window is deleted and the frame
        // goes with it.
        QTRY_VERIFY(!frame);
    }

    void savedState()
    {
        Frame f;
        f.connect();
        f.frame.setContent(GroupContent::fromLayout(gridOf({{0, 1}})));
        f.frame.groupWidget()->setLocked(true);
        const QJsonObject state = f.frame.saveState().toObject();
        QCOMPARE(state.value("index").toInt(), Mosaic);
        QCOMPARE(state.value("locked").toBool(), true);
        // The mosaic's own state is nested unchanged, so the frame adds just its page and the lock
        // around it.
        QCOMPARE(state.value("groupWidget"), f.frame.groupWidget()->saveState());
    }

    void restoreRules_data()
    {
        // The first seven columns are the stored state and the surroundings, the last three the
        // outcome. The stored mosaic is named "Saved" and the server's version "Server", so the
        // "shown" column tells which of the two the frame used.
        QTest::addColumn<QString>("locked"); // "true", "false" or "" for a missing key
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("withGroup");
        QTest::addColumn<bool>("safe");
        QTest::addColumn<bool>("deskRestoring");
        QTest::addColumn<bool>("deskFromServer");
        QTest::addColumn<bool>("groupKnown");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("lockedAfter");
        QTest::addColumn<QString>("shown");

        QTest::newRow("unlocked mosaic reloaded") << "false" << 2 << true << false << false << false << true << Mosaic << false << "Server";
        QTest::newRow("unlocked mosaic awaited") << "false" << 2 << true << false << false << false << false << Busy << false << "";
        QTest::newRow("locked keeps its cells") << "true" << 2 << true << false << false << false << true << Mosaic << true << "Saved";
        QTest::newRow("no key outside a desk") << "" << 2 << true << false << false << false << true << Mosaic << false << "Server";
        // Without a stored lock the desk decides. A desk that is being restored from local state
        // counts as locked and keeps the saved cells, while the rows around it, outside a desk or
        // with a desk from the server, count as unlocked and reload.
        QTest::newRow("desk keeping cells") << "" << 2 << true << false << true << false << true << Mosaic << true << "Saved";
        QTest::newRow("desk from the server") << "" << 2 << true << false << true << true << true << Mosaic << false << "Server";
        // With no group reference there is nothing to reload from, so the saved cells are shown
        // and the mosaic ends up locked although the state says it is not.
        QTest::newRow("no mosaic reference") << "false" << 2 << false << false << false << false << true << Mosaic << true << "Saved";
        // Safe mode skips the state altogether: the chooser is up, the lock stored as true is not
        // taken over, and the content has no name.
        QTest::newRow("safe mode") << "true" << 2 << true << true << false << false << true << Chooser << false << "";
        // A state saved on the busy page would leave the frame stuck there if it were taken
        // literally. As the saved cells can be shown at once, the mosaic page comes up instead.
        QTest::newRow("busy page with nothing awaited") << "true" << 1 << true << false << false << false << true << Mosaic << true << "Saved";
        // A page number that does not exist falls back to the chooser, yet the mosaic behind it is
        // still restored, with its name and its lock.
        QTest::newRow("unknown page") << "true" << 7 << true << false << false << false << true << Chooser << true << "Saved";
    }

    void restoreRules()
    {
        QFETCH(QString, locked);
        QFETCH(int, index);
        QFETCH(bool, withGroup);
        QFETCH(bool, safe);
        QFETCH(bool, deskRestoring);
        QFETCH(bool, deskFromServer);
        QFETCH(bool, groupKnown);
        QFETCH(int, page);
        QFETCH(bool, lockedAfter);
        QFETCH(QString, shown);

        Frame f;
        f.connect();
        // The state a frame saved, with the saved definition of the mosaic.
        GroupContent saved = GroupContent::fromGroup(serverGroup(f.connection, 9, QStringLiteral("Saved"), 1));
        // Takes away just the link to the server. The name, the layout and the cells stay, so the
        // row still shows "Saved".
        if (!withGroup)
            saved.setGroupRef(OmGroupRef());
        QJsonValue savedMosaic;
        {
            // The state comes from a real GroupWidget, so the test does not repeat its format. The
            // widget is gone at the end of the block and nothing but its JSON goes on to the
            // restore.
            GroupWidget source(f.server.context);
            source.setContent(saved);
            savedMosaic = source.saveState();
        }
        QJsonObject state{{"index", index}, {"groupWidget", savedMosaic}};
        // The key is inserted just for the rows that have a value, since a missing "locked"
        // follows other rules than a false one.
        if (!locked.isEmpty())
            state.insert("locked", locked == QLatin1String("true"));
        // When the group is known, it is listed before the restore, so no wait is needed. The
        // awaited row leaves it out and adds it at the end of the test.
        if (groupKnown)
            f.groups->set({serverGroup(f.connection, 9, QStringLiteral("Server"), 2)});

        std::unique_ptr<AppArguments> arguments;
        // AppState holds a plain pointer to the arguments, so the earlier one is kept here and put
        // back after the restore, before the local object that replaces it is destroyed.
        AppArguments *before = AppState::arguments();
        if (safe) {
            arguments = std::make_unique<AppArguments>(QStringList{QStringLiteral("omclient"), QStringLiteral("--safe")});
            AppState::setArguments(arguments.get());
        }
        m_profile->shell().restoringDesk = deskRestoring;
        m_profile->shell().deskFromServer = deskFromServer;
        f.frame.restoreState(state);
        // The shared settings are reset before the first check on purpose: a failing QCOMPARE
        // returns from the function, and a reset placed after it would be skipped and spill into
        // later rows.
        m_profile->shell().restoringDesk = false;
        m_profile->shell().deskFromServer = false;
        AppState::setArguments(before);

        QCOMPARE(f.frame.currentPage(), page);
        QCOMPARE(f.frame.groupWidget()->isLocked(), lockedAfter);
        QCOMPARE(f.frame.content().name(), shown);
        // The row that stopped on the busy page now gets its group. The two slots of the server's
        // version, against one in the saved state, confirm that the mosaic was rebuilt.
        if (!groupKnown) {
            // Rebuilt from the server once it lists the mosaic.
            f.groups->set({serverGroup(f.connection, 9, QStringLiteral("Server"), 2)});
            QCOMPARE(f.frame.currentPage(), Mosaic);
            QCOMPARE(f.frame.content().name(), QStringLiteral("Server"));
            QCOMPARE(f.frame.content().layout().count(), 2);
        }
    }

    // A window's restore shows the loading page of each mosaic area, which stays while the
    // saved mosaic is built and gives way to the saved page after.
    void restoreShowsLoadingWhileBuilding()
    {
        Frame f;
        f.connect();
        QJsonValue savedMosaic;
        {
            GroupWidget source(f.server.context);
            source.setContent(GroupContent::fromLayout(gridOf({{0, 1}, {2, 3}})));
            savedMosaic = source.saveState();
        }
        f.frame.showLoading();
        QCOMPARE(f.frame.currentPage(), Busy);
        QList<int> pagesWhileBuilding;
        // Notes the page at the moment of each content change, since the pages that pass by during
        // the restore cannot be seen from outside once restoreState() has returned.
        QObject::connect(f.frame.groupWidget(), &GroupWidget::contentChanged, &f.frame,
                         [&]() { pagesWhileBuilding << f.frame.currentPage(); });
        f.frame.restoreState(QJsonObject{{"index", Mosaic}, {"locked", true}, {"groupWidget", savedMosaic}});
        // Guards the next check, which would also pass for an empty list if the signal had never
        // come.
        QVERIFY(!pagesWhileBuilding.isEmpty());
        QCOMPARE(pagesWhileBuilding, QList<int>(pagesWhileBuilding.size(), Busy));
        QCOMPARE(f.frame.currentPage(), Mosaic);
        // The grid has two rows of two, so four items show that the whole saved mosaic was built
        // before the page changed.
        QCOMPARE(f.frame.groupWidget()->groupLayout()->count(), 4);
    }

    // A server mosaic restored while its server is down, refuses the login or does not list the
    // mosaic yet is saved as it was stored, cells and all, until it shows or the operator shows
    // something else.
    void awaitedMosaicKeepsItsSavedState_data()
    {
        // The column says what is missing at the time of the restore. "connection" means no
        // connection at all, "collections" one without lists, and "mosaic" one whose group list
        // does not have the group yet.
        QTest::addColumn<QString>("awaited"); // "connection", "collections" or "mosaic"
        QTest::addColumn<bool>("operatorFirst");

        QTest::newRow("no connection, then the server") << "connection" << false;
        QTest::newRow("no collections, then the server") << "collections" << false;
        QTest::newRow("mosaic not listed, then the server") << "mosaic" << false;
        QTest::newRow("no collections, then the operator") << "collections" << true;
        QTest::newRow("mosaic not listed, then the operator") << "mosaic" << true;
    }

    void awaitedMosaicKeepsItsSavedState()
    {
        QFETCH(QString, awaited);
        QFETCH(bool, operatorFirst);

        Frame f;
        QJsonValue savedMosaic;
        {
            // A throwaway connection that is used just to build the group. It is never adopted, so
            // the frame's server still counts as not connected, and it is deleted once the state
            // has been taken.
            auto *owner = new TestConnection(f.server.context->server());
            GroupWidget source(f.server.context);
            source.setContent(GroupContent::fromGroup(serverGroup(owner, 9, QStringLiteral("Saved"), 4)));
            savedMosaic = source.saveState();
            delete owner;
        }
        // Four cells are saved while the server will later bring two, so the stored version and
        // the reloaded one cannot be mistaken for each other.
        QCOMPARE(savedMosaic.toObject().value("cells").toArray().size(), 4);
        const QJsonObject state{{"index", Mosaic}, {"locked", false}, {"groupWidget", savedMosaic}};
        if (awaited == QLatin1String("collections"))
            f.connect(false);
        else if (awaited == QLatin1String("mosaic"))
            f.connect();

        f.frame.restoreState(state);
        QCOMPARE(f.frame.currentPage(), Busy);
        // The page is busy, yet the state still says the mosaic page and has all four cells.
        // Saving what is on screen instead would lose the mosaic if the program ended before the
        // server came back.
        QCOMPARE(f.frame.saveState(), QJsonValue(state));

        if (operatorFirst) {
            f.frame.setContent(GroupContent::fromLayout(gridOf({{0, 1}})));
            // The operator's content ends the wait, so the kept state must go too. From here on
            // the saved mosaic is again the one the widget itself reports.
            const QJsonObject shown = f.frame.saveState().toObject();
            QCOMPARE(shown.value("groupWidget"), f.frame.groupWidget()->saveState());
            QCOMPARE(f.frame.content().layout().count(), 2);
        }
        // True for the rows without a connection and without collections. In the second case a new
        // connection replaces the one that had no lists.
        if (!f.groups)
            f.connect();
        f.groups->set({serverGroup(f.connection, 9, QStringLiteral("Server"), 2)});
        const QJsonObject after = f.frame.saveState().toObject();
        QCOMPARE(after.value("groupWidget"), f.frame.groupWidget()->saveState());
        QCOMPARE(f.frame.currentPage(), Mosaic);
        // Both outcomes have two slots, so the name decides: "Server" if the awaited mosaic
        // arrived, none if the operator's layout was kept when group 9 became known.
        QCOMPARE(f.frame.content().name(), operatorFirst ? QString() : QStringLiteral("Server"));
        QCOMPARE(f.frame.content().layout().count(), 2);
    }

    // A content the operator chose while it is awaited (its server down, its mosaic or camera not
    // listed yet) is saved as the state that shows it: restored before or after the server
    // brings it, it shows what the frame shows once it came.
    void chosenContentAwaitedIsSaved_data()
    {
        QTest::addColumn<QString>("chosen"); // "layout", "camera", "named mosaic" or "mosaic"
        QTest::addColumn<bool>("connected");

        // A plain layout names nothing to look up, and still waits when there is no connection.
        // Once connected it shows at once, as in pagesWithoutWaits, so there is no connected row
        // for it.
        QTest::newRow("layout, no connection") << "layout" << false;
        QTest::newRow("camera, no connection") << "camera" << false;
        QTest::newRow("camera not listed") << "camera" << true;
        QTest::newRow("named mosaic, no connection") << "named mosaic" << false;
        QTest::newRow("mosaic not listed") << "mosaic" << true;
    }

    void chosenContentAwaitedIsSaved()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, connected);

        Frame f;
        if (connected)
            f.connect();
        GroupContent content;
        if (chosen == QLatin1String("layout")) {
            content = GroupContent::fromLayout(gridOf({{0, 1}}));
        } else if (chosen == QLatin1String("camera")) {
            content = naming(f.camera(7));
        } else if (chosen == QLatin1String("named mosaic")) {
            content = naming(f.group(9));
        } else {
            // This content has the reference and a full definition with three cells, unlike
            // naming(), which gives the reference alone. The server's version has two cells, so a
            // restore that kept the chosen definition would be noticed.
            auto *owner = new TestConnection(f.server.context->server());
            content = GroupContent::fromGroup(serverGroup(owner, 9, QStringLiteral("Chosen"), 3));
            delete owner;
        }
        f.frame.setContent(content);
        QCOMPARE(f.frame.currentPage(), Busy);
        // Taken while the frame still waits. The same value is restored twice, into a frame that
        // then waits along with this one and into another after the server has delivered.
        const QJsonValue whileAwaited = f.frame.saveState();
        GroupWidgetWrapper early(f.server.context);
        early.restoreState(whileAwaited);

        if (!connected)
            f.connect();
        // The camera and the group are both delivered whatever the row chose, so the row's content
        // finds what it needs and the other arrival has to be harmless.
        f.addCamera(7, QStringLiteral("Gate"));
        f.groups->set({serverGroup(f.connection, 9, QStringLiteral("Server"), 2)});
        QCOMPARE(f.frame.currentPage(), Mosaic);
        GroupWidgetWrapper later(f.server.context);
        later.restoreState(whileAwaited);
        // The yardstick is a frame restored from the state of the frame that has finished waiting.
        // Comparing restored with restored leaves out differences that any restore would make.
        GroupWidgetWrapper reference(f.server.context);
        reference.restoreState(f.frame.saveState());
        QCOMPARE(reference.currentPage(), Mosaic);
        for (const GroupWidgetWrapper *restored : {&early, &later}) {
            QCOMPARE(restored->currentPage(), Mosaic);
            QCOMPARE(restored->content().name(), reference.content().name());
            QCOMPARE(restored->content().cameraRef(), reference.content().cameraRef());
            QCOMPARE(restored->content().layout().count(), reference.content().layout().count());
        }
    }

    void legacyState()
    {
        // Writes the old binary form: a 32-bit version, one signed byte for the page, then the
        // mosaic's own bytes. The stream version is fixed because the encoding of Qt types can
        // depend on it.
        auto legacy = [](quint32 version, qint8 index) {
            QByteArray bytes;
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream.setVersion(QDataStream::Qt_5_0);
            stream << version << index << QByteArray();
            return bytes;
        };
        const QJsonObject converted = GroupWidgetWrapper::stateFromLegacy(legacy(0x20000, 2)).toObject();
        QCOMPARE(converted.value("index").toInt(), 2);
        // The old form has no lock, and the conversion leaves the key out instead of making one
        // up. The restore then applies the rules for a missing key that restoreRules checks.
        QVERIFY(!converted.contains("locked"));
        QCOMPARE(converted.value("groupWidget"), GroupWidget::stateFromLegacy(QByteArray()));
        // 0x20000 is accepted and 0x1FFFF, one less, gives an empty object, which pins the lowest
        // version that is converted.
        QCOMPARE(GroupWidgetWrapper::stateFromLegacy(legacy(0x1FFFF, 2)), QJsonValue(QJsonObject()));
        // Two bytes end in the middle of the 32-bit version. The length is given because the first
        // byte is zero and would otherwise end the string, leaving nothing to test.
        QCOMPARE(GroupWidgetWrapper::stateFromLegacy(QByteArray("\x00\x02", 2)), QJsonValue(QJsonObject()));
    }

    void drops_data()
    {
        // "entered" and "dropped" are separate because a drag is judged by its type and server
        // first, while some data can be found useless only at the drop. A refused drop must leave
        // the one-cell mosaic as it was: type -1, one cell.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("sameServer");
        QTest::addColumn<bool>("entered");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<int>("cellType"); // of the new content's first cell; -1 unchanged
        QTest::addColumn<int>("cells");

        QTest::newRow("camera") << "camera" << true << true << true << 1 << 1;
        QTest::newRow("camera at a moment") << "timed camera" << true << true << true << 5 << 1;
        // The reference carries the id of another server, so the drag is refused on entry already.
        QTest::newRow("camera of another server") << "camera" << false << false << false << -1 << 1;
        // The drag offers both forms, and the single camera wins: one cell instead of the five the
        // list would give.
        QTest::newRow("camera and list") << "camera and list" << true << true << true << 1 << 1;
        QTest::newRow("server mosaic") << "group" << true << true << true << 0 << 2;
        QTest::newRow("server mosaic of another server") << "group" << false << false << false << -1 << 1;
        QTest::newRow("monitor wall screen") << "screen" << true << true << true << 4 << 1;
        // Frame installs no devices, so the reference is accepted on entry by its form and fails
        // at the drop, when it is looked up.
        QTest::newRow("device without devices") << "device" << true << true << false << -1 << 1;
        QTest::newRow("website without websites") << "website" << false << true << false << -1 << 1;
        QTest::newRow("list of cameras") << "list" << true << true << true << 1 << 5;
        QTest::newRow("list without cameras") << "groups" << true << true << false << -1 << 1;
        // The type of the data is right, which is enough to enter. The damage shows when the drop
        // reads the content, and then nothing changes.
        QTest::newRow("damaged list") << "damaged list" << true << true << false << -1 << 1;
        QTest::newRow("map") << "map" << true << false << false << -1 << 1;
    }

    void drops()
    {
        QFETCH(QString, kind);
        QFETCH(bool, sameServer);
        QFETCH(bool, entered);
        QFETCH(bool, dropped);
        QFETCH(int, cellType);
        QFETCH(int, cells);

        Frame f;
        f.connect();
        f.addCamera(5, QStringLiteral("Gate"));
        f.groups->set({serverGroup(f.connection, 9, QStringLiteral("Lobby"), 2)});
        f.screens->add(2, 4);
        // A fresh id stands for a server this frame does not belong to. It goes into the camera,
        // group, screen, device and list references alike.
        const QUuid root = sameServer ? f.rootId() : QUuid::createUuid();
        OmCameraRef camera(root, 0, 5);
        QMimeData data;
        // One group followed by five cameras, so a list drop has to pass over the group. Cameras 6
        // to 9 are not listed on the server, and the drop still gives them a cell.
        const QByteArray list = listPayload({{1002, OmGroupRef(root, 0, 9).toByteArray()},
                                             {1003, OmCameraRef(root, 0, 5).toByteArray()},
                                             {1003, OmCameraRef(root, 0, 6).toByteArray()},
                                             {1003, OmCameraRef(root, 0, 7).toByteArray()},
                                             {1003, OmCameraRef(root, 0, 8).toByteArray()},
                                             {1003, OmCameraRef(root, 0, 9).toByteArray()}});
        if (kind == QLatin1String("camera") || kind == QLatin1String("camera and list")) {
            data.setData(OmCameraRef::mimeType, camera.toByteArray());
        } else if (kind == QLatin1String("timed camera")) {
            camera.setHasTime(true);
            camera.setTime(QDateTime::currentDateTimeUtc().addSecs(-60));
            data.setData(OmCameraRef::mimeType, camera.toByteArray());
        } else if (kind == QLatin1String("group")) {
            data.setData(OmGroupRef::mimeType, OmGroupRef(root, 0, 9).toByteArray());
        } else if (kind == QLatin1String("screen")) {
            data.setData(OmScreenRef::mimeType, OmScreenRef(root, 0, 2).toByteArray());
        } else if (kind == QLatin1String("device")) {
            data.setData(OmDeviceRef::mimeType, OmDeviceRef(root, 0, QUuid::createUuid()).toByteArray());
        } else if (kind == QLatin1String("website")) {
            OmWebsite website;
            website.id = 3;
            data.setData(OmWebsiteRef::mimeType, OmWebsiteRef(website).toByteArray());
        } else if (kind == QLatin1String("groups")) {
            data.setData(QStringLiteral("application/vnd.ormelian.list"),
                         listPayload({{1002, OmGroupRef(root, 0, 9).toByteArray()}}));
        } else if (kind == QLatin1String("damaged list")) {
            // Cut after nine bytes, so the list breaks off long before its first reference is
            // complete.
            data.setData(QStringLiteral("application/vnd.ormelian.list"), list.left(9));
        } else if (kind == QLatin1String("map")) {
            data.setData(QStringLiteral("application/vnd.ormelian.mapref"), QByteArray("map"));
        }
        if (kind == QLatin1String("list") || kind == QLatin1String("camera and list"))
            data.setData(QStringLiteral("application/vnd.ormelian.list"), list);

        // A mosaic of one slot without levels. shownType() gives -1 for it, so -1 and one cell in
        // the table mean that the content was left alone.
        const GroupContent before = GroupContent::fromLayout(gridOf({{0}}));
        f.frame.setContent(before);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Starts from the refused state, so an accepted event can come from nowhere but the
        // frame's handler.
        enter.ignore();
        QCoreApplication::sendEvent(&f.frame, &enter);
        QCOMPARE(enter.isAccepted(), entered);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        // Sent even if the entry was refused, which a real drag would not do. The drop handler
        // therefore has to refuse such data by itself.
        QCoreApplication::sendEvent(&f.frame, &drop);
        QCOMPARE(drop.isAccepted(), dropped);
        QCOMPARE(f.frame.content().layout().count(), cells);
        QCOMPARE(shownType(f.frame.content()), cellType);
        if (kind == QLatin1String("timed camera"))
            QCOMPARE(f.frame.content().name(), QStringLiteral("Gate"));
        // Five cameras go two to a row. The last one would leave a gap, so it spans both columns,
        // which is the row {4, 4}.
        if (kind == QLatin1String("list"))
            QCOMPARE(f.frame.content().layout(), gridOf({{0, 1}, {2, 3}, {4, 4}}));
        if (kind == QLatin1String("group") && dropped) {
            // A dropped server mosaic keeps following the server.
            f.groups->set({serverGroup(f.connection, 9, QStringLiteral("Lobby"), 3)});
            QCOMPARE(f.frame.content().layout().count(), 3);
        }
    }

    // A list beyond what a grid holds shows its first cameras, with a warning.
    void longListIsCut()
    {
        Frame f;
        f.connect();
        QList<QPair<qint32, QByteArray>> items;
        // Two more than the limit of 128. The ids start at 1, so position 127 has to hold camera
        // 128 if the order is kept and the cut is made at the end.
        for (int id = 1; id <= 130; ++id)
            items.append({1003, f.camera(id).toByteArray()});
        QMimeData data;
        data.setData(QStringLiteral("application/vnd.ormelian.list"), listPayload(items));
        // Besides keeping the warning out of the log, this makes the test fail if the expected
        // message never comes.
        QTest::ignoreMessage(QtWarningMsg, "Only the first 128 cameras of the list are shown.");
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&f.frame, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QCoreApplication::sendEvent(&f.frame, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(f.frame.content().levels().first().count(), 128);
        // Option 4 of an item is where a cell's camera reference is kept.
        QCOMPARE(f.frame.content().levels().first().itemAt(127).option(4).value<OmCameraRef>(), f.camera(128));
    }

    void commandTargets_data()
    {
        // The typed numbers are display codes, while the other columns give ids. In cellCamera, -1
        // means the same cell is still focused and has no camera, and 0 means the cell is not
        // checked, as a mosaic took its place.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("cellCamera"); // camera of the focused cell afterwards
        QTest::addColumn<int>("contentCamera"); // camera the whole content names; -1 none
        QTest::addColumn<int>("contentGroup");
        QTest::addColumn<QStringList>("sent");

        // Code 12 belongs to camera 5. It goes into the focused cell and the mosaic around it
        // stays, so the content names no camera.
        QTest::newRow("camera into the cell") << "/12/" << 5 << -1 << -1 << QStringList();
        // A plus right after the slash aims at the whole frame, so the content itself names camera
        // 5 and its single cell shows it.
        QTest::newRow("camera as the mosaic") << "/+12/" << 5 << 5 << -1 << QStringList();
        QTest::newRow("camera as the mosaic, plus with Shift") << "/^12/" << 5 << 5 << -1 << QStringList();
        // The plus comes after a digit and is passed over, so this reads as /12/ and fills the
        // focused cell.
        QTest::newRow("plus with Shift after a digit") << "/1^2/" << 5 << -1 << -1 << QStringList();
        QTest::newRow("mosaic") << "/7/" << 0 << -1 << 9 << QStringList();
        QTest::newRow("mosaic with plus") << "/+7/" << 0 << -1 << 9 << QStringList();
        // Code 3 is camera 6 and code 4 is screen 2, hence "2:0:6:0". Nothing changes in the
        // frame, as the target is the monitor wall.
        QTest::newRow("camera to a screen") << "/3-4/" << -1 << -1 << -1 << QStringList{"2:0:6:0"};
        QTest::newRow("mosaic to a screen") << "/7-4/" << -1 << -1 << -1 << QStringList{"2:0:0:9"};
        // Code 20 belongs to both camera 8 and group 10. Group 10 is shown, even with the plus
        // that would put a camera over the whole frame.
        QTest::newRow("shared code: the mosaic wins") << "/+20/" << 0 << -1 << 10 << QStringList();
        QTest::newRow("unknown code") << "/99/" << -1 << -1 << -1 << QStringList();
        QTest::newRow("no code") << "//" << -1 << -1 << -1 << QStringList();
        // "+" after a digit and a second "-" are ignored: /12-34/ names no screen, so the camera comes here.
        QTest::newRow("ignored keys") << "/1+2-3-4/" << 5 << -1 << -1 << QStringList();
    }

    void commandTargets()
    {
        QFETCH(QString, typed);
        QFETCH(int, cellCamera);
        QFETCH(int, contentCamera);
        QFETCH(int, contentGroup);
        QFETCH(QStringList, sent);

        TestCameraCell::Kinds kinds({1});
        Frame f;
        f.connect();
        // The codes differ from the ids throughout, so a lookup by id instead of by code would
        // find the wrong entry or none.
        f.addCamera(5, QStringLiteral("Gate"), 12);
        f.addCamera(6, QStringLiteral("Dock"), 3);
        f.addCamera(8, QStringLiteral("Yard"), 20);
        f.groups->set({serverGroup(f.connection, 9, QStringLiteral("Lobby"), 2, 7),
                       serverGroup(f.connection, 10, QStringLiteral("Hall"), 1, 20)});
        f.screens->add(2, 4);
        f.frame.resize(400, 300);
        f.frame.show();
        f.frame.setContent(cameraMosaic(2));
        // Remembered before typing, because rows that must not touch the frame compare the cell
        // itself and not just its camera.
        auto *focused = qobject_cast<CameraCell *>(f.frame.groupWidget()->focusedCell());
        QVERIFY(focused);

        type(f.frame, typed);
        QVERIFY(!f.frame.isCommandMode());
        QVERIFY(f.frame.commandLabel()->isHidden());
        auto *now = qobject_cast<CameraCell *>(f.frame.groupWidget()->focusedCell());
        if (cellCamera == -1) {
            // The same cell object must still be focused: a mosaic rebuilt with equal cells would
            // fail here.
            QCOMPARE(now, focused);
            QVERIFY(now->cameraRef().isNull());
        } else if (cellCamera > 0) {
            QVERIFY(now);
            QCOMPARE(now->cameraRef(), f.camera(cellCamera));
        }
        if (contentCamera > 0)
            QCOMPARE(f.frame.content().cameraRef(), f.camera(contentCamera));
        else
            QVERIFY(!f.frame.content().hasCameraRef());
        if (contentGroup > 0)
            QCOMPARE(f.frame.content().groupRef(), f.group(contentGroup));
        else
            QVERIFY(!f.frame.content().hasGroupRef());
        QCOMPARE(f.screens->sent, sent);
    }

    void commandEntry()
    {
        TestCameraCell::Kinds kinds({1});
        Frame f;
        f.connect();
        f.frame.resize(400, 300);
        f.frame.show();
        f.frame.setContent(cameraMosaic(2));
        Cell *first = f.frame.groupWidget()->focusedCell();
        QVERIFY(first);

        type(f.frame, QStringLiteral("/12-3"));
        QVERIFY(f.frame.isCommandMode());
        QCOMPARE(f.frame.commandLabel()->text(), QStringLiteral("/12-3"));
        QVERIFY(f.frame.commandLabel()->isVisible() && f.frame.helpLabel()->isVisible());
        // The help label sits just under the command label, both across the frame.
        QCOMPARE(f.frame.helpLabel()->y(), f.frame.commandLabel()->geometry().bottom());
        QCOMPARE(f.frame.commandLabel()->width(), f.frame.width());
        // Keys that are no part of a command change nothing and reach no cell.
        f.frame.handleKeySequence(QKeySequence(Qt::Key_I));
        QCOMPARE(f.frame.commandLabel()->text(), QStringLiteral("/12-3"));

        // Leaving the tab with a focused cell cancels the entry.
        f.frame.setActive(false);
        QVERIFY(!f.frame.isCommandMode());
        QVERIFY(f.frame.commandLabel()->text().isEmpty() && f.frame.helpLabel()->isHidden());
        QVERIFY(!first->omFocus());
        // Without a focused cell an open entry stays.
        type(f.frame, QStringLiteral("/4"));
        f.frame.setActive(false);
        QVERIFY(f.frame.isCommandMode());
        QCOMPARE(f.frame.commandLabel()->text(), QStringLiteral("/4"));
        f.frame.handleKeySequence(QKeySequence(Qt::Key_Escape));
        QVERIFY(!f.frame.isCommandMode());
        // Becoming active again gives the focus back to a cell, here the one in slot 0 that had it
        // before.
        f.frame.setActive(true);
        QCOMPARE(f.frame.groupWidget()->focusedCell(), f.frame.groupWidget()->cellAt(0));

        // "5" toggles the focus steering; then "6" moves the focus instead of reaching the cell.
        f.frame.handleKeySequence(QKeySequence(Qt::Key_5));
        QVERIFY(first->hasMovingGroupFocus());
        // With the steering on, the key moves the focus one slot to the right, from 0 to 1, as the
        // mosaic has two cells in a row.
        f.frame.handleKeySequence(QKeySequence(Qt::Key_6));
        QCOMPARE(f.frame.groupWidget()->focusedCell(), f.frame.groupWidget()->cellAt(1));
    }

    // The frame's own keys, through their shortcuts on an active window.
    void keysOnTheWindow()
    {
        TestCameraCell::Kinds kinds({1});
        Frame f;
        f.connect();
        TestWindow window;
        // A second frame inside a window, because shortcuts need one. The Frame object provides
        // just the server and its connection here, and its own frame is not shown.
        auto *frame = new GroupWidgetWrapper(f.server.context);
        window.setCentralWidget(frame);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        // Shortcuts are not delivered to a window that is not active, so without this wait the key
        // clicks below could be lost.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        frame->setContent(cameraMosaic(2));
        Cell *cell = frame->groupWidget()->focusedCell();
        QVERIFY(cell);
        QSignalSpy showTree(frame, &GroupWidgetWrapper::showTreeRequested);

        QTest::keyClick(&window, Qt::Key_Slash);
        QVERIFY(frame->isCommandMode());
        QTest::keyClick(&window, Qt::Key_1);
        QCOMPARE(frame->commandLabel()->text(), QStringLiteral("/1"));
        // Escape in command mode only cancels.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!frame->isCommandMode());
        QCOMPARE(showTree.count(), 0);

        // "*" shows the name; Escape first hides it, the next one leaves full screen.
        QTest::keyClick(&window, Qt::Key_F11);
        // The window system may apply the change of state later, so the state is polled. The
        // signal and the name overlay are checked directly, as they follow within the key click.
        QTRY_VERIFY(window.isFullScreen());
        QTest::keyClick(&window, Qt::Key_Asterisk);
        QVERIFY(cell->isTitleOverlayShown());
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!cell->isTitleOverlayShown());
        QCOMPARE(showTree.count(), 0);
        QVERIFY(window.isFullScreen());
        QTest::keyClick(&window, Qt::Key_Escape);
        // The third Escape in this sequence of uses: the first cancelled a command and the second
        // hid the name, and neither asked for the tree. With both out of the way the key leaves
        // full screen.
        QCOMPARE(showTree.count(), 1);
        QTRY_VERIFY(!window.isFullScreen());

        // "/" then "*": the empty command does nothing and the name shows.
        QTest::keyClick(&window, Qt::Key_Slash);
        QTest::keyClick(&window, Qt::Key_Asterisk);
        QVERIFY(!frame->isCommandMode());
        QVERIFY(cell->isTitleOverlayShown());
        // The two cells are still there, so the command without a number neither cleared nor
        // replaced the content.
        QCOMPARE(frame->content().layout().count(), 2);
    }

    // Escape leaves full screen only where full screen was entered: after a click in a cell, a
    // maximised window stays maximised, one made full screen from maximised returns to it.
    void escapeKeepsTheWindowState_data()
    {
        // 0 cells leaves the chooser up, 1 gives a single camera and 4 a row of cameras.
        QTest::addColumn<int>("cells");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("mosaic, maximised") << 4 << true << false;
        QTest::newRow("single camera, maximised") << 1 << true << false;
        QTest::newRow("mosaic, full screen from maximised") << 4 << true << true;
        QTest::newRow("single camera, full screen from maximised") << 1 << true << true;
        QTest::newRow("mosaic, full screen from normal") << 4 << false << true;
        QTest::newRow("chooser, full screen from maximised") << 0 << true << true;
    }
    void escapeKeepsTheWindowState()
    {
        QFETCH(int, cells);
        QFETCH(bool, maximised);
        QFETCH(bool, fullScreen);
        TestCameraCell::Kinds kinds({1});
        Frame f;
        f.connect();
        TestWindow window;
        auto *frame = new GroupWidgetWrapper(f.server.context);
        window.setCentralWidget(frame);
        window.resize(400, 300);
        if (maximised)
            window.showMaximized();
        else
            window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Polled, since a window may become active before it is maximised. Going on earlier could
        // make the return from full screen look wrong.
        QTRY_COMPARE(window.isMaximized(), maximised);
        if (cells > 0)
            frame->setContent(cameraMosaic(cells));
        if (fullScreen) {
            QTest::keyClick(&window, Qt::Key_F11);
            QTRY_VERIFY(window.isFullScreen());
        }
        if (cells > 0) {
            Cell *cell = frame->groupWidget()->cellAt(cells - 1);
            QVERIFY(cell);
            // The click is made in the last cell, slot 3 of four, so the focus really moves and
            // Escape is pressed with a clicked cell in charge.
            QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
            QTRY_COMPARE(frame->groupWidget()->focusedCell(), cell);
        }
        // Created after the setup, so the count starts at zero for the Escape presses that follow.
        QSignalSpy showTree(frame, &GroupWidgetWrapper::showTreeRequested);

        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!window.isFullScreen());
        QTRY_COMPARE(window.isMaximized(), maximised);
        // The signal is expected when full screen was left from a mosaic. A maximised window gives
        // none, and the chooser leaves full screen without it.
        QCOMPARE(showTree.count(), fullScreen && cells > 0 ? 1 : 0);
        // A second Escape changes nothing more.
        QTest::keyClick(&window, Qt::Key_Escape);
        // Lets a late change of the window state take effect before the checks that nothing has
        // changed.
        QCoreApplication::processEvents();
        QCOMPARE(window.isMaximized(), maximised);
        QVERIFY(!window.isFullScreen());
        QCOMPARE(showTree.count(), fullScreen && cells > 0 ? 1 : 0);
    }

    void snapshots()
    {
        QTemporaryDir pictures;
        m_profile->shell().pictures = pictures.path();
        RecordingViewers viewers;
        int sounds = 0;
        // The player is shared by the whole program, and this one refers to a local counter. It is
        // replaced at the end of the test so that nothing calls it after the counter is gone.
        ShutterSound::setPlayer([&sounds](QObject *) { ++sounds; });

        // The server and the camera both have names with slashes and "..", which would lead out of
        // the folder if they were used in a path as they are.
        TestServer server(QStringLiteral("../Site"));
        server.connect();
        server.cameras->addCamera(server.cameras->camera(5, QStringLiteral("Gate/../up")));
        GroupWidgetWrapper frame(server.context);
        frame.setContent(GroupContent::fromLayout(gridOf({{0, 1, 2}})));
        GroupWidget *group = frame.groupWidget();
        const OmCameraRef ref(server.context->server().id(), 0, 5);
        auto *live = new LiveCell(server.context, group);
        // Slot 0 gets a live cell and slot 2 an alarm cell for the same camera, while slot 1 stays
        // empty. One mosaic thus holds both a cell that takes snapshots and two that do not.
        group->groupLayout()->item(0)->setWidget(live, true);
        live->setCamera(ref);
        auto *alarm = new AlarmCell(server.context, group);
        group->groupLayout()->item(2)->setWidget(alarm, true);
        alarm->setCamera(ref);
        QVERIFY(live->viewer() && alarm->viewer());

        // The names from the server stay inside the pictures folder.
        const QString path = frame.snapshotPath(live);
        QVERIFY(!path.isEmpty());
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(pictures.path()).absolutePath());
        // In "../Site" the leading dot and the slash each become "_", giving "_._Site". The
        // camera's slashes change the same way, to "Gate_.._up", and its inner dots may stay,
        // since without a separator they lead nowhere.
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("_._Site_Gate_.._up_")));
        QVERIFY(path.endsWith(QStringLiteral(".jpg")));
        QVERIFY(frame.snapshotCell(live));
        // The shutter sounds once the image is written.
        QCOMPARE(sounds, 0);
        QTRY_COMPARE(sounds, 1);
        QVERIFY(!QImage(path).isNull());
        // Alarm cells and empty cells take none; neither does a recordings cell without a viewer.
        QVERIFY(!frame.snapshotCell(alarm));
        QVERIFY(!frame.snapshotCell(group->cellAt(1)));
        RecordsCell records(server.context, nullptr);
        QVERIFY(!frame.snapshotCell(&records));
        QVERIFY(!frame.snapshotCell(nullptr));

        // One sound for a whole mosaic; none when nothing was written.
        group->cellAt(1)->setOmFocus(true);
        QVERIFY(!frame.snapshotFocused());
        // There is no event to wait for when nothing should happen, so a short pause gives a wrong
        // sound the time to show up.
        QTest::qWait(50);
        QCOMPARE(sounds, 1);
        // The live cell is the one that can deliver, so the call succeeds although the two other
        // cells take no picture.
        QVERIFY(frame.snapshotAll());
        QTRY_COMPARE(sounds, 2);
        live->setOmFocus(true);
        QVERIFY(frame.snapshotFocused());
        QTRY_COMPARE(sounds, 3);
        // Without a pictures folder nothing is written.
        m_profile->shell().pictures.clear();
        QVERIFY(!frame.snapshotAll());
        QTest::qWait(50);
        QCOMPARE(sounds, 3);
        ShutterSound::setPlayer({});
    }

    // A snapshot sounds and shows success only once its image is on disk, tells the cell why
    // not otherwise, and never replaces another snapshot.
    void snapshotOutcomes()
    {
        QTemporaryDir pictures;
        m_profile->shell().pictures = pictures.path();
        RecordingViewers viewers;
        int sounds = 0;
        ShutterSound::setPlayer([&sounds](QObject *) { ++sounds; });
        TestServer server(QStringLiteral("Site"));
        server.connect();
        server.cameras->addCamera(server.cameras->camera(5, QStringLiteral("Gate")));
        // Each of these 300 characters takes two bytes in UTF-8, so the name has 600 bytes, well
        // beyond the 255 the file name may have. Counting characters instead of bytes would cut it
        // too late.
        server.cameras->addCamera(server.cameras->camera(6, QString(300, QChar(0x00E9))));
        GroupWidgetWrapper frame(server.context);
        frame.setContent(GroupContent::fromLayout(gridOf({{0, 1, 2}})));
        GroupWidget *group = frame.groupWidget();
        // Puts a live cell with the given camera into a slot and returns it, so the test can reach
        // the cell's recording viewer.
        const auto place = [&](int slot, int camera) {
            auto *live = new LiveCell(server.context, group);
            group->groupLayout()->item(slot)->setWidget(live, true);
            live->setCamera(OmCameraRef(server.context->server().id(), 0, camera));
            return live;
        };
        LiveCell *first = place(0, 5);
        LiveCell *second = place(1, 5);
        LiveCell *longName = place(2, 6);
        // Looks through the texts the viewer was given for the first one with this start and
        // returns it whole. An empty result means that no such message was shown.
        const auto notice = [](LiveCell *cell, const QString &start) {
            for (const RecordingViewer::Text &text : RecordingViewers::of(cell->viewer())->texts) {
                if (text.text.trimmed().startsWith(start))
                    return text.text.trimmed();
            }
            return QString();
        };
        // Sorted by name, so two listings of an unchanged folder compare equal.
        const auto jpegs = [&pictures] {
            return QDir(pictures.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
        };

        // Two cells of one camera in one second, and a camera name too long for a file name:
        // every image gets a file of its own.
        QVERIFY(frame.snapshotAll());
        QTRY_COMPARE(sounds, 1);
        const QStringList written = jpegs();
        QCOMPARE(written.size(), 3);
        for (const QString &name : written) {
            QVERIFY2(name.toUtf8().size() <= 255, qPrintable(name));
            QVERIFY(!QImage(pictures.filePath(name)).isNull());
        }
        QTRY_VERIFY(!notice(first, QStringLiteral("Snapshot saved:")).isEmpty());
        // The message differs between two cells of the same camera, so each was told of a file of
        // its own.
        QVERIFY(notice(first, QStringLiteral("Snapshot saved:")) != notice(second, QStringLiteral("Snapshot saved:")));
        QVERIFY(!notice(longName, QStringLiteral("Snapshot saved:")).isEmpty());

        // The viewer cannot write (a full disk): no sound, no file left, and the cell says why.
        RecordingViewers::of(first->viewer())->snapshotError = QStringLiteral("No space left on device");
        first->setOmFocus(true);
        // The start succeeds, because the viewer reports its error later. That is why the message
        // is polled and the return value is true.
        QVERIFY(frame.snapshotFocused());
        QTRY_COMPARE(notice(first, QStringLiteral("Snapshot not saved:")),
                     QStringLiteral("Snapshot not saved: No space left on device"));
        QCOMPARE(sounds, 1);
        // The same three files as before: the failed attempt left no picture, not even an empty
        // one, and touched none of the earlier ones.
        QCOMPARE(jpegs(), written);

        // A folder that takes no file (here one that is gone): nothing is asked of the viewer,
        // and the cell says why.
        m_profile->shell().pictures = pictures.filePath(QStringLiteral("unplugged"));
        const int asked = int(RecordingViewers::of(second->viewer())->snapshots.size());
        second->setOmFocus(true);
        // Here the failure is known before the viewer is asked, so the call returns false and the
        // message is there without waiting.
        QVERIFY(!frame.snapshotFocused());
        QCOMPARE(notice(second, QStringLiteral("Snapshot not saved:")),
                 QStringLiteral("Snapshot not saved: No such file or directory"));
        // The number of requests is unchanged, which shows that the viewer was not involved at
        // all.
        QCOMPARE(RecordingViewers::of(second->viewer())->snapshots.size(), asked);
        QTest::qWait(50);
        QCOMPARE(sounds, 1);
        ShutterSound::setPlayer({});
    }

    // A snapshot given up for want of a picture leaves its name free: a picture that comes
    // later writes nothing there.
    void snapshotGivenUpWritesNothingLater()
    {
        QTemporaryDir pictures;
        m_profile->shell().pictures = pictures.path();
        RecordingViewers viewers;
        ShutterSound::setPlayer([](QObject *) {});
        TestServer server(QStringLiteral("Site"));
        server.connect();
        server.cameras->addCamera(server.cameras->camera(5, QStringLiteral("Gate")));
        GroupWidgetWrapper frame(server.context);
        frame.setContent(GroupContent::fromLayout(gridOf({{0}})));
        GroupWidget *group = frame.groupWidget();
        auto *live = new LiveCell(server.context, group);
        group->groupLayout()->item(0)->setWidget(live, true);
        live->setCamera(OmCameraRef(server.context->server().id(), 0, 5));
        RecordingViewer *viewer = RecordingViewers::of(live->viewer());
        // The viewer takes the request but keeps its picture back until bringPictures(), which
        // leads the snapshot into its time limit.
        viewer->snapshotsWait = true;
        const auto notNotice = [viewer] {
            for (const RecordingViewer::Text &text : viewer->texts) {
                if (text.text.trimmed().startsWith(QStringLiteral("Snapshot not saved:")))
                    return true;
            }
            return false;
        };

        live->setOmFocus(true);
        QVERIFY(frame.snapshotFocused());
        QCOMPARE(viewer->snapshots.size(), 1);
        // The path the viewer was asked to write to. It is kept because the test has to look for a
        // file there after the snapshot was given up.
        const QString path = viewer->snapshots.first();
        // The message comes when the snapshot's own time limit runs out, so the wait is that limit
        // plus five seconds of slack for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(notNotice(), CellSnapshot::TimeoutMs + 5000);
        QVERIFY(!QFileInfo::exists(path));
        // The picture comes after all.
        viewer->bringPictures();
        // The late picture must not appear under a name that was given up, since another snapshot
        // could have taken it by then.
        QVERIFY(!QFileInfo::exists(path));
        ShutterSound::setPlayer({});
    }

};

// The include after this line brings in the meta-object code for the Q_OBJECT classes defined in
// this source file, which has to be compiled together with them.
MOSAIC_SUITE(TestGroupWidgetWrapper);

#include "tst_groupwidgetwrapper.moc"
