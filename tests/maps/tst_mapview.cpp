/*
 * Drives a map view and its items with synthetic Qt events and checks the results: item state,
 * signals, labels, scene geometry, recorded assignments and, in one test, a real HTTP request.
 * Where server data matters, a test builds a MapCluster first, passes its context to the view or
 * item, then changes the cluster's lists and watches the items follow. Viewport points are
 * computed after items, zoom and scroll position are in place, because the mapping between scene
 * and viewport depends on them. The test slots share no state beyond the MIME name constants, so
 * they can run alone or in another order.
 */
#include "mapfixture.h"

#include "cells/cell.h"
#include "localserver/fakegrouproutes.h"
#include "localserver/fakehttpserver.h"
#include "maps/mapbackgrounditem.h"
#include "maps/mapcameraitem.h"
#include "maps/mapcameraptzpresetitem.h"
#include "maps/mapcommanditem.h"
#include "maps/mapgroupitem.h"
#include "maps/mapmapitem.h"
#include "maps/mapscreenitem.h"
#include "maps/mapsvgrenderer.h"
#include "maps/mapview.h"
#include "model/omdeviceref.h"
#include "model/v1screens.h"
#include "omtest.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QRubberBand>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <cmath>

// QTest columns store their values as QVariant, so the enum needs a metatype before modeFlags can
// add and fetch it as a column.
Q_DECLARE_METATYPE(QGraphicsView::DragMode)

namespace {

// The cell that hosts a view: it records the drops the view hands over.
class HostCell : public Cell
{
public:
    using Cell::Cell;
    int type() const override { return 9; }
    // Keeps the format names rather than the mime data pointer, because the payload belongs to the
    // test and may be gone when the record is read.
    void forwardDropEvent(QDropEvent *event) override { forwarded << event->mimeData()->formats(); }
    // Holds one entry per forwarded drop, so its size counts the drops and a test can tell whether
    // the host or an item consumed one.
    QList<QStringList> forwarded;
};

// The caller owns the result. Sending a drag event does not take the mime data over, so the tests
// hold it in a unique_ptr and can reuse one payload for several drops.
QMimeData *payload(const QString &type, const QByteArray &bytes)
{
    auto *data = new QMimeData;
    data->setData(type, bytes);
    return data;
}

// The format names come from the reference classes themselves, so a payload built here from
// toByteArray() carries the same name that those classes define.
const QString cameraMime = QString::fromLatin1(OmCameraRef::mimeType);
const QString screenMime = QString::fromLatin1(OmScreenRef::mimeType);
const QString groupMime = QString::fromLatin1(OmGroupRef::mimeType);
const QString mapMime = QString::fromLatin1(OmMapRef::mimeType);
const QString deviceMime = QString::fromLatin1(OmDeviceRef::mimeType);

// Sends a drag move and then a drop at the viewport point; returns whether the move was taken.
bool dragAndDrop(MapView &view, QMimeData *data, const QPoint &at, bool drop = true)
{
    // The enter event has to come first: QApplication passes moves and drops on to the widget that
    // accepted the enter, so without it the next two events would reach nobody.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    if (drop) {
        // The drop is sent even when the move was refused. That lets a test check that a refused
        // payload creates nothing when it is dropped anyway.
        QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    }
    // The answer comes from the move alone. What happened to the drop has to be checked through
    // its effects, such as new items, assignments or forwarded drops.
    return move.isAccepted();
}

// The cast is unchecked: T must be the class behind the given type number or a base of it. MapItem
// serves when the type varies from row to row.
template<class T>
QList<T *> itemsOf(const QGraphicsScene *scene, int type)
{
    // QGraphicsScene::items() lists child items as well, so preset items that hang under a camera
    // are found too.
    QList<T *> found;
    for (QGraphicsItem *item : scene->items())
        if (item->type() == type)
            found << static_cast<T *>(item);
    return found;
}

} // namespace

// Slots ending in _data supply rows for the slot of the same name, which QTest then runs once per
// row. The class has no fields, so whatever a test needs is built inside its slot.
class TestMapView : public QObject
{
    Q_OBJECT

private slots:
    void zoom_data();
    void zoom();
    void wheelZoomMarksModified();
    void modeFlags_data();
    void modeFlags();
    void dropCreatesItemAtPointer_data();
    void dropCreatesItemAtPointer();
    void dragAcceptedByNode_data();
    void dragAcceptedByNode();
    void viewModeDrops();
    void screenDropReachesServer();
    void rubberBandSelectsUnderBand();
    void currentItemNeverDangles();
    void sceneRectOnlyGrowsAndStaysFinite();
    void presetChosenOnCamera();
    void labels();
    void followScreensGroupsCommands();
    void followMapsAndPresets();
    void menusAndActions();
    void backgroundPainting();
    void overlayHandsInputToViewer();
};

// A level is the zoom factor in tenths, cut toward zero and held between 3 and 15. So 0.99 becomes
// 9.9 and then 9, 1.55 becomes 15.5 and then 15, and 0.25 becomes 2 and is raised to 3. The last
// column is the number of zoomChanged signals, which is 0 when the level ends where it started.
void TestMapView::zoom_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("emitted");
    QTest::newRow("16 at 15 emits nothing") << 15 << 1.6 << 15 << 0;
    QTest::newRow("2 at 10 clamps to 3") << 10 << 0.2 << 3 << 1;
    QTest::newRow("0.99 truncates to 9") << 10 << 0.99 << 9 << 1;
    QTest::newRow("0.25 clamps to 3") << 10 << 0.25 << 3 << 1;
    QTest::newRow("1.55 gives 15") << 10 << 1.55 << 15 << 1;
    QTest::newRow("same level") << 10 << 1.0 << 10 << 0;
    // The start of 12 is neither a limit nor the initial level 10, so a result of 12 shows that
    // the level was left alone and not reset or clamped.
    QTest::newRow("not a number leaves it") << 12 << std::nan("") << 12 << 0;
    // Ten times 1e300 does not fit an int, so the upper limit has to be applied before the value
    // is converted to a whole level.
    QTest::newRow("huge clamps") << 10 << 1e300 << 15 << 1;
}

