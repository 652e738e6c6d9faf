/*
 * Exercises a board of screens: placing, resizing, deleting, saving and restoring its items, and
 * assigning a dropped camera or mosaic to the screen that an item shows. An item is bound by an
 * OmScreenRef and stays pending until the server's connection, the node and the screen itself have
 * turned up; the tests supply these by hand, with TestScreens as a node's collection. An accepted
 * drop ends in TestScreens::setScreen, which turns it into a line of text for comparison. The
 * profile, made anew for each test, counts the save requests, so a test can tell whether a step
 * asked for the board to be stored.
 */
#include "cellsuites.h"
#include "mosaicfixture.h"

#include "cells/screenscell.h"
#include "cells/screensview.h"
#include "cells/screensviewitem.h"
#include "model/omcameraref.h"
#include "model/omgroupref.h"
#include "model/omscreens.h"

#include <QDataStream>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMimeData>
#include <QtTest>

namespace {

// The screens of one node, set by the test; assignments are logged.
class TestScreens : public OmScreens
{
public:
    explicit TestScreens(OmConnection *connection) : OmScreens(connection, connection) {}
    void fetch() override {}
    void setScreen(int screenId, int serverId, int cameraId, int groupId) override
    {
        // The wording is matched literally by the "sent" column of dropRules_data(), so both must
        // change together.
        calls << QStringLiteral("screen %1 srv %2 cam %3 grp %4").arg(screenId).arg(serverId).arg(cameraId).arg(groupId);
    }
    void add(int id, const QString &name)
    {
        // Starts from a copy of the held screens because replaceList() takes the whole list:
        // passing only the new screen would drop those added before.
        OmScreenMap fresh = held;
        OmScreen shown(connection());
        shown.setId(id);
        shown.setName(name);
        fresh.insert(id, shown);
        replaceList(fresh);
    }
    // Counts the connections to updated(). receivers() is protected in QObject, so the count has
    // to be offered from within the class, and the text in SIGNAL must match the signal's
    // signature or nothing is counted.
    int followers() const { return receivers(SIGNAL(updated(OmScreenMap, OmScreenMap, OmScreenMap))); }
    QStringList calls;
};

// The caller owns the returned data: dropRules() puts it into a unique_ptr.
QMimeData *carrying(const char *type, const QByteArray &bytes)
{
    auto *data = new QMimeData;
    data->setData(QLatin1String(type), bytes);
    return data;
}

// Hands a left-button event straight to the item, without the scene looking up what lies under the
// pointer. The point is in the item's own coordinates; the scene positions are derived from it, so
// the item must already be in its place.
void mouse(QGraphicsScene *scene, ScreensViewItem *item, QEvent::Type type, const QPointF &at)
{
    QGraphicsSceneMouseEvent event(type);
    event.setButton(Qt::LeftButton);
    // buttons() is the state after the event: on release the left button is the one that changed,
    // but it is no longer held.
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    event.setPos(at);
    event.setScenePos(item->mapToScene(at));
    // The last and the button-down positions equal the current one, so the event carries no
    // distance moved; only the absolute position tells the item where the pointer is.
    event.setLastScenePos(item->mapToScene(at));
    event.setButtonDownScenePos(Qt::LeftButton, item->mapToScene(at));
    scene->sendEvent(item, &event);
}

// One item in the old binary form: a version mark, then point, rectangle and screen reference.
// Streamed into a board as a QByteArray it gets a length in front, so each item is a closed block
// with a version mark of its own.
QByteArray legacyItem(const QPointF &point, const QRectF &rect, const OmScreenRef &ref)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint32(0x20000);
    // Fixes the encoding of what follows, whatever Qt runs the test. The mark before it is a plain
    // quint32, which is written the same way in every stream version.
    out.setVersion(QDataStream::Qt_5_0);
    out << point << rect << ref;
    return bytes;
}

} // namespace

class TestScreensCell : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every test function and every data row, so counts
    // of save requests do not leak from one to the next.
    void init() { m_profile = std::make_unique<TestProfile>(); }
    void cleanup() { m_profile.reset(); }

    void addingScreens();
    void itemWaitsForConnectionNodeAndScreen();
    void moveResizeAndDelete();
    void dropRules_data();
    void dropRules();
    void viewTakesScreensOfItsServerOnly();
    void savedBoardRestores();
    void legacyBoard();

private:
    std::unique_ptr<TestProfile> m_profile;
};

