#include "fakeconnection.h"
#include "legacygroups.h"
#include "legacyscreens.h"
#include "omtest.h"
#include "v12groups.h"
#include "v12maps.h"
#include "v1screens.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QApplication>
#include <QUrlQuery>
#include <QSignalSpy>
#include <QtTest>

namespace {

OmServer record(const QString &url)
{
    OmServer server;
    server.setName(QStringLiteral("solo"));
    server.setUrl(QUrl(url));
    return server;
}

// Keeps the body of every request, which the fake connection does not record.
class RecordingConnection : public FakeConnection
{
public:
    using FakeConnection::FakeConnection;
    QNetworkReply *request(const QUrl &url, const QString &method, const QByteArray &body, const QString &type,
                           QObject *receiver, const char *member) override
    {
        bodies << body;
        return FakeConnection::request(url, method, body, type, receiver, member);
    }
    QList<QByteArray> bodies;
};

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

LevelItem item(int pos, const QHash<int, QVariant> &options)
{
    LevelItem result;
    result.setPos(pos);
    result.setOptions(options);
    return result;
}

} // namespace

class TestGroups : public QObject
{
    Q_OBJECT

private slots:
    void v1ElementsBecomeCells()
    {
        FakeConnection connection(record("https://op:secret@wall.example:8443/"));
        V1Groups groups(&connection, nullptr);
        const QJsonArray elements{
            QJsonObject{{"type", "c"}, {"mode", "v"}, {"position", 1}, {"cameraId", 4}, {"serverId", 2},
                        {"quality", 2}, {"keepRatio", true}, {"showMenu", true}},
            QJsonObject{{"type", "c"}, {"mode", "x"}, {"position", 2}, {"cameraId", 4}, {"quality", 7}},
            QJsonObject{{"type", "f"}, {"url", "videos:night shift.mp4"}, {"position", 3}},
            QJsonObject{{"type", "f"}, {"url", "http://elsewhere/"}, {"position", 4}},
        };
        const QJsonObject group{{"id", 9}, {"name", "Hall"}, {"rows", 2}, {"cols", 3}, {"pushMode", true},
                                {"layout", QJsonArray{QJsonArray{0, 1, 2}, QJsonArray{3, 3, 4}}},
                                {"levels", QJsonArray{QJsonObject{{"name", "L"}, {"duration", 5}, {"elements", elements}}}}};
        connection.answer("/api/v1/groups", {200, json({{"groups", QJsonArray{group}}})});
        QSignalSpy spy(&groups, &OmGroups::updated);
        groups.fetch();
        groups.fetch();
        QVERIFY(spy.wait(2000));
        QCOMPARE(connection.requests.count(), 1);
        const OmGroup read = groups.get(9, -1);
        QCOMPARE(read.defaultLevelDuration(), 10);
        QCOMPARE(read.layout().cell(2, 1), 4);
        const Level level = read.levels().value(0);
        QCOMPARE(level.count(), 4);
        const LevelItem live = level.itemAt(0);
        QCOMPARE(live.option(0).toInt(), 11); // push mode
        QCOMPARE(live.option(1).toInt(), 1);
        QCOMPARE(live.option(5).toBool(), false);
        QCOMPARE(live.option(4).value<OmCameraRef>(), OmCameraRef(connection.rootId(), 2, 4));
        const LevelItem odd = level.itemAt(1);
        QVERIFY(!odd.hasOption(0));
        QCOMPARE(odd.option(1).toInt(), 0);
        QCOMPARE(odd.option(5).toBool(), true);
        const QUrl file = level.itemAt(2).option(4).toUrl();
        QCOMPARE(level.itemAt(2).option(0).toInt(), 8);
        QCOMPARE(file.scheme(), QString("https"));
        QCOMPARE(file.port(), 8443);
        QVERIFY(file.userInfo().isEmpty());
        QCOMPARE(file.path(), QString("/flash/videos/night shift.mp4"));
        QCOMPARE(level.itemAt(3).pos(), 0);
        QCOMPARE(level.itemAt(3).options().keys(), QList<int>{5});
    }

    void oversizedLayoutIsRefused()
    {
        const Layout layout = OmGroups::readLayout(100000, 100000, QJsonArray{});
        QVERIFY(layout.isEmpty());
        QCOMPARE(OmGroups::readLayout(3, 2, QJsonArray{QJsonArray{1, 2, 3, 9}}).cell(2, 0), 3);
    }