void TestMapView::zoom()
{
    QFETCH(int, start);
    QFETCH(double, factor);
    QFETCH(int, level);
    QFETCH(int, emitted);
    MapView view({}, nullptr, nullptr);
    // The start level is set before the spy is attached, so the count covers the call to setZoom
    // alone.
    view.setZoomLevel(start);
    QSignalSpy zoomed(&view, &MapView::zoomChanged);
    view.setZoom(factor);
    QCOMPARE(view.zoomLevel(), level);
    QCOMPARE(zoomed.count(), emitted);
    // The signal carries the level counted from the lowest one: level 3 is sent as 0 and level 15
    // as 12.
    if (emitted)
        QCOMPARE(zoomed.last().at(0).toInt(), level - 3);
    QVERIFY(qFuzzyCompare(view.transform().m11(), level / 10.0));
    QVERIFY(qFuzzyCompare(view.transform().m22(), level / 10.0));
    // A zoom set by code does not count as an edit of the map, unlike the wheel zoom in the next
    // test.
    QVERIFY(!view.isModified());
}

void TestMapView::wheelZoomMarksModified()
{
    MapView view({}, nullptr, nullptr);
    view.resize(300, 200);
    // Starts at the upper limit, so the first wheel step up has no room to change the level.
    view.setZoomLevel(15);
    QSignalSpy changed(&view, &MapView::mapChanged);
    QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &up);
    QCOMPARE(view.zoomLevel(), 15);
    // The wheel marks the map modified although the level stayed at 15. The mapChanged signal is a
    // separate matter: it is not sent here, but it is sent below once the view is in the
    // edit-items mode.
    QVERIFY(view.isModified());
    QCOMPARE(changed.count(), 0);

    view.setMode(MapView::EditItems);
    QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    // One step of -120 lowers the level by one, from 15 to 14, and in this mode mapChanged is sent
    // once.
    QApplication::sendEvent(view.viewport(), &down);
    QCOMPARE(view.zoomLevel(), 14);
    QCOMPARE(changed.count(), 1);

    // With a modifier the wheel scrolls instead.
    QWheelEvent scroll(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &scroll);
    QCOMPARE(view.zoomLevel(), 14);
}

// The two edit modes are opposites: mode 1 unlocks backgrounds and keeps cameras locked, mode 2
// does the reverse. View only locks both and is the one mode in which the mouse drags the scene.
void TestMapView::modeFlags_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("backgroundLocked");
    QTest::addColumn<bool>("cameraLocked");
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<QGraphicsView::DragMode>("drag");
    QTest::newRow("view only") << 0 << true << true << false << QGraphicsView::ScrollHandDrag;
    QTest::newRow("edit backgrounds") << 1 << false << true << true << QGraphicsView::NoDrag;
    QTest::newRow("edit items") << 2 << true << false << true << QGraphicsView::NoDrag;
}

void TestMapView::modeFlags()
{
    QFETCH(int, mode);
    QFETCH(bool, backgroundLocked);
    QFETCH(bool, cameraLocked);
    QFETCH(bool, editMode);
    QFETCH(QGraphicsView::DragMode, drag);
    MapCluster cluster;
    MapView view(cluster.context, nullptr, nullptr);
    QImage image(20, 10, QImage::Format_ARGB32);
    // The background and the camera are added before the mode is set, so the checks show that
    // setMode reaches items already in the scene. The group at the end covers the other order.
    auto *background = view.addItem(new MapBackgroundItem(cluster.context, view.renderer(), image));
    auto *camera = view.addItem(
        new MapCameraItem(cluster.context, view.renderer(), OmCameraRef(cluster.root(), 0, 3)));
    QSignalSpy modeChanged(&view, &MapView::modeChanged);
    view.setMode(mode);
    // The repeated call is deliberate: setting the mode the view already has still emits
    // modeChanged, hence the count of 2.
    view.setMode(mode);
    QCOMPARE(modeChanged.count(), 2);
    QCOMPARE(background->isLocked(), backgroundLocked);
    QCOMPARE(camera->isLocked(), cameraLocked);
    QCOMPARE(background->editMode, editMode);
    QCOMPARE(camera->editMode, editMode);
    QCOMPARE(view.dragMode(), drag);
    // The camera's menu follows the mode: "Open" in view only, "Remove" while it is edited.
    QStringList entries;
    // The menu is read after setMode because its entries depend on the mode. In mode 1 it holds
    // neither "Open" nor "Remove".
    for (QAction *action : camera->menu()->actions())
        entries << action->text();
    QCOMPARE(entries.contains(QStringLiteral("Open")), mode == 0);
    QCOMPARE(entries.contains(QStringLiteral("Remove")), mode == 2);
    QVERIFY(background->menu()->isEmpty());

    // An item added later takes the mode at once.
    auto *group = view.addItem(
        new MapGroupItem(cluster.context, view.renderer(), OmGroupRef(cluster.root(), 0, 1)));
    // The cameraLocked column applies to the group as well, since groups lock and unlock with the
    // mode as cameras do.
    QCOMPARE(group->isLocked(), cameraLocked);
    QCOMPARE(group->editMode, editMode);
}

void TestMapView::dropCreatesItemAtPointer_data()
{
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("itemType");
    const QUuid root = QUuid::createUuid();
    QTest::newRow("camera") << cameraMime << OmCameraRef(root, 0, 3).toByteArray()
                            << int(MapItem::CameraType);
    QTest::newRow("screen") << screenMime << OmScreenRef(root, 0, 7).toByteArray()
                            << int(MapItem::ScreenType);
    QTest::newRow("group") << groupMime << OmGroupRef(root, 0, 4).toByteArray()
                           << int(MapItem::GroupType);
    QTest::newRow("map") << mapMime << OmMapRef(root, 0, QStringLiteral("u-2"), QStringLiteral("B")).toByteArray()
                         << int(MapItem::MapType);
}

