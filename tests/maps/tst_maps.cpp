/*
 * Checks how camera items on a map behave, using Qt Test: label geometry, resizing, locking and
 * menus, deletion, blinking, the view cone, state icons and colours, and painting. The item tests
 * build a MapCameraItem around a MapSvgRenderer, drive it and read its state back through getters
 * and signal spies. Tests that need real camera data take it from Cluster, a fake master with one
 * child node. Mouse input goes through sendMouse, which hands events straight to one item, and
 * onCircle supplies the pointer positions for cone drags.
 */
#include "fakecameras.h"
#include "fakeconnection.h"
#include "maps/mapcameraangleitem.h"
#include "maps/mapcameraitem.h"
#include "maps/mapsvgrenderer.h"
#include "model/ommap.h"
#include "omtest.h"
#include "session/context.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>

#include <cmath>

// A camera cluster: a master with Hall (3) and Garage (5), a node 2 with Shed (3, the same id).
struct Cluster
{
    // Both nodes carry a camera with id 3, so an item that looked up or matched cameras by id
    // alone would confuse Hall with Shed. The tests address the master's cameras with node id 0
    // and the child's with node id 2.
    Cluster()
        : context(new Context)
    {
        OmServer record;
        record.setId(QUuid::createUuid());
        record.setName(QStringLiteral("Srv"));
        master = new FakeConnection(record);
        node = master->addNode(QStringLiteral("Node"), 2);
        masterCameras = master->addCamera(3, QStringLiteral("Hall"));
        master->addCamera(5, QStringLiteral("Garage"));
        nodeCameras = node->addCamera(3, QStringLiteral("Shed"));
        context->adoptConnection(master);
    }
    // The node id comes from the list's own connection, so ref(nodeCameras, 3) leads to Shed and
    // ref(masterCameras, 3) to Hall.
    OmCameraRef ref(FakeCameras *cameras, int id) const
    {
        return OmCameraRef(cameras->get(id, cameras->connection()->nodeId()));
    }
    // Gives write access to the stored camera, not to a copy. An item that already exists keeps
    // its old label after such a write until the list's updated signal is emitted, as
    // updatesMatchNodeAndId shows.
    OmCamera &cam(FakeCameras *cameras, int id)
    {
        return cameras->ref(id, cameras->connection()->nodeId());
    }

    // Items built on the cluster receive this pointer. The tests declare the cluster before their
    // items, so it is destroyed after them.
    QSharedPointer<Context> context;
    FakeConnection *master;
    FakeConnection *node;
    FakeCameras *masterCameras;
    FakeCameras *nodeCameras;
};

// Qt Test runs the private slots as tests, and a slot with a _data partner once per row of that
// partner. The two are paired by name, so they must be renamed together.
class TestMaps : public QObject
{
    Q_OBJECT

private slots:
    void labelBox_data();
    void labelBox();
    void resize_data();
    void resize();
    void resizeThroughHandle();
    void contextMenuRule_data();
    void contextMenuRule();
    void deleteOnlyFocusedUnlocked();
    void blinkEndsVisible();
    void coneClamps();
    void coneDirectionDrag_data();
    void coneDirectionDrag();
    void coneAngleDrag_data();
    void coneAngleDrag();
    void coneDragOnCentreStaysFinite();
    void statePrecedence_data();
    void statePrecedence();
    void updatesMatchNodeAndId();
    void labelAndMime();
    void menus();
    void paintsIconAndCone();
    void iconsLoad();
};

void TestMaps::labelBox_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QString>("name");
    QTest::newRow("empty shows ?") << QRectF(0, 0, 90, 90) << QString();
    QTest::newRow("name") << QRectF(0, 0, 90, 90) << QStringLiteral("Hall");
    QTest::newRow("long name, offset rect") << QRectF(10, 20, 50, 40)
                                            << QStringLiteral("A rather long camera name");
}