    void legacyListIsUnwrapped()
    {
        FakeConnection connection(record("http://old.example/"));
        LegacyGroups groups(&connection, nullptr);
        const QJsonObject group{{"id_grp", 4}, {"name", "Old"}, {"rows", 3}, {"cols", 3},
                                {"levels", QJsonArray{QJsonObject{{"elements", QJsonArray{
                                    QJsonObject{{"type", "cam"}, {"mode", "a"}, {"position", 2},
                                                {"id_srv", 1}, {"id_elt", 7}, {"ratio", true}}}}}}}};
        const QByteArray body = QByteArray(54, ' ') + json({{"g4", group}}) + QByteArray(10, ';');
        OmGroupMap read;
        QVERIFY(groups.parse(body, read));
        QCOMPARE(read.value(4).layout().width(), 3);
        QCOMPARE(read.value(4).rows(), 2);
        const LevelItem it = read.value(4).levels().value(0).itemAt(0);
        QCOMPARE(it.option(0).toInt(), 2);
        QCOMPARE(it.pos(), 2);
        QVERIFY(!groups.parse(QByteArray(64, ' '), read));
    }

    // A failed or garbled answer must not read as "the server has no groups".
    void failedFetchKeepsTheGroups_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("error");
        QTest::newRow("server error") << 500 << QByteArray("{\"groups\":[]}") << int(QNetworkReply::InternalServerError);
        QTest::newRow("error page") << 200 << QByteArray("<html>") << int(QNetworkReply::NoError);
        QTest::newRow("no array") << 200 << QByteArray("{}") << int(QNetworkReply::NoError);
    }
    void failedFetchKeepsTheGroups()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, error);
        FakeConnection connection(record("http://v1.example/"));
        V1Groups groups(&connection, nullptr);
        QSignalSpy spy(&groups, &OmGroups::updated);
        connection.answer("/api/v1/groups", {200, json({{"groups", QJsonArray{QJsonObject{{"id", 3}}}}})});
        groups.fetch();
        QVERIFY(spy.wait(2000));
        connection.answer("/api/v1/groups", {status, body, QNetworkReply::NetworkError(error)});
        groups.fetch();
        QTRY_COMPARE(connection.requests.count(), 2);
        QTest::qWait(20);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(groups.count(), 1);
        connection.answer("/api/v1/groups", {200, json({{"groups", QJsonArray{}}})});
        groups.fetch();
        QVERIFY(spy.wait(2000));
        QCOMPARE(spy.last().at(2).value<OmGroupMap>().keys(), QList<int>{3});
    }

    // A save writes back every item the group holds, whether or not its camera is loaded.
    void saveWritesEveryItem()
    {
        RecordingConnection connection(record("http://v12.example/"));
        V12Groups groups(&connection, nullptr);
        OmGroup group(&connection);
        group.setId(7);
        group.setName("Dock");
        group.setLayout(Layout(3, 2));
        Level level;
        const QVariant camera = QVariant::fromValue(OmCameraRef(connection.rootId(), 2, 5));
        level.addItem(item(0, {{0, 11}, {1, 0}, {4, camera}}));
        level.addItem(item(3, {{0, 5}, {4, camera}, {5, true}}));
        level.addItem(item(5, {{0, 8}, {2, true}, {4, QUrl("http://v12.example/flash/videos/a b.mp4")}}));
        group.addLevel(level);
        connection.answer("/api/v1.2/groups/7", {200, json({{"group", QJsonObject{{"id", 7}, {"name", "Dock"}}}})});
        OmGroup saved;
        QString error = "unset";
        groups.save(group, this, [&](const OmGroup &g, const QString &e) { saved = g; error = e; });
        QTRY_VERIFY(error != "unset");
        QCOMPARE(error, QString());
        QCOMPARE(saved.id(), 7);
        QCOMPARE(connection.requests.value(0), QString("PUT /api/v1.2/groups/7"));
        const QJsonObject sent = QJsonDocument::fromJson(connection.bodies.value(0)).object().value("group").toObject();
        QCOMPARE(sent.value("id").toInt(), 7);
        QVERIFY(!sent.contains("displayCode"));
        QCOMPARE(sent.value("layout").toArray().size(), 2);
        QCOMPARE(sent.value("layout").toArray().at(0).toArray().size(), 3);
        const QJsonArray elements = sent.value("levels").toArray().at(0).toObject().value("elements").toArray();
        QCOMPARE(elements.size(), 3);
        QCOMPARE(elements.at(0).toObject(), (QJsonObject{{"position", 0}, {"serverId", 2}, {"cameraId", 5},
                                                         {"keepRatio", false}, {"quality", 3}, {"showMenu", true},
                                                         {"type", "c"}, {"mode", "v"}}));
        QCOMPARE(elements.at(1).toObject().value("position").toInt(), 3);
        QCOMPARE(elements.at(1).toObject().value("type").toString(), QString("p"));
        QCOMPARE(elements.at(1).toObject().value("showMenu").toBool(), false);
        QCOMPARE(elements.at(2).toObject(), (QJsonObject{{"position", 5}, {"type", "f"}, {"url", "videos:a b.mp4"},
                                                         {"keepRatio", true}}));
    }

    void saveAndRemoveReportFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("expected");
        QTest::newRow("server message") << 400 << QByteArray("{\"error\":\"Name taken\"}")
                                        << int(QNetworkReply::ProtocolInvalidOperationError) << "Name taken";
        QTest::newRow("no group in reply") << 200 << QByteArray("{}") << int(QNetworkReply::NoError) << "";
    }
    void saveAndRemoveReportFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, error);
        QFETCH(QString, expected);
        RecordingConnection connection(record("http://v12.example/"));
        V12Groups groups(&connection, nullptr);
        connection.answer("/api/v1.2/groups", {status, body, QNetworkReply::NetworkError(error)});
        OmGroup saved(&connection);
        QString text = "unset";
        groups.save(OmGroup(&connection), this, [&](const OmGroup &g, const QString &e) { saved = g; text = e; });
        QTRY_VERIFY(text != "unset");
        QCOMPARE(connection.requests.value(0), QString("POST /api/v1.2/groups"));
        QVERIFY(!QJsonDocument::fromJson(connection.bodies.value(0)).object().value("group").toObject().contains("id"));
        QVERIFY(!text.isEmpty());
        if (!expected.isEmpty())
            QCOMPARE(text, expected);
        QCOMPARE(saved.id(), -1);
    }

    void removeAndLostContext()
    {
        RecordingConnection connection(record("http://v12.example/"));
        V12Groups groups(&connection, nullptr);
        OmGroup group(&connection);
        group.setId(7);
        connection.answer("/api/v1.2/groups/7", {200, {}});
        QString text = "unset";
        groups.remove(group, this, [&](const QString &e) { text = e; });
        QTRY_COMPARE(text, QString());
        QCOMPARE(connection.requests.value(0), QString("DELETE /api/v1.2/groups/7"));
        auto *context = new QObject;
        int calls = 0;
        groups.remove(group, context, [&](const QString &) { ++calls; });
        delete context;
        QTest::qWait(20);
        QCOMPARE(calls, 0);
    }
};

