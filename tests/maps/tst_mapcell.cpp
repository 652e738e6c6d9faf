#include "mapfixture.h"
#include "mapstoreroutes.h"

#include "cells/cellfactory.h"
#include "cells/emptycell.h"
#include "hwdecoder/omviewer.h"
#include "maps/mapcameraitem.h"
#include "maps/mapcameraptzpresetitem.h"
#include "maps/mapcell.h"
#include "maps/mapgroupitem.h"
#include "maps/mapmapitem.h"
#include "maps/mapoverlay.h"
#include "maps/mapprompter.h"
#include "maps/mapscreenitem.h"
#include "maps/mapstore.h"
#include "maps/mapview.h"
#include "model/celloption.h"
#include "mosaic/grouplayout.h"
#include "mosaic/grouplayoutitem.h"
#include "mosaic/groupwidget.h"
#include "omtest.h"
#include "profiles/servers/omserverlist.h"
#include "testprofile.h"
#include "testserver.h"
#include "windows/mainwindow.h"

#include <QApplication>
#include <QBuffer>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QComboBox>
#include <QGraphicsScene>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Canned answers for every question the map cell asks.
class CannedPrompter : public MapPrompter
{
public:
    // With Cancel as the default, a close question that a test did not expect keeps the cell open.
    CloseAnswer close = Cancel;
    bool textAccepted = true;
    QString text;
    bool confirmed = true;
    QString file;
    // The questions in the order they came: the title of a text or confirm question, or "close"
    // for the question about unsaved changes. Warnings are kept apart, and openFile() leaves no
    // trace.
    QStringList asked;
    QStringList warnings;

    CloseAnswer askSaveChanges(QWidget *) override
    {
        asked << QStringLiteral("close");
        return close;
    }
    bool askText(QWidget *, const QString &title, const QString &, QString &value) override
    {
        asked << title;
        // As with a cancelled dialog, a refused question leaves the caller's value untouched.
        if (textAccepted)
            value = text;
        return textAccepted;
    }
    bool confirm(QWidget *, const QString &title, const QString &) override
    {
        asked << title;
        return confirmed;
    }
    void warn(QWidget *, const QString &title, const QString &message) override
    {
        warnings << title + QStringLiteral(": ") + message;
    }
    QString openFile(QWidget *, const QString &, const QString &) override { return file; }
};

// A viewer that plays nothing and records the stream it is given.
class StandInViewer : public OmViewer
{
public:
    explicit StandInViewer(QWidget *parent) : OmViewer(0, parent) {}
    void setUrl(const QString &url) override { urls << url; }
    void setCookie(const QString &) override {}
    void setCredentials(const QString &, const QString &, qint64) override {}
    void start() override {}
    void stop() override {}
    // One entry for each setUrl() call. Tests clear the list and look for new entries to see that
    // the video was started again.
    QStringList urls;
};

// A camera cell of the test: it only keeps the reference it is bound to.
class StandInCameraCell : public Cell
{
    Q_OBJECT
public:
    StandInCameraCell(const QSharedPointer<Context> &context, QWidget *parent, int type)
        : Cell(context, parent), m_type(type) {}
    int type() const override { return m_type; }
    OmCameraRef ref;
private:
    // Either 1 or 5, as registered in init(). openPaths() tells by it whether a camera was opened
    // live or in the recordings.
    int m_type;
};

// Encodes the image in memory and returns it as base64 text, the form in which a map document
// holds its backgrounds.
QString base64Of(const QImage &image, const char *format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return QString::fromLatin1(buffer.data().toBase64());
}

// Serves two opposite cases: as a background already in a map it must go back unchanged, and as a
// file picked for a new background it is refused.
const QByteArray gifBytes = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");

// Positions are scene units on a plan map and fractions of the video image on a camera map. The
// size is fixed at 90 here, so cameraMapOverVideo() overwrites it with fractions of its own.
QJsonObject element(const QString &type, const QString &id, double x, double y, const QString &node = QString())
{
    return QJsonObject{{"type", type},
                       {"properties", QJsonObject{{"id", id}, {"node", node}}},
                       {"posX", x}, {"posY", y}, {"width", 90}, {"height", 90}, {"zIndex", 1}};
}

// A plan map with every kind of element, including some the client cannot match.
QJsonObject planDocument()
{
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    QJsonObject camera = element("camera", "3", 300, 200);
    // value() returns a copy, so the properties are taken out, extended and inserted again;
    // changing the copy alone would leave the camera as it was.
    QJsonObject properties = camera.value("properties").toObject();
    properties.insert("range", 150);
    properties.insert("direction", 30);
    properties.insert("angle", 60);
    camera.insert("properties", properties);
    // Preset p1 exists on camera 3 of CellFixture and p9 does not, so one of the two is matched
    // and the other has to be carried along.
    camera.insert("items", QJsonArray{element("preset", "p1", 100, 100), element("preset", "p9", 120, 100)});
    // Of the ten items, camera 3, screen 7, group 4, command 9 and map u-2 exist in the cluster of
    // CellFixture. The other five match nothing: map u-404, camera 42, an element type "sensor", a
    // camera id too large for 32 bits and an empty camera id.
    return QJsonObject{
        {"uuid", "u-1"}, {"name", "Plan"}, {"scale", 1.2},
        {"backgrounds", QJsonArray{
             QJsonObject{{"image", base64Of(red, "PNG")}, {"posX", 0}, {"posY", 0}, {"width", 30}, {"height", 20}, {"zIndex", 0}},
             QJsonObject{{"image", QString::fromLatin1(gifBytes.toBase64())}, {"posX", 50}, {"posY", 0}, {"width", 11}, {"height", 11}, {"zIndex", 0}},
             QJsonObject{{"image", "bm90IGFuIGltYWdl"}, {"posX", 70}, {"posY", 0}, {"width", 11}, {"height", 11}, {"zIndex", 0}}}},
        {"items", QJsonArray{camera,
                             element("screen", "7", 500, 100),
                             element("group", "4", 600, 100),
                             element("command", "9", 700, 100),
                             element("map", "u-2", 800, 100),
                             element("map", "u-404", 900, 100),
                             element("camera", "42", 400, 400),
                             element("sensor", "1", 100, 500),
                             element("camera", "99999999999", 200, 500),
                             element("camera", "", 300, 500)}}};
}

// A mosaic of two slots on a cluster whose requests reach a test server holding maps.
struct CellFixture
{
    // The members are built in the order of their declaration: the server before the routes
    // registered on it, and the cluster before the mosaic that uses its context. Destruction runs
    // the other way, so the mosaic and its cells go while the cluster still exists.
    explicit CellFixture(bool admin = true)
        : routes(&http)
        , group(cluster.context)
    {
        http.listen();
        // The master and the node forward to the same server, so a map request reaches the same
        // routes through either of them.
        cluster.master->forwardTo(http.url());
        cluster.node->forwardTo(http.url());
        cluster.master->administrator = admin;
        // Hall may be played live from the start. Garage (5) may not, and the tests that need its
        // video allow it themselves.
        OmCamera &hall = cluster.camera(cluster.cameras, 3);
        hall.setPlayLiveAllowed(true);
        hall.setPresets({Preset("p1", "Door")});
        cluster.screens->set({{7, cluster.screen(7, "Wall", cluster.master)}});
        cluster.groups->set({{4, cluster.group(4, "Lobby")}});
        cluster.commands->set({{9, cluster.command(9, "Gate", cluster.master)}});
        cluster.maps->set({{"u-1", cluster.map("u-1", "Plan")}, {"u-2", cluster.map("u-2", "Floor")}});
        // One row of two slots. The tests work in slot 0; the second slot leaves the mosaic with
        // more than the cell under test.
        group.groupLayout()->setOmLayout(Layout(QList<QList<int>>{{0, 1}}));
        group.resize(900, 400);
    }

    // Node 0 stands for the master. The name is "Plan" whatever uuid is asked for.
    OmMapRef planRef(const QString &uuid = "u-1") const { return OmMapRef(cluster.root(), 0, uuid, "Plan"); }

    // Opens a new cell in slot 0. The camera is bound before the map, because an empty map
    // reference means a new camera map when a camera is known and a new plan map otherwise.
    // setMap() comes last, since it starts the load. A second call puts another cell in the slot,
    // after which the earlier pointer should not be used.
    MapCell *open(const OmMapRef &ref, const OmCameraRef &camera = OmCameraRef())
    {
        auto *cell = new MapCell(cluster.context, &group);
        if (!camera.isNull())
            cell->setCameraRef(camera);
        group.groupLayout()->item(0)->setWidget(cell, true);
        cell->setMap(ref);
        return cell;
    }
    // Null when the slot holds no widget or one that is not a Cell.
    Cell *inSlot() const { return qobject_cast<Cell *>(group.groupLayout()->widgetAt(0)); }

    FakeHttpServer http;
    MapStoreRoutes routes;
    MapCluster cluster;
    GroupWidget group;
};

QList<MapItem *> mapItems(MapView *view)
{
    QList<MapItem *> found;
    // The scene lists its items from the bottom up, children included. orderOf() depends on this
    // order, and so does stacking(), which takes the last entry as the topmost item. The cast
    // leaves out graphics items that are not map items.
    for (QGraphicsItem *item : view->scene()->items(Qt::AscendingOrder))
        if (MapItem *map = MapItem::cast(item))
            found << map;
    return found;
}