void TestScreensCell::addingScreens()
{
    TestServer server;
    ScreensCell cell(server.context, nullptr);
    // Ids -1 and 0 name no screen: neither call leaves an item, yet the count of save requests
    // stands at 2 afterwards.
    cell.setScreen(OmScreenRef(server.context->server().id(), 0, -1), QPoint(100, 100));
    cell.setScreen(OmScreenRef(server.context->server().id(), 0, 0), QPoint(100, 100));
    QVERIFY(cell.view()->screenItems().isEmpty());
    QCOMPARE(m_profile->saveRequests(), 2);
    QCOMPARE(cell.title(), QStringLiteral(" Screens"));

    const OmScreenRef ref(server.context->server().id(), 0, 3);
    cell.setScreen(ref, QPoint(300, 200));
    // The same screen may stand on the board twice; the second call adds an item instead of moving
    // the first.
    cell.setScreen(ref, QPoint(20, 30));
    const QList<ScreensViewItem *> items = cell.view()->screenItems();
    QCOMPARE(items.size(), 2);
    // Centred on the point, but never left of or above the origin.
    QList<QPointF> places;
    for (const ScreensViewItem *item : items)
        places << item->pos();
    // A new item is 180 x 120, so centring takes 90 and 60 off the point: (300, 200) gives (210,
    // 140), while (20, 30) would give (-70, -30) and is held at (0, 0).
    QVERIFY(places.contains(QPointF(210, 140)));
    QVERIFY(places.contains(QPointF(0, 0)));
    // The first item fixes the board's extent.
    QCOMPARE(cell.view()->scene()->sceneRect(), QRectF(0, 0, 390, 260));
}

// Walks one item through what it waits for: no connection, a connection without node 3, node 3
// without screen 8, and at last the screen. The item is bound once at the start and must follow
// each step by itself.
void TestScreensCell::itemWaitsForConnectionNodeAndScreen()
{
    TestServer server;
    ScreensViewItem item(server.context);
    const OmScreenRef ref(server.context->server().id(), 3, 8);
    item.setScreen(ref);
    QVERIFY(item.isPending());
    TestConnection *master = server.connect();
    QVERIFY(item.isPending());
    OmServer record = master->server();
    auto *node = new TestConnection(record, 3, master);
    auto *screens = new TestScreens(node);
    // The node gets its collection before it is merged, so that when the item can first find the
    // node, only the screen is lacking.
    node->setScreens(screens);
    master->mergeNodes({node});
    QVERIFY(item.isPending());
    QVERIFY(item.screen().isNull());
    screens->add(8, QStringLiteral("Wall 8"));
    QVERIFY(!item.isPending());
    QCOMPARE(item.screen().name(), QStringLiteral("Wall 8"));
    // Binding again keeps one repaint subscription.
    item.setScreen(ref);
    item.setScreen(ref);
    // QObject connections add up when made twice, so a binding that did not replace the former one
    // would show here as 2 or 3.
    QCOMPARE(screens->followers(), 1);
}

