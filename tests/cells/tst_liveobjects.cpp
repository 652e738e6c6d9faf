/*
 * Checks how a live cell shows, hides and edits the objects a server keeps for a camera, and how
 * showing them takes pan, tilt and zoom away from the operator. ObjectsServer runs a cluster with
 * one camera that has an objects map and one that has none, and ObjectsMosaic puts a LiveCell in
 * slot 0 of a group on that server's context. The server has to be started before a cell is given
 * a camera. The tests then read the cell's header widgets, its viewer's map view, the content of
 * the slot and the number of PTZ messages that reached the server. Requests made from map items
 * are imitated by emitting the signals of the view and the viewer.
 */
#include "cellsuites.h"
#include "clusterserver.h"
#include "testcameras.h"
#include "testserver.h"
#include "viewercelltest.h"

#include "cells/cameraobjects.h"
#include "cells/cellfactory.h"
#include "cells/livecell.h"
#include "cells/viewermap.h"
#include "connection/omconnection.h"
#include "maps/mapcameraitem.h"
#include "maps/mapcell.h"
#include "maps/mapmapitem.h"
#include "maps/mapoverlay.h"
#include "maps/mapview.h"
#include "model/celloption.h"
#include "model/groupcontent.h"
#include "model/layout.h"
#include "model/ommaps.h"
#include "mosaic/grouplayout.h"
#include "mosaic/grouplayoutitem.h"
#include "mosaic/groupwidget.h"
#include "profiles/profilesettings.h"
#include "session/context.h"
#include "testprofile.h"
#include "windows/mainwindow.h"

#include <QAction>
#include <QJsonArray>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

namespace {

constexpr int Hall = 12;  // a steerable camera whose objects the server keeps
constexpr int Porch = 13; // a camera without objects
// The test compares the whole text, so a changed word or quotation mark in the cell's tooltip
// makes it fail.
const QString LongPtzTip = QStringLiteral(
    "PTZ has been disabled because objects are displayed in the video stream. Hide the objects (keyboard shortcut "
    "“o”) to restore PTZ");

// Extends the cluster's plain camera entry with a metadata stream and PTZ rights. Hall and Porch
// both come from here, so where a test sees them behave differently the cause is the map list and
// not what the cameras can do.
QJsonObject steerable(int id, const QString &name)
{
    QJsonObject entry = ClusterServer::camera(id, name);
    entry.insert("mdId", 2);
    entry.insert("mdStream", QStringLiteral("/cam%1/md").arg(id));
    entry.insert("ptzAllowed", true);
    // With no commands listed the PTZ button could be disabled from the start, and a lock caused
    // by objects could not be told from a camera that cannot move.
    entry.insert("ptz", QJsonObject{{"supportedCmds", QJsonArray{"center", "area", "cptm", "czm", "zoom", "out"}}});
    return entry;
}

// A v1.2 cluster whose master lists Hall with its objects and Porch without.
struct ObjectsServer
{
    // Tests declare the server ahead of the mosaic. Locals are destroyed in reverse order, so the
    // mosaic and its cells go before the server they talk to.
    ClusterServer cluster;

    // Fills in the cluster, starts it and waits up to 5 seconds for Hall's map to be known. Call
    // it only with capabilities that turn stream maps on: without them no map of Hall arrives, the
    // wait runs out and the result is false even though the login worked.
    bool start(const QJsonObject &capabilities = QJsonObject{{"maps", QJsonObject{{"stream", true}}}},
               bool administrator = true)
    {
        cluster.capabilities = capabilities;
        cluster.administrator = administrator;
        cluster.masterCameras = {steerable(Hall, QStringLiteral("Hall")), steerable(Porch, QStringLiteral("Porch"))};
        // The camera id in this stream map is what makes Hall a camera with objects. Plan names no
        // camera and serves as the target of the map items that tests place on a view.
        cluster.masterMaps = {QJsonObject{{"uuid", "u-hall"}, {"name", "Hall objects"}, {"type", "stream"}, {"cameraId", Hall}},
                              QJsonObject{{"uuid", "u-plan"}, {"name", "Plan"}, {"type", "map"}}};
        if (!cluster.start())
            return false;
        OmMaps *maps = cluster.connection()->maps();
        // The map list may arrive after start() has returned. mapOfCamera() gives a reference in
        // either case, so an empty uuid is the sign that Hall's map is not there yet.
        return maps && QTest::qWaitFor([maps] { return !maps->mapOfCamera(Hall, 0).uuid().isEmpty(); }, 5000);
    }