class TestScreens : public QObject
{
    Q_OBJECT

private slots:
    void v1ScreensOnMasterAndNode()
    {
        FakeConnection master(record("http://wall.example/"));
        V1Screens screens(&master, nullptr);
        const QByteArray body = json({{"screens", QJsonArray{
            QJsonObject{{"id", 1}, {"name", "A"}, {"cameraId", QJsonValue()}, {"groupId", 7}, {"serverId", 3}},
            QJsonObject{{"id", 2}, {"cameraId", 4}, {"serverId", 3}, {"displayCode", 12}}}}});
        OmScreenMap read;
        QVERIFY(screens.parse(body, read));
        QVERIFY(read.value(1).cameraRef().isNull());
        QCOMPARE(read.value(1).groupRef(), OmGroupRef(master.rootId(), 3, 7));
        QCOMPARE(read.value(2).cameraRef(), OmCameraRef(master.rootId(), 3, 4));
        QCOMPARE(read.value(2).displayCode(), 12);

        screens.setCamera(OmScreenRef(master.rootId(), 0, 2), OmCameraRef(master.rootId(), 3, 4));
        QCOMPARE(master.requests.value(0), QString("PUT /api/v1/screens/2"));

        FakeConnection other(record("http://node.example/"), 5);
        master.setMaster(&master);
        other.setMaster(&master);
        V1Screens nodeScreens(&other, nullptr);
        OmScreenMap onNode;
        QVERIFY(nodeScreens.parse(body, onNode));
        QCOMPARE(onNode.value(2).cameraRef().nodeId(), 5);
    }

    void v1AssignmentBody()
    {
        RecordingConnection connection(record("http://wall.example/"));
        V1Screens screens(&connection, nullptr);
        screens.setGroup(OmScreenRef(connection.rootId(), 0, 4), OmGroupRef(connection.rootId(), 2, 9));
        QCOMPARE(connection.requests.value(0), QString("PUT /api/v1/screens/4"));
        const QUrlQuery form(QString::fromLatin1(connection.bodies.value(0)));
        QCOMPARE(form.queryItemValue("screen[serverId]"), QString("2"));
        QCOMPARE(form.queryItemValue("screen[cameraId]"), QString("0"));
        QCOMPARE(form.queryItemValue("screen[groupId]"), QString("9"));
    }