QJsonObject lastSent(const MapStoreRoutes &routes, const QByteArray &method)
{
    // Searched from the end, so the newest write with this method is found; an empty object means
    // there was none.
    for (auto it = routes.received.crbegin(); it != routes.received.crend(); ++it)
        if (it->first == method)
            return it->second;
    return {};
}

// Matches the tool tip or the text, and returns null when no button has it. The tips differ
// between a plan map and a camera map, so a test has to ask for the right one.
QToolButton *button(Cell *cell, const QString &tip)
{
    for (QToolButton *b : cell->findChildren<QToolButton *>())
        if (b->toolTip() == tip || b->text() == tip)
            return b;
    return nullptr;
}

QAction *menuAction(Cell *cell, const QString &text)
{
    // The menu of the icon button is the fallback; a button with the tool tip "Cell Menu" takes
    // precedence when there is one.
    QMenu *menu = cell->findChild<QToolButton *>("icon")->menu();
    for (QToolButton *b : cell->findChildren<QToolButton *>())
        if (b->toolTip() == QStringLiteral("Cell Menu"))
            menu = b->menu();
    QList<QAction *> all = menu->actions();
    // The list grows while it is walked, as the entries of each submenu are added at its end, so
    // nested entries are found too. An index is used because appending can invalidate iterators.
    // Entries of the upper levels win over deeper ones of the same text.
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i)->menu())
            all << all.at(i)->menu()->actions();
        if (all.at(i)->text() == text)
            return all.at(i);
    }
    return nullptr;
}

} // namespace

// A test that needs a server builds its own, so no map or request passes from one test to the
// next. Only the prompter, the viewer maker and the registered cell types are shared by the
// process.
class TestMapCell : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void documentRoundTrip();
    void loadEdgeCases_data();
    void loadEdgeCases();
    void writeAnswers_data();
    void writeAnswers();
    void newPlanMapAsksName();
    void writesNeverCutShort();
    void waitsInOrder();
    void bindingTwiceKeepsOneCopy();
    void serverUpdatesAndRemovals();
    void rights_data();
    void rights();
    void headerFit_data();
    void headerFit();
    void closeQuestion_data();
    void closeQuestion();
    void stateKeepsMapAndCamera();
    void cameraMapOverVideo();
    void takesUpItsMapOnTheNewConnection();
    void waitsForTheCameraNodeOfANewConnection();
    void newCameraMapIsCreatedOnce();
    void factoryBindsCameraThenMap();
    void overlayFollowsCameraMap();
    void overlayDropsTheMapOfAnEarlierCamera();
    void backgroundFiles_data();
    void backgroundFiles();
    void stacking_data();
    void stacking();
    void stackingSurvivesSaveAndLoad();
    void grid_data();
    void grid();
    void openPaths();
    void openSelectedCameras();
    void commandsMenu();
    void contrastRemembered();
    void newWindowHoldsCopy();

private:
    // Made anew for each test, so the recorded questions and warnings start empty. MapPrompter
    // holds the same pointer between init() and cleanup().
    CannedPrompter *prompter = nullptr;
};

void TestMapCell::init()
{
    prompter = new CannedPrompter;
    MapPrompter::setInstance(prompter);
    // Has to be in place before a cell is made; the tests later cast the cell's viewer to
    // StandInViewer without a check.
    MapCell::setViewerMaker([](int, QWidget *parent) { return new StandInViewer(parent); });
    MapCell::registerCellType();
    for (const int type : {1, 5})
        CellFactory::registerType(
            type, [type](const QSharedPointer<Context> &context, QWidget *parent) {
                return new StandInCameraCell(context, parent, type);
            },
            [](Cell *cell, const QVariant &object) {
                // The cast holds because the maker registered with the same type makes nothing but
                // StandInCameraCell. A variant of another kind would leave a null reference, yet
                // the binding still reports success.
                static_cast<StandInCameraCell *>(cell)->ref = object.value<OmCameraRef>();
                return true;
            });
}

void TestMapCell::cleanup()
{
    // The shared pointer is reset before the prompter is deleted, so that it does not dangle
    // between two tests.
    MapPrompter::setInstance(nullptr);
    delete prompter;
    MapCell::setViewerMaker({});
}

// Loads a map with known and unknown elements, saves it, loads the result and saves again. Nothing
// may be lost on the first pass, and nothing may change on the second.
void TestMapCell::documentRoundTrip()
{
    CellFixture f;
    f.routes.store("u-1", planDocument());
    MapCell *cell = f.open(f.planRef());
    QTRY_VERIFY(!mapItems(cell->view()).isEmpty());
    // The zoom level counts tenths of the scale, so 1.2 becomes 12; the saved scale further down
    // has to be 1.2 again.
    QCOMPARE(cell->view()->zoomLevel(), 12);
    QCOMPARE(cell->title(), QStringLiteral(" Plan"));
    // Filling the scene and setting the zoom of the document must not count as an edit, or a map
    // that was only looked at would ask to be saved.
    QVERIFY(!cell->view()->isModified());
    QVERIFY(cell->saveMap());
    QTRY_COMPARE(f.routes.received.size(), 1);
    const QJsonObject first = lastSent(f.routes, "PUT");

    // What matched nothing goes back as it came.
    const QJsonArray items = first.value("items").toArray();
    // The type is part of each entry because ids repeat between types. The count of ten also
    // catches an element written twice, which the search by name would miss.
    QStringList ids;
    for (const QJsonValue &item : items)
        ids << item["type"].toString() + ":" + item["properties"]["id"].toString();
    QCOMPARE(ids.size(), 10);
    for (const QString &kept : {"map:u-404", "sensor:1", "camera:99999999999", "camera:", "camera:42",
                                "screen:7", "group:4", "command:9", "map:u-2", "camera:3"})
        QVERIFY2(ids.contains(kept), qPrintable(kept));
    // Both presets of camera 3 have to come back, the matched p1 and the unknown p9.
    QJsonArray presets;
    for (const QJsonValue &item : items)
        if (item["properties"]["id"] == QStringLiteral("3"))
            presets = item["items"].toArray();
    QCOMPARE(presets.size(), 2);
    const QJsonArray backgrounds = first.value("backgrounds").toArray();
    QCOMPARE(backgrounds.size(), 3);
    // The GIF and the image that cannot be decoded must return as the very text that was loaded.
    // The red PNG is compared only between the two saves.
    QCOMPARE(backgrounds.at(1)["image"].toString(), QString::fromLatin1(gifBytes.toBase64()));
    QCOMPARE(backgrounds.at(2)["image"].toString(), QStringLiteral("bm90IGFuIGltYWdl"));
    QCOMPARE(first.value("scale").toDouble(), 1.2);
    QCOMPARE(first.value("name").toString(), QStringLiteral("Plan"));
    // The type of a map is sent when it is created, not when it is updated;
    // newCameraMapIsCreatedOnce() checks the other half.
    QVERIFY(!first.contains("type"));

    // Loading the saved document and saving it again writes the same document.
    MapCell *again = f.open(f.planRef());
    QTRY_VERIFY(!mapItems(again->view()).isEmpty());
    QVERIFY(again->saveMap());
    QTRY_COMPARE(f.routes.received.size(), 2);
    const QJsonObject second = lastSent(f.routes, "PUT");
    QCOMPARE(second.value("items"), first.value("items"));
    QCOMPARE(second.value("backgrounds"), first.value("backgrounds"));
}

void TestMapCell::loadEdgeCases_data()
{
    QTest::addColumn<QJsonObject>("map");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("items");
    QTest::addColumn<QSizeF>("size");
    QJsonObject plain{{"uuid", "u-1"}, {"items", QJsonArray{element("group", "4", 10, 10)}}};
    QJsonObject quarter = plain;
    quarter.insert("scale", 0.25);
    QJsonObject twice = plain;
    twice.insert("scale", 2);
    QJsonObject noSize{{"uuid", "u-1"},
                       {"items", QJsonArray{QJsonObject{{"type", "group"}, {"properties", QJsonObject{{"id", "4"}}}}}}};
    QJsonObject fraction{{"uuid", "u-1"},
                         {"items", QJsonArray{QJsonObject{{"type", "group"}, {"properties", QJsonObject{{"id", "4"}}},
                                                          {"width", 80.9}, {"height", 60.2}}}}};
    // The zoom level is ten times the scale, rounded and held to a limit: 0.25 gives 2.5 and so 3,
    // while 2 would give 20 and stops at 15. Without a scale the level is 10.
    QTest::newRow("no scale") << plain << 10 << 1 << QSizeF(90, 90);
    QTest::newRow("scale 0.25") << quarter << 3 << 1 << QSizeF(90, 90);
    QTest::newRow("scale 2") << twice << 15 << 1 << QSizeF(90, 90);
    QTest::newRow("size defaults") << noSize << 10 << 1 << QSizeF(50, 50);
    // Sizes lose their fraction and are not rounded: 80.9 by 60.2 becomes 80 by 60, not 81 by 60.
    QTest::newRow("size truncated") << fraction << 10 << 1 << QSizeF(80, 60);
    // An answer without a uuid is not applied, so the scene stays empty at the default zoom of 10.
    // With no items expected, the size column is not looked at.
    QTest::newRow("no uuid leaves the scene") << QJsonObject{{"items", QJsonArray{element("group", "4", 0, 0)}}}
                                              << 10 << 0 << QSizeF();
}

