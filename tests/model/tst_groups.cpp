#include "fakeconnection.h"
#include "heldpool.h"
#include "localserver/fakegrouproutes.h"
#include "localserver/fakehttpserver.h"
#include "model/legacygroups.h"
#include "model/legacyscreens.h"
#include "model/v12groups.h"
#include "model/v12maps.h"
#include "model/v1screens.h"
#include "omtest.h"
#include "settledwaits.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QApplication>
#include <QUrlQuery>
#include <QSignalSpy>
#include <QAssociativeIterable>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>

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

// Sends every request, whatever its method, to a test server, and records it as
// "METHOD path?query".
class ServerConnection : public FakeConnection
{
public:
    ServerConnection(const QUrl &server, int nodeId = 0)
        : FakeConnection(record(server.toString()), nodeId), m_server(server)
    {
    }
    QNetworkReply *request(const QUrl &url, const QString &method, const QByteArray &body, const QString &type,
                           QObject *receiver, const char *member) override
    {
        requests << method.toUpper() + " " + url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
        QUrl target = m_server;
        target.setPath(url.path(QUrl::FullyEncoded), QUrl::StrictMode);
        target.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
        QNetworkRequest sent(target);
        sent.setHeader(QNetworkRequest::ContentTypeHeader,
                       type.isEmpty() ? QStringLiteral("application/x-www-form-urlencoded") : type);
        QNetworkReply *reply = m_network.sendCustomRequest(sent, method.toUpper().toLatin1(), body);
        if (receiver && member)
            connect(reply, SIGNAL(finished()), receiver, member);
        lastReply = reply;
        return reply;
    }