void TestMaps::labelBox()
{
    QFETCH(QRectF, rect);
    QFETCH(QString, name);
    // An empty name is measured as "?", the text the label shows in its place. The default font is
    // used here, so the comparison holds only while labelBox measures with that font too.
    const QRect b = QFontMetrics(QFont()).boundingRect(name.isEmpty() ? QStringLiteral("?") : name);
    const QRectF box = MapItem::labelBox(rect, name);
    // The padding is 7 on the left and right and 3 above and below, which gives the 14 and the 6.
    QCOMPARE(box.width(), b.width() + 14.0);
    QCOMPARE(box.height(), b.height() + 6.0);
    // The text is centred under the rectangle, and b.x() carries the offset between the text
    // origin and its first inked pixel.
    QCOMPARE(box.x(), rect.x() + rect.width() / 2 - b.width() / 2.0 + b.x() - 7);
    // b.y() is measured from the baseline and is negative for ordinary text. The baseline lies 16
    // below the rectangle, so for a rectangle 90 high it is at 106 and the box starts at 106 +
    // b.y() - 3.
    QCOMPARE(box.y(), rect.bottom() + 16 + b.y() - 3);

    MapSvgRenderer renderer;
    MapCameraItem item({}, &renderer, OmCameraRef());
    // The rows use whole numbers, so toRect() loses nothing and the item's box can be compared
    // with the one computed from the QRectF.
    item.setRect(rect.toRect());
    item.setText(name);
    QCOMPARE(item.textRect(), box);
    // The bounding rectangle must take in the label as well as the icon, or the scene would leave
    // stale pixels when the label changes or moves.
    QCOMPARE(item.boundingRect(), rect.united(box));
}

// The columns rw and rh are width / height and height / width, so a 200x100 background has 2.0 and
// 0.5. They are written as 1.0 and not 1 because Qt Test insists that a streamed value has exactly
// the type of its column.
void TestMaps::resize_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("last");
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<double>("rw");
    QTest::addColumn<double>("rh");
    QTest::addColumn<QSizeF>("result");
    // The pointer moves by 20 across and 5 down, and the larger movement decides: 90 + 20 = 110 on
    // both sides.
    QTest::newRow("square grows") << QSizeF(90, 90) << QPointF(85, 85) << QPointF(105, 90) << 1.0
                                  << 1.0 << QSizeF(110, 110);
    // The width grows from 200 to 220, and the height follows as 220 * 0.5 = 110.
    QTest::newRow("background 200x100 right by 20")
        << QSizeF(200, 100) << QPointF(195, 95) << QPointF(215, 95) << 2.0 << 0.5
        << QSizeF(220, 110);
    // Here the height leads: 100 + 20 = 120, and the width becomes 120 * 2 = 240.
    QTest::newRow("vertical drag follows width ratio")
        << QSizeF(200, 100) << QPointF(195, 95) << QPointF(195, 115) << 2.0 << 0.5
        << QSizeF(240, 120);
    // The pointer moves 45 to the left, which would leave 5, so the result stops at the minimum of
    // 40.
    QTest::newRow("never below 40") << QSizeF(50, 50) << QPointF(45, 45) << QPointF(0, 40) << 1.0
                                    << 1.0 << QSizeF(40, 40);
    QTest::newRow("small item left of handle snaps square")
        << QSizeF(40, 40) << QPointF(10, 35) << QPointF(30, 35) << 2.0 << 0.5 << QSizeF(40, 40);
}

void TestMaps::resize()
{
    QFETCH(QSizeF, size);
    QFETCH(QPointF, last);
    QFETCH(QPointF, pointer);
    QFETCH(double, rw);
    QFETCH(double, rh);
    QFETCH(QSizeF, result);
    // The last argument is the side of the square handle in the bottom right corner.
    QCOMPARE(MapItem::resizedSize(size, last, pointer, rw, rh, 10), result);
}

// Focus goes only to items of an active scene, as the view's window would make it.
static void activate(QGraphicsScene &scene)
{
    QEvent event(QEvent::WindowActivate);
    QApplication::sendEvent(&scene, &event);
}

// Sends one event directly to the item, without the scene's hit testing or mouse grabbing, so a
// test must name the right target for each press, move and release. itemPos is in the target's own
// coordinates.
static void sendMouse(QGraphicsScene &scene, QGraphicsItem *item, QEvent::Type type,
                      const QPointF &itemPos, Qt::MouseButton button = Qt::LeftButton)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(item->mapToScene(itemPos));
    event.setPos(itemPos);
    // As in real Qt events, a move has no causing button but still reports the held one in
    // buttons(), while a release names its button and reports none as held.
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : button);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : button);
    event.setButtonDownScenePos(button, item->mapToScene(itemPos));
    // Starts as not accepted, so the event counts as handled only if the item says so.
    event.setAccepted(false);
    scene.sendEvent(item, &event);
}