void TestMapCell::loadEdgeCases()
{
    QFETCH(QJsonObject, map);
    QFETCH(int, zoom);
    QFETCH(int, items);
    QFETCH(QSizeF, size);
    CellFixture f;
    // store() puts a uuid into every document it holds, so the row without one needs a route of
    // its own, registered after this call for the same path.
    f.routes.store("u-1", map);
    // A reply without uuid: the store answers the document as given.
    if (!map.contains("uuid"))
        f.http.route("GET", "/api/v1.2/maps/u-1", 200, QJsonDocument(QJsonObject{{"map", map}}).toJson());
    // Built by hand instead of through open(), because the option with the camera to centre on has
    // to be set before setMap() starts the load.
    auto *cell = new MapCell(f.cluster.context, &f.group);
    QHash<int, QVariant> options{{CellOption::Type, 9},
                                 {CellOption::Camera, QVariant::fromValue(OmCameraRef(f.cluster.root(), 0, 3))}};
    cell->setOptions(options);
    f.group.groupLayout()->item(0)->setWidget(cell, true);
    cell->setMap(f.planRef());
    // Waits for the end of the load and not for items, since one row expects none.
    QTRY_VERIFY(!cell->store()->isLoading());
    QCOMPARE(cell->view()->zoomLevel(), zoom);
    const QList<MapItem *> loaded = mapItems(cell->view());
    QCOMPARE(loaded.size(), items);
    if (items)
        QCOMPARE(loaded.first()->rect().size(), size);
    // The camera to centre on is consumed by every load.
    QVERIFY(!cell->hasOption(CellOption::Camera));
}

void TestMapCell::writeAnswers_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("bare");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("closed");
    const QString none;
    // A status of 0 lets the store answer in its own way. An empty warning means that the operator
    // must not be told anything.
    QTest::newRow("saved") << QByteArray("PUT") << 0 << false << false << "u-1" << none << false;
    // Such an answer carries neither uuid nor name, so the cell has to keep the ones it already
    // has.
    QTest::newRow("saved, 204 without body keeps the identity")
        << QByteArray("PUT") << 204 << true << false << "u-1" << none << false;
    QTest::newRow("failed save") << QByteArray("PUT") << 500 << false << false << "u-1"
                                 << "Error: An error occured while updating the map (error code 500)" << false;
    // Here refuseWrites on the connection turns the request down instead of a route, so there is
    // no HTTP status to report and the warning shows the code 0.
    QTest::newRow("refused by the connection") << QByteArray("PUT") << 0 << false << true << "u-1"
                                               << "Error: An error occured while updating the map (error code 0)" << false;
    QTest::newRow("deleted") << QByteArray("DELETE") << 0 << false << false << "u-1" << none << true;
    QTest::newRow("failed delete") << QByteArray("DELETE") << 404 << false << false << "u-1"
                                   << "Error: An error occured while updating the map (error code 404)" << false;
}

void TestMapCell::writeAnswers()
{
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    QFETCH(bool, bare);
    QFETCH(bool, refused);
    QFETCH(QString, uuid);
    QFETCH(QString, warning);
    QFETCH(bool, closed);
    CellFixture f;
    f.routes.store("u-1", planDocument());
    f.routes.behaviour.insert(method, {status, bare, 0});
    MapCell *cell = f.open(f.planRef());
    QTRY_VERIFY(!mapItems(cell->view()).isEmpty());
    // The cell starts in an edit mode with a modified map, so both outcomes can be told apart
    // afterwards: success must reset the two, failure must leave them.
    cell->modeAction(MapView::EditItems)->trigger();
    cell->view()->setModified(true);
    f.cluster.master->refuseWrites = refused;
    // A deleted map closes its cell, which may then be destroyed while the test waits; the guarded
    // pointer turns null instead of dangling.
    QPointer<MapCell> alive = cell;
    if (method == "DELETE")
        cell->deleteMap();
    else
        QVERIFY(cell->saveMap());
    QTRY_VERIFY(!alive || !alive->store()->isWriting());
    // A closed cell is deleted through the event queue. Delivering those events here settles
    // whether it is gone before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(prompter->warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
    // Closed means that the cell was destroyed or no longer sits in its slot. The guard is tested
    // first, so a destroyed cell is not compared.
    QCOMPARE(!alive || f.inSlot() != cell, closed);
    if (closed)
        return;
    QCOMPARE(cell->mapRef().mapId(), uuid);
    QCOMPARE(cell->mapRef().mapName(), QStringLiteral("Plan"));
    // A failed write keeps the edits; a saved map returns to view only.
    QCOMPARE(cell->view()->isModified(), !warning.isEmpty());
    QCOMPARE(cell->modeAction(MapView::ViewOnly)->isChecked(), warning.isEmpty());
}

void TestMapCell::newPlanMapAsksName()
{
    CellFixture f;
    // An empty map id stands for a map that does not exist on the server yet; for an administrator
    // it opens with the backgrounds ready to edit.
    MapCell *cell = f.open(OmMapRef(f.cluster.root(), 0, QString(), QString()));
    QVERIFY(cell->modeAction(MapView::EditBackgrounds)->isChecked());
    prompter->textAccepted = false;
    // Declining the name cancels the save: nothing is sent and saveMap() says so by returning
    // false.
    QVERIFY(!cell->saveMap());
    QVERIFY(f.routes.received.isEmpty());

    prompter->textAccepted = true;
    // An accepted but empty name is different from a declined one: the map is created, and the
    // empty name is sent as it is.
    prompter->text = QString();
    QVERIFY(cell->saveMap());
    QTRY_VERIFY(!cell->store()->isWriting());
    QCOMPARE(f.routes.received.size(), 1);
    QCOMPARE(f.routes.received.first().first, QByteArray("POST"));
    QCOMPARE(f.routes.received.first().second.value("name").toString(), QString());
    // The store numbers its new maps from 1, so the first POST answers u-new-1. The cell has to
    // take this uuid over, or its next save would create a second map.
    QCOMPARE(cell->mapRef().mapId(), QStringLiteral("u-new-1"));
    QVERIFY(cell->modeAction(MapView::ViewOnly)->isChecked());
    // The name was asked once for each of the two attempts, the declined one included.
    QCOMPARE(prompter->asked, QStringList({"Map name", "Map name"}));
}

void TestMapCell::writesNeverCutShort()
{
    CellFixture f;
    f.routes.store("u-1", planDocument());
    MapCell *cell = f.open(f.planRef());
    QTRY_VERIFY(!mapItems(cell->view()).isEmpty());
    // The answer is held for 400 ms, which keeps the write in flight while the next lines try to
    // start others.
    f.routes.behaviour.insert("PUT", {0, false, 400});
    QVERIFY(cell->saveMap());
    QVERIFY(cell->store()->isWriting());
    // Save, rename and delete wait for the write in flight.
    QVERIFY(!cell->saveMap());
    // The entries are enabled or disabled when the menu is updated, so this call is needed before
    // and again after the write.
    cell->updateMenu();
    QVERIFY(!menuAction(cell, "Rename map")->isEnabled());
    QVERIFY(!menuAction(cell, "Delete map")->isEnabled());
    QTRY_VERIFY(!cell->store()->isWriting());
    // The save that was turned down must not have been queued either: a single PUT reached the
    // server.
    QCOMPARE(f.routes.received.size(), 1);
    cell->updateMenu();
    QVERIFY(menuAction(cell, "Rename map")->isEnabled());

    // A newer load replaces one in flight without a word.
    f.routes.behaviour.insert("GET", {0, false, 300});
    cell->loadMap();
    f.routes.behaviour.remove("GET");
    cell->loadMap();
    QTRY_VERIFY(!cell->store()->isLoading());
    // Longer than the 300 ms set above, so that an answer to the replaced load would have shown
    // its effect by now, as a warning or an emptied scene.
    QTest::qWait(400);
    QVERIFY(prompter->warnings.isEmpty());
    QVERIFY(!mapItems(cell->view()).isEmpty());
}