    void legacyScreensAndAssignment()
    {
        RecordingConnection connection(record("http://old.example/"));
        LegacyScreens screens(&connection, nullptr);
        OmScreenMap read;
        QVERIFY(screens.parse(R"([{"id_scr":4.9,"name":"Wall"},{"id_scr":"6"}])", read));
        QCOMPARE(read.keys(), (QList<int>{0, 4}));
        QVERIFY(!screens.parse("<html>", read));
        screens.setScreen(4, -1, 3, 0);
        QCOMPARE(connection.bodies.value(0), QByteArray("req=screen&id=4&srv=-1&cam=3&grp=0"));
        QCOMPARE(connection.requests.value(0), QString("POST /lib/php/action.php"));
    }

    void refetchAnnouncesOnlyChanges()
    {
        FakeConnection connection(record("http://wall.example/"));
        V1Screens screens(&connection, nullptr);
        QSignalSpy spy(&screens, &OmScreens::updated);
        auto list = [](int code) { return json({{"screens", QJsonArray{QJsonObject{{"id", 1}, {"displayCode", code}}}}}); };
        connection.answer("/api/v1/screens", {200, list(1)});
        screens.fetch();
        QVERIFY(spy.wait(2000));
        screens.fetch();
        QTRY_COMPARE(connection.requests.count(), 2);
        QTest::qWait(20);
        QCOMPARE(spy.count(), 1);
        connection.answer("/api/v1/screens", {200, list(2)});
        screens.fetch();
        QVERIFY(spy.wait(2000));
        QCOMPARE(spy.last().at(1).value<OmScreenMap>().keys(), QList<int>{1});
        QVERIFY(!screens.contains(OmScreenRef(QUuid::createUuid(), 0, 1)));
    }
};

class TestMaps : public QObject
{
    Q_OBJECT

private slots:
    void listItemsAndLookups()
    {
        FakeConnection connection(record("http://maps.example/"));
        V12Maps maps(&connection, nullptr);
        QSignalSpy has(&maps, &V12Maps::hasMaps);
        QSignalSpy plans(&maps, &OmMaps::updated);
        connection.answer("/api/v1.2/maps", {500, {}, QNetworkReply::InternalServerError});
        maps.fetch();
        QTRY_COMPARE(connection.requests.count(), 1);
        QTest::qWait(20);
        QCOMPARE(has.count(), 0);

        const QJsonArray list{QJsonObject{{"uuid", "a/b"}, {"name", "Plan"}},
                              QJsonObject{{"uuid", "s1"}, {"type", "stream"}, {"cameraId", 5}},
                              QJsonObject{{"uuid", "s0"}, {"type", "stream"}, {"cameraId", 0}},
                              QJsonObject{{"uuid", "S"}, {"type", "Stream"}}};
        connection.answer("/api/v1.2/maps", {200, json({{"maps", list}})});
        const QJsonArray items{QJsonObject{{"properties", QJsonObject{{"id", "12"}, {"node", "2"}}}},
                               QJsonObject{{"properties", QJsonObject{{"id", 13}}}},
                               QJsonObject{{"properties", QJsonObject{{"id", "14"}}}}};
        connection.answer("/api/v1.2/maps/a%2Fb/items?type=camera", {200, json({{"items", items}})});
        maps.fetch();
        QVERIFY(plans.wait(2000));
        QCOMPARE(has.count(), 1);
        QCOMPARE(maps.count(), 2);
        QCOMPARE(maps.get("S", -1).type(), QString("Stream"));
        QCOMPARE(maps.get("a/b", -1).version(), 0);
        QCOMPARE(maps.cameraOfMap(OmMapRef(QUuid(), 0, "s1", {})).cameraId(), 5);
        QCOMPARE(maps.mapOfCamera(5, 0).uuid(), QString("s1"));
        QVERIFY(maps.mapOfCamera(5, -1).isNull());
        QVERIFY(connection.requests.contains("GET /api/v1.2/maps/a%2Fb/items?type=camera"));
        QTRY_COMPARE(maps.get("a/b", -1).cameras(), (QList<OmMap::CameraPair>{{12, 2}, {14, 0}}));

        // A garbled list with status 200 keeps the maps held.
        connection.answer("/api/v1.2/maps", {200, "<html>"});
        maps.fetch();
        QTRY_COMPARE(has.count(), 2);
        QCOMPARE(maps.count(), 2);
    }

    void removeCameraTakesTheFirst()
    {
        OmMap map;
        map.addCamera({1, 0});
        map.addCamera({1, 0});
        map.removeCamera({1, 0});
        QCOMPARE(map.cameras().size(), 1);
    }
};

int main(int argc, char **argv)
{
    OmTest::useTemporaryHome();
    QApplication app(argc, argv);
    int status = 0;
    TestGroups groups;
    status |= QTest::qExec(&groups, argc, argv);
    TestScreens screens;
    status |= QTest::qExec(&screens, argc, argv);
    TestMaps maps;
    status |= QTest::qExec(&maps, argc, argv);
    return status;
}

#include "tst_groups.moc"