// The view has no context here, and the rows use a random server id that is accepted all the same.
// The checks on server and node are the subject of dragAcceptedByNode.
void TestMapView::dropCreatesItemAtPointer()
{
    QFETCH(QString, mime);
    QFETCH(QByteArray, bytes);
    QFETCH(int, itemType);
    // At level 10 the scale is 1 and a mistake in scaling would stay hidden; level 15 brings it
    // out.
    for (const int zoom : {10, 15}) {
        MapView view({}, nullptr, nullptr);
        view.resize(300, 200);
        view.show();
        view.setMode(MapView::EditItems);
        view.setZoomLevel(zoom);
        // A large scene, scrolled away from its origin.
        view.setSceneRect(0, 0, 3000, 3000);
        // The scroll values come after the scene rectangle because the bars clamp to a range
        // derived from it. Set earlier, they could be cut back and the view would stay near the
        // origin.
        view.horizontalScrollBar()->setValue(200);
        view.verticalScrollBar()->setValue(100);
        QSignalSpy changed(&view, &MapView::mapChanged);

        std::unique_ptr<QMimeData> data(payload(mime, bytes));
        const QPoint at(60, 40);
        QVERIFY(dragAndDrop(view, data.get(), at));
        const QList<MapItem *> created = itemsOf<MapItem>(view.scene(), itemType);
        QCOMPARE(created.size(), 1);
        // The item lands on the scene point under the pointer, rounded to whole units. At level 15
        // the viewport point (60, 40) with scroll offsets 200 and 100 is (260 / 1.5, 140 / 1.5),
        // about (173.3, 93.3), so the item sits at (173, 93).
        QCOMPARE(created.first()->pos(), QPointF(view.mapToScene(at).toPoint()));
        QVERIFY(view.isModified());
        QVERIFY(changed.count() > 0);
        // The new item takes the state of the edit-items mode at once and can be moved straight
        // after the drop.
        QVERIFY(!created.first()->isLocked());
    }
}

// A map of node 0 takes objects of any node, a map of another node takes its own objects alone.
// When the map's node is unknown, the map id decides: with an empty id the object is accepted,
// with a stored id it is refused.
void TestMapView::dragAcceptedByNode_data()
{
    QTest::addColumn<int>("mapNode");
    QTest::addColumn<QString>("mapId");
    QTest::addColumn<int>("objectNode");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("master map takes any node") << 0 << "u-1" << 2 << true;
    QTest::newRow("node map takes its node") << 2 << "u-1" << 2 << true;
    QTest::newRow("node map refuses another") << 2 << "u-1" << 0 << false;
    QTest::newRow("unknown node, new map") << 7 << "" << 2 << true;
    QTest::newRow("unknown node, stored map") << 7 << "u-1" << 2 << false;
}

void TestMapView::dragAcceptedByNode()
{
    QFETCH(int, mapNode);
    QFETCH(QString, mapId);
    QFETCH(int, objectNode);
    QFETCH(bool, accepted);
    MapCluster cluster;
    MapView view(cluster.context, nullptr, nullptr);
    view.resize(300, 200);
    view.show();
    // The reference is set directly on the view, since the acceptance rules read the map's node
    // and id from it.
    view.mapRef = OmMapRef(cluster.root(), mapNode, mapId, QStringLiteral("Plan"));
    view.setMode(MapView::EditItems);
    const QByteArray camera = OmCameraRef(cluster.root(), objectNode, 3).toByteArray();
    std::unique_ptr<QMimeData> data(payload(cameraMime, camera));
    // The drop is left out, so the scene stays empty for the item count checked further down.
    QCOMPARE(dragAndDrop(view, data.get(), QPoint(50, 50), false), accepted);
    // The last payload present decides: a screen of the map's node after a camera of another.
    if (!accepted && mapId == QLatin1String("u-1") && mapNode == 2) {
        // Just one row gets here, the map of node 2 with an object of node 0. The refused camera
        // stays in the payload beside the new screen, so acceptance must come from the screen.
        data->setData(screenMime, OmScreenRef(cluster.root(), 2, 1).toByteArray());
        QVERIFY(dragAndDrop(view, data.get(), QPoint(50, 50), false));
    }
    // An object of another server is refused, and dropped anyway creates nothing.
    std::unique_ptr<QMimeData> foreign(
        payload(cameraMime, OmCameraRef(QUuid::createUuid(), mapNode, 3).toByteArray()));
    QVERIFY(!dragAndDrop(view, foreign.get(), QPoint(50, 50)));
    QCOMPARE(view.scene()->items().size(), 0);
    // Outside the edit-items mode an unknown payload is only taken for the host in view mode.
    std::unique_ptr<QMimeData> device(payload(deviceMime, QByteArray("x")));
    QVERIFY(!dragAndDrop(view, device.get(), QPoint(50, 50), false));
}