void TestMaps::resizeThroughHandle()
{
    // The scene owns the items added to it and deletes them in its destructor. It is declared
    // before the renderer, so the items are destroyed after the renderer is gone.
    QGraphicsScene scene;
    MapSvgRenderer renderer;
    auto *item = new MapCameraItem({}, &renderer, OmCameraRef());
    scene.addItem(item);
    item->editMode = true;
    item->setLocked(false);
    QSignalSpy moved(item, &MapItem::itemMoved);

    // A new item is 90x90, so the point (85, 85) lies inside the handle of 10 in its bottom right
    // corner.
    sendMouse(scene, item, QEvent::GraphicsSceneMousePress, QPointF(85, 85));
    QVERIFY(item->isResizing());
    sendMouse(scene, item, QEvent::GraphicsSceneMouseMove, QPointF(105, 85));
    // The width goes from 90 to 110 and the height keeps up, although the pointer did not move
    // down. The label must follow in the same step, since it hangs below the rectangle.
    QCOMPARE(item->rect(), QRectF(0, 0, 110, 110));
    QCOMPARE(item->textRect(), MapItem::labelBox(item->rect(), QString()));
    sendMouse(scene, item, QEvent::GraphicsSceneMouseRelease, QPointF(105, 85));
    QVERIFY(!item->isResizing());
    QCOMPARE(moved.count(), 1);

    // A click without movement still reports a move; a press off the handle does not resize.
    sendMouse(scene, item, QEvent::GraphicsSceneMousePress, QPointF(20, 20));
    QVERIFY(!item->isResizing());
    sendMouse(scene, item, QEvent::GraphicsSceneMouseRelease, QPointF(20, 20));
    QCOMPARE(moved.count(), 2);

    // Locking ends a resize under way.
    sendMouse(scene, item, QEvent::GraphicsSceneMousePress, QPointF(105, 105));
    QVERIFY(item->isResizing());
    item->setLocked(true);
    QVERIFY(!item->isResizing());
    // The flags are compared as a whole: a locked item can still be selected, but it is neither
    // movable nor focusable.
    QCOMPARE(item->flags(), QGraphicsItem::ItemIsSelectable);
}

void TestMaps::contextMenuRule_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("view mode") << true << false
                               << QStringList{QStringLiteral("Open"),
                                              QStringLiteral("Open In New Window")};
    QTest::newRow("editing cameras") << false << true << QStringList{QStringLiteral("Remove")};
    QTest::newRow("editing other items") << true << true << QStringList();
}

// The menu is rebuilt from the lock and the edit mode together. Locked outside edit mode offers
// opening, unlocked in edit mode offers removal, and locked in edit mode offers nothing.
void TestMaps::contextMenuRule()
{
    QFETCH(bool, locked);
    QFETCH(bool, editMode);
    QFETCH(QStringList, entries);
    MapSvgRenderer renderer;
    MapCameraItem item({}, &renderer, OmCameraRef());
    item.editMode = editMode;
    item.setLocked(locked);
    item.buildMenu();
    QStringList texts;
    for (QAction *action : item.menu()->actions())
        texts << action->text();
    QCOMPARE(texts, entries);
}