// A map on node 4 is opened before anything is connected. The cell has to wait for the connection,
// then for the node, then for the node's list of maps, and may send its request only after the
// last of these.
void TestMapCell::waitsInOrder()
{
    FakeHttpServer http;
    QVERIFY(http.listen());
    MapStoreRoutes routes(&http);
    routes.store("u-4", QJsonObject{{"name", "Far"}, {"items", QJsonArray()}});
    OmServer record;
    record.setId(QUuid::createUuid());
    record.setName("Srv");
    QSharedPointer<Context> context(new Context);
    // The context knows the server's record but has no connection yet, as when a saved layout
    // opens early.
    context->server() = record;
    GroupWidget group(context);
    group.groupLayout()->setOmLayout(Layout(1, 1));
    auto *cell = new MapCell(context, &group);
    group.groupLayout()->item(0)->setWidget(cell, true);
    const QUuid root = record.id();
    cell->setMap(OmMapRef(root, 4, "u-4", "Far"));
    QVERIFY(cell->isWaiting());

    auto *master = new FakeConnection(record);
    context->adoptConnection(master);
    QVERIFY(cell->isWaiting());
    // The master is there but its node 4 is not. A request sent to the master instead would show
    // up in this count.
    QCOMPARE(master->requests.size(), 0);

    MapMaps *maps = nullptr;
    // The callback prepares the node within addNode(), so the forwarding and the still empty map
    // collection are in place before the call returns.
    FakeConnection *node = master->addNode("Node 4", 4, [&](FakeConnection *added) {
        added->forwardTo(http.url());
        maps = new MapMaps(added);
        added->setCollection<OmMaps>(maps);
    });
    QVERIFY(cell->isWaiting());
    // The node is known, but its collection has not listed u-4 yet, so nothing may be asked of it.
    QCOMPARE(node->requests.size(), 0);

    OmMap far(node);
    far.setUuid("u-4");
    far.setName("Far");
    // Announcing the map ends the wait within this call; the title follows when the document has
    // arrived.
    maps->set({{"u-4", far}});
    QVERIFY(!cell->isWaiting());
    QTRY_COMPARE(cell->title(), QStringLiteral(" Far"));
    // Exactly one request, sent through the node's own connection.
    QCOMPARE(node->requests.size(), 1);
    QVERIFY(node->requests.first().startsWith("GET /api/v1.2/maps/u-4"));
}

void TestMapCell::bindingTwiceKeepsOneCopy()
{
    CellFixture f;
    f.routes.store("u-1", planDocument());
    MapCell *cell = f.open(f.planRef());
    QTRY_VERIFY(!cell->store()->isLoading());
    const int count = mapItems(cell->view()).size();
    // Restoring the cell's own state binds the same map a second time. The items have to be
    // replaced; if they were added, the count would double.
    cell->restoreState(cell->saveState());
    QTRY_VERIFY(!cell->store()->isLoading());
    QCOMPARE(mapItems(cell->view()).size(), count);
    // One follower: an update reloads once.
    const int before = f.http.requests("/api/v1.2/maps/u-1").size();
    // The changed name makes u-1 an updated map. If the second binding had left another follower
    // of the collection behind, this would cause two requests instead of one.
    f.cluster.maps->set({{"u-1", f.cluster.map("u-1", "Plan 2")}, {"u-2", f.cluster.map("u-2", "Floor")}});
    QTRY_VERIFY(!cell->store()->isLoading());
    QCOMPARE(f.http.requests("/api/v1.2/maps/u-1").size(), before + 1);
    QCOMPARE(mapItems(cell->view()).size(), count);
}

void TestMapCell::serverUpdatesAndRemovals()
{
    CellFixture f;
    f.routes.store("u-1", planDocument());
    MapCell *cell = f.open(f.planRef());
    QTRY_VERIFY(!mapItems(cell->view()).isEmpty());
    cell->modeAction(MapView::EditItems)->trigger();
    // The emptied scene serves as a marker: as long as it stays empty, the map has not been loaded
    // again.
    cell->view()->clearItems();
    cell->view()->setModified(true);
    // Unsaved edits: the operator is asked, and keeps them.
    prompter->confirmed = false;
    f.cluster.maps->set({{"u-1", f.cluster.map("u-1", "Changed")}, {"u-2", f.cluster.map("u-2", "Floor")}});
    QCOMPARE(prompter->asked, QStringList({"Map changed"}));
    // Leaves time for an unwanted reload, which would bring the items back.
    QTest::qWait(100);
    QVERIFY(mapItems(cell->view()).isEmpty());
    // Without edits the map is loaded again silently.
    cell->view()->setModified(false);
    f.cluster.maps->set({{"u-1", f.cluster.map("u-1", "Again")}, {"u-2", f.cluster.map("u-2", "Floor")}});
    QTRY_VERIFY(!mapItems(cell->view()).isEmpty());
    // Still the one question from the first update; the second one had no edits to protect.
    QCOMPARE(prompter->asked.size(), 1);
    // Removed on the server: the cell closes without a question.
    QPointer<MapCell> alive = cell;
    cell->view()->setModified(true);
    // u-1 is missing from the new list and is thus announced as removed. The map is marked
    // modified on purpose, to show that even unsaved edits lead to no question when the map no
    // longer exists.
    f.cluster.maps->set({{"u-2", f.cluster.map("u-2", "Floor")}});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive || f.inSlot() != cell);
    QCOMPARE(prompter->asked.size(), 1);
}

void TestMapCell::rights_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("camera");
    QTest::newRow("administrator, plan") << true << false;
    QTest::newRow("administrator, camera") << true << true;
    QTest::newRow("operator, plan") << false << false;
    QTest::newRow("operator, camera") << false << true;
}

void TestMapCell::rights()
{
    QFETCH(bool, admin);
    QFETCH(bool, camera);
    CellFixture f(admin);
    // Both forms open a new map without a uuid; only the bound camera makes it a camera map.
    MapCell *cell = camera ? f.open(OmMapRef(f.cluster.root(), 0, QString(), QString()),
                                    OmCameraRef(f.cluster.root(), 0, 3))
                           : f.open(OmMapRef(f.cluster.root(), 0, QString(), QString()));
    cell->updateUi();
    // The cell's own property is read because the mosaic is never shown here, so the widget's
    // visibility would tell nothing. A button that does not exist counts as not visible.
    auto visibled = [](QToolButton *b) { return b && b->property("visibled").toBool(); };
    QCOMPARE(visibled(button(cell, camera ? "Save the camera objects" : "Save map")), admin);
    QCOMPARE(visibled(button(cell, "Commands")), admin);
    QCOMPARE(visibled(button(cell, "Add background")), admin && !camera);
    QCOMPARE(visibled(button(cell, "Mode")), admin && !camera);
    cell->updateMenu();
    QCOMPARE(menuAction(cell, "Layers")->isVisible(), admin);
    QAction *remove = menuAction(cell, camera ? "Delete all objects linked to this camera" : "Delete map");
    QCOMPARE(remove->isVisible(), admin);
    QVERIFY(!remove->isEnabled()); // no identifier yet
    // These two entries are missing from the menu of a camera map altogether, unlike "Layers",
    // which exists for an operator but is hidden.
    QCOMPARE(menuAction(cell, "Rename map") != nullptr, !camera);
    QCOMPARE(menuAction(cell, "New Window") != nullptr, !camera);
    QCOMPARE(cell->modeAction(MapView::EditBackgrounds)->isEnabled(), admin);
    // The layer entries wait for a current item.
    if (admin)
        QVERIFY(!menuAction(cell, "Bring to front")->isEnabled());
    // A new plan map opens for its backgrounds, for whom may edit them.
    QCOMPARE(cell->modeAction(camera ? MapView::EditItems : MapView::EditBackgrounds)->isChecked(),
             camera || admin);
}

void TestMapCell::headerFit_data()
{
    QTest::addColumn<int>("room");
    QTest::addColumn<QStringList>("shown");
    const QStringList all{"save", "background", "reset", "mode", "commands"};
    // The room is the width left beside the title and the fixed parts of the header. The rows sit
    // on the limits: at 210 all five buttons fit, and one pixel less costs the commands button.
    QTest::newRow("210: everything") << 210 << all;
    QTest::newRow("209: commands go") << 209 << QStringList{"save", "background", "reset", "mode"};
    QTest::newRow("200: commands go") << 200 << QStringList{"save", "background", "reset", "mode"};
    // The buttons do not simply go from one end: once the mode button has to give way too, there
    // is place for the commands button again, which was hidden at 200.
    QTest::newRow("169: mode goes, commands stay") << 169 << QStringList{"save", "background", "reset", "commands"};
    QTest::newRow("160: mode goes, commands stay") << 160 << QStringList{"save", "background", "reset", "commands"};
    QTest::newRow("39: nothing") << 39 << QStringList{};
}

void TestMapCell::headerFit()
{
    QFETCH(int, room);
    QFETCH(QStringList, shown);
    CellFixture f;
    // Without a parent the cell is a window of its own, so resize() sets its width directly and no
    // mosaic interferes. The test has to delete it itself.
    auto *cell = new MapCell(f.cluster.context, nullptr);
    cell->setMap(OmMapRef(f.cluster.root(), 0, QString(), QString()));
    cell->updateUi();
    // The title's text width plus 90 for the fixed parts. With a title of 60 the base is 150, and
    // the row with 210 makes the cell 360 wide.
    const int base = cell->findChild<QLabel *>("title")->property("textWidth").toInt() + 25 + 25 + 40;
    cell->resize(base + room, 200);
    cell->show();
    QWidget *header = cell->findChild<QWidget *>("header");
    // The header gets its width from the layout only after the window is shown, and the fitting
    // below would otherwise work with an old width.
    QTRY_COMPARE(header->width(), base + room);
    cell->updateHeaderLayout();
    const QHash<QString, QToolButton *> buttons{{"save", button(cell, "Save map")},
                                               {"background", button(cell, "Add background")},
                                               {"reset", button(cell, "Reset")},
                                               {"mode", button(cell, "Mode")},
                                               {"commands", button(cell, "Commands")}};
    for (auto it = buttons.cbegin(); it != buttons.cend(); ++it)
        QVERIFY2(it.value()->isVisibleTo(cell) == shown.contains(it.key()), qPrintable(it.key()));
    delete cell;
}