// In view-only mode a drop creates no map item. A camera or group dropped on a screen item is
// assigned to that screen, and other drops go to the cell that hosts the view.
void TestMapView::viewModeDrops()
{
    MapCluster cluster;
    OmScreen wall = cluster.screen(7, QStringLiteral("Wall"), cluster.master);
    cluster.screens->set({{7, wall}});
    // Declared before the view so that it is destroyed after it, because the view is given a
    // pointer to this cell.
    HostCell host(cluster.context, nullptr);
    MapView view(cluster.context, &host, nullptr);
    view.resize(400, 300);
    view.show();
    auto *screen = view.addItem(
        new MapScreenItem(cluster.context, view.renderer(), OmScreenRef(cluster.root(), 0, 7)));
    screen->setPos(0, 0);
    auto *camera = view.addItem(
        new MapCameraItem(cluster.context, view.renderer(), OmCameraRef(cluster.root(), 0, 5)));
    camera->setPos(200, 0);
    view.setMode(MapView::ViewOnly);
    // The points are computed once the items are placed: adding an item can grow the scene
    // rectangle, which moves the scene under the viewport.
    const QPoint onScreen = view.mapFromScene(QPointF(45, 45));
    const QPoint onCamera = view.mapFromScene(QPointF(245, 45));
    const QPoint empty = view.mapFromScene(QPointF(150, 250));

    // A device anywhere goes to the host cell.
    std::unique_ptr<QMimeData> device(payload(deviceMime, QByteArray("d")));
    QVERIFY(dragAndDrop(view, device.get(), empty));
    QCOMPARE(host.forwarded.size(), 1);

    // A camera on the screen item goes to the screen; one on a camera item goes to the host.
    const QByteArray hall = OmCameraRef(cluster.root(), 0, 3).toByteArray();
    std::unique_ptr<QMimeData> cam(payload(cameraMime, hall));
    QVERIFY(dragAndDrop(view, cam.get(), onScreen));
    // An assignment is recorded as four numbers with the screen first, the camera third and the
    // group last. Camera 3 on screen 7 gives 7, 0, 3, 0, and group 4 further down gives 7, 0, 0,
    // 4.
    QCOMPARE(cluster.screens->assignments, QList<QList<int>>({{7, 0, 3, 0}}));
    // The count has not moved: a drop that the screen item takes is not handed to the host as
    // well.
    QCOMPARE(host.forwarded.size(), 1);
    QVERIFY(dragAndDrop(view, cam.get(), onCamera));
    QCOMPARE(host.forwarded.size(), 2);

    // A group on the screen; a camera of another server is not taken by the screen.
    std::unique_ptr<QMimeData> group(payload(groupMime, OmGroupRef(cluster.root(), 0, 4).toByteArray()));
    dragAndDrop(view, group.get(), onScreen);
    QCOMPARE(cluster.screens->assignments.size(), 2);
    QCOMPARE(cluster.screens->assignments.last(), QList<int>({7, 0, 0, 4}));
    std::unique_ptr<QMimeData> foreign(
        payload(cameraMime, OmCameraRef(QUuid::createUuid(), 0, 3).toByteArray()));
    // The return value is ignored on purpose. What counts is that no third assignment appears for
    // a camera with another server id.
    dragAndDrop(view, foreign.get(), onScreen);
    QCOMPARE(cluster.screens->assignments.size(), 2);

    // Edit backgrounds creates nothing, and a view without host drops the drop.
    view.setMode(MapView::EditBackgrounds);
    const int before = view.scene()->items().size();
    dragAndDrop(view, cam.get(), empty);
    QCOMPARE(view.scene()->items().size(), before);
    MapView orphan(cluster.context, nullptr, nullptr);
    orphan.resize(100, 100);
    orphan.show();
    // Has to be registered before the drop. QTest also fails the test if the message never comes,
    // so this line proves that the drop got as far as looking for a host.
    QTest::ignoreMessage(QtDebugMsg, "m_mapCell null !!");
    dragAndDrop(orphan, device.get(), QPoint(10, 10));
}

// Follows a drop through to the network: the item, the real V1Screens class and a local HTTP
// server, where the other drop tests stop at the cluster's recorded assignments.
void TestMapView::screenDropReachesServer()
{
    FakeHttpServer http;
    QVERIFY(http.listen());
    FakeGroupRoutes routes(&http);
    // The route for screen 7 is prepared before the drop, so the server has an answer ready when
    // the request arrives.
    routes.acceptAssignment(FakeGroupRoutes::V1, 7);
    OmServer record;
    record.setId(QUuid::createUuid());
    record.setName(QStringLiteral("Srv"));
    QSharedPointer<Context> context(new Context);
    context->server() = record;
    auto *connection = new FakeConnection(record);
    connection->forwardTo(http.url());
    auto *screens = new V1Screens(connection, connection);
    // The screens object is put into the connection before the context adopts it, so the view and
    // its item meet a complete connection from the start.
    connection->setScreens(screens);
    context->adoptConnection(connection);

    MapView view(context, nullptr, nullptr);
    view.resize(300, 200);
    view.show();
    auto *screen = view.addItem(
        new MapScreenItem(context, view.renderer(), OmScreenRef(connection->rootId(), 0, 7)));
    view.setMode(MapView::ViewOnly);
    std::unique_ptr<QMimeData> cam(
        payload(cameraMime, OmCameraRef(connection->rootId(), 0, 12).toByteArray()));
    // The point goes from item to scene to viewport coordinates, so it hits the screen item
    // wherever the view has placed the scene.
    dragAndDrop(view, cam.get(), view.mapFromScene(screen->mapToScene(QPointF(45, 45))));
    // The request travels through the event loop and is not there when the drop returns.
    // QTRY_VERIFY keeps events running until it arrives or the timeout ends the test.
    QTRY_VERIFY(!http.requests().isEmpty());
    const FakeRequest sent = http.requests().last();
    QCOMPARE(sent.method, QByteArray("PUT"));
    QCOMPARE(sent.path, QStringLiteral("/api/v1/screens/7"));
    // The body is parsed as form data instead of being compared as text, so the check does not
    // depend on how the brackets in the field name are escaped.
    QCOMPARE(QUrlQuery(QString::fromLatin1(sent.body)).queryItemValue(QStringLiteral("screen[cameraId]"), QUrl::FullyDecoded),
             QStringLiteral("12"));
}