void TestMaps::deleteOnlyFocusedUnlocked()
{
    QGraphicsScene scene;
    // Without this, setFocusItem() below could not give the item real focus and hasFocus() would
    // fail.
    activate(scene);
    MapSvgRenderer renderer;
    // QPointer turns null when its item is destroyed, which lets the test wait for a deletion
    // without touching freed memory.
    QPointer<MapCameraItem> locked = new MapCameraItem({}, &renderer, OmCameraRef());
    QPointer<MapCameraItem> first = new MapCameraItem({}, &renderer, OmCameraRef());
    QPointer<MapCameraItem> second = new MapCameraItem({}, &renderer, OmCameraRef());
    for (MapCameraItem *item : {locked.data(), first.data(), second.data()}) {
        scene.addItem(item);
        item->editMode = true;
        // All three are selected on purpose, so that the test can tell deleting the focused item
        // from deleting the selection.
        item->setSelected(true);
    }
    locked->setLocked(true);
    first->setLocked(false);
    second->setLocked(false);
    QSignalSpy removed(second.data(), &MapItem::removed);

    // A locked item cannot take the focus, so Delete reaches nothing.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    scene.setFocusItem(locked);
    QVERIFY(!locked->hasFocus());
    scene.sendEvent(locked, &del);
    QVERIFY(locked->scene());

    scene.setFocus();
    scene.setFocusItem(second);
    QVERIFY(second->hasFocus());
    QKeyEvent del2(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Goes to the scene and not to an item, so the scene passes the key on to whichever item has
    // the focus.
    QApplication::sendEvent(&scene, &del2);
    QCOMPARE(removed.count(), 1);
    // The item leaves the scene at once, but its destruction is only waited for below, since it
    // may need the event loop. The first item was selected as well and has to stay.
    QVERIFY(!second->scene());
    QVERIFY(first->scene());
    QTRY_VERIFY(second.isNull());

    // "Remove" of a menu built while unlocked does nothing once the view locked the item.
    first->buildMenu();
    QAction *remove = first->menu()->actions().value(0);
    QVERIFY(remove);
    // The action outlives the change of lock, so it must check the lock when it is triggered and
    // not only when the menu is built.
    first->setLocked(true);
    remove->trigger();
    QVERIFY(first->scene());
    first->setLocked(false);
    remove->trigger();
    QVERIFY(!first->scene());
    QTRY_VERIFY(first.isNull());
    // This item was never removed, so it is still in the scene. Deleting it takes it out, and the
    // scene will not delete it a second time.
    delete locked;
}

void TestMaps::blinkEndsVisible()
{
    MapSvgRenderer renderer;
    MapCameraItem item({}, &renderer, OmCameraRef());
    // The count starts at 25 and goes down by one per tick. Starting again sets it back to 25 and
    // does not add to it.
    item.startBlink();
    QCOMPARE(item.blinkCount(), 25);
    QTest::qWait(250);
    QCOMPARE(item.blinkCount(), 24);
    item.startBlink();
    QCOMPARE(item.blinkCount(), 25);
    // One tick falls within 250 ms above, so 25 ticks take at most about 6250 ms, which fits into
    // the 7000 ms allowed.
    QTRY_COMPARE_WITH_TIMEOUT(item.blinkCount(), 0, 7000);
    // Waits for longer than a tick to show that the count stays at 0 and does not run on below it.
    QTest::qWait(450);
    QCOMPARE(item.blinkCount(), 0);
}

void TestMaps::coneClamps()
{
    MapSvgRenderer renderer;
    MapCameraItem item({}, &renderer, OmCameraRef());
    QCOMPARE(item.direction(), 10.0);
    QCOMPARE(item.angle(), 90.0);
    QCOMPARE(item.range(), 180.0);
    QVERIFY(std::isfinite(item.angleItem->rangeRatio));
    // The cone is a child of the camera item, and children are drawn over their parent unless this
    // flag is set.
    QVERIFY(item.angleItem->flags() & QGraphicsItem::ItemStacksBehindParent);

    const std::pair<double, double> directions[] = {{181, 180}, {-180, -180}, {-181, -179},
                                                    {45, 45}};
    for (auto [in, out] : directions) {
        item.setDirection(in);
        QCOMPARE(item.direction(), out);
    }
    const std::pair<double, double> angles[] = {{400, 360}, {-5, 0}, {120, 120}};
    for (auto [in, out] : angles) {
        item.setAngle(in);
        QCOMPARE(item.angle(), out);
    }

    item.setRect(QRect(0, 0, 50, 50));
    item.setRange(10);
    // The smallest range is 1.1 times the width: 1.1 * 50 = 55, so 10 is raised to 55.
    QCOMPARE(item.range(), 55.0);
    item.setRange(60);
    // The cone's rectangle is centred on the icon: 25 - 60 = -35, with a side of 2 * 60 = 120. The
    // bounding rectangle adds 5 on every side.
    QCOMPARE(item.angleItem->coneRect(), QRectF(-35, -35, 120, 120));
    QCOMPARE(item.angleItem->boundingRect(), QRectF(-40, -40, 130, 130));
    // The item grew: the stored range stays, the drawing does not go below 1.1 x width.
    item.setRect(QRect(0, 0, 100, 100));
    QCOMPARE(item.range(), 60.0);
    // The width is now 100, so the drawing uses 1.1 * 100 = 110 in place of the stored 60: 50 -
    // 110 = -60, with a side of 220.
    QCOMPARE(item.angleItem->coneRect(), QRectF(-60, -60, 220, 220));
    item.setRangeRatio(3.5);
    QCOMPARE(item.angleItem->rangeRatio, 3.5);
}

// Angles are in degrees. As y grows downwards in a scene, 0 points right and positive angles turn
// clockwise on the screen, so 60 is below right and -90 straight up.
static QPointF onCircle(const QPointF &c, double r, double degrees)
{
    const double t = degrees * M_PI / 180;
    return c + r * QPointF(std::cos(t), std::sin(t));
}

// The direction is the edge where the cone starts, and the opening extends clockwise from it. With
// an opening of 90 the direction is therefore the pointer's angle minus 45: 60 gives 15 and -90
// gives -135.
void TestMaps::coneDirectionDrag_data()
{
    QTest::addColumn<double>("pointerAngle");
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("direction");
    // Opening 90: the cone centres on the pointer.
    QTest::newRow("below right") << 60.0 << 200.0 << 15.0;
    QTest::newRow("above") << -90.0 << 150.0 << -135.0;
    QTest::newRow("left, wraps below -180") << 170.0 << 300.0 << 125.0;
    // -150 - 45 = -195 is below -180, so 360 is added and the result is 165.
    QTest::newRow("above left wraps") << -150.0 << 50.0 << 165.0;
}

void TestMaps::coneDirectionDrag()
{
    QFETCH(double, pointerAngle);
    QFETCH(double, distance);
    QFETCH(double, direction);
    QGraphicsScene scene;
    MapSvgRenderer renderer;
    auto *item = new MapCameraItem({}, &renderer, OmCameraRef());
    scene.addItem(item);
    item->editMode = true;
    item->setLocked(false);
    MapCameraAngleItem *cone = item->angleItem;
    sendMouse(scene, cone, QEvent::GraphicsSceneMousePress, cone->directionHandleRect().center());
    QVERIFY(cone->isDraggingDirection());
    // The cone shares its parent's origin, so the centre of the item's rectangle can be used as a
    // position in the cone too.
    const QPointF c = item->rect().center();
    sendMouse(scene, cone, QEvent::GraphicsSceneMouseMove, onCircle(c, distance, pointerAngle));
    // Both values pass through trigonometry, so they are rounded to three decimals before
    // comparing. The same drag sets the direction from the pointer's angle and the range from its
    // distance.
    QCOMPARE(qRound(item->direction() * 1000) / 1000.0, direction);
    QCOMPARE(qRound(item->range() * 1000) / 1000.0, distance);
    // The spy is created after the move, so it counts only what the release reports.
    QSignalSpy moved(item, &MapItem::itemMoved);
    sendMouse(scene, cone, QEvent::GraphicsSceneMouseRelease, onCircle(c, distance, pointerAngle));
    QVERIFY(!cone->isDraggingDirection());
    QCOMPARE(moved.count(), 1);
}

// The opening is the pointer's angle minus the direction: 150 - 10 = 140, 40 - 10 = 30 and 90 -
// (-90) = 180.
void TestMaps::coneAngleDrag_data()
{
    QTest::addColumn<double>("direction");
    QTest::addColumn<double>("opening");
    QTest::addColumn<QList<double>>("pointerAngles");
    QTest::addColumn<double>("result");
    QTest::addColumn<bool>("stillDragging");
    QTest::newRow("open wider") << 10.0 << 90.0 << QList<double>{150} << 140.0 << true;
    QTest::newRow("narrower") << 10.0 << 90.0 << QList<double>{40} << 30.0 << true;
    QTest::newRow("negative start") << -90.0 << 90.0 << QList<double>{90} << 180.0 << true;
    // The pointer at 5 is 5 degrees before the start at 10. A cone of only 15 closes to 0 and the
    // drag ends, so the second move to 100 has no effect.
    QTest::newRow("narrow cone back past start collapses")
        << 10.0 << 15.0 << QList<double>{5, 100} << 0.0 << false;
    // The same pointer with an opening of 90 keeps the drag going and counts round the circle: 5 -
    // 10 + 360 = 355.
    QTest::newRow("wide cone back past start wraps") << 10.0 << 90.0 << QList<double>{5} << 355.0
                                                     << true;
    // From 270, the pointer at 110 has passed the start at 100. The cone closes to a full 360 and
    // the drag ends, or the move to 200 would have set it to 100.
    QTest::newRow("past the start snaps to 360")
        << 100.0 << 270.0 << QList<double>{110, 200} << 360.0 << false;
}

void TestMaps::coneAngleDrag()
{
    QFETCH(double, direction);
    QFETCH(double, opening);
    QFETCH(QList<double>, pointerAngles);
    QFETCH(double, result);
    QFETCH(bool, stillDragging);
    QGraphicsScene scene;
    activate(scene);
    MapSvgRenderer renderer;
    auto *item = new MapCameraItem({}, &renderer, OmCameraRef());
    scene.addItem(item);
    item->editMode = true;
    item->setLocked(false);
    item->setDirection(direction);
    item->setAngle(opening);
    MapCameraAngleItem *cone = item->angleItem;
    sendMouse(scene, cone, QEvent::GraphicsSceneMousePress, cone->angleHandleRect().center());
    QVERIFY(cone->isDraggingAngle());
    // Pressing the cone's handle focuses the camera item itself, so that a following Delete
    // reaches it. This needs the active scene from above.
    QVERIFY(item->hasFocus());
    const QPointF c = item->rect().center();
    for (double a : pointerAngles)
        sendMouse(scene, cone, QEvent::GraphicsSceneMouseMove, onCircle(c, 150, a));
    QCOMPARE(qRound(item->angle() * 1000) / 1000.0, result);
    QCOMPARE(cone->isDraggingAngle(), stillDragging);
}

// At the centre the pointer has a distance of 0 and no angle, so a careless division would give
// NaN. The direction and the opening must keep their defaults of 10 and 90.
void TestMaps::coneDragOnCentreStaysFinite()
{
    QGraphicsScene scene;
    MapSvgRenderer renderer;
    auto *item = new MapCameraItem({}, &renderer, OmCameraRef());
    scene.addItem(item);
    item->editMode = true;
    item->setLocked(false);
    MapCameraAngleItem *cone = item->angleItem;
    const QPointF c = item->rect().center();
    for (bool angleHandle : {false, true}) {
        // Read anew on each pass, because the drag before it may have changed the cone and with it
        // the place of the handles.
        const QRectF handle = angleHandle ? cone->angleHandleRect() : cone->directionHandleRect();
        sendMouse(scene, cone, QEvent::GraphicsSceneMousePress, handle.center());
        sendMouse(scene, cone, QEvent::GraphicsSceneMouseMove, c);
        QVERIFY(std::isfinite(item->direction()));
        QVERIFY(std::isfinite(item->angle()));
        QVERIFY(std::isfinite(item->range()));
        QCOMPARE(item->direction(), 10.0);
        QCOMPARE(item->angle(), 90.0);
        sendMouse(scene, cone, QEvent::GraphicsSceneMouseRelease, c);
    }
    // A press off both handles goes on to the items below; a locked camera offers no handle.
    sendMouse(scene, cone, QEvent::GraphicsSceneMousePress, onCircle(c, 150, 200));
    QVERIFY(!cone->isDraggingAngle() && !cone->isDraggingDirection());
    item->setLocked(true);
    sendMouse(scene, cone, QEvent::GraphicsSceneMousePress, cone->angleHandleRect().center());
    QVERIFY(!cone->isDraggingAngle());
}

// The first matching rule decides: status 0, recording -1, alarm 1, then recording 2, 1 and 0.
// Each row also sets a lower-ranking value where it can, to show that the higher one wins.
void TestMaps::statePrecedence_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("recording");
    QTest::addColumn<int>("alarm");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("not connected wins") << 0 << -1 << 1 << "disconnected" << QColor(127, 127, 127, 60);
    QTest::newRow("error over alarm") << 1 << -1 << 1 << "werror" << QColor(244, 164, 39, 60);
    QTest::newRow("alarm over forced") << 1 << 2 << 1 << "alarm" << QColor(208, 1, 27, 60);
    QTest::newRow("forced") << 1 << 2 << 0 << "forced" << QColor(246, 166, 35, 60);
    QTest::newRow("recording") << 1 << 1 << 0 << "regular" << QColor(126, 211, 33, 60);
    QTest::newRow("idle") << 1 << 0 << 0 << "idle" << QColor(109, 156, 176, 100);
}