void TestScreensCell::moveResizeAndDelete()
{
    TestServer server;
    ScreensCell cell(server.context, nullptr);
    cell.setScreen(OmScreenRef(server.context->server().id(), 0, 3), QPoint(300, 200));
    QGraphicsScene *scene = cell.view()->scene();
    // A QPointer turns null when the item is destroyed, which the end of the test relies on to
    // tell deletion from mere removal from the scene.
    QPointer<ScreensViewItem> item = cell.view()->screenItems().first();

    // The grip shrinks the item down to 42 x 42 and no further.
    mouse(scene, item, QEvent::GraphicsSceneMousePress, QPointF(175, 115));
    // The press at (175, 115) lies 5 short of the far corner of the 180 x 120 item, so this move
    // resizes it and leaves its place alone.
    mouse(scene, item, QEvent::GraphicsSceneMouseMove, QPointF(0, 0));
    QCOMPARE(item->boundingRect(), QRectF(0, 0, 42, 42));
    // At the minimum it grows again only once the pointer is back in the grip band.
    mouse(scene, item, QEvent::GraphicsSceneMouseMove, QPointF(40, 40));
    QCOMPARE(item->boundingRect().size(), QSizeF(42, 42));
    mouse(scene, item, QEvent::GraphicsSceneMouseMove, QPointF(60, 50));
    // The size follows the pointer with 2 added each way: (60, 50) gives 62 x 52.
    QCOMPARE(item->boundingRect().size(), QSizeF(62, 52));
    // Taken after the moves, so the one further request is owed to the release alone.
    const int saves = m_profile->saveRequests();
    mouse(scene, item, QEvent::GraphicsSceneMouseRelease, QPointF(60, 50));
    QCOMPARE(m_profile->saveRequests(), saves + 1);

    // The Delete key removes the focused item.
    scene->setFocusItem(item);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    scene->sendEvent(item, &other);
    QVERIFY(item->scene());
    QKeyEvent remove(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    scene->sendEvent(item, &remove);
    QVERIFY(!item->scene() || !item);
    // Deferred deletions wait for an event loop, which does not run here; without this call the
    // item would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!item);
    QVERIFY(cell.view()->screenItems().isEmpty());
}

// An empty "sent" means that the drop must be refused. A node's camera goes to a master screen
// with the node's id as srv (2), but to a screen of its own node with srv 0; the master's mosaic
// is taken by a master screen only.
void TestScreensCell::dropRules_data()
{
    QTest::addColumn<int>("screenNode");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("objectNode");
    QTest::addColumn<bool>("otherServer");
    QTest::addColumn<QString>("sent");
    QTest::newRow("node camera on a master screen") << 0 << "camera" << 2 << false << "screen 5 srv 2 cam 9 grp 0";
    QTest::newRow("node camera on another node's screen") << 3 << "camera" << 2 << false << "";
    QTest::newRow("node camera on its node's screen") << 2 << "camera" << 2 << false << "screen 5 srv 0 cam 9 grp 0";
    QTest::newRow("master mosaic on a node screen") << 2 << "group" << 0 << false << "";
    QTest::newRow("master mosaic on a master screen") << 0 << "group" << 0 << false << "screen 5 srv 0 cam 0 grp 9";
    QTest::newRow("camera of another server") << 0 << "camera" << 0 << true << "";
}

void TestScreensCell::dropRules()
{
    QFETCH(int, screenNode);
    QFETCH(QString, kind);
    QFETCH(int, objectNode);
    QFETCH(bool, otherServer);
    QFETCH(QString, sent);
    TestServer server;
    TestConnection *master = server.connect();
    QList<TestScreens *> screens{new TestScreens(master)};
    master->setScreens(screens.first());
    OmConnectionList nodes;
    for (int nodeId : {2, 3}) {
        auto *node = new TestConnection(master->server(), nodeId, master);
        screens << new TestScreens(node);
        node->setScreens(screens.last());
        nodes << node;
    }
    master->mergeNodes(nodes);
    // The list holds the master's collection at 0, node 2's at 1 and node 3's at 2, hence the node
    // id less one.
    TestScreens *target = screens.at(screenNode == 0 ? 0 : screenNode - 1);
    target->add(5, QStringLiteral("Wall"));

    ScreensViewItem item(server.context);
    item.setScreen(OmScreenRef(server.context->server().id(), screenNode, 5));
    // A fresh id stands for a server other than the one the item belongs to.
    const QUuid root = otherServer ? QUuid::createUuid() : server.context->server().id();
    std::unique_ptr<QMimeData> data(kind == QLatin1String("camera")
                                        ? carrying(OmCameraRef::mimeType, OmCameraRef(root, objectNode, 9).toByteArray())
                                        : carrying(OmGroupRef::mimeType, OmGroupRef(root, objectNode, 9).toByteArray()));
    QCOMPARE(item.acceptsDrop(data.get()), !sent.isEmpty());
    // Asking first must not assign anything: a line logged by acceptsDrop() would make the log
    // below one too long.
    QCOMPARE(item.handleDrop(data.get()), !sent.isEmpty());
    QStringList all;
    // The logs of all three collections are joined, so a stray assignment to another node fails
    // the row as well.
    for (const TestScreens *collection : screens)
        all << collection->calls;
    QCOMPARE(all, sent.isEmpty() ? QStringList() : QStringList{sent});
}

void TestScreensCell::viewTakesScreensOfItsServerOnly()
{
    TestServer server;
    ScreensCell cell(server.context, nullptr);
    cell.resize(400, 300);
    cell.setupUi();
    ScreensView *view = cell.view();
    const auto drop = [view](const OmScreenRef &ref) {
        QMimeData data;
        data.setData(QLatin1String(OmScreenRef::mimeType), ref.toByteArray());
        return view->handleScreenDrop(&data, QPoint(100, 80));
    };
    // The foreign screen is tried first, while the view is empty, so that any item it left would
    // be seen.
    QVERIFY(!drop(OmScreenRef(QUuid::createUuid(), 0, 4)));
    QVERIFY(view->screenItems().isEmpty());
    QVERIFY(drop(OmScreenRef(server.context->server().id(), 0, 4)));
    QCOMPARE(view->screenItems().size(), 1);
    // Centred as in addingScreens(): 100 - 90 = 10 and 80 - 60 = 20.
    QCOMPARE(view->screenItems().first()->pos(), QPointF(10, 20));
}

void TestScreensCell::savedBoardRestores()
{
    TestServer server;
    ScreensCell cell(server.context, nullptr);
    const QUuid root = server.context->server().id();
    cell.setScreen(OmScreenRef(root, 0, 1), QPoint(90, 60));
    cell.setScreen(OmScreenRef(root, 0, 2), QPoint(400, 300));
    ScreensViewItem *second = cell.view()->screenItems().first();
    // Raises one of the two above the other. The check below asks for this item's own screen id,
    // so it does not matter which of them screenItems() lists first.
    second->setZValue(5);
    const QJsonObject state = cell.saveState().toObject();
    const QJsonArray saved = state.value(QStringLiteral("screensView")).toArray();
    QCOMPARE(saved.size(), 2);
    // The topmost item first.
    QCOMPARE(saved.at(0).toObject().value(QStringLiteral("screenRef")).toObject().value(QStringLiteral("screenId")).toInt(),
             second->screenRef().screenId());

    const int saves = m_profile->saveRequests();
    ScreensCell restored(server.context, nullptr);
    QJsonObject edited = state;
    QJsonArray items = saved;
    // Drops the size of the lower item only; the topmost one keeps its rectangle, so both ways of
    // restoring are covered.
    QJsonObject sizeless = items.at(1).toObject();
    sizeless.remove(QStringLiteral("rect"));
    items.replace(1, sizeless);
    edited.insert(QStringLiteral("screensView"), items);
    restored.restoreState(edited);
    // Restoring only reads what is stored, so it must not ask for another save.
    QCOMPARE(m_profile->saveRequests(), saves);
    QCOMPARE(restored.view()->screenItems().size(), 2);
    QList<int> ids;
    for (const ScreensViewItem *item : restored.view()->screenItems()) {
        ids << item->screenRef().screenId();
        // A saved item without its size comes back at the usual size, not as an invisible dot.
        QVERIFY(item->boundingRect().width() > 0 && item->boundingRect().height() > 0);
    }
    // Compared as sets, since the order of the items is not at issue here.
    QCOMPARE(QSet<int>(ids.begin(), ids.end()), QSet<int>({1, 2}));
}

void TestScreensCell::legacyBoard()
{
    const QUuid root = QUuid::createUuid();
    QByteArray view;
    QDataStream out(&view, QIODevice::WriteOnly);
    out << quint32(0x20000);
    out.setVersion(QDataStream::Qt_5_0);
    // The board is its version mark, the count, then the length-prefixed items one after another.
    out << qint32(2) << legacyItem(QPointF(5, 6), QRectF(0, 0, 100, 80), OmScreenRef(root, 0, 7))
        << legacyItem(QPointF(50, 60), QRectF(0, 0, 90, 70), OmScreenRef(root, 1, 8));
    const QJsonArray items = ScreensCell::viewStateFromLegacy(view);
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).toObject().value(QStringLiteral("point")).toObject().value(QStringLiteral("x")).toDouble(), 5.0);
    QCOMPARE(items.at(1).toObject().value(QStringLiteral("rect")).toObject().value(QStringLiteral("w")).toDouble(), 90.0);

    // A count the bytes cannot hold, or a negative one, reads what is there and no more.
    QByteArray lying;
    QDataStream liar(&lying, QIODevice::WriteOnly);
    liar << quint32(0x20000);
    liar.setVersion(QDataStream::Qt_5_0);
    // The count promises two billion items and one follows, so reading must end with the data, not
    // with the count.
    liar << qint32(2000000000) << legacyItem(QPointF(1, 1), QRectF(0, 0, 10, 10), OmScreenRef(root, 0, 1));
    QCOMPARE(ScreensCell::viewStateFromLegacy(lying).size(), 1);
    QByteArray negative;
    QDataStream minus(&negative, QIODevice::WriteOnly);
    minus << quint32(0x20000) << qint32(-3);
    QVERIFY(ScreensCell::viewStateFromLegacy(negative).isEmpty());
    // An older version gives an empty board.
    QByteArray old;
    QDataStream older(&old, QIODevice::WriteOnly);
    older << quint32(0x10000) << qint32(1);
    QVERIFY(ScreensCell::viewStateFromLegacy(old).isEmpty());
}

CELL_SUITE(TestScreensCell);

#include "tst_screenscell.moc"