// Scroll and scale both differ from their defaults, so a band compared with the scene in viewport
// coordinates would miss the near item.
void TestMapView::rubberBandSelectsUnderBand()
{
    MapCluster cluster;
    MapView view(cluster.context, nullptr, nullptr);
    view.resize(400, 300);
    view.show();
    auto *near = view.addItem(
        new MapGroupItem(cluster.context, view.renderer(), OmGroupRef(cluster.root(), 0, 1)));
    near->setPos(600, 400);
    auto *far = view.addItem(
        new MapGroupItem(cluster.context, view.renderer(), OmGroupRef(cluster.root(), 0, 2)));
    far->setPos(0, 0);
    view.setSceneRect(0, 0, 3000, 3000);
    view.setZoomLevel(15);
    view.horizontalScrollBar()->setValue(800);
    view.verticalScrollBar()->setValue(500);
    view.setMode(MapView::ViewOnly);

    // Shift and Ctrl together start no band.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier,
                      QPoint(5, 5));
    QVERIFY(!view.isSelecting());
    // Releases the button again so that the real press below starts from a clean state.
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));

    const QPoint from = view.mapFromScene(QPointF(590, 390));
    const QPoint to = view.mapFromScene(QPointF(700, 500));
    // Guards the setup. With scale 1.5 and scroll offsets 800 and 500, the scene point (590, 390)
    // is viewport point (85, 85) and (700, 500) is (250, 250), both inside the viewport.
    QVERIFY(view.viewport()->rect().contains(from) && view.viewport()->rect().contains(to));
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, from);
    QVERIFY(view.isSelecting());
    // Built by hand because QTest::mouseMove has no parameter for modifiers, while a drag needs
    // both the held left button and Shift. As in a real move, the button field is empty and the
    // held button is in the buttons field.
    QMouseEvent move(QEvent::MouseMove, to, view.viewport()->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(view.viewport(), &move);
    // The band is measured in viewport coordinates, so it is compared with the two mouse positions
    // and not with scene points.
    QCOMPARE(view.rubberBand()->geometry(), QRect(from, to).normalized());
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, to);
    QVERIFY(!view.isSelecting());
    // The band is hidden after the release but still exists, so rubberBand() can be asked about it
    // here.
    QVERIFY(!view.rubberBand()->isVisible());
    QVERIFY(near->isSelected());
    QVERIFY(!far->isSelected());
}

// Covers the ways the current item can be lost: the Delete key, clearing the scene and a click on
// empty space. After each of them currentItem() must be null and not a pointer to an item that has
// gone.
void TestMapView::currentItemNeverDangles()
{
    MapCluster cluster;
    MapView view(cluster.context, nullptr, nullptr);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    view.setMode(MapView::EditItems);
    auto *group = view.addItem(
        new MapGroupItem(cluster.context, view.renderer(), OmGroupRef(cluster.root(), 0, 1)));
    // Clears the flag so that the check after the Delete key can be met by the deletion alone.
    view.setModified(false);
    QEvent activate(QEvent::WindowActivate);
    // Items gain focus immediately only while their scene is active. Sending the activation
    // directly keeps the test independent of whether the window system really activates the
    // window.
    QApplication::sendEvent(view.scene(), &activate);
    group->setFocus(Qt::MouseFocusReason);
    QCOMPARE(view.currentItem(), group);

    // The Delete key removes the item and the map is marked modified.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(view.scene(), &del);
    QCOMPARE(view.currentItem(), nullptr);
    QVERIFY(view.isModified());

    // A cleared scene leaves no current item either.
    auto *camera = view.addItem(
        new MapCameraItem(cluster.context, view.renderer(), OmCameraRef(cluster.root(), 0, 3)));
    camera->setFocus(Qt::MouseFocusReason);
    QCOMPARE(view.currentItem(), camera);
    view.clearItems();
    QCOMPARE(view.currentItem(), nullptr);
    QVERIFY(view.scene()->items().isEmpty());

    // A click on empty space forgets it; a focus change of another reason keeps it.
    auto *screen = view.addItem(
        new MapScreenItem(cluster.context, view.renderer(), OmScreenRef(cluster.root(), 0, 1)));
    screen->setFocus(Qt::MouseFocusReason);
    // The slot is called directly with the arguments of QGraphicsScene::focusItemChanged: new
    // item, old item, reason. In both calls the new item is null, so the reason alone decides
    // whether the current item is kept.
    view.onFocusItemChanged(nullptr, screen, Qt::TabFocusReason);
    QCOMPARE(view.currentItem(), screen);
    view.onFocusItemChanged(nullptr, screen, Qt::MouseFocusReason);
    QCOMPARE(view.currentItem(), nullptr);
}

void TestMapView::sceneRectOnlyGrowsAndStaysFinite()
{
    MapCluster cluster;
    MapView view(cluster.context, nullptr, nullptr);
    auto *a = new MapGroupItem(cluster.context, view.renderer(), OmGroupRef(cluster.root(), 0, 1));
    // The position is set before the item is added, so the first scene rectangle is the item's
    // rectangle at (100, 100) and does not include the origin.
    a->setPos(100, 100);
    view.addItem(a);
    const QRectF first = view.sceneRect();
    QCOMPARE(first, a->mapRectToScene(a->boundingRect()));
    QVERIFY(!view.isModified());

    view.setMode(MapView::EditItems);
    a->setPos(-50, 20);
    // The signal is emitted by the test to play the part of a move by the user. The rectangle must
    // then cover both the old and the new place of the item.
    emit a->itemMoved(a);
    QVERIFY(view.sceneRect().contains(first));
    QVERIFY(view.sceneRect().contains(a->mapRectToScene(a->boundingRect())));
    QVERIFY(view.isModified());

    const QRectF grown = view.sceneRect();
    // A position that is not a number would spoil the union and with it the scene rectangle, so
    // such a move must leave the rectangle exactly as it was.
    a->setPos(qQNaN(), 0);
    emit a->itemMoved(a);
    QCOMPARE(view.sceneRect(), grown);

    // Relative geometry on a camera map waits for a known image rectangle.
    a->setPos(200, 120);
    a->relX = 0.25;
    // An empty image rectangle has no width or height to divide by, so the relative values have to
    // keep what they held, here the 0.25 set above.
    view.setCameraGeometry(true, QRectF());
    view.updateRelativeGeometry(a);
    QCOMPARE(a->relX, 0.25);
    view.setCameraGeometry(true, QRectF(100, 20, 400, 200));
    view.updateRelativeGeometry(a);
    // Relative values are fractions of the image rectangle, measured from its corner: (200 - 100)
    // / 400 = 0.25 across and (120 - 20) / 200 = 0.5 down. The item's size of 90 is divided by the
    // image's width and height in the same way.
    QCOMPARE(a->relX, 0.25);
    QCOMPARE(a->relY, 0.5);
    QCOMPARE(a->relW, 90 / 400.0);
    QCOMPARE(a->relH, 90 / 200.0);
}