void TestMaps::statePrecedence()
{
    QFETCH(int, status);
    QFETCH(int, recording);
    QFETCH(int, alarm);
    QFETCH(QString, icon);
    QFETCH(QColor, colour);
    OmCamera camera;
    camera.setStatus(status);
    camera.setRecordingState(recording);
    camera.setAlarmState(alarm);
    MapSvgRenderer renderer;
    OmCamera probe;
    // A camera left at its defaults counts as not connected, which makes its icon the reference.
    // The other icon names are only labels: their rows check that the icon differs from this one.
    const QHash<QString, QSvgRenderer *> icons{
        {QStringLiteral("disconnected"), renderer.cameraFor(probe)},
    };
    QSvgRenderer *chosen = renderer.cameraFor(camera);
    QSet<QSvgRenderer *> all;
    for (int s : {0, 1})
        for (int r : {-1, 0, 1, 2})
            for (int a : {0, 1}) {
                OmCamera c;
                c.setStatus(s);
                c.setRecordingState(r);
                c.setAlarmState(a);
                all.insert(renderer.cameraFor(c));
            }
    // The 16 combinations fall into six groups: 8 not connected, 2 with an error, 3 with an alarm,
    // and one each for forced, recording and idle. Fewer than six would mean that two states share
    // an icon.
    QCOMPARE(all.size(), 6);
    if (icon == QLatin1String("disconnected"))
        QCOMPARE(chosen, icons.value(icon));
    else
        QVERIFY(chosen != icons.value(QStringLiteral("disconnected")));
    QCOMPARE(MapCameraAngleItem::stateColor(camera), colour);

    // The same precedence for the icon and the cone: equal colours give equal icons.
    for (int s : {0, 1})
        for (int r : {-1, 0, 1, 2})
            for (int a : {0, 1}) {
                OmCamera c;
                c.setStatus(s);
                c.setRecordingState(r);
                c.setAlarmState(a);
                // Compares two truth values, so it fails if a combination matches this row's
                // colour but not its icon, or the reverse. It relies on cameraFor returning the
                // same pointer for the same state.
                QCOMPARE(MapCameraAngleItem::stateColor(c) == colour,
                         renderer.cameraFor(c) == chosen);
            }
}