void TestMapCell::closeQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<int>("putStatus");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("puts");
    QTest::newRow("save, saved") << int(MapPrompter::Save) << true << 0 << true << true << 1;
    // The failed save must not lose the edits, so the cell stays open although the operator chose
    // to save and close.
    QTest::newRow("save, failed") << int(MapPrompter::Save) << true << 500 << true << false << 1;
    QTest::newRow("discard") << int(MapPrompter::Discard) << true << 0 << true << true << 0;
    QTest::newRow("cancel") << int(MapPrompter::Cancel) << true << 0 << true << false << 0;
    // The answer is Cancel on purpose: if an operator without the right to save were asked after
    // all, the cell would stay open and the row would fail.
    QTest::newRow("operator is not asked") << int(MapPrompter::Cancel) << false << 0 << false << true << 0;
}

void TestMapCell::closeQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, admin);
    QFETCH(int, putStatus);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    QFETCH(int, puts);
    CellFixture f(admin);
    f.routes.store("u-1", planDocument());
    // The answer takes 100 ms, long enough to see that the cell is still in its slot while the
    // write is under way.
    f.routes.behaviour.insert("PUT", {putStatus, false, 100});
    MapCell *cell = f.open(f.planRef());
    QTRY_VERIFY(!cell->store()->isLoading());
    // A wheel zoom in view mode is a change of the map.
    QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent to the viewport, where a scroll area receives its wheel events. The angle of 120 is one
    // notch of an ordinary wheel.
    QApplication::sendEvent(cell->view()->viewport(), &up);
    QVERIFY(cell->view()->isModified());
    prompter->close = MapPrompter::CloseAnswer(answer);
    QPointer<MapCell> alive = cell;
    cell->close();
    QCOMPARE(prompter->asked.contains("close"), asked);
    // Save closes only once the server has the map.
    if (puts)
        QCOMPARE(f.inSlot(), cell);
    // Well beyond the 100 ms of the PUT, so the answer has been handled and the cell has closed if
    // it was going to.
    QTest::qWait(300);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(!alive || f.inSlot() != cell, closed);
    int sent = 0;
    for (const auto &request : f.routes.received)
        sent += request.first == "PUT";
    QCOMPARE(sent, puts);
}

void TestMapCell::stateKeepsMapAndCamera()
{
    CellFixture f;
    OmMap stream = f.cluster.map("u-s", "Hall");
    stream.setType("stream");
    // Camera maps are kept apart from the plan maps, under the id of their camera: 3 for Hall.
    f.cluster.maps->setStream({{3, stream}});
    const OmCameraRef hall(f.cluster.root(), 0, 3);
    MapCell *cell = f.open(OmMapRef(f.cluster.root(), 0, "u-s", "Hall"), hall);
    const QJsonObject state = cell->saveState().toObject();
    OmMapRef ref;
    ref.fromJson(state.value("mapRef"));
    QCOMPARE(ref.mapId(), QStringLiteral("u-s"));
    QVERIFY(state.contains("cameraRef"));

    MapCell copy(f.cluster.context, nullptr);
    copy.restoreState(state);
    QCOMPARE(copy.cameraRef(), hall);
    QVERIFY(copy.isCameraMap());
    // The connection and the camera's map are both known already, so a restored cell has nothing
    // to wait for.
    QVERIFY(!copy.isWaiting());
    // A state of an older client finds the camera through the map collection.
    QJsonObject old = state;
    // Without this key only the map reference remains. The camera has to be found by looking for
    // u-s among the camera maps, where it is held under the key 3.
    old.remove("cameraRef");
    MapCell older(f.cluster.context, nullptr);
    older.restoreState(old);
    QCOMPARE(older.cameraRef(), hall);
}

void TestMapCell::cameraMapOverVideo()
{
    CellFixture f;
    OmMap stream = f.cluster.map("u-s", "Hall");
    stream.setType("stream");
    f.cluster.maps->setStream({{3, stream}});
    // Position and size are fractions of the video image: the centre of its width, a quarter of
    // its height, and a tenth of each for the size.
    QJsonObject camera = element("camera", "5", 0.5, 0.25);
    camera["width"] = 0.1;
    camera["height"] = 0.1;
    QJsonObject properties = camera["properties"].toObject();
    properties["range"] = 3;
    camera["properties"] = properties;
    f.cluster.camera(f.cluster.cameras, 5).setPlayLiveAllowed(true);
    QJsonArray items{camera};
    for (int i = 0; i < 6; ++i)
        items.append(element("group", QString::number(100 + i), 0.1, 0.1)); // gone from the server
    f.routes.store("u-s", QJsonObject{{"name", "Hall"}, {"type", "stream"}, {"items", items}});
    const OmCameraRef hall(f.cluster.root(), 0, 3);
    MapCell *cell = f.open(OmMapRef(f.cluster.root(), 0, "u-s", "Hall"), hall);
    QVERIFY(cell->modeAction(MapView::EditItems)->isChecked());
    QTRY_VERIFY(!mapItems(cell->view()).isEmpty());
    // The camera and the six groups that no longer exist make 7: the label counts what the
    // document holds, not what can be drawn.
    QCOMPARE(cell->objectsLabel()->text(), QStringLiteral("There are 7 objects associated with this camera."));
    QVERIFY(!cell->view()->isModified());
    auto *viewer = static_cast<StandInViewer *>(cell->viewer());
    QVERIFY(!viewer->urls.isEmpty());

    MapCameraItem *item = nullptr;
    for (MapItem *map : mapItems(cell->view()))
        if (map->type() == MapItem::CameraType)
            item = static_cast<MapCameraItem *>(map);
    QVERIFY(item);
    // Until the video reports its image rectangle there is nothing to scale the fractions by, so
    // the item waits at the origin with a size of 50 by 50.
    QCOMPARE(item->pos(), QPointF(0, 0));
    QCOMPARE(item->rect(), QRectF(0, 0, 50, 50));
    cell->view()->resize(801, 601);
    emit viewer->imageRectChanged(QRect(80, 0, 640, 480));
    // The scene is half the size of the view, rounded down: 801 by 601 gives 400 by 300.
    QCOMPARE(cell->view()->sceneRect(), QRectF(0, 0, 400, 300));
    // The image is 640 by 480 and starts 80 from the left edge, so x is 80 + 0.5 * 640 = 400 and y
    // is 0.25 * 480 = 120.
    QCOMPARE(item->pos(), QPointF(400, 120));
    QCOMPARE(item->rect(), QRectF(0, 0, 64, 48));
    // The range is stored as a multiple of the item's width, which is 0.1 * 640 = 64, so 3 becomes
    // 192.
    QCOMPARE(item->range(), 192.0);
    // A rectangle turned inside out is ignored.
    emit viewer->imageRectChanged(QRect(QPoint(100, 0), QPoint(10, 10)));
    QCOMPARE(item->pos(), QPointF(400, 120));

    // The objects go back relative to the image.
    QVERIFY(cell->saveMap());
    QTRY_VERIFY(!cell->store()->isWriting());
    const QJsonObject sent = lastSent(f.routes, "PUT");
    QVERIFY(!sent.contains("type"));
    // The camera was first in the document and is still first. Its values are fractions again, so
    // they do not depend on the size the video had when it was saved.
    const QJsonObject written = sent["items"].toArray().first().toObject();
    QCOMPARE(written["posX"].toDouble(), 0.5);
    QCOMPARE(written["posY"].toDouble(), 0.25);
    QCOMPARE(written["properties"]["range"].toDouble(), 3.0);
    // The six groups without a counterpart on the server are written back too.
    QCOMPARE(sent["items"].toArray().size(), 7);
    // A camera map stays in its edit mode after a save, whereas a plan map returns to view only.
    QCOMPARE(cell->modeAction(MapView::EditItems)->isChecked(), true);
}