void TestMapView::presetChosenOnCamera()
{
    MapCluster cluster;
    // The presets are given to the cluster's camera before the map item exists, because the item's
    // menu is built from them.
    cluster.camera(cluster.cameras, 3).setPresets({Preset(QStringLiteral("p1"), QStringLiteral("Door"))});
    MapView view(cluster.context, nullptr, nullptr);
    view.resize(300, 200);
    auto *camera = view.addItem(
        new MapCameraItem(cluster.context, view.renderer(), OmCameraRef(cluster.root(), 0, 3)));
    camera->setPos(40, 40);
    view.setMode(MapView::EditItems);
    QMenu *presets = nullptr;
    for (QAction *action : camera->menu()->actions())
        if (action->menu())
            presets = action->menu();
    QVERIFY(presets);
    presets->actions().first()->trigger();
    const QList<MapCameraPtzPresetItem *> added =
        itemsOf<MapCameraPtzPresetItem>(view.scene(), MapItem::CameraPtzPresetType);
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first()->parentItem(), camera);
    // The position is relative to the camera, which is the parent. With the camera at (40, 40) the
    // preset appears at (140, 140) in the scene.
    QCOMPARE(added.first()->pos(), QPointF(100, 100));
    // The label joins the camera's name and the preset's name with a line break; "Hall" is the
    // name the cluster gives camera 3.
    QCOMPARE(added.first()->name(), QStringLiteral("Hall\nDoor"));
    QVERIFY(!added.first()->isLocked());
}

// Labels are looked up in the connection's current lists and not taken from the reference. An
// object that is not in the list gives an empty label.
void TestMapView::labels()
{
    MapCluster cluster;
    OmScreen wall = cluster.screen(7, QStringLiteral("Wall"), cluster.master);
    // The screen shows camera 5, and the caption checked below is made of the server's name and
    // that camera's name.
    wall.setCameraRef(OmCameraRef(cluster.root(), 0, 5));
    cluster.screens->set({{7, wall}});
    cluster.groups->set({{4, cluster.group(4, QStringLiteral("Lobby"))}});
    cluster.nodeCommands->set({{9, cluster.command(9, QStringLiteral("Gate"), cluster.node)}});
    cluster.maps->set({{QStringLiteral("u-2"), cluster.map(QStringLiteral("u-2"), QStringLiteral("Floor"))}});
    cluster.camera(cluster.cameras, 3).setPresets({Preset(QStringLiteral("p1"), QString())});
    MapSvgRenderer renderer;
    const QUuid root = cluster.root();

    QCOMPARE(MapScreenItem(cluster.context, &renderer, OmScreenRef(root, 0, 7)).name(), QStringLiteral("Wall"));
    QCOMPARE(MapScreenItem(cluster.context, &renderer, OmScreenRef(root, 0, 7)).caption(),
             QStringLiteral("Srv > Garage"));
    QCOMPARE(MapScreenItem(cluster.context, &renderer, OmScreenRef(root, 0, 8)).name(), QString());
    QCOMPARE(MapGroupItem(cluster.context, &renderer, OmGroupRef(root, 0, 4)).name(), QStringLiteral("Lobby"));
    QCOMPARE(MapCommandItem(cluster.context, &renderer, OmCommandRef(root, 2, 9)).name(), QStringLiteral("Gate"));
    // Command 9 is in the list of node 2 alone, so the same id with node 0 finds nothing.
    QCOMPARE(MapCommandItem(cluster.context, &renderer, OmCommandRef(root, 0, 9)).name(), QString());
    // The reference still says "old", but the name in the server's map list wins.
    QCOMPARE(MapMapItem(cluster.context, &renderer,
                        OmMapRef(root, 0, QStringLiteral("u-2"), QStringLiteral("old"))).name(),
             QStringLiteral("Floor"));
    MapCameraItem camera(cluster.context, &renderer, OmCameraRef(root, 0, 3));
    // A known preset without a name is shown as "?", while an id that the camera does not have, as
    // p9 below, empties the whole label including the camera's name.
    QCOMPARE(MapCameraPtzPresetItem(cluster.context, &renderer, Preset(QStringLiteral("p1"), {}), &camera).name(),
             QStringLiteral("Hall\n?"));
    QCOMPARE(MapCameraPtzPresetItem(cluster.context, &renderer, Preset(QStringLiteral("p9"), {}), &camera).name(),
             QString());
    // Without a connection every label is empty.
    QCOMPARE(MapGroupItem({}, &renderer, OmGroupRef(root, 0, 4)).name(), QString());
    QCOMPARE(MapScreenItem({}, &renderer, OmScreenRef(root, 0, 7)).caption(), QString());
}