void TestMaps::updatesMatchNodeAndId()
{
    Cluster cluster;
    MapSvgRenderer renderer;
    MapCameraItem hall(cluster.context, &renderer, cluster.ref(cluster.masterCameras, 3));
    MapCameraItem shed(cluster.context, &renderer, cluster.ref(cluster.nodeCameras, 3));
    QCOMPARE(hall.name(), QStringLiteral("Hall"));
    QCOMPARE(shed.name(), QStringLiteral("Shed"));
    QCOMPARE(shed.camera().name(), QStringLiteral("Shed"));

    // Node 2 removes its camera 3: only the shed hides.
    const OmCameraMap gone{{3, cluster.nodeCameras->get(3, 2)}};
    // The arguments of updated are the added, the changed and the removed cameras, in that order.
    // Hall has the same id but sits on another node, so it must ignore this signal.
    emit cluster.nodeCameras->updated({}, {}, gone);
    QVERIFY(!shed.isVisible());
    QVERIFY(hall.isVisible());

    emit cluster.masterCameras->updated({}, {}, {{3, cluster.masterCameras->get(3, 0)}});
    QVERIFY(!hall.isVisible());
    // A camera that is reported as added again brings its hidden item back, while Shed stays
    // hidden.
    emit cluster.masterCameras->updated({{3, cluster.masterCameras->get(3, 0)}}, {}, {});
    QVERIFY(hall.isVisible());
    QVERIFY(!shed.isVisible());

    // The stored name changes first, then the wrong node reports its own camera 3. Hall must keep
    // its old label, or it would be refreshing on the id alone.
    cluster.cam(cluster.masterCameras, 3).setName(QStringLiteral("Entrance"));
    emit cluster.nodeCameras->updated({}, {{3, cluster.nodeCameras->get(3, 2)}}, {});
    QCOMPARE(hall.name(), QStringLiteral("Hall"));
    emit cluster.masterCameras->updated({}, {{3, cluster.masterCameras->get(3, 0)}}, {});
    QCOMPARE(hall.name(), QStringLiteral("Entrance"));
}