    OmCameraRef ref(int cameraId) const { return OmCameraRef(cluster.rootId(), 0, cameraId); }

    // Counts the messages received by the master so far whose text begins with ptzd. Tests compare
    // the result with a count taken earlier, so commands sent before that point do no harm.
    int ptzCommands() const
    {
        int count = 0;
        for (const QByteArray &message : cluster.masterControl.messages())
            count += message.startsWith("ptzd") ? 1 : 0;
        return count;
    }
};

// A mosaic of the server with a live cell in slot 0.
struct ObjectsMosaic
{
    // The default rows give a mosaic of one cell, while {{0, 1}, {2, 3}} gives four slots with the
    // live cell in the first. The number of slots matters, because it decides which profile
    // setting the cell follows at the start.
    explicit ObjectsMosaic(const QSharedPointer<Context> &context, const QList<QList<int>> &rows = {{0}})
        : group(context)
    {
        // The layout comes first: item(0) below is a slot of this layout, and a layout set later
        // would replace what the slots hold.
        group.groupLayout()->setOmLayout(Layout(rows));
        group.resize(640, 480);
        cell = new LiveCell(context, &group);
        cell->setFocusable(true);
        group.groupLayout()->item(0)->setWidget(cell, true);
        group.show();
    }

    GroupWidget group;
    // Not owned here. The slot holds the widget, and a test that opens a mosaic item or edits the
    // objects replaces it, after which this pointer must not be used.
    LiveCell *cell = nullptr;
};

// One mode that is on is enough for true, so a false result proves that click, tracking and
// selection are off together.
bool mouseSteers(ViewerMap *viewer)
{
    return viewer->isClickEnabled() || viewer->isMouseTrackingEnabled() || viewer->isSelectionEnabled();
}

} // namespace

// The profile and the recording viewers used below come from outside this class; m_profile is
// inherited from the base. Slots ending in _data supply the rows for the slot of the same name,
// which then runs once for each row.
class TestLiveObjects : public ViewerCellTest
{
    Q_OBJECT

private slots:
    // Map cells and the objects overlay are created through a factory and a maker, so both are
    // registered before the first test. cleanupTestCase() replaces them with empty ones, so that
    // tests run later in the same process do not inherit them.
    void initTestCase()
    {
        MapCell::registerCellType();
        MapOverlay::registerForViewers();
    }
    void cleanupTestCase()
    {
        CellFactory::registerType(int(CellType::Map), {});
        CameraObjects::setMaker({});
    }

    void showingObjectsLocksSteering();
    void headerRules_data();
    void headerRules();
    void initialStateFollowsTheMosaicSize_data();
    void initialStateFollowsTheMosaicSize();
    void openRequests();
    void mapItemsOpenOnlyInASlot();
    void editingHandsTheSlotToAMapCell();
};

