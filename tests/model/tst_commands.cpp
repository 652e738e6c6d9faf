/*
 * Checks the command, device and camera collections against answers scripted on a FakeConnection.
 * A test sets the answer for a path, calls fetch() or a control method, lets the event loop run,
 * then compares the recorded requests or control lines, the held items and the updated signal. An
 * answer stays in force for its path until the test sets another, so a repeated fetch reads the
 * same list again. Tests of routing use a Cluster, where the master either handles a reference
 * itself or passes it to the node named in it.
 */
#include "fakeconnection.h"
#include "heldpool.h"

#include "model/legacycameras.h"
#include "model/v11cameras.h"
#include "model/v11devices.h"
#include "model/v1commands.h"
#include "omtest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {

OmServer record(const QString &name)
{
    OmServer server;
    server.setName(name);
    server.setUrl(QUrl("http://" + name + ".example/"));
    return server;
}

QByteArray listOf(const char *key, const QJsonArray &entries)
{
    return QJsonDocument(QJsonObject{{QLatin1String(key), entries}}).toJson();
}

QJsonObject command(int id, const QString &name)
{
    return {{"id", id}, {"name", name}};
}

// Fixed ids let a test replace or look up the same device across several answers; entries that are
// only counted use random ids.
const QUuid deviceA("{00000000-0000-0000-0000-00000000000a}");
const QUuid deviceB("{00000000-0000-0000-0000-00000000000b}");

// Keys in extra are inserted last and replace the defaults of the same name, since
// QJsonObject::insert() overwrites.
QJsonObject device(const QUuid &id, const QString &name, QJsonObject extra = {})
{
    QJsonObject entry{{"id", id.toString(QUuid::WithoutBraces)}, {"name", name},
                      {"streamUrl", "/metadata/" + name}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        entry.insert(it.key(), it.value());
    return entry;
}

template<class Collection>
void fetchNow(Collection &collection)
{
    // The answer is handled from the event loop and not inside fetch(), so results can be checked
    // only after events have run. For a list large enough for a worker thread this is not
    // sufficient, and the caller must also wait for the signal.
    collection.fetch();
    QTest::qWait(0);
    QCoreApplication::processEvents();
}

// A master with one node connection (node 3), each owning a command and a device collection.
class Cluster
{
public:
    Cluster()
    {
        // The master is its own master. The node has to exist before mergeNodes(), and both
        // connections get their own collections so that a test can tell which of them answered.
        master.setMaster(&master);
        node = new FakeConnection(record("node"), 3);
        master.mergeNodes({node});
        master.setCollection<OmCommands>(new V1Commands(&master, &master));
        node->setCollection<OmCommands>(new V1Commands(node, node));
        master.setCollection<OmDevices>(new V11Devices(&master, &master));
        node->setCollection<OmDevices>(new V11Devices(node, node));
    }

    FakeConnection master{record("master")};
    FakeConnection *node = nullptr;
};

// A camera collection whose cameras a test puts in place.
template<class Base>
class HeldCameras : public Base
{
public:
    using Base::Base;
    // Inserting under the same id replaces the earlier camera. A test that changes its own
    // OmCamera afterwards calls hold() again to put the changes in force. The "this->" is required
    // because held belongs to a base that depends on the template parameter.
    void hold(const OmCamera &camera) { this->held.insert(camera.id(), camera); }
};

// The two streams are deliberately uneven: stream 0 has the address and encoding but no explicit
// stream id, while stream 1 has only the id 7. The tests use the gaps to see what is written when
// a value is absent.
OmCamera camera12(OmConnection *connection)
{
    OmCamera camera(connection);
    camera.setId(12);
    camera.setName("Gate");
    camera.setStreamUrl(0, "/v?id=12");
    camera.setStreamEncoding(0, "H264");
    camera.setStreamId(1, 7);
    return camera;
}

} // namespace

// Qt Test needs the type declared before it can be a data column, as in triggerAnswer_data(). The
// macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(FakeConnection::Answer)