void TestMaps::labelAndMime()
{
    Cluster cluster;
    MapSvgRenderer renderer;
    // No camera 77 exists on the master, so the reference is valid in form but finds nothing. The
    // name stays empty and the label falls back to "?".
    const OmCameraRef unknown(cluster.master->rootId(), 0, 77);
    MapCameraItem item(cluster.context, &renderer, unknown);
    QCOMPARE(item.name(), QString());
    QCOMPARE(item.textRect(), MapItem::labelBox(item.rect(), QStringLiteral("?")));

    QMimeData data;
    item.mimeData(&data);
    // A drag carries the reference itself and not the camera's data, so it works for an unknown
    // camera too.
    QCOMPARE(data.data(QStringLiteral("application/vnd.ormelian.cameraref")),
             unknown.toByteArray());

    // A null reference leaves the label as it was.
    MapCameraItem none(cluster.context, &renderer, OmCameraRef());
    none.setText(QStringLiteral("kept"));
    none.updateText();
    QCOMPARE(none.name(), QStringLiteral("kept"));
    // Without a connection the camera is empty: no name, not connected.
    MapCameraItem alone({}, &renderer, cluster.ref(cluster.masterCameras, 3));
    QCOMPARE(alone.name(), QString());
    QVERIFY(!alone.camera().isConnected());
}