// The server's connection is replaced (a new password saved) while a camera's objects show over
// its video: the cell lets go of the old connection, waits for the new one's maps, then loads the
// map and plays the video there.
void TestMapCell::takesUpItsMapOnTheNewConnection()
{
    CellFixture f;
    OmMap stream = f.cluster.map("u-s", "Hall");
    stream.setType("stream");
    f.cluster.maps->setStream({{3, stream}});
    f.routes.store("u-s", QJsonObject{{"name", "Hall"}, {"type", "stream"}, {"items", QJsonArray{element("camera", "5", 0.5, 0.25)}}});
    const OmCameraRef hall(f.cluster.root(), 0, 3);
    MapCell *cell = f.open(OmMapRef(f.cluster.root(), 0, "u-s", "Hall"), hall);
    QTRY_VERIFY(!mapItems(cell->view()).isEmpty());
    QTRY_VERIFY(!cell->store()->isLoading());
    auto *viewer = static_cast<StandInViewer *>(cell->viewer());
    QVERIFY(!viewer->urls.isEmpty());
    // The loads so far, so that exactly one more can be demanded from the new connection.
    const qsizetype loads = f.http.requests("/api/v1.2/maps/u-s").size();

    QPointer<FakeConnection> old = f.cluster.master;
    // Made from the context's own server record, so the root id is the same and the references
    // held by the cell still apply.
    auto *next = new FakeConnection(f.cluster.context->server());
    next->forwardTo(f.http.url());
    next->addCamera(3, QStringLiteral("Hall"));
    auto *maps = new MapMaps(next);
    // The collection is there but lists no map yet, which is what the cell has to wait for.
    next->setCollection<OmMaps>(maps);
    f.cluster.context->adoptConnection(next);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The old connection is really deleted, so any pointer to it that the cell had kept would now
    // be invalid.
    QVERIFY(!old);
    QVERIFY(cell->isWaiting());
    // Entries found later can then only come from the new connection.
    viewer->urls.clear();

    OmMap again(next);
    again.setUuid("u-s");
    again.setName("Hall");
    again.setType("stream");
    maps->setStream({{3, again}});
    QVERIFY(!cell->isWaiting());
    QTRY_COMPARE(f.http.requests("/api/v1.2/maps/u-s").size(), loads + 1);
    QTRY_VERIFY(!cell->store()->isLoading());
    QVERIFY(!mapItems(cell->view()).isEmpty());
    QVERIFY(!viewer->urls.isEmpty());
}

// A new camera map of a camera of node 2, the connection replaced: the new one lists its nodes
// only later. The cell waits for the node and then plays the camera's video, without being
// opened again.
void TestMapCell::waitsForTheCameraNodeOfANewConnection()
{
    CellFixture f;
    // The camera belongs to node 2 while the new map belongs to the master, so the cell depends on
    // both.
    const OmCameraRef shed(f.cluster.root(), 2, 3);
    MapCell *cell = f.open(OmMapRef(f.cluster.root(), 0, QString(), QString()), shed);
    auto *viewer = static_cast<StandInViewer *>(cell->viewer());
    QVERIFY(!viewer->urls.isEmpty());

    auto *next = new FakeConnection(f.cluster.context->server());
    next->forwardTo(f.http.url());
    f.cluster.context->adoptConnection(next);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    viewer->urls.clear();
    // The map has no uuid and hence needs no list of maps; what is missing is only node 2 with its
    // camera.
    QVERIFY(cell->isWaiting());

    next->addNode(QStringLiteral("Node"), 2, [](FakeConnection *node) { node->addCamera(3, QStringLiteral("Shed")); });
    QVERIFY(!cell->isWaiting());
    QVERIFY(!viewer->urls.isEmpty());
    // Shed is camera 3 of the node. The title Hall would mean that camera 3 of the master had been
    // taken instead.
    QCOMPARE(cell->title(), QStringLiteral(" Shed"));
}

void TestMapCell::newCameraMapIsCreatedOnce()
{
    CellFixture f;
    const OmCameraRef hall(f.cluster.root(), 0, 3);
    MapCell *cell = f.open(OmMapRef(f.cluster.root(), 0, QString(), QString()), hall);
    QCOMPARE(cell->title(), QStringLiteral(" Hall"));
    QVERIFY(cell->saveMap());
    QTRY_VERIFY(!cell->store()->isWriting());
    // Creating the map sends its type and camera, and the name is that of the camera instead of an
    // answer from the prompter, whose text is empty.
    const QJsonObject first = f.routes.received.first().second;
    QCOMPARE(f.routes.received.first().first, QByteArray("POST"));
    QCOMPARE(first.value("type").toString(), QStringLiteral("stream"));
    QCOMPARE(first.value("cameraId").toInt(), 3);
    QCOMPARE(first.value("name").toString(), QStringLiteral("Hall"));
    QCOMPARE(first.value("backgrounds").toArray().size(), 0);
    QCOMPARE(cell->mapRef().mapId(), QStringLiteral("u-new-1"));
    QVERIFY(cell->modeAction(MapView::EditItems)->isChecked());
    QVERIFY(cell->saveMap());
    QTRY_VERIFY(!cell->store()->isWriting());
    // The cell kept the uuid from the first answer, so the second save updates that map and leaves
    // out the type and the camera.
    QCOMPARE(f.routes.received.last().first, QByteArray("PUT"));
    QVERIFY(!f.routes.received.last().second.contains("type"));
    QVERIFY(!f.routes.received.last().second.contains("cameraId"));
}

void TestMapCell::factoryBindsCameraThenMap()
{
    CellFixture f;
    const OmCameraRef hall(f.cluster.root(), 0, 3);
    Cell *cell = CellFactory::make(9, f.cluster.context, &f.group);
    // The camera is bound first. When the empty map reference follows, the cell knows that it
    // stands for a new camera map and chooses the matching mode.
    QVERIFY(CellFactory::bind(cell, QVariant::fromValue(hall)));
    QVERIFY(CellFactory::bind(cell, QVariant::fromValue(OmMapRef(f.cluster.root(), 0, QString(), QString()))));
    auto *map = qobject_cast<MapCell *>(cell);
    QVERIFY(map && map->isCameraMap());
    QCOMPARE(map->cameraRef(), hall);
    QVERIFY(map->modeAction(MapView::EditItems)->isChecked());
    // A value that is neither a camera nor a map is turned down.
    QVERIFY(!CellFactory::bind(cell, QVariant(5)));
    delete cell;
}

void TestMapCell::overlayFollowsCameraMap()
{
    CellFixture f;
    f.routes.store("u-s", QJsonObject{{"name", "Hall"}, {"items", QJsonArray{element("group", "4", 0.5, 0.5)}}});
    // Declared before the overlay, so the overlay is destroyed first. In the other order the
    // holder would delete it as its child although it lives on the stack.
    QWidget holder;
    MapOverlay overlay(f.cluster.context, nullptr, nullptr, &holder);
    overlay.setCamera(OmCameraRef(f.cluster.root(), 0, 3));
    QVERIFY(overlay.mapRef().mapId().isEmpty());
    // Watched only after the camera is set, so the single change counted below is the arrival of
    // the camera's map.
    QSignalSpy changed(&overlay, &MapOverlay::mapRefChanged);
    QVERIFY(overlay.view()->isVideoOverlay());
    OmMap stream = f.cluster.map("u-s", "Hall");
    stream.setType("stream");
    f.cluster.maps->setStream({{3, stream}});
    QCOMPARE(overlay.mapRef().mapId(), QStringLiteral("u-s"));
    QCOMPARE(changed.count(), 1);
    QTRY_COMPARE(mapItems(overlay.view()).size(), 1);
    overlay.setImageRect(QRect(0, 0, 200, 100));
    // The group is stored at 0.5, 0.5, which on an image of 200 by 100 is the point 100, 50.
    QCOMPARE(mapItems(overlay.view()).first()->pos(), QPointF(100, 50));
    QCOMPARE(overlay.view()->mode(), int(MapView::ViewOnly));
    // The camera's map gone: its objects go too.
    f.cluster.maps->setStream({});
    QVERIFY(mapItems(overlay.view()).isEmpty());
}

void TestMapCell::overlayDropsTheMapOfAnEarlierCamera()
{
    CellFixture f;
    f.routes.store("u-s", QJsonObject{{"name", "Hall"}, {"items", QJsonArray{element("group", "4", 0.5, 0.5)}}});
    // The answer for camera 3 is held back, so it is still on its way when the camera changes.
    f.routes.behaviour["GET"].delayMs = 300;
    OmMap stream = f.cluster.map("u-s", "Hall");
    stream.setType("stream");
    f.cluster.maps->setStream({{3, stream}});
    QWidget holder;
    MapOverlay overlay(f.cluster.context, nullptr, nullptr, &holder);
    overlay.setCamera(OmCameraRef(f.cluster.root(), 0, 3));
    QCOMPARE(overlay.mapRef().mapId(), QStringLiteral("u-s"));
    // Camera 5 has no map; the answer for camera 3's map comes afterwards.
    overlay.setCamera(OmCameraRef(f.cluster.root(), 0, 5));
    QVERIFY(overlay.mapRef().mapId().isEmpty());
    // More than twice the delay, so the late answer has come. It must not put the objects of
    // camera 3 over the video of camera 5.
    QTest::qWait(700);
    QVERIFY(mapItems(overlay.view()).isEmpty());
}