// Takes one cell from steering to locked and back, first with the button, then with the shortcut,
// and last through the two ways the mosaic has of reaching it.
void TestLiveObjects::showingObjectsLocksSteering()
{
    ObjectsServer server;
    QVERIFY(server.start());
    ObjectsMosaic mosaic(server.cluster.context);
    LiveCell *cell = mosaic.cell;
    cell->setCamera(server.ref(Hall));
    cell->setOmFocus(true);
    ViewerMap *viewer = cell->viewer();
    // The recording viewer plays no stream, so the test supplies the picture size that positions
    // in the picture are measured against.
    RecordingViewers::of(viewer)->videoSize_ = QSize(640, 480);
    QToolButton *objects = cell->objectsButtonWidget();
    // The state before the click is checked as well. Otherwise the checks of the lock would also
    // pass for a cell that could never steer.
    QVERIFY(objects->isVisibleTo(cell) && objects->isEnabled() && !objects->isChecked());
    QVERIFY(cell->ptzButtonWidget()->isEnabled());
    QVERIFY(mouseSteers(viewer));

    objects->click();
    // The button and the menu entry stand for one state, so a click on the button has to check the
    // menu action too.
    QVERIFY(objects->isChecked() && cell->objectsMenuAction()->isChecked());
    QCOMPARE(objects->toolTip(), QStringLiteral("Hide camera's objects"));
    // isVisibleTo() asks whether the view would show if the viewer did, so the result does not
    // depend on the window being exposed.
    QVERIFY(viewer->mapView()->isVisibleTo(viewer));
    QVERIFY(!cell->ptzButtonWidget()->isEnabled());
    QVERIFY(!cell->ptzSubmenu()->isEnabled());
    QVERIFY(cell->ptzButtonWidget()->property("objectCameraIsVisible").toBool());
    QCOMPARE(cell->ptzButtonWidget()->toolTip(), LongPtzTip);
    QVERIFY(!cell->zoomControls()->isEnabled() && !cell->horizontalControls()->isEnabled());
    QVERIFY(!mouseSteers(viewer));

    // A header update (every status line) and a viewer update keep the lock.
    cell->refresh();
    QVERIFY(!cell->ptzButtonWidget()->isEnabled());
    QVERIFY(!mouseSteers(viewer));

    // Nothing steers: mouse, keys, wheel, joystick.
    const int before = server.ptzCommands();
    // These calls go straight to the cell's handlers and past the viewer's mouse modes checked
    // above. The handlers have to refuse by themselves, because keys, wheel and joystick do not
    // pass through those modes.
    cell->centreOn(0, 100, 100);
    cell->onAreaSelected(0, 10, 10, 200, 200);
    cell->onMouseMoved(0, 0, 0);
    cell->onMouseUp(0, 100, 100);
    cell->zoom(1);
    cell->joystickAxesMoved(50, 0, 0);
    // On a camera that steers, 6 moves it to the right, + zooms in and 0 zooms out.
    for (const char *key : {"6", "+", "0"})
        cell->handleShortcut(QKeySequence(QString::fromLatin1(key)));
    // A command could leave late from the cell's timer and still has to cross a socket. Comparing
    // at once would pass before it had a chance to arrive.
    QTest::qWait(300);
    QCOMPARE(server.ptzCommands(), before);

    // "O" hides them and gives the mouse back to steering at once.
    cell->handleShortcut(QKeySequence(QStringLiteral("O")));
    QVERIFY(!objects->isChecked());
    QCOMPARE(objects->toolTip(), QStringLiteral("Show camera's objects"));
    QVERIFY(!viewer->mapView()->isVisibleTo(viewer));
    QVERIFY(cell->ptzButtonWidget()->isEnabled() && cell->ptzSubmenu()->isEnabled());
    QCOMPARE(cell->ptzButtonWidget()->toolTip(), QStringLiteral("Pan Tilt Zoom Control"));
    QVERIFY(cell->zoomControls()->isEnabled());
    QVERIFY(mouseSteers(viewer));
    // The same call that was refused while the objects were shown now has to produce exactly one
    // more message.
    cell->centreOn(0, 100, 100);
    QTRY_COMPARE_WITH_TIMEOUT(server.ptzCommands(), before + 1, 3000);

    // The mosaic's "camera objects" option shows them, once.
    cell->applyGroupOption(4, true);
    QVERIFY(objects->isChecked());
    // The option sets a state and does not flip it: a second true has to leave the objects shown.
    cell->applyGroupOption(4, true);
    QVERIFY(objects->isChecked());
    cell->applyGroupOption(4, false);
    QVERIFY(!objects->isChecked());
    // The mosaic header's "Display cameras objects" (also the screen window's key) reaches it.
    mosaic.group.toggleCameraObjects();
    QVERIFY(objects->isChecked());
    // Unlike the option, this call flips the state, so the second one hides what the first one
    // showed.
    mosaic.group.toggleCameraObjects();
    QVERIFY(!objects->isChecked());
}

// The first four columns say what the server allows and where the cell sits. The last three are
// the expected result: offered for the objects controls being present, enabled for their being
// usable, editable for the edit controls being present.
void TestLiveObjects::headerRules_data()
{
    QTest::addColumn<QJsonObject>("capabilities");
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<bool>("hosted");
    QTest::addColumn<int>("cameraId");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("editable");
    const QJsonObject stream{{"maps", QJsonObject{{"stream", true}}}};
    QTest::newRow("administrator") << stream << true << false << Hall << true << true << true;
    QTest::newRow("operator") << stream << false << false << Hall << true << true << false;
    QTest::newRow("embedded in a host cell") << stream << true << true << Hall << true << true << false;
    // Being offered depends on the server and being enabled on the camera: Porch shows a disabled
    // objects button, while the edit button remains for an administrator.
    QTest::newRow("camera without objects") << stream << true << false << Porch << true << false << true;
    QTest::newRow("stream maps off") << QJsonObject{{"maps", QJsonObject{{"stream", false}}}} << true << false << Hall
                                     << false << false << false;
    QTest::newRow("no maps capability") << QJsonObject() << true << false << Hall << false << false << false;
}