// When their object disappears, screens, groups and commands are hidden and not deleted, so they
// can come back with a fresh label once the object returns. Objects of the master and of node 2
// may share an id, so the node has to match as well.
void TestMapView::followScreensGroupsCommands()
{
    MapCluster cluster;
    const OmScreen wall = cluster.screen(7, QStringLiteral("Wall"), cluster.master);
    cluster.screens->set({{7, wall}});
    cluster.nodeScreens->set({{7, cluster.screen(7, QStringLiteral("Other"), cluster.node)}});
    cluster.groups->set({{4, cluster.group(4, QStringLiteral("Lobby"))}});
    MapSvgRenderer renderer;
    MapScreenItem screen(cluster.context, &renderer, OmScreenRef(cluster.root(), 0, 7));
    MapGroupItem group(cluster.context, &renderer, OmGroupRef(cluster.root(), 0, 4));
    // Created while the command list of node 2 has no entry 9, so the item starts out visible with
    // an empty label.
    MapCommandItem command(cluster.context, &renderer, OmCommandRef(cluster.root(), 2, 9));

    // The node's screen of the same id going away is not this screen.
    cluster.nodeScreens->set({});
    QVERIFY(screen.isVisible());
    cluster.screens->set({});
    QVERIFY(!screen.isVisible());
    OmScreen renamed = wall;
    renamed.setName(QStringLiteral("Wall 2"));
    // The return of id 7 shows the item again and also reads the name anew, which is why the
    // object comes back renamed.
    cluster.screens->set({{7, renamed}});
    QVERIFY(screen.isVisible());
    QCOMPARE(screen.name(), QStringLiteral("Wall 2"));

    cluster.groups->set({});
    QVERIFY(!group.isVisible());
    cluster.groups->set({{4, cluster.group(4, QStringLiteral("Hall"))}});
    QVERIFY(group.isVisible());
    QCOMPARE(group.name(), QStringLiteral("Hall"));

    cluster.nodeCommands->set({{9, cluster.command(9, QStringLiteral("Gate"), cluster.node)}});
    QCOMPARE(command.name(), QString()); // it was visible: an add does not relabel it
    // The same id with another name counts as a change and not as an add, and a change does
    // refresh the label.
    cluster.nodeCommands->set({{9, cluster.command(9, QStringLiteral("Barrier"), cluster.node)}});
    QCOMPARE(command.name(), QStringLiteral("Barrier"));
    // Emptying the master's command list must not touch the item, because its command belongs to
    // node 2.
    cluster.commands->set({});
    QVERIFY(command.isVisible());
    cluster.nodeCommands->set({});
    QVERIFY(!command.isVisible());
}

// Links and presets are deleted when their object goes, unlike the items of the previous test,
// which are hidden. QPointer turns null on deletion, so the test can ask about an item that may no
// longer exist.
void TestMapView::followMapsAndPresets()
{
    MapCluster cluster;
    const QString uuid = QStringLiteral("u-2");
    cluster.maps->set({{uuid, cluster.map(uuid, QStringLiteral("Floor"))}});
    cluster.camera(cluster.cameras, 3).setPresets({Preset(QStringLiteral("p1"), QStringLiteral("Door")),
                                                    Preset(QStringLiteral("p2"), QStringLiteral("Yard"))});
    MapView view(cluster.context, nullptr, nullptr);
    QPointer<MapItem> link = view.addItem(new MapMapItem(
        cluster.context, view.renderer(), OmMapRef(cluster.root(), 0, uuid, QStringLiteral("Floor"))));
    auto *camera = view.addItem(
        new MapCameraItem(cluster.context, view.renderer(), OmCameraRef(cluster.root(), 0, 3)));
    // The presets are passed with an id and no name, so the names in their labels have to come
    // from the camera's own list.
    QPointer<MapCameraPtzPresetItem> door =
        view.addPresetItem(static_cast<MapCameraItem *>(camera), Preset(QStringLiteral("p1"), {}));
    QPointer<MapCameraPtzPresetItem> yard =
        view.addPresetItem(static_cast<MapCameraItem *>(camera), Preset(QStringLiteral("p2"), {}));

    OmMap renamed = cluster.map(uuid, QStringLiteral("Basement"));
    cluster.maps->set({{uuid, renamed}});
    QCOMPARE(link->name(), QStringLiteral("Basement"));

    // A camera of node 2 with the same id changing its presets is not this camera.
    OmCameraMap nodeUpdate{{3, cluster.camera(cluster.nodeCameras, 3)}};
    // The signal is emitted by the test, with the changed cameras as its middle argument.
    emit cluster.nodeCameras->updated({}, nodeUpdate, {});
    QVERIFY(door && yard);

    // The camera lost p1: its preset item goes, p2 stays.
    cluster.camera(cluster.cameras, 3).setPresets({Preset(QStringLiteral("p2"), QStringLiteral("Yard"))});
    emit cluster.cameras->updated({}, {{3, cluster.camera(cluster.cameras, 3)}}, {});
    // The item goes away through the event loop, so the test waits for it instead of checking
    // straight after the signal.
    QTRY_VERIFY(!door);
    QVERIFY(yard);
    QCOMPARE(yard->name(), QStringLiteral("Hall\nYard"));

    // Only a definite removal of the map takes its link away.
    cluster.maps->set({});
    QTRY_VERIFY(!link);
}