void TestMapCell::backgroundFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("warning");
    // The type of the image as it is sent to the server, detected from its bytes. Empty when the
    // file is refused.
    QTest::addColumn<QString>("savedAs");
    QImage blue(4, 3, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QBuffer png, jpeg;
    png.open(QIODevice::WriteOnly);
    blue.save(&png, "PNG");
    jpeg.open(QIODevice::WriteOnly);
    blue.save(&jpeg, "JPG");
    // Zero bytes after the end of a PNG do not disturb its decoding, so the file can be filled up
    // to exactly 3 * 1024 * 1024 = 3145728 bytes. That size is still accepted; the next row adds
    // one byte and is not.
    const QByteArray atLimit = png.data() + QByteArray(3145728 - png.data().size(), '\0');
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='6'>"
                           "<rect width='8' height='6' fill='red'/></svg>";
    const QString none;
    QTest::newRow("png") << png.data() << "a.png" << none << "image/png";
    QTest::newRow("png of 3 MiB") << atLimit << "big.png" << none << "image/png";
    QTest::newRow("one byte more") << atLimit + QByteArray(1, '\0') << "bigger.png"
                                   << "Size limit reached: The selected file is too large (max size is 3 megabytes)" << none;
    // The content decides and not the ending of the name: a JPEG named .png stays a JPEG, while
    // text named .jpg is refused.
    QTest::newRow("jpeg named png") << jpeg.data() << "photo.png" << none << "image/jpeg";
    QTest::newRow("text named jpg") << QByteArray("just text") << "notes.jpg"
                                    << "Image error: An error occured while reading the image file" << none;
    // A vector image is not stored as such but drawn into a PNG.
    QTest::newRow("svg rasterised") << svg << "plan.svg" << none << "image/png";
    QTest::newRow("gif refused") << gifBytes << "anim.png" << "Image error: An error occured while reading the image file" << none;
}

void TestMapCell::backgroundFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, warning);
    QFETCH(QString, savedAs);
    QTemporaryDir dir;
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing writes out what is buffered, so the cell reads the whole file.
    file.close();
    CellFixture f;
    f.routes.store("u-1", QJsonObject{{"name", "Plan"}});
    MapCell *cell = f.open(f.planRef());
    QTRY_VERIFY(!cell->store()->isLoading());
    cell->modeAction(MapView::EditBackgrounds)->trigger();
    prompter->file = file.fileName();
    // The expected log line has to be announced before the call that causes it, and the test fails
    // if it does not come. A file that is too large is refused without it.
    if (warning.startsWith("Image error"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("MapBackgroundItem is null or mimetype is invalid.*"));
    cell->addBackground();
    QCOMPARE(prompter->warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
    QCOMPARE(mapItems(cell->view()).size(), savedAs.isEmpty() ? 0 : 1);
    if (savedAs.isEmpty())
        return;
    QVERIFY(cell->view()->isModified());
    QVERIFY(cell->saveMap());
    QTRY_VERIFY(!cell->store()->isWriting());
    const QJsonArray backgrounds = f.routes.received.last().second["backgrounds"].toArray();
    QCOMPARE(backgrounds.size(), 1);
    // Checks the bytes that were sent, not the item on the screen: they must have the expected
    // type and still decode as an image.
    const QByteArray stored = QByteArray::fromBase64(backgrounds.first()["image"].toString().toLatin1());
    QCOMPARE(QMimeDatabase().mimeTypeForData(stored).name(), savedAs);
    QVERIFY(!QImage::fromData(stored).isNull());
}

void TestMapCell::stacking_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("order");
    // P2 starts in the middle of three, so one step and the whole way lead to the same order in
    // either direction.
    QTest::newRow("bring forward") << "Bring forward" << "P1 P3 P2";
    QTest::newRow("send backward") << "Send backward" << "P2 P1 P3";
    QTest::newRow("bring to front") << "Bring to front" << "P1 P3 P2";
    QTest::newRow("send to back") << "Send to back" << "P2 P1 P3";
}

static QString orderOf(MapView *view)
{
    QStringList names;
    // Only groups with a z value of 0 are listed, so the camera and its preset stay out, and a
    // command that changed the z value of a group would make it vanish from the result.
    for (MapItem *item : mapItems(view))
        if (item->type() == MapItem::GroupType && item->zValue() == 0)
            names << item->name();
    return names.join(' ');
}

// Replaces the groups of the cluster with P1, P2 and P3, adds them in this order with equal z
// values, so that only their order of insertion decides the stacking, and returns P2.
static MapItem *stackedGroups(MapCluster &cluster, MapView *view)
{
    cluster.groups->set({{1, cluster.group(1, "P1")}, {2, cluster.group(2, "P2")}, {3, cluster.group(3, "P3")}});
    MapItem *current = nullptr;
    for (int id : {1, 2, 3}) {
        auto *item = view->addItem(new MapGroupItem(cluster.context, view->renderer(), OmGroupRef(cluster.root(), 0, id)));
        item->setZValue(0);
        if (id == 2)
            current = item;
    }
    // An item of another z value, and a child of equal z elsewhere, take no part.
    auto *camera = static_cast<MapCameraItem *>(
        view->addItem(new MapCameraItem(cluster.context, view->renderer(), OmCameraRef(cluster.root(), 0, 3))));
    camera->setZValue(0.5);
    view->addPresetItem(camera, Preset("p1", "Door"))->setZValue(0);
    return current;
}

void TestMapCell::stacking()
{
    QFETCH(QString, command);
    QFETCH(QString, order);
    CellFixture f;
    MapCell *cell = f.open(OmMapRef(f.cluster.root(), 0, QString(), QString()));
    cell->modeAction(MapView::EditItems)->trigger();
    // The mosaic is never shown, so its scene is not active and would not give an item the focus.
    // The event activates it by hand.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(cell->view()->scene(), &activate);
    MapItem *p2 = stackedGroups(f.cluster, cell->view());
    QCOMPARE(orderOf(cell->view()), QStringLiteral("P1 P2 P3"));
    QVERIFY(menuAction(cell, command));
    // Without a current item the command must change nothing.
    menuAction(cell, command)->trigger();
    QCOMPARE(orderOf(cell->view()), QStringLiteral("P1 P2 P3")); // no current item yet
    cell->view()->scene()->setFocusItem(p2, Qt::MouseFocusReason);
    QCOMPARE(cell->view()->currentItem(), p2);
    // Cleared here so that the modified mark checked afterwards comes from the stacking command.
    cell->view()->setModified(false);
    menuAction(cell, command)->trigger();
    QCOMPARE(orderOf(cell->view()), order);
    QVERIFY(cell->view()->isModified());
    // From the preset, among siblings of its own: every command ends.
    cell->view()->scene()->setFocusItem(mapItems(cell->view()).last(), Qt::MouseFocusReason);
    for (const QString &other : {"Bring forward", "Send backward", "Bring to front", "Send to back"})
        menuAction(cell, other)->trigger();
    // The preset is the camera's only child and has no sibling to move past, so the groups keep
    // the order of the row.
    QCOMPARE(orderOf(cell->view()), order);
}

void TestMapCell::stackingSurvivesSaveAndLoad()
{
    CellFixture f;
    f.routes.store("u-1", QJsonObject{{"name", "Plan"}});
    MapCell *cell = f.open(f.planRef());
    QTRY_VERIFY(!cell->store()->isLoading());
    cell->modeAction(MapView::EditItems)->trigger();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(cell->view()->scene(), &activate);
    MapItem *p2 = stackedGroups(f.cluster, cell->view());
    cell->view()->scene()->setFocusItem(p2, Qt::MouseFocusReason);
    QCOMPARE(cell->view()->currentItem(), p2);
    // P2 moves above P3. The z values stay equal, so the saved document has to carry the order by
    // itself for the new cell below to show it.
    cell->view()->bringForward();
    QVERIFY(cell->saveMap());
    QTRY_VERIFY(!cell->store()->isWriting());
    MapCell *again = f.open(f.planRef());
    QTRY_VERIFY(!mapItems(again->view()).isEmpty());
    QCOMPARE(orderOf(again->view()), QStringLiteral("P1 P3 P2"));
}

void TestMapCell::grid_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<QList<int>>>("rows");
    // The numbers are the cells of the mosaic, row by row; a number that is repeated is a cell
    // that spans several columns.
    QTest::newRow("2") << 2 << QList<QList<int>>{{0, 1}};
    QTest::newRow("3") << 3 << QList<QList<int>>{{0, 1, 2}};
    QTest::newRow("4") << 4 << QList<QList<int>>{{0, 1}, {2, 3}};
    // From two columns for 4 and 5 cells the grid goes to three for 7 and more. The last cell
    // takes what is left of its row: the fifth spans both columns here, and with 11 the last one
    // covers two of three.
    QTest::newRow("5") << 5 << QList<QList<int>>{{0, 1}, {2, 3}, {4, 4}};
    QTest::newRow("7") << 7 << QList<QList<int>>{{0, 1, 2}, {3, 4, 5}, {6, 6, 6}};
    QTest::newRow("10") << 10 << QList<QList<int>>{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 9, 9}};
    QTest::newRow("11") << 11 << QList<QList<int>>{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 10}};
}

void TestMapCell::grid()
{
    QFETCH(int, n);
    QFETCH(QList<QList<int>>, rows);
    QCOMPARE(MapCell::gridFor(n), Layout(rows));
}