class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    // Follows one collection through a first list, an unchanged one, a changed one and an empty
    // one, counting the updated signals as it goes.
    void commandListSequence()
    {
        FakeConnection connection(record("solo"));
        V1Commands commands(&connection, &connection);
        QSignalSpy spy(&commands, &OmCommands::updated);

        // Four entries become three commands: the second entry with id 1 replaces the first, and
        // the entry without an id is kept under id 0.
        connection.answer("/api/v1/exturls",
                          {200, listOf("exturls", {command(1, "Gate"), command(2, "Siren"),
                                                   command(1, "Gate open"), QJsonObject{{"name", "No id"}}})});
        commands.fetch();
        commands.fetch(); // pending: sends nothing more
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(connection.requests, QStringList{"GET /api/v1/exturls"});
        QCOMPARE(spy.size(), 1);
        QCOMPARE(commands.count(), 3);
        QCOMPARE(commands.get(1, -1).name(), QString("Gate open"));
        QCOMPARE(commands.get(0, -1).name(), QString("No id"));
        QVERIFY(commands.get(0, -1).isValid());
        // Positions follow ascending ids and not the order of the answer, so the command without
        // an id comes first although it was listed last.
        QCOMPARE(commands.at(0).id(), 0);
        // Positions just outside both ends give a null command.
        QVERIFY(commands.at(-1).isNull());
        QVERIFY(commands.at(commands.count()).isNull());
        QCOMPARE(commands.get(2, -1).rootId(), connection.rootId());
        // The reference of a command held by the connection itself carries node id 0.
        QCOMPARE(commands.get(2, -1).ref(), OmCommandRef(connection.rootId(), 0, 2));

        fetchNow(commands); // unchanged: nothing announced
        QCOMPARE(spy.size(), 1);

        connection.answer("/api/v1/exturls", {200, listOf("exturls", {command(1, "Gate"), command(3, "Lights")})});
        fetchNow(commands);
        QCOMPARE(spy.size(), 2);
        // The signal carries three maps in this order: added, updated, removed. From ids 0, 1, 2
        // to ids 1, 3, the new one is 3, the renamed one is 1, and 0 and 2 are gone.
        const auto added = spy.at(1).at(0).value<OmCommandMap>();
        const auto updated = spy.at(1).at(1).value<OmCommandMap>();
        const auto removed = spy.at(1).at(2).value<OmCommandMap>();
        QCOMPARE(added.keys(), QList<int>{3});
        QCOMPARE(updated.keys(), QList<int>{1});
        QCOMPARE(updated.value(1).name(), QString("Gate"));
        QCOMPARE(removed.keys(), (QList<int>{0, 2}));

        // An empty list in a good answer is a real state of the server and clears the collection,
        // unlike the failures in failedListKeepsCommands().
        connection.answer("/api/v1/exturls", {200, listOf("exturls", {})});
        fetchNow(commands);
        QCOMPARE(commands.count(), 0);
        QCOMPARE(spy.size(), 3);
    }

    // The command list of a large site (5,000 commands) is read on a worker thread, as the
    // camera list is: nothing is held before the reading has ended; then the commands are held
    // as those of a small list. A large answer that is no list keeps them.
    void largeListReadOnAWorkerThread()
    {
        FakeConnection connection(record("solo"));
        V1Commands commands(&connection, &connection);
        constexpr int Count = 5000;
        QJsonArray entries;
        for (int id = 1; id <= Count; ++id)
            entries.append(command(id, QStringLiteral("Command %1").arg(id)));
        const QByteArray body = listOf("exturls", entries);
        // Makes sure the body reaches the size from which a worker thread is used; a shorter list
        // would not test that path.
        QVERIFY(body.size() >= CommandListReader::ThreadedBytes);
        connection.answer("/api/v1/exturls", {200, body});
        QSignalSpy spy(&commands, &OmCommands::updated);

        // Has to exist before the fetch, so that the checks up to release() see the state in which
        // the answer has arrived but has not been read.
        HeldPool pool;
        fetchNow(commands);
        QCOMPARE(connection.requests.size(), 1);
        QCOMPARE(spy.size(), 0);
        QCOMPARE(commands.count(), 0);

        pool.release();
        // The result comes back from another thread at an unknown moment, so this waits for the
        // signal instead of checking once.
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(commands.count(), Count);
        QCOMPARE(commands.get(Count, -1).name(), QStringLiteral("Command %1").arg(Count));
        QCOMPARE(commands.get(Count, -1).ref(), OmCommandRef(connection.rootId(), 0, Count));

        // Exactly ThreadedBytes opening brackets: just long enough for the worker thread, and not
        // valid JSON because no bracket is closed.
        connection.answer("/api/v1/exturls", {200, QByteArray(CommandListReader::ThreadedBytes, '[')});
        // Has to be set up before the message is logged. Qt Test also fails the test if the
        // message never comes, so this checks that the failure is reported.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("Command list of .* failed: the answer could not be read"));
        HeldPool again;
        fetchNow(commands);
        again.release();
        QCOMPARE(spy.size(), 1);
        QCOMPARE(commands.count(), Count);
    }

    // Qt Test pairs this slot with failedListKeepsCommands() by the "_data" suffix, so the two
    // must be renamed together; the same holds for the other pairs below.
    void failedListKeepsCommands_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("error");
        // The body alone would be a valid empty list and would clear the commands, so this row
        // shows that the status is looked at first.
        QTest::newRow("server error") << 500 << QByteArray("{\"exturls\":[]}") << int(QNetworkReply::NoError);
        QTest::newRow("network error") << 0 << QByteArray() << int(QNetworkReply::ConnectionRefusedError);
        QTest::newRow("not json") << 200 << QByteArray("<html>") << int(QNetworkReply::NoError);
        // Readable JSON without the expected key counts as a failure and not as an empty list.
        QTest::newRow("no list") << 200 << QByteArray("{\"other\":1}") << int(QNetworkReply::NoError);
    }

    void failedListKeepsCommands()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, error);
        FakeConnection connection(record("solo"));
        V1Commands commands(&connection, &connection);
        connection.answer("/api/v1/exturls", {200, listOf("exturls", {command(1, "Gate")})});
        fetchNow(commands);
        // Created after the first fetch, so the announcement of the initial command is not
        // counted.
        QSignalSpy spy(&commands, &OmCommands::updated);
        connection.answer("/api/v1/exturls", {status, body, QNetworkReply::NetworkError(error)});
        fetchNow(commands);
        QCOMPARE(spy.size(), 0);
        QCOMPARE(commands.count(), 1);
        fetchNow(commands); // the guard was released
        // One good fetch, one failed and one repeated. A collection still waiting after the
        // failure would have stopped at two.
        QCOMPARE(connection.requests.size(), 3);
    }

    // An empty request text means that this connection must stay silent. A node id the master does
    // not know is sent to the master itself, while a foreign root is refused altogether.
    void triggerRouting_data()
    {
        QTest::addColumn<bool>("otherRoot");
        QTest::addColumn<int>("nodeId");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("masterRequest");
        QTest::addColumn<QString>("nodeRequest");
        const QString path = "GET /api/v1/exturls/7/trigger";
        QTest::newRow("own node") << false << 0 << true << path << QString();
        QTest::newRow("known node") << false << 3 << true << QString() << path;
        QTest::newRow("unknown node") << false << 9 << true << path << QString();
        QTest::newRow("other root") << true << 0 << false << QString() << QString();
    }

    void triggerRouting()
    {
        QFETCH(bool, otherRoot);
        QFETCH(int, nodeId);
        QFETCH(bool, sent);
        QFETCH(QString, masterRequest);
        QFETCH(QString, nodeRequest);
        Cluster cluster;
        const QUuid root = otherRoot ? QUuid::createUuid() : cluster.master.rootId();
        // The callback holds a reference to this counter, so the events have to be run before the
        // test function ends.
        int calls = 0;
        const bool result =
            cluster.master.commands()->trigger(OmCommandRef(root, nodeId, 7), [&](bool) { ++calls; });
        QCOMPARE(result, sent);
        QTest::qWait(0);
        QCoreApplication::processEvents();
        // Joining turns an empty request list into an empty string, which compares equal to the
        // null QString of the row.
        QCOMPARE(cluster.master.requests.join(""), masterRequest);
        QCOMPARE(cluster.node->requests.join(""), nodeRequest);
        // A refused trigger returns false and never runs its callback; an accepted one runs it
        // exactly once.
        QCOMPARE(calls, sent ? 1 : 0);
    }

    // Only an explicit true counts as triggered. A false, an absent key and a failed request all
    // reach the callback as false.
    void triggerAnswer_data()
    {
        QTest::addColumn<FakeConnection::Answer>("answer");
        QTest::addColumn<bool>("triggered");
        QTest::newRow("triggered") << FakeConnection::Answer{200, "{\"triggered\":true}"} << true;
        QTest::newRow("refused") << FakeConnection::Answer{200, "{\"triggered\":false}"} << false;
        QTest::newRow("missing") << FakeConnection::Answer{200, "{}"} << false;
        QTest::newRow("error") << FakeConnection::Answer{0, {}, QNetworkReply::ConnectionRefusedError} << false;
    }

    void triggerAnswer()
    {
        QFETCH(FakeConnection::Answer, answer);
        QFETCH(bool, triggered);
        FakeConnection connection(record("solo"));
        V1Commands commands(&connection, &connection);
        connection.answer("/api/v1/exturls/7/trigger", answer);
        QList<bool> answers;
        QVERIFY(commands.trigger(OmCommandRef(connection.rootId(), 0, 7), [&](bool ok) { answers << ok; }));
        QVERIFY(commands.trigger(OmCommandRef(connection.rootId(), 0, 7), {})); // no callback
        QTRY_COMPARE(answers.size(), 1);
        QCOMPARE(answers.first(), triggered);
        // Both triggers are sent although they name the same command and the first is still
        // unanswered, unlike fetch(), which skips a call while one is pending.
        QCOMPARE(connection.requests.size(), 2);
    }

    // Both servers hold a command with id 1, so only the node id in the reference decides which
    // name comes back.
    void routedCommandLookups()
    {
        Cluster cluster;
        cluster.master.answer("/api/v1/exturls", {200, listOf("exturls", {command(1, "Master gate")})});
        cluster.node->answer("/api/v1/exturls", {200, listOf("exturls", {command(1, "Node gate")})});
        fetchNow(*cluster.master.commands());
        fetchNow(*cluster.node->commands());
        OmCommands *commands = cluster.master.commands();
        const QUuid root = cluster.master.rootId();
        QCOMPARE(commands->get(OmCommandRef(root, 3, 1)).name(), QString("Node gate"));
        QCOMPARE(commands->get(OmCommandRef(root, 0, 1)).name(), QString("Master gate"));
        QVERIFY(!commands->contains(OmCommandRef(QUuid::createUuid(), 0, 1)));
        // Lookups do not fall back to the master for an unknown node, whereas trigger() does.
        QVERIFY(!commands->contains(OmCommandRef(root, 5, 1))); // no such node
        OmCommand &miss = commands->ref(42, 0);
        miss.setId(5);
        QVERIFY(commands->ref(43, 0).isNull()); // a write through a miss does not leak
    }

    // The rows fix how strictly entries are read. A camera id counts only as whole-number text:
    // "12" gives 12, while the number 12 and the text "12a" give 0. A fractional offset such as
    // 1.5 also gives 0.
    void deviceEntries_data()
    {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<int>("cameraId");
        QTest::addColumn<int>("playerOffset");
        QTest::addColumn<bool>("isV2");
        QTest::newRow("text camera and offset") << QJsonObject{{"cameraId", "12"}, {"playerOffset", -5}} << 12 << -5 << true;
        QTest::newRow("number camera id") << QJsonObject{{"cameraId", 12}, {"playerOffset", -5}} << 0 << -5 << true;
        QTest::newRow("camera only") << QJsonObject{{"cameraId", "12"}} << 12 << 0 << false;
        QTest::newRow("offset only") << QJsonObject{{"playerOffset", 30}} << 0 << 30 << false;
        // isV2 depends on both keys being present, not on their values being usable: here both
        // values are dropped to 0 and it is still true.
        QTest::newRow("bad camera text") << QJsonObject{{"cameraId", "12a"}, {"playerOffset", 1.5}} << 0 << 0 << true;
        // The text "true" is not the boolean true, so the device is not hidden and deviceEntries()
        // still finds one device.
        QTest::newRow("hidden as text") << QJsonObject{{"isHidden", "true"}} << 0 << 0 << false;
    }

    void deviceEntries()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(int, cameraId);
        QFETCH(int, playerOffset);
        QFETCH(bool, isV2);
        FakeConnection connection(record("solo"));
        V11Devices devices(&connection, &connection);
        connection.answer("/api/v1.1/devices", {200, listOf("devices", {device(deviceA, "Till", extra)})});
        fetchNow(devices);
        QCOMPARE(connection.requests, QStringList{"GET /api/v1.1/devices"});
        QCOMPARE(devices.count(), 1);
        const OmDevice found = devices.get(deviceA, -1);
        QCOMPARE(found.name(), QString("Till"));
        QCOMPARE(found.streamUrl(), QString("/metadata/Till"));
        QCOMPARE(found.cameraId(), cameraId);
        QCOMPARE(found.playerOffset(), playerOffset);
        QCOMPARE(found.isV2(), isV2);
        QCOMPARE(found.connection(), &connection);
        QCOMPARE(found.ref(), OmDeviceRef(connection.rootId(), 0, deviceA));
    }

    void deviceListSequence()
    {
        FakeConnection connection(record("solo"));
        V11Devices devices(&connection, &connection);
        QSignalSpy spy(&devices, &OmDevices::updated);
        // Five entries leave two devices: the later "Door" replaces "Old" under the same id, and
        // the ignored and hidden ones are left out.
        connection.answer("/api/v1.1/devices",
                          {200, listOf("devices", {device(deviceA, "Till"), device(deviceB, "Old"),
                                                   device(deviceB, "Door"),
                                                   device(QUuid::createUuid(), "Ignored", {{"isIgnored", true}}),
                                                   device(QUuid::createUuid(), "Hidden", {{"isHidden", true}})})});
        devices.fetch();
        devices.fetch(); // pending: sends nothing more
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(connection.requests.size(), 1);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(devices.count(), 2);
        QCOMPARE(devices.get(deviceB, -1).name(), QString("Door"));
        QVERIFY(devices.at(-1).isNull());
        // With two devices held, position 2 is the first one past the end.
        QVERIFY(devices.at(2).isNull());

        fetchNow(devices); // unchanged
        QCOMPARE(spy.size(), 1);

        connection.answer("/api/v1.1/devices",
                          {200, listOf("devices", {device(deviceA, "Till 1"), device(deviceB, "Door")})});
        fetchNow(devices);
        QCOMPARE(spy.size(), 2);
        QVERIFY(spy.at(1).at(0).value<OmDeviceMap>().isEmpty());
        // Only deviceA changed its name. deviceB arrived with equal contents, so it is in none of
        // the three maps.
        QCOMPARE(spy.at(1).at(1).value<OmDeviceMap>().keys(), QList<QUuid>{deviceA});
        QVERIFY(spy.at(1).at(2).value<OmDeviceMap>().isEmpty());

        // A failed request keeps the devices; an explicit empty list removes them.
        connection.answer("/api/v1.1/devices", {500, {}});
        fetchNow(devices);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(devices.count(), 2);
        connection.answer("/api/v1.1/devices", {200, listOf("devices", {})});
        fetchNow(devices);
        QCOMPARE(spy.size(), 3);
        // Both devices are reported in the third map, the removed ones.
        QCOMPARE(spy.at(2).at(2).value<OmDeviceMap>().size(), 2);
        QCOMPARE(devices.count(), 0);
    }

    // A large device list is read on a worker thread, as the camera list is: a device list of
    // tens of MiB held the window for seconds when read there whole.
    void largeDeviceListReadOnAWorkerThread()
    {
        FakeConnection connection(record("solo"));
        V11Devices devices(&connection, &connection);
        constexpr int Count = 2000;
        QJsonArray entries;
        for (int i = 0; i < Count; ++i)
            entries.append(device(QUuid::createUuid(), QStringLiteral("Device %1").arg(i)));
        const QByteArray body = listOf("devices", entries);
        // As with commands, a body below this size would not reach the worker thread and the test
        // would lose its purpose.
        QVERIFY(body.size() >= DeviceListReader::ThreadedBytes);
        connection.answer("/api/v1.1/devices", {200, body});
        QSignalSpy spy(&devices, &OmDevices::updated);

        HeldPool pool;
        fetchNow(devices);
        QCOMPARE(spy.size(), 0);
        QCOMPARE(devices.count(), 0);
        pool.release();
        QTRY_COMPARE(spy.size(), 1);
        // Each entry has its own random id, so no device replaces another and the count matches
        // the number sent.
        QCOMPARE(devices.count(), Count);
    }

    // Both servers hold deviceA under different names, which shows where each lookup ends up.
    void routedDeviceLookups()
    {
        Cluster cluster;
        cluster.master.answer("/api/v1.1/devices", {200, listOf("devices", {device(deviceA, "Master till")})});
        cluster.node->answer("/api/v1.1/devices", {200, listOf("devices", {device(deviceA, "Node till")})});
        fetchNow(*cluster.master.devices());
        fetchNow(*cluster.node->devices());
        OmDevices *devices = cluster.master.devices();
        const QUuid root = cluster.master.rootId();
        QCOMPARE(devices->get(OmDeviceRef(root, 3, deviceA)).name(), QString("Node till"));
        QCOMPARE(devices->get(OmDeviceRef(root, -1, deviceA)).name(), QString("Master till"));
        QVERIFY(devices->contains(OmDeviceRef(root, 0, deviceA)));
        QVERIFY(devices->contains(OmDeviceRef(root, 3, deviceA)));
        // Node id -1 is accepted by get(), which reads the master's own devices, but contains()
        // rejects it. For the master's own devices contains() needs 0.
        QVERIFY(!devices->contains(OmDeviceRef(root, -1, deviceA)));
        QVERIFY(!devices->contains(OmDeviceRef(QUuid::createUuid(), 0, deviceA)));
        QVERIFY(!devices->contains(OmDeviceRef(root, 3, deviceB)));
        QVERIFY(devices->get(OmDeviceRef(QUuid::createUuid(), 0, deviceA)).isNull());
        // ref() with a node id gives access to the device in the node's own collection, so the new
        // name is visible there and not only through the master.
        devices->ref(deviceA, 3).setName("Renamed");
        QCOMPARE(cluster.node->devices()->get(deviceA, -1).name(), QString("Renamed"));
        // deviceB is held by neither server, so the name is written to a placeholder and must not
        // show up in the later lookup.
        devices->ref(deviceB, 0).setName("Leak");
        QVERIFY(devices->value(deviceB, 0).isNull());
    }
    // The version is looked at on each call: the same camera object sends HTTP requests at 120109
    // and control lines at 120200. No camera is held here, so these calls work from the reference
    // alone.
    void legacyTransportFollowsTheServerVersion()
    {
        FakeConnection connection(record("legacy"));
        HeldCameras<LegacyCameras> cameras(&connection, &connection);
        const OmCameraRef ref(connection.rootId(), 0, 12);
        connection.version = 120109;
        cameras.ptzZoom(ref, 1, 0);
        // Goes out as a control line even at the older version, where zoom and preset use HTTP.
        cameras.acquit(ref);
        // The "&" has to be escaped as %26, or the server would read the rest of the name as
        // another parameter.
        cameras.ptzGotoPreset(ref, "a&b", 0);
        QCOMPARE(connection.requests,
                 (QStringList{"GET /lib/query.php?req=camctl&fmt=json&cmd=zoom&id_cam=12&arg=1",
                              "GET /lib/query.php?req=camctl&fmt=json&cmd=preset&id_cam=12&arg=a%26b"}));
        QCOMPARE(connection.lines, QStringList{"acquit 12\n"});
        connection.version = 120200;
        cameras.ptzZoom(ref, 1, 0);
        // The corners (500, 20) and (100, 300) are put in order and limited to a 400 by 300
        // picture: left is 100, top 20, right 500 becomes 399 and bottom 300 becomes 299.
        cameras.ptzArea(ref, 500, 20, 100, 300, 400, 300, 0);
        cameras.ptzGotoPreset(ref, "p1\nforce 12", 0); // refused: it would add a command
        QCOMPARE(connection.lines,
                 (QStringList{"acquit 12\n", "ptzd zoom 12 1\n", "ptzd area 12 100 20 399 299 400 300\n"}));
        // Still the two requests from before the version change, so nothing was sent both ways.
        QCOMPARE(connection.requests.size(), 2);
    }

    // V1Cameras checks the held camera's capabilities before sending, so the first calls leave no
    // line and the same kinds of call work once the flags are set and the camera is held again.
    void v1ControlLines()
    {
        FakeConnection connection(record("solo"));
        HeldCameras<V1Cameras> cameras(&connection, &connection);
        const OmCameraRef ref(connection.rootId(), 0, 12);
        OmCamera camera = camera12(&connection);
        cameras.hold(camera);
        cameras.ptzZoom(ref, 1, 0);       // no zoom capability: nothing
        cameras.ptzContinuousMove(ref, 50, -100, 0); // neither flag: nothing
        QVERIFY(connection.lines.isEmpty());

        camera.setStreamIdsInCmds(true);
        camera.setSupportsZoom(true);
        camera.setSupportsArea(true);
        camera.setSupportsCptm(true);
        camera.setSupportsAbsoluteMove(true);
        camera.setSupportsTourStop(true);
        camera.setActiveTour("t1");
        OmCamera::ZoomRange zoom;
        // The quote in the name checks that the JSON argument is escaped and not pasted together.
        zoom.space = "z\"space";
        zoom.zMin = 0;
        zoom.zMax = 100;
        camera.setAbsoluteZoomRange(zoom, OmCamera::OtherSpace);
        cameras.hold(camera);
        // With stream ids switched on, stream 1 is addressed by its id as "12.7". Stream 3 in the
        // next call was never set up, so plain "12" is sent.
        cameras.ptzZoom(ref, -1, 1);
        cameras.ptzZoom(ref, -1, 3);
        cameras.ptzArea(ref, 500, 20, 100, 300, 400, 300, 3);
        cameras.ptzContinuousMove(ref, 50, -100, 0);
        // 150 is above the zMax of 100, so 100 is sent, and the same limited value is then kept as
        // positionZ().
        cameras.ptzAbsoluteZoom(ref, 150, 1);
        // Switching forced recording off is written as the negated camera id.
        cameras.forceRecording(ref, false);
        cameras.ptzMove(ref, 0);
        cameras.ptzMove(ref, 9); // outside the table: nothing
        // An empty tour means stop. The line needs the name of the tour that was running, "t1", so
        // it has to be read before the new value replaces it.
        cameras.setActiveTour(ref, QString());
        cameras.setActiveTour(ref, "t2");
        cameras.setActiveTour(ref, "t3 t4"); // refused, but remembered as asked
        // A foreign root sends nothing and leaves the held camera alone, so activeTour() below is
        // still the value from the call before.
        cameras.setActiveTour(OmCameraRef(QUuid::createUuid(), 0, 12), "t5");
        // Twelve calls since the camera was held again give nine lines: the move outside the
        // table, the refused tour and the foreign root stay silent.
        QCOMPARE(connection.lines,
                 (QStringList{"ptzd zoom 12.7 -1\n", "ptzd zoom 12 -1\n",
                              "ptzd area 12 100 20 399 299 400 300\n", "ptzd cptm 12.0 50 -100\n",
                              "ptzd absolutemove {\"cameraId\":\"12\",\"streamId\":\"7\",\"z\":100,\"zSpace\":\"z\\\"space\"}\n",
                              "force -12\n", "ptzd ptz 12 \n", "ptzd tourstop 12 t1\n",
                              "ptzd guardTour 12 _t2\n"}));
        QCOMPARE(cameras.get(ref).positionZ(), 100);
        QCOMPARE(cameras.get(ref).activeTour(), QString("t3 t4"));
    }

    // The speed is percent times maximum divided by 100, written without trailing zeros: 33 of 1
    // gives "0.33" and 50 of 100 gives "50".
    void continuousSpeeds_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("text");
        QTest::newRow("half") << 50 << 1 << "0.5";
        QTest::newRow("full back") << -100 << 1 << "-1";
        QTest::newRow("third") << 33 << 1 << "0.33";
        QTest::newRow("percent") << 50 << 100 << "50";
        QTest::newRow("zero") << 0 << 1 << "0";
    }

    void continuousSpeeds()
    {
        QFETCH(int, percent);
        QFETCH(int, maximum);
        QFETCH(QString, text);
        QCOMPARE(OmCameras::scaledSpeed(percent, maximum), text);
    }

    // For the same call, V1 leaves the type empty when no encoding is known, while the legacy
    // collection writes H264. V1 also appends "legacy".
    void streamUrls()
    {
        FakeConnection connection(record("solo"));
        HeldCameras<V1Cameras> v1(&connection, &connection);
        HeldCameras<LegacyCameras> legacy(&connection, &connection);
        v1.hold(camera12(&connection));
        legacy.hold(camera12(&connection));
        const OmCameraRef ref(connection.rootId(), 0, 12);
        QCOMPARE(v1.streamUrl(ref, 1, 2), QString("http://solo.example:8001/v?id=12&type=&legacy"));
        QCOMPARE(v1.streamUrl(ref, 0, 0), QString("http://solo.example:8001/v?id=12&type=H264&legacy"));
        QCOMPARE(legacy.streamUrl(ref, 1, 2), QString("http://solo.example:8001/v?id=12&type=H264"));
        // Differs from the first call only in the last argument, 9 instead of 2, and yields an
        // empty address. An unknown camera and a foreign root do the same.
        QVERIFY(v1.streamUrl(ref, 1, 9).isEmpty());
        QVERIFY(v1.streamUrl(OmCameraRef(connection.rootId(), 0, 13), 1, 0).isEmpty());
        QVERIFY(v1.streamUrl(OmCameraRef(QUuid::createUuid(), 0, 12), 1, 0).isEmpty());
        QCOMPARE(v1.snapshotUrl(), QString("http://solo.example:8001/v?id=0&type=jpeg"));
    }

    // Without a given option, -1 is resolved to the camera's own option, here 4. An explicit id is
    // sent as it is: 2 goes out although the camera does not list it.
    void optionTrigger()
    {
        FakeConnection connection(record("solo"));
        HeldCameras<V11Cameras> cameras(&connection, &connection);
        OmCamera camera = camera12(&connection);
        cameras.hold(camera);
        const OmCameraRef ref(connection.rootId(), 0, 12);
        cameras.triggerOption(ref, -1); // no options: nothing
        camera.setOptions({CameraOption(4, "Light")});
        cameras.hold(camera);
        cameras.triggerOption(ref, -1);
        cameras.triggerOption(ref, 2);
        QCOMPARE(connection.requests, (QStringList{"GET /api/v1.1/cameras/12/options/4/trigger",
                                                   "GET /api/v1.1/cameras/12/options/2/trigger"}));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file and
// not in a header.
OM_TEST_MAIN(TestCommands)
#include "tst_commands.moc"