// Builds the cell either in a mosaic or inside a host cell, then compares header, menu and
// shortcut with the row.
void TestLiveObjects::headerRules()
{
    QFETCH(QJsonObject, capabilities);
    QFETCH(bool, administrator);
    QFETCH(bool, hosted);
    QFETCH(int, cameraId);
    QFETCH(bool, offered);
    QFETCH(bool, enabled);
    QFETCH(bool, editable);
    ObjectsServer server;
    if (offered) {
        QVERIFY(server.start(capabilities, administrator));
    } else {
        // Without stream maps the map list holds no camera's objects: only the login counts.
        server.cluster.capabilities = capabilities;
        server.cluster.administrator = administrator;
        QVERIFY(server.cluster.start());
    }
    // The host is declared before the embedded cell so that the cell is destroyed first and leaves
    // its parent's list of children. The other way round the parent would delete it and the
    // unique_ptr would delete it again.
    QWidget host;
    std::unique_ptr<ObjectsMosaic> mosaic;
    LiveCell *cell = nullptr;
    std::unique_ptr<LiveCell> embedded;
    if (hosted) {
        embedded = std::make_unique<LiveCell>(server.cluster.context, &host);
        cell = embedded.get();
        // Left to its parent widget, which deletes it at the end of the row.
        auto *hostCell = new LiveCell(server.cluster.context, &host);
        cell->setCamera(server.ref(cameraId));
        cell->refresh();
        // Comes last on purpose: no refresh follows, so the checks read the header as
        // setHostCell() itself leaves it.
        cell->setHostCell(hostCell);
    } else {
        mosaic = std::make_unique<ObjectsMosaic>(server.cluster.context);
        cell = mosaic->cell;
        cell->setCamera(server.ref(cameraId));
    }
    // An embedded cell's header is laid out by its host: only the allocation flags tell.
    if (!hosted)
        QCOMPARE(!cell->objectsButtonWidget()->isHidden(), offered);
    // A menu action is not laid out by the host, so its visibility can be compared in hosted rows
    // too.
    QCOMPARE(cell->objectsMenuAction()->isVisible(), offered);
    QCOMPARE(cell->objectsButtonWidget()->property("visibled").toBool(), offered);
    if (!hosted)
        QCOMPARE(!cell->editObjectsButtonWidget()->isHidden(), offered && editable);
    QCOMPARE(cell->editObjectsMenuAction()->isVisible(), offered && editable);
    QCOMPARE(cell->editObjectsButtonWidget()->property("visibled").toBool(), offered && editable);
    // Controls that are not offered have no enabled state worth comparing, so these rows end here.
    if (!offered)
        return;
    QCOMPARE(cell->objectsButtonWidget()->isEnabled(), enabled);
    QCOMPARE(cell->objectsMenuAction()->isEnabled(), enabled);

    // "O" where no objects can show changes nothing.
    if (!enabled) {
        cell->handleShortcut(QKeySequence(QStringLiteral("O")));
        QVERIFY(!cell->objectsButtonWidget()->isChecked());
        QVERIFY(!cell->objectsMenuAction()->isChecked());
        // A shortcut that switched on an empty overlay would also have locked the camera, so PTZ
        // is checked along with the button.
        QVERIFY(cell->ptzButtonWidget()->isEnabled());
    }
}

// There are two profile settings, one for a cell alone and one for a cell in a larger mosaic. Each
// row turns on one of them and tries it in one size, so a cell that read the wrong setting would
// fail in two rows or more.
void TestLiveObjects::initialStateFollowsTheMosaicSize_data()
{
    QTest::addColumn<bool>("inMosaic");
    QTest::addColumn<bool>("alone");
    QTest::addColumn<bool>("mosaicSetting");
    QTest::addColumn<bool>("shown");
    QTest::newRow("mosaic setting in a 2x2 mosaic") << true << false << true << true;
    QTest::newRow("mosaic setting in a cell alone") << false << false << true << false;
    QTest::newRow("single-cell setting alone") << false << true << false << true;
    QTest::newRow("single-cell setting in a 2x2 mosaic") << true << true << false << false;
}