void TestMapCell::openPaths()
{
    CellFixture f;
    f.routes.store("u-1", planDocument());
    MapCell *cell = f.open(f.planRef());
    QTRY_VERIFY(!mapItems(cell->view()).isEmpty());
    MapCameraItem *camera = nullptr;
    MapItem *link = nullptr;
    MapItem *group = nullptr;
    // The cameras are told apart by their id, since the document names several and only camera 3
    // exists in the cluster.
    for (MapItem *item : mapItems(cell->view())) {
        if (item->type() == MapItem::CameraType && static_cast<MapCameraItem *>(item)->cameraRef.cameraId() == 3)
            camera = static_cast<MapCameraItem *>(item);
        if (item->type() == MapItem::MapType)
            link = item;
        if (item->type() == MapItem::GroupType)
            group = item;
    }
    QVERIFY(camera && link && group);
    // In an edit mode the items' requests are ignored; a group is not opened in the cell.
    cell->modeAction(MapView::EditItems)->trigger();
    // Emitting the view's signal stands for an item asking to be opened.
    emit cell->view()->openInCell(camera);
    QCOMPARE(f.inSlot(), cell);
    cell->modeAction(MapView::ViewOnly)->trigger();
    emit cell->view()->openInCell(group);
    QCOMPARE(f.inSlot(), cell);

    emit cell->view()->openInCell(link);
    auto *linked = qobject_cast<MapCell *>(f.inSlot());
    QVERIFY(linked && linked != cell);
    // The map that takes over the slot also takes over whether the cell can be focused.
    QCOMPARE(linked->isFocusable(), cell->isFocusable());
    QCOMPARE(linked->mapRef().mapId(), QStringLiteral("u-2"));

    // A camera opens live, or in the recordings with a time.
    MapCell *map = f.open(f.planRef());
    QTRY_VERIFY(!mapItems(map->view()).isEmpty());
    // The camera has to be looked up again: the earlier item belongs to the scene of the first
    // cell, which has left its slot.
    for (MapItem *item : mapItems(map->view()))
        if (item->type() == MapItem::CameraType && static_cast<MapCameraItem *>(item)->cameraRef.cameraId() == 3)
            camera = static_cast<MapCameraItem *>(item);
    emit map->view()->openInCell(camera);
    auto *live = dynamic_cast<StandInCameraCell *>(f.inSlot());
    QVERIFY(live);
    QCOMPARE(live->type(), 1);
    QCOMPARE(live->ref, camera->cameraRef);

    OmCameraRef timed(f.cluster.root(), 0, 3);
    // A reference with a time leads back to the recordings, type 5, where one without leads to the
    // live picture, type 1.
    timed.setHasTime(true);
    MapCell *objects = f.open(OmMapRef(f.cluster.root(), 0, QString(), QString()), timed);
    objects->returnToCamera();
    QCOMPARE(f.inSlot()->type(), 5);
}

void TestMapCell::openSelectedCameras()
{
    CellFixture f;
    f.cluster.camera(f.cluster.cameras, 5).setPlayLiveAllowed(true);
    MapCell *cell = f.open(OmMapRef(f.cluster.root(), 0, QString(), QString()));
    cell->modeAction(MapView::ViewOnly)->trigger();
    MapView *view = cell->view();
    auto *hall = static_cast<MapCameraItem *>(view->addItem(new MapCameraItem(f.cluster.context, view->renderer(), OmCameraRef(f.cluster.root(), 0, 3))));
    auto *garage = static_cast<MapCameraItem *>(view->addItem(new MapCameraItem(f.cluster.context, view->renderer(), OmCameraRef(f.cluster.root(), 0, 5))));
    auto *screen = view->addItem(new MapScreenItem(f.cluster.context, view->renderer(), OmScreenRef(f.cluster.root(), 0, 7)));
    // Only Hall and the screen are selected. Garage is not, but it is the camera that asks.
    hall->setSelected(true);
    screen->setSelected(true);
    // The asking camera joins the selected ones; the screen is left out.
    emit view->openCams(garage, false);
    const GroupContent content = f.group.content();
    QCOMPARE(content.layout(), Layout(QList<QList<int>>{{0, 1}}));
    QCOMPARE(content.levels().size(), 1);
    QCOMPARE(content.levels().first().count(), 2);
    // The selected camera comes first and the asking one after it.
    QCOMPARE(content.levels().first().itemAt(1).option(CellOption::Content).value<OmCameraRef>(), garage->cameraRef);
    QCOMPARE(content.levels().first().itemAt(0).option(CellOption::Type).toInt(), 1);
}

void TestMapCell::commandsMenu()
{
    CellFixture f;
    // Gate (9) is on the master and Siren (2) on node 2, so the menu has commands of both to list.
    f.cluster.nodeCommands->set({{2, f.cluster.command(2, "Siren", f.cluster.node)}});
    MapCell *cell = f.open(OmMapRef(f.cluster.root(), 0, QString(), QString()));
    cell->modeAction(MapView::EditItems)->trigger();
    cell->updateUi();
    QStringList texts;
    // Sections are separators in the menu, so they are shown by a fixed word here; the comparison
    // then covers the grouping as well as the order.
    for (QAction *action : cell->commandsMenu()->actions())
        texts << (action->isSeparator() ? "[section]" : action->text());
    QCOMPARE(texts, QStringList({"[section]", "Gate", "[section]", "Siren"}));
    QVERIFY(cell->commandsMenu()->menuAction()->isEnabled());

    // The command goes in the middle of the scene, unlocked, and marks the map modified.
    cell->view()->setSceneRect(0, 0, 400, 200);
    cell->view()->setModified(false);
    // Entry 0 is the heading of the first section, so entry 1 is Gate.
    cell->commandsMenu()->actions().at(1)->trigger();
    QList<MapItem *> added = mapItems(cell->view());
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first()->type(), int(MapItem::CommandType));
    // Half of the scene of 400 by 200.
    QCOMPARE(added.first()->pos(), QPointF(200, 100));
    QVERIFY(!added.first()->isLocked());
    QVERIFY(cell->view()->isModified());

    // A map stored on a node lists that node's commands alone.
    MapCell *onNode = f.open(OmMapRef(f.cluster.root(), 2, QString(), QString()));
    onNode->updateUi();
    texts.clear();
    for (QAction *action : onNode->commandsMenu()->actions())
        texts << (action->isSeparator() ? "[section]" : action->text());
    QCOMPARE(texts, QStringList({"[section]", "Siren"}));
}

void TestMapCell::contrastRemembered()
{
    TestProfile profile;
    CellFixture f;
    // The profile has to list this server, because the setting of the map is kept in the server's
    // record there.
    OmServerList servers;
    servers.append(f.cluster.context->server());
    profile.set(ProfileSettings::Servers, QVariant::fromValue(servers));
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    f.routes.store("u-1", QJsonObject{{"name", "Plan"}, {"backgrounds", QJsonArray{QJsonObject{{"image", base64Of(red, "PNG")}}}}});
    MapCell *cell = f.open(f.planRef());
    QTRY_VERIFY(!mapItems(cell->view()).isEmpty());
    // Contrast is on for a map that has no setting yet, and its background is dimmed accordingly.
    QVERIFY(cell->contrastAction()->isChecked());
    QVERIFY(mapItems(cell->view()).first()->dimmed);
    cell->contrastAction()->trigger();
    QVERIFY(!mapItems(cell->view()).first()->dimmed);
    QCOMPARE(f.cluster.context->server().mapInfo("u-1").contrasted, false);
    // The context's record changes at once, while the profile is written after a delay, so this
    // has to be waited for.
    QTRY_VERIFY(profile.saveRequests() > 0);
    const OmServerList saved = profile.settings()->valueAs<OmServerList>(ProfileSettings::Servers);
    QCOMPARE(saved.first().mapInfo("u-1").contrasted, false);
    // The next load of that map opens with its own setting, and writes nothing.
    const int writes = profile.saveRequests();
    MapCell *again = f.open(f.planRef());
    QTRY_VERIFY(!mapItems(again->view()).isEmpty());
    QVERIFY(!again->contrastAction()->isChecked());
    QVERIFY(!mapItems(again->view()).first()->dimmed);
    // Longer than the delay of a save, so that a write caused by merely loading the map would have
    // been counted.
    QTest::qWait(Context::SaveServerDelayMs + 100);
    QCOMPARE(profile.saveRequests(), writes);
}

void TestMapCell::newWindowHoldsCopy()
{
    TestProfile profile;
    CellFixture f;
    f.routes.store("u-1", planDocument());
    MapCell *cell = f.open(f.planRef());
    QTRY_VERIFY(!mapItems(cell->view()).isEmpty());
    const int before = int(profile.shell().windows.size());
    TestServer::connectSharedContext(cell->context()->server());
    cell->onNewWindowTriggered();
    QCOMPARE(int(profile.shell().windows.size()), before + 1);
    MainWindow *window = profile.shell().windows.last();
    QCOMPARE(window->size(), QSize(640, 360));
    auto *copy = window->findChild<MapCell *>();
    QVERIFY(copy && copy != cell);
    QCOMPARE(copy->mapRef(), cell->mapRef());
    // Bound once although its state was restored twice.
    QTRY_VERIFY(!mapItems(copy->view()).isEmpty());
    QTRY_VERIFY(!copy->store()->isLoading());
    // If the second restoring had added the items again, the copy would hold more of them than the
    // cell it came from.
    QCOMPARE(mapItems(copy->view()).size(), mapItems(cell->view()).size());
    // The window belongs to the test and is deleted before the fixture and the profile that it
    // uses go out of scope.
    delete window;
}

// The .moc file has to be included here because two classes in this source file carry Q_OBJECT.
OM_TEST_MAIN(TestMapCell)
#include "tst_mapcell.moc"