void TestMaps::menus()
{
    Cluster cluster;
    OmCamera &hall = cluster.cam(cluster.masterCameras, 3);
    // Set before the item builds its menu, as the options are listed there.
    hall.setOptions({CameraOption(4, QStringLiteral("Light")), CameraOption(9, QStringLiteral("Horn"))});
    MapSvgRenderer renderer;
    MapCameraItem item(cluster.context, &renderer, cluster.ref(cluster.masterCameras, 3));
    QSignalSpy open(&item, &MapItem::openCams);
    item.setLocked(true);
    item.buildMenu();
    const QList<QAction *> actions = item.menu()->actions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(2)->text(), QStringLiteral("Options"));
    actions.at(1)->trigger();
    QCOMPARE(open.count(), 1);
    // The second argument of openCams is true when the camera is to open in a new window, which is
    // what action 1 asks for.
    QCOMPARE(open.at(0).at(1).toBool(), true);
    const QList<QAction *> options = actions.at(2)->menu()->actions();
    QCOMPARE(options.size(), 2);
    QCOMPARE(options.at(1)->text(), QStringLiteral("Horn"));

    // Cameras without options have no "Options".
    MapCameraItem garage(cluster.context, &renderer, cluster.ref(cluster.masterCameras, 5));
    garage.setLocked(true);
    garage.buildMenu();
    QCOMPARE(garage.menu()->actions().size(), 2);
}

void TestMaps::paintsIconAndCone()
{
    Cluster cluster;
    OmCamera &hall = cluster.cam(cluster.masterCameras, 3);
    hall.setStatus(1);
    hall.setAlarmState(1);
    QGraphicsScene scene;
    MapSvgRenderer renderer;
    auto *item = new MapCameraItem(cluster.context, &renderer, cluster.ref(cluster.masterCameras, 3));
    scene.addItem(item);
    item->setPos(200, 200);
    item->setDirection(0);
    item->setAngle(90);

    // Source and target are the same 500x500 area, so scene coordinates are pixel coordinates. The
    // fill is needed because a new QImage has undefined contents.
    auto render = [&scene] {
        QImage image(500, 500, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 500, 500), QRectF(0, 0, 500, 500));
        return image;
    };
    QImage image = render();
    // Inside the cone (below right of the icon, beyond the badge): the alarm red over white.
    const QColor cone = image.pixelColor(200 + 45 + 100, 200 + 45 + 60);
    QVERIFY2(cone.red() > cone.green() + 30, qPrintable(cone.name()));
    // Outside the sector (above the icon) stays white.
    QCOMPARE(image.pixelColor(200 + 45, 200 - 80), QColor(Qt::white));
    // The icon is drawn over the cone at the centre of the badge.
    const QColor centre = image.pixelColor(245, 245);
    QVERIFY(centre != QColor(Qt::white));

    // While blinking on an odd count the icon is left out.
    item->startBlink();
    // The count starts at 25, so the first even value is 24. It cannot change between the check
    // and the rendering, since ticks need the event loop.
    QTRY_COMPARE(item->blinkCount() % 2, 0);
    const QImage withIcon = render();
    QTRY_COMPARE(item->blinkCount() % 2, 1);
    const QImage withoutIcon = render();
    QVERIFY(withIcon != withoutIcon);

    QVERIFY(item->sceneRectWithAngle().contains(QRectF(200, 200, 90, 90)));
    // The cone reaches 200 + 45 + 180 = 425 on the right, and the check leaves 10 of slack.
    QVERIFY(item->sceneRectWithAngle().right() >= 200 + 45 + 170);
}

void TestMaps::iconsLoad()
{
    MapSvgRenderer renderer;
    OmCamera camera;
    // Only the icon for a camera that is not connected is loaded here from the camera states, next
    // to the other kinds of icon.
    for (QSvgRenderer *icon : {renderer.cameraFor(camera), renderer.preset(), renderer.screen(),
                               renderer.group(), renderer.command(), renderer.badge(),
                               renderer.mapFor(OmMap())})
        QVERIFY(icon->isValid());
}

// TestMaps is declared with Q_OBJECT in a .cpp file, so the moc output has to be included at the
// end of that same file, or its meta-object would be missing at link time.
OM_TEST_MAIN(TestMaps)
#include "tst_maps.moc"