void TestLiveObjects::initialStateFollowsTheMosaicSize()
{
    QFETCH(bool, inMosaic);
    QFETCH(bool, alone);
    QFETCH(bool, mosaicSetting);
    QFETCH(bool, shown);
    // Both settings are written before the cell exists, because the test is about the state a cell
    // takes when it gets its camera.
    m_profile->set(ProfileSettings::CellObjectsShow, alone);
    m_profile->set(ProfileSettings::CellObjectsShowMosaic, mosaicSetting);
    ObjectsServer server;
    QVERIFY(server.start());
    // The live cell sits in slot 0 either way. Only the number of slots, four or one, differs.
    ObjectsMosaic mosaic(server.cluster.context, inMosaic ? QList<QList<int>>{{0, 1}, {2, 3}} : QList<QList<int>>{{0}});
    mosaic.cell->setCamera(server.ref(Hall));
    QCOMPARE(mosaic.cell->objectsButtonWidget()->isChecked(), shown);
    QCOMPARE(mosaic.cell->viewer()->mapView()->isVisibleTo(mosaic.cell->viewer()), shown);
    // Objects shown by a setting have to lock steering just as those shown by a click do.
    QCOMPARE(mosaic.cell->ptzButtonWidget()->isEnabled(), !shown);
    QCOMPARE(mosaic.cell->zoomControls()->isEnabled(), !shown);
    // The camera set again (a drop of the same camera) keeps its objects at hand.
    mosaic.cell->setCamera(server.ref(Hall));
    QVERIFY(mosaic.cell->objectsButtonWidget()->isEnabled());
    QCOMPARE(mosaic.cell->objectsButtonWidget()->isChecked(), shown);
}

// Follows each request that items on the objects view can make: a mosaic or a camera, in place or
// in a new window. The signals are emitted directly, with no mouse involved.
void TestLiveObjects::openRequests()
{
    ObjectsServer server;
    QVERIFY(server.start());
    ObjectsMosaic mosaic(server.cluster.context, {{0, 1}, {2, 3}});
    LiveCell *cell = mosaic.cell;
    cell->setCamera(server.ref(Hall));
    ViewerMap *viewer = cell->viewer();
    auto *view = qobject_cast<MapView *>(viewer->mapView());

    // A mosaic item in place: the whole mosaic shows it.
    GroupContent other = GroupContent::fromLayout(Layout({{0, 1, 2}}));
    other.setName(QStringLiteral("Other"));
    emit viewer->openRequested(other, false);
    QCOMPARE(mosaic.group.content().name(), QStringLiteral("Other"));
    // The count goes from four slots to three, which shows that the new layout was applied and not
    // just the name.
    QCOMPARE(mosaic.group.groupLayout()->count(), 3);

    // Put the live cell back for the camera items.
    cell = new LiveCell(server.cluster.context, &mosaic.group);
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    cell->setCamera(server.ref(Hall));
    // The viewer and view taken earlier belonged to the cell that the new layout replaced, so both
    // are read again from the new cell.
    viewer = cell->viewer();
    view = qobject_cast<MapView *>(viewer->mapView());
    // Each camera shown clears the objects: the items are placed again before each request.
    const auto item = [&](int cameraId) {
        auto *objects = qobject_cast<MapView *>(cell->viewer()->mapView());
        // addItem() does not return the camera type. The cast is sound because the object handed
        // in on the same line is a MapCameraItem.
        return static_cast<MapCameraItem *>(
            objects->addItem(new MapCameraItem(server.cluster.context, objects->renderer(), server.ref(cameraId))));
    };
    emit view->openCams(nullptr, false);
    // A request without an item has to be ignored. The pause lets a delayed change come through,
    // so that the comparison does not pass merely because it was early.
    QTest::qWait(50);
    QCOMPARE(cell->cameraRef(), server.ref(Hall));
    MapCameraItem *porch = item(Porch);
    emit view->openCams(porch, false);
    // The item that asked lives on through its own handling.
    QCOMPARE(porch->cameraRef, server.ref(Porch));
    // The cell may change its camera after the signal has returned, hence the retry instead of a
    // plain comparison.
    QTRY_COMPARE(cell->cameraRef(), server.ref(Porch));
    emit view->openInCell(item(Hall));
    QTRY_COMPARE(cell->cameraRef(), server.ref(Hall));
    porch = item(Porch);

    // In a new window: a bare server tab with a one-cell live mosaic of the camera.
    const int windowsBefore = int(m_profile->shell().windows.size());
    // The new window uses the shared context of the server and not the one of this mosaic. Porch
    // is therefore added to the cameras of that context, or the window would have no such camera
    // to show.
    auto *shared = static_cast<TestCameras *>(
        TestServer::connectSharedContext(server.cluster.context->server())->cameras());
    shared->addCamera(shared->camera(Porch, QStringLiteral("Porch")));
    emit view->openCams(porch, true);
    QCOMPARE(m_profile->shell().windows.size(), windowsBefore + 1);
    // Takes ownership, so the window is closed down at the end of the test, ahead of the mosaic
    // and the server declared above it.
    std::unique_ptr<MainWindow> window(m_profile->shell().windows.last());
    auto *group = window->findChild<GroupWidget *>();
    QVERIFY(group);
    QCOMPARE(group->groupLayout()->count(), 1);
    auto *opened = qobject_cast<LiveCell *>(group->groupLayout()->widgetAt(0));
    QVERIFY(opened);
    QCOMPARE(opened->cameraRef().cameraId(), Porch);
    // A mosaic item in a new window leaves this mosaic alone.
    emit viewer->openRequested(other, true);
    QCOMPARE(m_profile->shell().windows.size(), windowsBefore + 2);
    std::unique_ptr<MainWindow> second(m_profile->shell().windows.last());
    QCOMPARE(second->findChild<GroupWidget *>()->content().name(), QStringLiteral("Other"));
    // The slot has to hold the very same cell, not just another one on the same camera.
    QCOMPARE(mosaic.group.groupLayout()->widgetAt(0), cell);
}