void TestMapView::menusAndActions()
{
    MapCluster cluster;
    cluster.groups->set({{4, cluster.group(4, QStringLiteral("Lobby"))}});
    cluster.camera(cluster.cameras, 3).setPresets({Preset(QStringLiteral("p1"), QStringLiteral("Door"))});
    MapView view(cluster.context, nullptr, nullptr);
    view.resize(400, 300);
    view.show();
    auto *group = view.addItem(
        new MapGroupItem(cluster.context, view.renderer(), OmGroupRef(cluster.root(), 0, 4)));
    auto *command = view.addItem(
        new MapCommandItem(cluster.context, view.renderer(), OmCommandRef(cluster.root(), 0, 9)));
    command->setPos(150, 0);
    auto *camera = static_cast<MapCameraItem *>(view.addItem(
        new MapCameraItem(cluster.context, view.renderer(), OmCameraRef(cluster.root(), 0, 3))));
    camera->setPos(600, 600); // its cone would lie over the others
    auto *preset = view.addPresetItem(camera, Preset(QStringLiteral("p1"), {}));
    view.setMode(MapView::ViewOnly);
    // A scene large enough already, so that clicks do not grow it under the pointer.
    view.setSceneRect(0, 0, 1000, 1000);

    // Asks for the menu again on each call, so it reports the entries for the mode the view is in
    // at that moment.
    auto texts = [](MapItem *item) {
        QStringList t;
        for (QAction *a : item->menu()->actions())
            t << a->text();
        return t;
    };
    QCOMPARE(texts(group), QStringList({"Open", "Open In New Window"}));
    QCOMPARE(texts(command), QStringList({"Trigger"}));
    QCOMPARE(texts(preset), QStringList({"Open", "Open In New Window", "Set"}));

    QSignalSpy inCell(&view, &MapView::openInCell);
    QSignalSpy opened(&view, &MapView::openRequested);
    // "Open" asks for the item to be shown in the cell through openInCell. "Open In New Window"
    // goes through openRequested instead, with the content first and true for a new window.
    group->menu()->actions().at(0)->trigger();
    QCOMPARE(inCell.count(), 1);
    QCOMPARE(inCell.last().at(0).value<MapItem *>(), group);
    group->menu()->actions().at(1)->trigger();
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.last().at(1).toBool(), true);
    QCOMPARE(opened.last().at(0).value<GroupContent>().name(), QStringLiteral("Lobby"));

    // The preset's "Open" moves the camera, then asks for the camera in the cell.
    preset->menu()->actions().at(0)->trigger();
    // The signal names the camera and not the preset, because the cell shows the camera once it
    // has been moved.
    QCOMPARE(inCell.last().at(0).value<MapItem *>(), camera);
    preset->menu()->actions().at(1)->trigger();
    QCOMPARE(opened.count(), 2);
    QCOMPARE(opened.last().at(1).toBool(), true);
    QMimeData out;
    preset->mimeData(&out);
    // Dragging a preset carries the reference of its camera, so a drop target sees an ordinary
    // camera.
    QCOMPARE(OmCameraRef::fromByteArray(out.data(cameraMime)), camera->cameraRef);

    // A double click on a group opens it in the current window.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                       view.mapFromScene(group->mapToScene(QPointF(45, 45))));
    QCOMPARE(opened.count(), 3);
    QCOMPARE(opened.last().at(1).toBool(), false);
    // A double click on a command triggers it in edit mode as well.
    view.setMode(MapView::EditItems);
    QGraphicsSceneMouseEvent click(QEvent::GraphicsSceneMouseDoubleClick);
    click.setButton(Qt::LeftButton);
    click.setScenePos(command->mapToScene(QPointF(45, 45)));
    // The event goes straight to the item through the scene, so the view's own mouse handling
    // plays no part in the result.
    view.scene()->sendEvent(command, &click);
    // The menu was read above but its "Trigger" entry was never used, so the one recorded trigger
    // comes from the double click.
    QCOMPARE(cluster.commands->triggered.size(), 1);
    QCOMPARE(cluster.commands->triggered.first(), OmCommandRef(cluster.root(), 0, 9));
}

void TestMapView::backgroundPainting()
{
    QImage source(200, 100, QImage::Format_ARGB32);
    source.fill(Qt::red);
    for (const bool dimmed : {false, true}) {
        MapBackgroundItem item({}, nullptr, source);
        // The image of 200 by 100 gets a margin of 5 on each side, which makes 210 by 110.
        QCOMPARE(item.rect(), QRectF(0, 0, 210, 110));
        QCOMPARE(item.zValue(), 0.0);
        item.dimmed = dimmed;
        QImage canvas(240, 140, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        item.paint(&painter, nullptr);
        painter.end();
        // The margin of 5 stays untouched, the target shows the image, veiled when dimmed.
        QCOMPARE(canvas.pixelColor(2, 2), QColor(Qt::white));
        // The image covers 5 to 204 across and 5 to 104 down, so (207, 107) lies in the margin at
        // the lower right corner.
        QCOMPARE(canvas.pixelColor(207, 107), QColor(Qt::white));
        const QColor inside = canvas.pixelColor(100, 50);
        if (dimmed)
            QCOMPARE(inside, QColor(130, 0, 0));
        else
            QCOMPARE(inside, QColor(Qt::red));
    }
    // A null image paints nothing.
    MapBackgroundItem empty({}, nullptr, QImage());
    QImage canvas(40, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    empty.paint(&painter, nullptr);
    painter.end();
    // The pixel (7, 7) lies just inside the margin of 5, where an image would begin to show.
    QCOMPARE(canvas.pixelColor(7, 7), QColor(Qt::white));
}

// With the video overlay set up, the view leaves dragging, selecting and zooming alone and reacts
// to a double click on an item.
void TestMapView::overlayHandsInputToViewer()
{
    MapCluster cluster;
    QWidget holder;
    holder.resize(300, 200);
    // The view lives on the stack and has a parent. Being declared after the holder, it is
    // destroyed first and leaves the parent's child list; the other way round the holder would
    // delete a stack object.
    MapView view(cluster.context, nullptr, &holder);
    view.resize(300, 200);
    view.setVideoOverlay(nullptr);
    holder.show();
    auto *camera = static_cast<MapCameraItem *>(view.addItem(
        new MapCameraItem(cluster.context, view.renderer(), OmCameraRef(cluster.root(), 0, 3))));
    view.setMode(MapView::ViewOnly);
    // The same mode gives ScrollHandDrag in modeFlags, where no overlay has been set.
    QCOMPARE(view.dragMode(), QGraphicsView::NoDrag);
    const QPoint onCamera = view.mapFromScene(camera->mapToScene(QPointF(45, 45)));
    // A click does not select the item, the wheel does not zoom.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, onCamera);
    QVERIFY(!camera->isSelected());
    QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &up);
    // The level stays at its initial 10, and the map is not marked modified either.
    QCOMPARE(view.zoomLevel(), 10);
    QVERIFY(!view.isModified());
    // A double click on the item opens it.
    QSignalSpy inCell(&view, &MapView::openInCell);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, onCamera);
    QCOMPARE(inCell.count(), 1);
    // This point is away from the camera item, so the count must stay at 1.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(280, 190));
    QCOMPARE(inCell.count(), 1);
}

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included below.
// Without it the meta-object code would be missing at link time.
OM_TEST_MAIN(TestMapView)
#include "tst_mapview.moc"