    QPointer<QNetworkReply> lastReply;

private:
    QUrl m_server;
    // A child, so that its replies are found among the connection's.
    QNetworkAccessManager m_network{this};
};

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

    // The list of a large site is read on a worker thread: nothing is held before the reading
    // has ended; then the groups are held as those of a small list, their cells naming the
    // cameras of the connection's cluster.
    void largeListReadOnAWorkerThread()
    {
        FakeConnection connection(record("https://wall.example/"));
        V12Groups groups(&connection, nullptr);
        constexpr int Count = 8000;
        QJsonArray list;
        for (int id = 1; id <= Count; ++id) {
            const QJsonObject element{{"type", "c"}, {"mode", "v"}, {"position", 0}, {"cameraId", id},
                                      {"serverId", 2}};
            list.append(QJsonObject{{"id", id}, {"name", QStringLiteral("Group %1").arg(id)}, {"rows", 1},
                                    {"cols", 1}, {"layout", QJsonArray{QJsonArray{0}}},
                                    {"levels", QJsonArray{QJsonObject{{"name", "L"}, {"duration", 5},
                                                                      {"elements", QJsonArray{element}}}}}});
        }
        const QByteArray body = json({{"groups", list}});
        QVERIFY(body.size() >= GroupListReader::ThreadedBytes);
        connection.answer("/api/v1.2/groups", {200, body});
        QSignalSpy spy(&groups, &OmGroups::updated);

        HeldPool pool;
        groups.fetch();
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(connection.requests.count(), 1);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(groups.count(), 0);

        pool.release();
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(groups.count(), Count);
        const OmGroup last = groups.get(Count, -1);
        QCOMPARE(last.connection(), &connection);
        QCOMPARE(last.levels().value(0).itemAt(0).option(4).value<OmCameraRef>(),
                 OmCameraRef(connection.rootId(), 2, Count));
    }

    // A list read again keeps each unchanged group as the held one, sharing its levels, so that
    // the copy read anew does not stay beside it: only the changed group is the new one.
    void unchangedGroupsKeptAsHeld()
    {
        FakeConnection connection(record("https://wall.example/"));
        V12Groups groups(&connection, nullptr);
        const auto list = [](const QString &firstName) {
            QJsonArray list;
            for (int id = 1; id <= 3; ++id) {
                const QJsonObject element{{"type", "c"}, {"mode", "v"}, {"position", 0},
                                          {"cameraId", id}, {"serverId", 2}};
                list.append(QJsonObject{
                    {"id", id}, {"name", id == 1 ? firstName : QStringLiteral("Group %1").arg(id)},
                    {"rows", 1}, {"cols", 1}, {"layout", QJsonArray{QJsonArray{0}}},
                    {"levels", QJsonArray{QJsonObject{{"name", "L"}, {"duration", 5},
                                                      {"elements", QJsonArray{element}}}}}});
            }
            return json({{"groups", list}});
        };
        QSignalSpy spy(&groups, &OmGroups::updated);
        connection.answer("/api/v1.2/groups", {200, list("Hall")});
        groups.fetch();
        QTRY_COMPARE(spy.count(), 1);
        const QList<Level> heldLevels = groups.get(2, -1).levels();

        connection.answer("/api/v1.2/groups", {200, list("Lobby")});
        groups.fetch();
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(1).value<OmGroupMap>().keys(), QList<int>{1});
        QCOMPARE(groups.get(1, -1).name(), QString("Lobby"));
        QCOMPARE(groups.get(2, -1).levels().constData(), heldLevels.constData());
    }

    // Lookups naming another node go to that node's collection; a miss never leaks a write.
    void clusterLookupsAreRouted()
    {
        FakeConnection master(record("http://master.example/"));
        master.setMaster(&master);
        auto *node = new FakeConnection(record("http://node.example/"), 3);
        master.mergeNodes({node});
        auto *masterGroups = new V1Groups(&master, &master);
        auto *nodeGroups = new V1Groups(node, node);
        master.setGroups(masterGroups);
        node->setGroups(nodeGroups);
        node->answer("/api/v1/groups", {200, json({{"groups", QJsonArray{QJsonObject{{"id", 5}, {"name", "Far"}}}}})});
        QSignalSpy spy(nodeGroups, &OmGroups::updated);
        nodeGroups->fetch();
        QVERIFY(spy.wait(2000));

        const OmGroupRef far(master.rootId(), 3, 5);
        QCOMPARE(masterGroups->get(far).name(), QString("Far"));
        QVERIFY(masterGroups->contains(far));
        QVERIFY(!masterGroups->contains(OmGroupRef(QUuid::createUuid(), 3, 5)));
        QVERIFY(masterGroups->get(5, -1).isNull());
        QVERIFY(masterGroups->get(5, 4).isNull());
        masterGroups->ref(far).setComments("edited");
        QCOMPARE(nodeGroups->value(5, -1).comments(), QString("edited"));
        masterGroups->ref(99, 0).setId(42);
        QCOMPARE(masterGroups->value(98, 0).id(), -1);
        QVERIFY(nodeGroups->at(-1).isNull());
        QVERIFY(nodeGroups->at(nodeGroups->count()).isNull());
        QCOMPARE(nodeGroups->at(0).id(), 5);

        auto *nodeMaps = new V12Maps(node, node);
        node->setCollection<OmMaps>(nodeMaps);
        auto *masterMaps = new V12Maps(&master, &master);
        master.setCollection<OmMaps>(masterMaps);
        node->answer("/api/v1.2/maps", {200, json({{"maps", QJsonArray{QJsonObject{
            {"uuid", "s5"}, {"type", "stream"}, {"cameraId", 5}}}}})});
        QSignalSpy streams(nodeMaps, &OmMaps::updatedCamType);
        nodeMaps->fetch();
        QVERIFY(streams.wait(2000));
        QCOMPARE(masterMaps->mapOfCamera(5, 3).uuid(), QString("s5"));
        QVERIFY(masterMaps->mapOfCamera(5, -1).isNull());
        QVERIFY(nodeMaps->mapOfCamera(5, -1).isNull());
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
        QTRY_VERIFY(SettledWaits::answersHandled(&connection));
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
        // The answer comes and its reply is released, without a call.
        QTRY_VERIFY(SettledWaits::answersHandled(&connection));
        QCOMPARE(calls, 0);
    }

    // Only a v1.2 server keeps the mosaics the client writes; an older generation's collection
    // says so and answers a write at once with an error, without a request.
    void onlyV12GroupsAreEditable()
    {
        RecordingConnection connection(record("http://v1.example/"));
        LegacyGroups legacy(&connection, nullptr);
        V1Groups v1(&connection, nullptr);
        QVERIFY(V12Groups(&connection, nullptr).isEditable());
        OmGroup group(&connection);
        group.setId(7);
        for (OmGroups *groups : {static_cast<OmGroups *>(&legacy), static_cast<OmGroups *>(&v1)}) {
            QVERIFY(!groups->isEditable());
            OmGroup saved = group;
            QString saveError;
            QString removeError;
            groups->save(group, this, [&](const OmGroup &g, const QString &e) { saved = g; saveError = e; });
            groups->remove(group, this, [&](const QString &e) { removeError = e; });
            QVERIFY(!saveError.isEmpty());
            QVERIFY(!removeError.isEmpty());
            QCOMPARE(saved.id(), -1);
        }
        QVERIFY(connection.requests.isEmpty());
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

    // The screen list of a large site is read on a worker thread, as the camera list is:
    // nothing is held before the reading has ended; then the screens are held as those of a
    // small list. A large answer that is no list keeps them.
    void largeListReadOnAWorkerThread()
    {
        FakeConnection connection(record("http://wall.example/"));
        V1Screens screens(&connection, nullptr);
        constexpr int Count = 16000;
        QJsonArray list;
        for (int id = 1; id <= Count; ++id)
            list.append(QJsonObject{{"id", id}, {"name", QStringLiteral("Screen %1").arg(id)},
                                    {"cameraId", id}, {"serverId", 2}, {"displayCode", id}});
        const QByteArray body = json({{"screens", list}});
        QVERIFY(body.size() >= ScreenListReader::ThreadedBytes);
        connection.answer("/api/v1/screens", {200, body});
        QSignalSpy spy(&screens, &OmScreens::updated);

        HeldPool pool;
        screens.fetch();
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(connection.requests.count(), 1);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(screens.count(), 0);

        pool.release();
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(screens.count(), Count);
        const OmScreen last = screens.get(Count, -1);
        QCOMPARE(last.connection(), &connection);
        QCOMPARE(last.cameraRef(), OmCameraRef(connection.rootId(), 2, Count));

        connection.answer("/api/v1/screens", {200, QByteArray(ScreenListReader::ThreadedBytes, '[')});
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("Screen list of .* failed: the answer could not be read"));
        HeldPool again;
        screens.fetch();
        QTest::qWait(0);
        again.release();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(screens.count(), Count);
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
        QTRY_VERIFY(SettledWaits::answersHandled(&connection));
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
        QTRY_VERIFY(SettledWaits::answersHandled(&connection));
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

// The collections against the test server, in the forms of every generation.
class TestServerLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(server.listen()); }
    void init()
    {
        server.clearRoutes();
        server.clearRequests();
    }

    void metaTypesAreRegistered_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("associative");
        for (const char *name : {"OmGroup", "OmScreen", "OmMap", "OmGroupRef", "OmGroups*", "OmScreens*", "OmMaps*"})
            QTest::newRow(name) << QByteArray(name) << false;
        for (const char *name : {"OmGroupMap", "OmScreenMap", "OmMapMap", "OmMapMapCamType"})
            QTest::newRow(name) << QByteArray(name) << true;
    }
    void metaTypesAreRegistered()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, associative);
        const QMetaType type = QMetaType::fromName(name);
        QVERIFY(type.isValid());
        if (associative) {
            QVERIFY(QMetaType::canConvert(type, QMetaType::fromType<QAssociativeIterable>()));
            QVERIFY(QMetaType::canView(type, QMetaType::fromType<QAssociativeIterable>()));
        }
    }

    // Every generation reads its list into the same mosaic; a failed refetch keeps it.
    void groupsOfEveryGeneration_data()
    {
        QTest::addColumn<int>("generation");
        QTest::newRow("legacy") << int(FakeGroupRoutes::Legacy);
        QTest::newRow("v1") << int(FakeGroupRoutes::V1);
        QTest::newRow("v1.2") << int(FakeGroupRoutes::V12);
    }
    void groupsOfEveryGeneration()
    {
        QFETCH(int, generation);
        const auto g = FakeGroupRoutes::Generation(generation);
        FakeGroupRoutes routes(&server);
        ServerConnection connection(server.url());
        std::unique_ptr<OmGroups> groups;
        switch (g) {
        case FakeGroupRoutes::Legacy: groups.reset(new LegacyGroups(&connection, nullptr)); break;
        case FakeGroupRoutes::V1: groups.reset(new V1Groups(&connection, nullptr)); break;
        case FakeGroupRoutes::V12: groups.reset(new V12Groups(&connection, nullptr)); break;
        }
        auto entry = [g](int id, const QString &name) {
            return g == FakeGroupRoutes::Legacy ? FakeGroupRoutes::legacyGroup(id, name)
                                                : FakeGroupRoutes::v1Group(id, name);
        };
        routes.setGroups(g, QJsonArray{entry(3, "Gate"), entry(8, "Yard")});
        QSignalSpy spy(groups.get(), &OmGroups::updated);
        groups->fetch();
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.at(0).at(0).value<OmGroupMap>().keys(), (QList<int>{3, 8}));
        const OmGroup yard = groups->get(OmGroupRef(connection.rootId(), 0, 8));
        QCOMPARE(yard.name(), QString("Yard"));
        QCOMPARE(yard.layout().size(), QSize(2, 2));
        QCOMPARE(yard.layout().cell(1, 1), 3);
        const LevelItem live = yard.levels().value(0).itemAt(0);
        QCOMPARE(live.option(0).toInt(), 1);
        QCOMPARE(live.option(2).toBool(), true);
        QCOMPARE(live.option(4).value<OmCameraRef>(), OmCameraRef(connection.rootId(), 0, 1));
        const FakeRequest sent = server.requests(FakeGroupRoutes::groupsPath(g)).value(0);
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.query, g == FakeGroupRoutes::Legacy ? QByteArray("req=grps&_id=0") : QByteArray());

        routes.setGroupsReply(g, 500, "{\"groups\":[]}");
        groups->fetch();
        QTRY_COMPARE(server.count(FakeGroupRoutes::groupsPath(g)), 2);
        QTRY_VERIFY(SettledWaits::answersHandled(&connection));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(groups->count(), 2);
    }

    // A size the server gives is checked before a grid is allocated for it.
    void badLayoutSizes_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<QSize>("size");
        QTest::newRow("ordinary") << 3 << 4 << QSize(4, 3);
        QTest::newRow("largest") << 100 << 100 << QSize(100, 100);
        QTest::newRow("too many rows") << 101 << 2 << QSize(0, 0);
        QTest::newRow("huge") << 2000000000 << 2000000000 << QSize(0, 0);
        QTest::newRow("negative") << -3 << 2 << QSize(0, 0);
    }
    void badLayoutSizes()
    {
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(QSize, size);
        FakeGroupRoutes routes(&server);
        ServerConnection connection(server.url());
        V12Groups groups(&connection, nullptr);
        QJsonObject group = FakeGroupRoutes::v1Group(5, "Odd");
        group.insert("rows", rows);
        group.insert("cols", cols);
        routes.setGroups(FakeGroupRoutes::V12, QJsonArray{group});
        QSignalSpy spy(&groups, &OmGroups::updated);
        groups.fetch();
        QVERIFY(spy.wait(5000));
        QCOMPARE(groups.get(5, -1).layout().size(), size);
        QCOMPARE(groups.get(5, -1).rows(), rows);
    }

    void legacyLayoutSizesAreTruncatedSafely()
    {
        FakeGroupRoutes routes(&server);
        ServerConnection connection(server.url());
        LegacyGroups groups(&connection, nullptr);
        QJsonObject group = FakeGroupRoutes::legacyGroup(2, "Far");
        group.insert("rows", 1e300);
        group.insert("cols", 2.9);
        QJsonObject other = FakeGroupRoutes::legacyGroup(0, "Nameless");
        other.insert("id_grp", -1e300);
        routes.setGroupsReply(FakeGroupRoutes::Legacy, 200,
                              FakeGroupRoutes::legacyWrapped({{"a", group}, {"b", other}}));
        QSignalSpy spy(&groups, &OmGroups::updated);
        groups.fetch();
        QVERIFY(spy.wait(5000));
        QCOMPARE(groups.values().size(), 2);
        QCOMPARE(groups.get(2, -1).layout().size(), QSize(2, 0));
        QVERIFY(groups.get(2, -1).layout().isEmpty());
        QCOMPARE(groups.get(0, -1).name(), QString("Nameless"));
    }

    // Reading a group and saving it unchanged gives the server back what it listed: items
    // whose camera is not loaded, push-mode items, file items and levels with gaps.
    void saveKeepsWhatTheServerListed()
    {
        FakeGroupRoutes routes(&server);
        ServerConnection connection(server.url());
        V12Groups groups(&connection, nullptr);
        const QJsonArray elements{
            QJsonObject{{"type", "c"}, {"mode", "v"}, {"position", 0}, {"serverId", 0}, {"cameraId", 4},
                        {"keepRatio", true}, {"quality", 3}, {"showMenu", true}},
            QJsonObject{{"type", "p"}, {"position", 2}, {"serverId", 1}, {"cameraId", 9},
                        {"keepRatio", false}, {"quality", 3}, {"showMenu", false}},
            QJsonObject{{"type", "c"}, {"mode", "a"}, {"position", 3}, {"serverId", 0}, {"cameraId", 6},
                        {"keepRatio", false}, {"quality", 2}, {"showMenu", true}},
            QJsonObject{{"type", "f"}, {"url", "videos:night shift.mp4"}, {"position", 5}, {"keepRatio", true}},
        };
        QJsonObject listed = FakeGroupRoutes::v1Group(7, "Dock");
        listed.insert("pushMode", true);
        listed.insert("displayCode", 12);
        listed.insert("rows", 2);
        listed.insert("cols", 3);
        listed.insert("layout", QJsonArray{QJsonArray{0, 1, 2}, QJsonArray{3, 4, 5}});
        listed.insert("levels", QJsonArray{QJsonObject{{"name", "Night"}, {"duration", 30}, {"elements", elements}}});
        routes.setGroups(FakeGroupRoutes::V12, QJsonArray{listed});
        routes.acceptReplace(7);
        QSignalSpy spy(&groups, &OmGroups::updated);
        groups.fetch();
        QVERIFY(spy.wait(5000));

        OmGroup saved;
        QString error = "unset";
        groups.save(groups.get(7, -1), this, [&](const OmGroup &group, const QString &text) {
            saved = group;
            error = text;
        });
        QTRY_VERIFY(error != "unset");
        QCOMPARE(error, QString());
        QCOMPARE(saved.id(), 7);
        const FakeRequest put = server.requests("/api/v1.2/groups/7").value(0);
        QCOMPARE(put.method, QByteArray("PUT"));
        QCOMPARE(put.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(put.body.startsWith("{\"group\":{"));
        const QJsonObject sent = QJsonDocument::fromJson(put.body).object().value("group").toObject();
        for (const char *key : {"id", "name", "pushMode", "rows", "cols", "displayCode", "layout",
                                "defaultLevelDuration", "fullScreen", "stayOnTop", "comments"})
            QCOMPARE(sent.value(key), listed.value(key));
        const QJsonObject level = sent.value("levels").toArray().at(0).toObject();
        QCOMPARE(level.value("name").toString(), QString("Night"));
        QCOMPARE(level.value("duration").toInt(), 30);
        QCOMPARE(level.value("elements").toArray(), elements);
    }

    void createAndRemoveSendTheExactRequests()
    {
        FakeGroupRoutes routes(&server);
        ServerConnection connection(server.url());
        V12Groups groups(&connection, nullptr);
        routes.acceptCreate(21);
        routes.acceptRemove(21);
        OmGroup fresh(&connection);
        fresh.setName("New");
        fresh.setLayout(Layout(1, 1));
        OmGroup created;
        groups.save(fresh, this, [&](const OmGroup &group, const QString &) { created = group; });
        QTRY_COMPARE(created.id(), 21);
        QCOMPARE(created.name(), QString("New"));
        QCOMPARE(created.connection(), &connection);
        const FakeRequest post = server.requests("/api/v1.2/groups").value(0);
        QCOMPARE(post.method, QByteArray("POST"));
        const QJsonObject sent = QJsonDocument::fromJson(post.body).object().value("group").toObject();
        QVERIFY(!sent.contains("id"));
        QVERIFY(!sent.contains("displayCode"));
        QCOMPARE(sent.value("layout").toArray(), (QJsonArray{QJsonArray{0}}));

        QString text = "unset";
        groups.remove(created, this, [&](const QString &error) { text = error; });
        QTRY_COMPARE(text, QString());
        const FakeRequest del = server.requests("/api/v1.2/groups/21").value(0);
        QCOMPARE(del.method, QByteArray("DELETE"));
        QVERIFY(del.body.isEmpty());
    }

    // The error text: the server's message, else the reason phrase, else the network error.
    void writeFailuresGiveTheirText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("server message") << 409 << QByteArray("{\"error\":\"Name taken\"}") << "Name taken";
        QTest::newRow("reason phrase") << 410 << QByteArray("<html>gone</html>") << "Gone";
        // An "error" member that is not a non-empty text must not read as success.
        QTest::newRow("empty error member") << 500 << QByteArray("{\"error\":\"\"}") << "Internal Server Error";
        QTest::newRow("non-string error member") << 400 << QByteArray("{\"error\":7}") << "Bad Request";
        QTest::newRow("created without group") << 200 << QByteArray("{}") << "";
        QTest::newRow("created without id") << 200 << QByteArray("{\"group\":{\"name\":\"X\"}}") << "";
    }
    void writeFailuresGiveTheirText()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        ServerConnection connection(server.url());
        V12Groups groups(&connection, nullptr);
        server.route("POST", "/api/v1.2/groups", status, body);
        server.route("DELETE", "/api/v1.2/groups/4", status, body);
        OmGroup saved(&connection);
        QString saveText = "unset";
        groups.save(OmGroup(&connection), this, [&](const OmGroup &group, const QString &text) {
            saved = group;
            saveText = text;
        });
        QTRY_VERIFY(saveText != "unset");
        QVERIFY(!saveText.isEmpty());
        if (!expected.isEmpty())
            QCOMPARE(saveText, expected);
        QVERIFY(saved.isNull());
        QCOMPARE(saved.id(), -1);
        if (status == 200)
            return;
        OmGroup old(&connection);
        old.setId(4);
        QString removeText = "unset";
        groups.remove(old, this, [&](const QString &text) { removeText = text; });
        QTRY_COMPARE(removeText, expected);
    }

    // A caller gone before the answer is not called, and the reply is released all the same.
    void writeWithCallerGoneReleasesTheReply()
    {
        ServerConnection connection(server.url());
        V12Groups groups(&connection, nullptr);
        FakeReply slow;
        slow.status = 201;
        slow.body = "{\"group\":{\"id\":9,\"name\":\"X\"}}";
        slow.delayMs = 200;
        server.route("POST", "/api/v1.2/groups", slow);
        auto *caller = new QObject;
        bool called = false;
        groups.save(OmGroup(&connection), caller, [&](const OmGroup &, const QString &) { called = true; });
        const QPointer<QNetworkReply> reply = connection.lastReply;
        QVERIFY(reply);
        delete caller;
        QTRY_VERIFY_WITH_TIMEOUT(reply.isNull(), 5000);
        QVERIFY(!called);
    }

    void refusedConnectionGivesTheNetworkError()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        QUrl url = server.url();
        url.setPort(closed.serverPort());
        closed.close();
        ServerConnection connection(url);
        V12Groups groups(&connection, nullptr);
        OmGroup old(&connection);
        old.setId(4);
        QString text = "unset";
        groups.remove(old, this, [&](const QString &error) { text = error; });
        QTRY_VERIFY_WITH_TIMEOUT(text != "unset", 5000);
        QVERIFY(text.contains("refused", Qt::CaseInsensitive));
    }

    void screensOfEveryGeneration_data()
    {
        QTest::addColumn<int>("generation");
        QTest::newRow("legacy") << int(FakeGroupRoutes::Legacy);
        QTest::newRow("v1") << int(FakeGroupRoutes::V1);
    }
    void screensOfEveryGeneration()
    {
        QFETCH(int, generation);
        const auto g = FakeGroupRoutes::Generation(generation);
        const bool legacy = g == FakeGroupRoutes::Legacy;
        FakeGroupRoutes routes(&server);
        ServerConnection connection(server.url());
        std::unique_ptr<OmScreens> screens;
        if (legacy)
            screens.reset(new LegacyScreens(&connection, nullptr));
        else
            screens.reset(new V1Screens(&connection, nullptr));
        routes.setScreens(g, legacy ? QJsonArray{QJsonObject{{"id_scr", 2}, {"name", "Wall 2"}}}
                                    : QJsonArray{QJsonObject{{"id", 2}, {"name", "Wall 2"}, {"serverId", 0},
                                                             {"cameraId", 5}, {"groupId", QJsonValue()}}});
        routes.acceptAssignment(g, 2);
        QSignalSpy spy(screens.get(), &OmScreens::updated);
        screens->fetch();
        QVERIFY(spy.wait(5000));
        const OmScreenRef wall(connection.rootId(), 0, 2);
        QVERIFY(screens->contains(wall));
        QCOMPARE(screens->get(wall).name(), QString("Wall 2"));
        QCOMPARE(screens->get(wall).cameraRef().isNull(), legacy);

        screens->setCamera(wall, OmCameraRef(connection.rootId(), 0, 7));
        screens->setGroup(wall, OmGroupRef(connection.rootId(), 0, 3));
        const QString path = legacy ? QStringLiteral("/lib/php/action.php") : QStringLiteral("/api/v1/screens/2");
        QTRY_COMPARE(server.count(path), 2);
        const QList<FakeRequest> sent = server.requests(path);
        QCOMPARE(sent.at(0).method, legacy ? QByteArray("POST") : QByteArray("PUT"));
        QCOMPARE(sent.at(0).header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        const QUrlQuery camera(QString::fromLatin1(sent.at(0).body));
        const QUrlQuery group(QString::fromLatin1(sent.at(1).body));
        if (legacy) {
            QCOMPARE(sent.at(0).body, QByteArray("req=screen&id=2&srv=0&cam=7&grp=0"));
            QCOMPARE(sent.at(1).body, QByteArray("req=screen&id=2&srv=0&cam=0&grp=3"));
        } else {
            QCOMPARE(camera.queryItemValue("screen[cameraId]"), QString("7"));
            QCOMPARE(camera.queryItemValue("screen[groupId]"), QString("0"));
            QCOMPARE(group.queryItemValue("screen[cameraId]"), QString("0"));
            QCOMPARE(group.queryItemValue("screen[groupId]"), QString("3"));
            QCOMPARE(group.queryItemValue("screen[serverId]"), QString("0"));
        }
        // Assignments change nothing here until the next list.
        QCOMPARE(screens->get(wall).cameraRef().isNull(), legacy);

        routes.setScreensReply(g, 200, "<html>busy</html>");
        screens->fetch();
        QTRY_COMPARE(server.count(FakeGroupRoutes::screensPath(g)), 2);
        QTRY_VERIFY(SettledWaits::answersHandled(&connection));
        QCOMPARE(spy.count(), 1);
        QVERIFY(screens->contains(wall));
    }

    void mapsWithTheirCameras()
    {
        FakeGroupRoutes routes(&server);
        ServerConnection connection(server.url());
        V12Maps maps(&connection, nullptr);
        routes.setMaps(QJsonArray{QJsonObject{{"uuid", "plan-1"}, {"name", "Ground"}, {"version", 3}},
                                  QJsonObject{{"uuid", "st-5"}, {"name", "Cam 5"}, {"type", "stream"}, {"cameraId", 5}}});
        routes.setMapItems("plan-1", QJsonArray{QJsonObject{{"id", "12"}, {"node", "2"}},
                                                QJsonObject{{"id", 13}}, QJsonObject{{"id", "14"}}});
        QSignalSpy plans(&maps, &OmMaps::updated);
        QSignalSpy streams(&maps, &OmMaps::updatedCamType);
        maps.fetch();
        QVERIFY(plans.wait(5000));
        QCOMPARE(streams.count(), 1);
        QCOMPARE(streams.at(0).at(0).value<OmMapMapCamType>().keys(), QList<int>{5});
        QCOMPARE(maps.count(), 1);
        QCOMPARE(maps.get(OmMapRef(connection.rootId(), 0, "plan-1", {})).version(), 3);
        QVERIFY(!maps.contains(OmMapRef(connection.rootId(), 0, "st-5", {})));
        QCOMPARE(maps.mapOfCamera(5, 0).name(), QString("Cam 5"));
        QCOMPARE(maps.cameraOfMap(OmMapRef(QUuid(), 0, "st-5", {})), OmCameraRef(connection.rootId(), 0, 5));
        QTRY_COMPARE(maps.get("plan-1", -1).cameras(), (QList<OmMap::CameraPair>{{12, 2}, {14, 0}}));
        const FakeRequest items = server.requests("/api/v1.2/maps/plan-1/items").value(0);
        QCOMPARE(items.queryItem("type"), QString("camera"));

        // The same list again announces nothing and rebuilds the placed cameras.
        maps.fetch();
        QTRY_COMPARE(server.count("/api/v1.2/maps/plan-1/items"), 2);
        QTRY_COMPARE(maps.get("plan-1", -1).cameras().size(), 2);
        QCOMPARE(plans.count(), 1);
        QCOMPARE(streams.count(), 1);

        // A failed list keeps both lists.
        routes.setMapsReply(503, "{}");
        maps.fetch();
        QTRY_COMPARE(server.count("/api/v1.2/maps"), 3);
        QTRY_VERIFY(SettledWaits::answersHandled(&connection));
        QCOMPARE(maps.count(), 1);
        QCOMPARE(maps.mapOfCamera(5, 0).uuid(), QString("st-5"));
    }

    // Cameras placed on a map come from the items asked for the current list only.
    void staleItemsAreIgnored()
    {
        FakeGroupRoutes routes(&server);
        ServerConnection connection(server.url());
        V12Maps maps(&connection, nullptr);
        routes.setMaps(QJsonArray{QJsonObject{{"uuid", "plan-1"}, {"name", "Ground"}}});
        routes.setMapItems("plan-1", QJsonArray{QJsonObject{{"id", "12"}}}, 300);
        QSignalSpy plans(&maps, &OmMaps::updated);
        maps.fetch();
        QVERIFY(plans.wait(5000));
        QTRY_COMPARE(server.count("/api/v1.2/maps/plan-1/items"), 1);
        routes.setMapItems("plan-1", QJsonArray{QJsonObject{{"id", "40"}}});
        maps.fetch();
        QTRY_COMPARE(maps.get("plan-1", -1).cameras(), (QList<OmMap::CameraPair>{{40, 0}}));
        // The stale answer, held back by the server, arrives and is handled: it changes nothing.
        QTRY_VERIFY_WITH_TIMEOUT(SettledWaits::answersHandled(&connection), 5000);
        QCOMPARE(maps.get("plan-1", -1).cameras(), (QList<OmMap::CameraPair>{{40, 0}}));
    }

    // A site of many maps: their items are asked a few at a time, and a new list cancels the
    // round under way rather than adding a second one to it.
    void itemRequestsAreBounded()
    {
        const int count = 300;
        QJsonArray list;
        for (int i = 0; i < count; ++i)
            list.append(QJsonObject{{"uuid", QString("plan-%1").arg(i, 3, 10, QChar('0'))}, {"name", "P"}});
        server.route("GET", "/api/v1.2/maps", 200, json({{"maps", list}}));
        // The answers of the items are held until the test lets them go.
        QList<FakeHttpServer::Responder> held;
        bool holding = true;
        FakeReply items;
        items.body = R"({"items":[{"properties":{"id":"7"}}]})";
        server.setFallback([&](const FakeRequest &, const FakeHttpServer::Responder &respond) {
            if (holding)
                held.append(respond);
            else
                respond(items);
        });
        const auto restore = qScopeGuard([this] {
            server.setFallback({});
            server.removeRoutes("GET", "/api/v1.2/maps");
        });
        ServerConnection connection(server.url());
        V12Maps maps(&connection, nullptr);
        auto itemRequests = [&connection] {
            return int(std::count_if(connection.requests.cbegin(), connection.requests.cend(),
                                     [](const QString &r) { return r.contains("/items"); }));
        };
        QSignalSpy plans(&maps, &OmMaps::updated);
        maps.fetch();
        QVERIFY(plans.wait(5000));
        QCOMPARE(maps.count(), count);
        QCOMPARE(itemRequests(), V12Maps::MaxItemRequests);
        QTRY_COMPARE(held.size(), V12Maps::MaxItemRequests);

        // The same list again: the requests under way are cancelled and a new round starts.
        maps.fetch();
        QTRY_COMPARE(itemRequests(), 2 * V12Maps::MaxItemRequests);
        QTRY_COMPARE(held.size(), 2 * V12Maps::MaxItemRequests);
        QCOMPARE(maps.itemRequestsUnderWay(), V12Maps::MaxItemRequests);

        holding = false;
        for (const FakeHttpServer::Responder &respond : std::as_const(held))
            respond(items);
        QTRY_COMPARE_WITH_TIMEOUT(itemRequests(), count + V12Maps::MaxItemRequests, 60000);
        QTRY_VERIFY(SettledWaits::answersHandled(&connection));
        QCOMPARE(maps.itemRequestsUnderWay(), 0);
        // Each map has its camera once: from the answer of the current round alone.
        for (const QJsonValue &map : std::as_const(list))
            QCOMPARE(maps.get(map.toObject().value("uuid").toString(), -1).cameras(),
                     (QList<OmMap::CameraPair>{{7, 0}}));
    }

private:
    FakeHttpServer server;
};

int main(int argc, char **argv)
{
    OmTest::useTemporaryHome();
    QApplication app(argc, argv);
    int status = 0;
    TestGroups groups;
    status += OmTest::exec(&groups, argc, argv);
    TestScreens screens;
    status += OmTest::exec(&screens, argc, argv);
    TestMaps maps;
    status += OmTest::exec(&maps, argc, argv);
    TestServerLists lists;
    status += OmTest::exec(&lists, argc, argv);
    return OmTest::exitCode(status);
}

#include "tst_groups.moc"