// Asks for a plan from a cell without a slot and then from one in a mosaic. Only the second may
// build a map cell.
void TestLiveObjects::mapItemsOpenOnlyInASlot()
{
    ObjectsServer server;
    QVERIFY(server.start());
    // The uuid and name match the Plan entry that ObjectsServer puts into the master's map list.
    const OmMapRef plan(server.cluster.rootId(), 0, QStringLiteral("u-plan"), QStringLiteral("Plan"));

    // Without a slot nothing is built.
    QWidget loose;
    LiveCell alone(server.cluster.context, &loose);
    alone.setCamera(server.ref(Hall));
    alone.refresh();
    auto *view = qobject_cast<MapView *>(alone.viewer()->mapView());
    MapItem *planItem = view->addItem(new MapMapItem(server.cluster.context, view->renderer(), plan));
    emit view->openInCell(planItem);
    // findChildren() looks through the whole tree below the widget, so a map cell at any depth
    // would be found.
    QVERIFY(loose.findChildren<MapCell *>().isEmpty());

    ObjectsMosaic mosaic(server.cluster.context, {{0, 1}, {2, 3}});
    view = qobject_cast<MapView *>(mosaic.cell->viewer()->mapView());
    mosaic.cell->setCamera(server.ref(Hall));
    // The item is added after setCamera(), since setting a camera clears the items from the view.
    planItem = view->addItem(new MapMapItem(server.cluster.context, view->renderer(), plan));
    emit view->openInCell(planItem);
    auto *map = qobject_cast<MapCell *>(mosaic.group.groupLayout()->widgetAt(0));
    QVERIFY(map);
    QVERIFY(map->omFocus());
    // A plan opened from an item is an ordinary map, in contrast to the cell made by editing,
    // which is tied to its camera.
    QVERIFY(!map->isCameraMap());
}

void TestLiveObjects::editingHandsTheSlotToAMapCell()
{
    ObjectsServer server;
    QVERIFY(server.start());
    ObjectsMosaic mosaic(server.cluster.context, {{0, 1}, {2, 3}});
    // A QPointer turns null when its object is deleted, which is how the end of the replaced cell
    // is seen below.
    QPointer<LiveCell> cell = mosaic.cell;
    cell->setCamera(server.ref(Hall));
    QVERIFY(cell->editObjectsButtonWidget()->property("visibled").toBool());

    cell->editObjectsButtonWidget()->click();
    auto *map = qobject_cast<MapCell *>(mosaic.group.groupLayout()->widgetAt(0));
    QVERIFY(map);
    QVERIFY(map->isCameraMap());
    QCOMPARE(map->cameraRef(), server.ref(Hall));
    QCOMPARE(map->option(CellOption::Type).toInt(), int(CellType::Map));
    // Deferred deletions wait for the event loop, which is not running here. Sending these events
    // by hand carries them out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(cell.isNull());

    // A cell outside a mosaic has no slot to hand over.
    QWidget loose;
    LiveCell alone(server.cluster.context, &loose);
    alone.setCamera(server.ref(Hall));
    alone.refresh();
    // Called directly and not through the button, so the header's state cannot be what prevents
    // the change.
    alone.editObjects();
    QVERIFY(loose.findChildren<MapCell *>().isEmpty());
}

CELL_SUITE(TestLiveObjects);

#include "tst_liveobjects.moc"
