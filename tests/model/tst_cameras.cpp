/*
 * Runs the camera collections of four server generations against canned answers, a test HTTP
 * server and a real V1Connection. The usual path is to set an answer for a request, call fetch,
 * let the event loop deliver the answer, and then compare the updated signal (added, updated and
 * removed cameras) with what the collection holds. Large lists are read on pool threads, so those
 * tests hold the pool to choose what happens before a reading ends. An expected warning is
 * registered before the event loop can deliver the failing answer, because Qt Test matches
 * messages as they are logged.
 */
#include "localserver/fakecameraroutes.h"
#include "fakeconnection.h"
#include "heldpool.h"
#include "modelsuites.h"

#include "model/legacycameras.h"
#include "model/v11cameras.h"
#include "connection/serverreply.h"
#include "connection/v1connection.h"
#include "localserver/fakehttpserver.h"
#include "model/jsonelementreader.h"
#include "model/v12cameras.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

OmServer record(const QString &name)
{
    OmServer server;
    server.setName(name);
    server.setUrl(QUrl("http://" + name + ".example/"));
    return server;
}

QByteArray v1List(const QJsonArray &cameras)
{
    return QJsonDocument(QJsonObject{{"cameras", cameras}}).toJson();
}

// Builds an entry that the v1 reader keeps. Keys in extra replace the ones set here, because
// insert overwrites: passing {"status", -2} turns the good entry into one that is dropped, with
// nothing else changed.
QJsonObject v1Entry(int id, const QString &name, QJsonObject extra = {})
{
    QJsonObject entry{{"id", id}, {"name", name}, {"playLiveAllowed", true}, {"status", 1},
                      {"hdStream", "/live/" + QString::number(id)}, {"hdEncoding", "H264"},
                      {"hdWidth", 1920}, {"hdHeight", 1080}, {"hdId", 7}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        entry.insert(it.key(), it.value());
    return entry;
}

using Spy = QSignalSpy;

// Picks one camera map out of a recorded updated signal: index 0 holds the added cameras, 1 the
// updated and 2 the removed ones. Index 3 is the event type, which is no map and is read directly
// from the spy.
OmCameraMap arg(const Spy &spy, int call, int index)
{
    return spy.at(call).at(index).value<OmCameraMap>();
}

// One fetch, run to its end.
template<class Cameras>
void fetchNow(Cameras &cameras)
{
    // A canned answer ends on later turns of the event loop, so fetch alone changes nothing yet.
    // After these turns a small list is in place, but a large one may still be read on a pool
    // thread; callers with large lists have to wait or release the pool.
    cameras.fetch();
    QTest::qWait(0);
    QCoreApplication::processEvents();
}

using Generation = FakeCameraRoutes::Generation;

// The request a generation's collection sends for its list, as FakeConnection keys its answers.
QString listRequest(Generation generation)
{
    // The legacy key includes the query string, while the other generations are asked for by path
    // alone.
    return generation == FakeCameraRoutes::Legacy ? QStringLiteral("/lib/query.php?req=cameras")
                                                  : FakeCameraRoutes::path(generation);
}

// Makes the collection without a parent, so the returned pointer is its sole owner. Callers
// declare it after the connection, and it is therefore destroyed before the connection it uses.
std::unique_ptr<OmCameras> newCameras(Generation generation, OmConnection *connection)
{
    switch (generation) {
    case FakeCameraRoutes::Legacy: return std::make_unique<LegacyCameras>(connection, nullptr);
    case FakeCameraRoutes::V1: return std::make_unique<V1Cameras>(connection, nullptr);
    case FakeCameraRoutes::V11: return std::make_unique<V11Cameras>(connection, nullptr);
    case FakeCameraRoutes::V12: return std::make_unique<V12Cameras>(connection, nullptr);
    }
    // Reached just for a value outside the four cases, for example a wrong number cast from a test
    // row.
    return nullptr;
}

// The answer of a generation listing the cameras first to first + count - 1, all named name.
QByteArray cameraList(Generation generation, int first, int count, const QString &name)
{
    QJsonArray entries;
    for (int id = first; id < first + count; ++id)
        entries.append(generation == FakeCameraRoutes::Legacy ? FakeCameraRoutes::legacyEntry(id, name)
                                                              : FakeCameraRoutes::v1Entry(id, name));
    // A legacy answer is a bare array; the later generations wrap the same array in an object
    // under "cameras".
    return generation == FakeCameraRoutes::Legacy
               ? QJsonDocument(entries).toJson()
               : QJsonDocument(QJsonObject{{"cameras", entries}}).toJson();
}

// Cameras enough for an answer past the size read on a worker thread, in every generation.
constexpr int LargeCount = 4000;

} // namespace

// A master with one node connection, each owning a real camera collection.
class Cluster
{
public:
    Cluster()
    {
        master.setMaster(&master);
        // The node gets number 3, which the lookups pass as their node argument. It is handed to
        // the master by mergeNodes, and this class does not delete it itself.
        auto *nodeConnection = new FakeConnection(record("node"), 3);
        master.mergeNodes({nodeConnection});
        node = nodeConnection;
        // Each collection has its connection both as the source of its answers and as its parent,
        // and is then registered there so that lookups can be routed to it.
        masterCameras = new V1Cameras(&master, &master);
        master.setCameras(masterCameras);
        nodeCameras = new V1Cameras(node, node);
        node->setCameras(nodeCameras);
    }

    // Held by value, so it is already constructed when the constructor body passes its address
    // around.
    FakeConnection master{record("master")};
    FakeConnection *node = nullptr;
    V1Cameras *masterCameras = nullptr;
    V1Cameras *nodeCameras = nullptr;
};

// Finds cameras by id and node number or by a reference that also carries the root id, and checks
// what a lookup gives when nothing matches.
class TestCameraLookups : public QObject
{
    Q_OBJECT

private slots:
    void ownAndRoutedLookups()
    {
        Cluster cluster;
        // Both servers list a camera 5 under different names, so the name found tells which
        // collection answered. Camera 6 exists on the master alone.
        cluster.master.answer("/api/v1/cameras", {200, v1List({v1Entry(5, "Gate"), v1Entry(6, "Yard")})});
        cluster.node->answer("/api/v1/cameras", {200, v1List({v1Entry(5, "Node gate")})});
        fetchNow(*cluster.masterCameras);
        fetchNow(*cluster.nodeCameras);
        V1Cameras &cameras = *cluster.masterCameras;

        QCOMPARE(cameras.get(5, -1).name(), QString("Gate"));
        // Node -1 and node 0 both mean the collection's own server.
        QCOMPARE(cameras.get(5, 0), cameras.get(5, -1));
        QCOMPARE(cameras.get(5, 3).name(), QString("Node gate"));
        // There is no node 4. Both kinds of lookup then give an invalid camera.
        QVERIFY(!cameras.get(5, 4).isValid());
        QVERIFY(!cameras.ref(5, 4).isValid());

        const QUuid root = cluster.master.rootId();
        QCOMPARE(cluster.node->rootId(), root);
        QVERIFY(cameras.contains(OmCameraRef(root, 3, 5)));
        // Camera 6 exists, but not on node 3, so the reference must not fall back to the master.
        QVERIFY(!cameras.contains(OmCameraRef(root, 3, 6)));
        // Id and node would fit here; the random root id alone makes contains say no.
        QVERIFY(!cameras.contains(OmCameraRef(QUuid::createUuid(), 0, 5)));
        // value and ref skip the root test.
        QCOMPARE(cameras.value(OmCameraRef(QUuid::createUuid(), 0, 6)).name(), QString("Yard"));
        // A reference made from a camera takes root and node from the camera's connection, so a
        // camera found through the master still points at node 3.
        QCOMPARE(OmCameraRef(cameras.get(5, 3)), OmCameraRef(root, 3, 5));

        // An index just below or just past the list gives an invalid camera.
        QVERIFY(!cameras.at(-1).isValid());
        QVERIFY(!cameras.at(cameras.count()).isValid());
        QCOMPARE(cameras.at(0).id(), 5);
    }

    void writesThroughAMissDoNotLeak()
    {
        Cluster cluster;
        // A miss still has to return something writable. The id and name written here would make a
        // valid camera, so if the next miss handed out the same object unreset, the ghost would
        // show up as found.
        OmCamera &miss = cluster.masterCameras->ref(99, -1);
        miss.setId(5);
        miss.setName("ghost");
        QVERIFY(!cluster.masterCameras->ref(98, -1).isValid());
        QVERIFY(cluster.masterCameras->value(97, -1).name().isEmpty());
    }

    void refWritesInPlace()
    {
        Cluster cluster;
        cluster.master.answer("/api/v1/cameras", {200, v1List({v1Entry(5, "Gate")})});
        fetchNow(*cluster.masterCameras);
        // This copy is taken before the write through ref. The held camera must show the forced
        // recording afterwards and the copy must not, so a write has to part the two.
        const OmCamera before = cluster.masterCameras->get(5, -1);
        cluster.masterCameras->ref(5, -1).setRecordingState(2);
        QVERIFY(cluster.masterCameras->get(5, -1).isRecordingForced());
        QVERIFY(!before.isRecordingForced());
    }

    void liveViewGroupUrl()
    {
        Cluster cluster;
        cluster.master.answer("/api/v1/cameras", {200, v1List({v1Entry(5, "Gate")})});
        cluster.node->answer("/api/v1/cameras", {200, v1List({v1Entry(8, "Dock")})});
        // Gives the node a live port of its own. The URLs below then differ in host and port,
        // which shows that both come from the server holding the camera, not from the one asked.
        cluster.node->live = 9001;
        fetchNow(*cluster.masterCameras);
        fetchNow(*cluster.nodeCameras);
        const QUuid root = cluster.master.rootId();
        QCOMPARE(cluster.masterCameras->liveViewGroupUrl(OmCameraRef(root, 0, 5), 4, 2),
                 QString("http://master.example:8001/live/view/group-4.2"));
        QCOMPARE(cluster.masterCameras->liveViewGroupUrl(OmCameraRef(root, 3, 8), 4, 2),
                 QString("http://node.example:9001/live/view/group-4.2"));
        // An unknown root id, or a camera id that the server does not have, gives an empty text
        // instead of a URL that leads nowhere.
        QVERIFY(cluster.masterCameras->liveViewGroupUrl(OmCameraRef(QUuid::createUuid(), 0, 5), 4, 2).isEmpty());
        QVERIFY(cluster.masterCameras->liveViewGroupUrl(OmCameraRef(root, 0, 77), 4, 2).isEmpty());
    }

    void registryReplacementDeletesTheOld()
    {
        FakeConnection connection(record("solo"));
        QPointer<OmCameras> first = new V1Cameras(&connection, &connection);
        connection.setCameras(first.data());
        connection.setCameras(new V12Cameras(&connection, &connection));
        // No event loop turn lies between setting the new collection and this check, so the old
        // one must be deleted at once and not later. A QPointer turns null when its object is
        // destroyed.
        QVERIFY(first.isNull());
        QVERIFY(qobject_cast<V12Cameras *>(connection.cameras()));
        // The key is made from the base type, which is why a V12Cameras takes the place of a
        // V1Cameras. Its text is the Itanium C++ ABI spelling of a pointer: P, then 9 for the
        // length of the name, then the name.
        QCOMPARE(OmConnection::collectionKey<OmCameras>(), QString("P9OmCameras"));
    }
};

// Feeds small canned answers to the readers and checks what they keep, what they announce and how
// they go on after a failure.
class TestCameraReaders : public QObject
{
    Q_OBJECT

private slots:
    // Plays one collection through a row of answers, where each step starts from the cameras that
    // the step before left. The signal count therefore runs on through the whole test.
    void v1DiffOverASequenceOfAnswers()
    {
        FakeConnection connection(record("solo"));
        V1Cameras cameras(&connection, nullptr);
        Spy spy(&cameras, &OmCameras::updated);

        connection.answer("/api/v1/cameras", {200, v1List({v1Entry(1, "A"), v1Entry(2, "B")})});
        cameras.fetch();
        // Called while the first request is under way, this fetch sends nothing: one request is
        // recorded and one signal follows.
        cameras.fetch();
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(connection.requests, QStringList{"GET /api/v1/cameras"});
        QCOMPARE(arg(spy, 0, 0).keys(), (QList<int>{1, 2}));
        QCOMPARE(spy.at(0).at(3).value<OmCameras::eventType>(), OmCameras::DataEvent);

        // Same list, and a list that differs only in the running tour: nothing to announce.
        fetchNow(cameras);
        // Makes the extra keys for a camera whose list of tours stays the same while the active
        // one varies, so two answers can differ in the active tour alone.
        auto touring = [](const char *active) {
            const QJsonArray tours{QJsonObject{{"id", "t1"}, {"name", "T"}}};
            return QJsonObject{{"ptzAllowed", true},
                               {"ptz", QJsonObject{{"tours", tours}, {"activeTour", active}}}};
        };
        connection.answer("/api/v1/cameras", {200, v1List({v1Entry(1, "A", touring("t1")), v1Entry(2, "B")})});
        fetchNow(cameras);
        // Equality ignores the active tour, so going from t1 to t2 is not announced. The held
        // camera must take the new value all the same, which is why activeTour is read back below.
        connection.answer("/api/v1/cameras", {200, v1List({v1Entry(1, "A", touring("t2")), v1Entry(2, "B")})});
        fetchNow(cameras);
        QCOMPARE(spy.size(), 2);    // the tours list itself was new once
        QCOMPARE(cameras.get(1, -1).activeTour(), QString("t2"));

        // From cameras 1 and 2 to cameras 2 and 3: 3 is added, 2 is updated and carries its new
        // name B2, and 1 is removed. A removed camera arrives with the data last held, so a
        // listener can still read its name.
        connection.answer("/api/v1/cameras", {200, v1List({v1Entry(2, "B2"), v1Entry(3, "C")})});
        fetchNow(cameras);
        QCOMPARE(spy.size(), 3);
        QCOMPARE(arg(spy, 2, 0).keys(), QList<int>{3});
        QCOMPARE(arg(spy, 2, 1).keys(), QList<int>{2});
        QCOMPARE(arg(spy, 2, 1).value(2).name(), QString("B2"));
        QCOMPARE(arg(spy, 2, 2).keys(), QList<int>{1});
        QCOMPARE(arg(spy, 2, 2).value(1).name(), QString("A"));

        // A good answer with an empty list does remove the cameras, 2 and 3 here. Fetching the
        // same empty list again has nothing left to announce.
        connection.answer("/api/v1/cameras", {200, v1List({})});
        fetchNow(cameras);
        QCOMPARE(spy.size(), 4);
        QCOMPARE(arg(spy, 3, 2).keys(), (QList<int>{2, 3}));
        QCOMPARE(cameras.count(), 0);
        fetchNow(cameras);
        QCOMPARE(spy.size(), 4);
    }

    // A failed fetch is not an empty list: the cameras stay and nothing is announced.
    void v1FailedFetchKeepsCameras_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("error");
        QTest::newRow("network error") << 0 << QByteArray() << int(QNetworkReply::ConnectionRefusedError);
        // The body is a valid empty list. Were it read in spite of status 500, the held camera
        // would be removed, so the status has to be judged before the body.
        QTest::newRow("server error") << 500 << v1List({}) << int(QNetworkReply::NoError);
        QTest::newRow("not json") << 200 << QByteArray("<html>") << int(QNetworkReply::NoError);
        // Valid JSON whose "cameras" is a number counts as a failure, not as an empty list.
        QTest::newRow("no cameras array") << 200 << QByteArray("{\"cameras\": 3}") << int(QNetworkReply::NoError);
    }
    void v1FailedFetchKeepsCameras()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, error);
        FakeConnection connection(record("solo"));
        V1Cameras cameras(&connection, nullptr);
        connection.answer("/api/v1/cameras", {200, v1List({v1Entry(1, "A")})});
        fetchNow(cameras);
        Spy spy(&cameras, &OmCameras::updated);
        // The error travels through the test table as an int and is turned back into the enum
        // here.
        connection.answer("/api/v1/cameras", {status, body, QNetworkReply::NetworkError(error)});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Camera list of solo.example failed"));
        fetchNow(cameras);
        QCOMPARE(spy.size(), 0);
        QCOMPARE(cameras.count(), 1);
        // The reader is idle again: the next fetch goes out.
        fetchNow(cameras);
        // One good fetch and two failing ones. A reader that still thought itself busy after the
        // first failure would have stopped at two.
        QCOMPARE(connection.requests.size(), 3);
    }

    // A list asked for while the last one is still under way (a new session's, while the last
    // session's answer still comes) is not forgotten: when the one under way fails, the list is
    // asked again at once. Before, the site showed no camera until a later session.
    void failedListAskedAgainForTheFetchThatWaited_data()
    {
        QTest::addColumn<int>("generation");
        QTest::newRow("v1") << int(FakeCameraRoutes::V1);
        QTest::newRow("v1.2") << int(FakeCameraRoutes::V12);
    }
    void failedListAskedAgainForTheFetchThatWaited()
    {
        QFETCH(int, generation);
        const auto g = Generation(generation);
        FakeConnection connection(record("solo"));
        const std::unique_ptr<OmCameras> cameras = newCameras(g, &connection);
        const QString path = listRequest(g);
        // This answer belongs to the first request. The good one set further down serves the
        // repeat, so one failure and one success are seen in that order.
        connection.answer(path, {0, {}, QNetworkReply::RemoteHostClosedError});
        cameras->fetch();
        // Sends no request of its own, as the count of 1 shows, but has to be remembered in case
        // the running one fails.
        cameras->fetch();
        QCOMPARE(connection.requests.size(), 1);
        connection.answer(path, {200, cameraList(g, 1, 3, "Gate")});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Camera list of solo.example failed"));
        QTRY_COMPARE(cameras->count(), 3);
        // The second request was sent by the collection itself after the failure; the test called
        // no further fetch.
        QCOMPARE(connection.requests.size(), 2);

        // A fetch that found the answer under way is served by it: nothing more is asked.
        cameras->fetch();
        cameras->fetch();
        // The first of the two fetches sent request 3 and the second joined it.
        QCOMPARE(connection.requests.size(), 3);
        // The canned answer ends on the next turns of the event loop.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(connection.requests.size(), 3);
    }

    // Each row but the last changes at most one key of an entry that would be kept, so a dropped
    // camera can be put down to that key.
    void v1EntryFilters_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<bool>("kept");
        QTest::newRow("kept") << v1Entry(4, "X") << true;
        QTest::newRow("live not allowed") << v1Entry(4, "X", {{"playLiveAllowed", false}}) << false;
        // Values must have the right JSON type: the text "true" is not the boolean, and the text
        // "4" further down is not an id.
        QTest::newRow("live as text") << v1Entry(4, "X", {{"playLiveAllowed", "true"}}) << false;
        QTest::newRow("status -2") << v1Entry(4, "X", {{"status", -2}}) << false;
        QTest::newRow("id 0") << v1Entry(0, "X") << false;
        QTest::newRow("id as text") << v1Entry(4, "X", {{"id", "4"}}) << false;
        QTest::newRow("ignored") << v1Entry(4, "X", {{"isIgnored", true}}) << false;
        QTest::newRow("not an object") << QJsonObject() << false;
    }
    void v1EntryFilters()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(bool, kept);
        FakeConnection connection(record("solo"));
        V1Cameras cameras(&connection, nullptr);
        // The 17 beside the entry is a list element that is no object. It has to be skipped
        // without costing the entry next to it, so a kept entry gives a count of 1.
        connection.answer("/api/v1/cameras", {200, v1List({entry, 17})});
        fetchNow(cameras);
        QCOMPARE(cameras.count(), kept ? 1 : 0);
    }

    void v1FullEntry()
    {
        FakeConnection connection(record("solo"));
        V11Cameras cameras(&connection, nullptr);
        // Fills nearly every key at once and calls parseCamera directly, without a fetch. Some
        // keys are left out on purpose of the checks below: rpId, for one, is absent, so stream
        // slot 4 reads id 0.
        QJsonObject entry = v1Entry(9, "Lobby",
            {{"isIgnored", false}, {"displayCode", 42}, {"mdId", 8}, {"mdStream", "/md"}, {"mdEncoding", "MJPEG"},
             {"mdWidth", 640}, {"mdHeight", 360}, {"ldStream", "/ld"}, {"alStream", "/al"}, {"alWidth", 320},
             {"rpStream", "/rp"}, {"rpEncoding", "H265"}, {"isUpsideDown", true}, {"isRecording", true},
             {"isRecordingAlarm", true}, {"isRemote", true}, {"playRecordsAllowed", true}, {"refUrl", "http://ref"},
             {"protectAllowed", true}, {"exportAllowed", true}, {"popupSoundUrl", "/s.wav"},
             {"options", QJsonArray{QJsonObject{{"id", 3}, {"name", "Wiper"}}, QJsonObject{{"id", 1}, {"name", "Light"}}}},
             {"ptzAllowed", false}, {"ptz", QJsonObject{{"click", true}}}});
        const OmCamera camera = cameras.parseCamera(entry);
        QCOMPARE(camera.id(), 9);
        QCOMPARE(camera.displayCode(), 42);
        QCOMPARE(camera.streamId(0), 7);
        QCOMPARE(camera.streamUrl(1), QString("/md"));
        QCOMPARE(camera.streamSize(1), QSize(640, 360));
        QCOMPARE(camera.streamEncoding(1), QString("MJPEG"));
        QCOMPARE(camera.streamUrl(3), QString("/al"));
        QCOMPARE(camera.streamWidth(3), 320);
        QCOMPARE(camera.streamEncoding(4), QString("H265"));
        QCOMPARE(camera.streamId(4), 0);
        QVERIFY(camera.isUpsideDown() && camera.isRemote() && camera.playRecordsAllowed());
        // With isRecording and isRecordingAlarm both true, the recording state is 3 and the alarm
        // state 2.
        QCOMPARE(camera.recordingState(), 3);
        QCOMPARE(camera.alarmState(), 2);
        QCOMPARE(camera.status(), 1);
        QCOMPARE(camera.refUrl(), QString("http://ref"));
        QVERIFY(camera.protectAllowed() && camera.exportAllowed());
        QCOMPARE(camera.popupSoundUrl(), QString("/s.wav"));
        // Options keep the order of the answer, 3 before 1; they are not sorted by id or name.
        QCOMPARE(camera.options(), (QList<CameraOption>{{3, "Wiper"}, {1, "Light"}}));
        // The entry has a "ptz" object with click set, but ptzAllowed is false, so nothing in that
        // object may switch a movement on.
        QVERIFY(!camera.supportsCenter() && !camera.supportsPreset());
        QCOMPARE(camera.connection(), &connection);
    }

    void generationPaths()
    {
        FakeConnection connection(record("solo"));
        QCOMPARE(V1Cameras(&connection, nullptr).apiPath(), QString("/api/v1/cameras"));
        QCOMPARE(V11Cameras(&connection, nullptr).apiPath(), QString("/api/v1.1/cameras"));
        V12Cameras v12(&connection, nullptr);
        QCOMPARE(v12.apiPath(), QString("/api/v1.2/cameras"));
        // An answer under the v1.2 path alone shows that the fetch really uses the path that
        // apiPath returns.
        connection.answer("/api/v1.2/cameras", {200, v1List({v1Entry(2, "B", {{"exportAllowed", true}})})});
        fetchNow(v12);
        QVERIFY(v12.get(2, -1).exportAllowed());
    }

    // Reads the newer form of the ptz object, with a list of commands and ranges, and then an
    // older form with single flags into the same camera. The second call shows which values
    // survive an announcement that does not bring them.
    void parsePtzNewForm()
    {
        FakeConnection connection(record("solo"));
        V1Cameras cameras(&connection, nullptr);
        OmCamera camera(&connection);
        const QJsonObject ptz{
            {"supportedCmds", QJsonArray{"center", "preset", "absolutemove", "zoom", 5}},
            {"streamIdsInCmds", false},
            {"ranges", QJsonObject{
                {"absolutePanTilt", QJsonArray{QJsonObject{{"variant", "PositionSpaceSpherical"},
                                                           {"xRange", QJsonObject{{"min", -180}, {"max", 180}}},
                                                           {"yRange", QJsonObject{{"min", -90}, {"max", 0}}}}}},
                {"relativeZoom", QJsonArray{QJsonObject{{"variant", "SphericalOther"},
                                                        {"zRange", QJsonObject{{"min", 1}, {"max", 9}}}}}}}},
            {"presets", QJsonArray{QJsonObject{{"id", "p2"}, {"name", "b"}}, QJsonObject{{"id", "p1"}, {"name", "A"}},
                                   QJsonObject{{"id", 3}, {"name", "c"}}}},
            {"tours", QJsonArray{QJsonObject{{"id", "t9"}, {"name", "z"}}, QJsonObject{{"id", "t1"}, {"name", "a"}}}},
            {"activeTour", "t9"}};
        cameras.parsePtz(ptz, camera);
        QVERIFY(camera.supportsCenter() && camera.supportsPreset() && camera.supportsAbsoluteMove()
                && camera.supportsZoom());
        QVERIFY(!camera.supportsArea() && !camera.supportsCzm());
        // The false in the object above does not decide this flag. After the older form further
        // down, which lacks the key, it reads false.
        QVERIFY(camera.streamIdsInCmds());
        QCOMPARE(camera.absolutePanTiltSpace(), 1);
        QCOMPARE(camera.panTiltRange(OmCamera::AbsoluteMove).xMin, -180);
        QCOMPARE(camera.panTiltRange(OmCamera::AbsoluteMove).yMax, 0);
        QCOMPARE(camera.zoomRange(OmCamera::RelativeMove).space, QString("SphericalOther"));
        QCOMPARE(camera.zoomRange(OmCamera::RelativeMove).zMax, 9);
        // A kind the ranges lack is stored as zeros under the other space.
        QCOMPARE(camera.absoluteZoomSpace(), 3);
        QCOMPARE(camera.zoomRange(OmCamera::AbsoluteMove).zMax, 0);
        QStringList presets;
        for (const Preset &p : camera.presets())
            presets << p.id() + "=" + p.name();
        // Presets are sorted by name without regard to case, so A comes before b although p2 was
        // sent first. The numeric id 3 is no text and reads as an empty id, but its preset is
        // kept.
        QCOMPARE(presets, (QStringList{"p1=A", "p2=b", "=c"}));
        // Tours, unlike presets, stay in the order sent: "z" remains ahead of "a".
        QCOMPARE(camera.tours().first().id(), QString("t9"));
        QCOMPARE(camera.activeTour(), QString("t9"));

        // An announcement without presets or tours keeps them.
        cameras.parsePtz(QJsonObject{{"click", true}, {"presets", QJsonArray()}}, camera);
        QCOMPARE(camera.presets().size(), 3);
        QCOMPARE(camera.activeTour(), QString("t9"));
        // In the older form, click stands for both center and czm. An empty presets array counts
        // as no presets sent, so the three held ones were kept above.
        QVERIFY(camera.supportsCenter() && camera.supportsCzm() && !camera.supportsTourStart());
        QVERIFY(camera.supportsAbsoluteMove());   // old form leaves the move flags
        QVERIFY(!camera.streamIdsInCmds());
    }

    void legacyEntries()
    {
        FakeConnection connection(record("legacy"));
        LegacyCameras cameras(&connection, nullptr);
        // Four entries, of which the first two are kept. Camera 14 is dropped for the connected
        // value "-2" and camera 15 because canview is false.
        const QJsonArray list{
            QJsonObject{{"id_cam", 12.7}, {"name", "Hall"}, {"connected", "1"}, {"encoding", "MJPEG"},
                        {"width", 704}, {"height", 576}, {"canview", true}, {"canrecord", true},
                        {"rrecording", true}, {"remote", true},
                        {"ptz", QJsonObject{{"ready", true}, {"areazoom", true}, {"continuous", true},
                                            {"presets", QJsonArray{QJsonObject{{"id", "2"}, {"name", "b"}},
                                                                   QJsonObject{{"id", "1"}, {"name", "A"}}}}}}},
            QJsonObject{{"id_cam", 13}, {"connected", 1}, {"canview", true},
                        {"ptz", QJsonObject{{"ready", false}, {"areazoom", true}}}},
            QJsonObject{{"id_cam", 14}, {"connected", "-2"}, {"canview", true}},
            QJsonObject{{"id_cam", 15}, {"connected", "1"}, {"canview", false}}};
        connection.answer("/lib/query.php?req=cameras", {200, QJsonDocument(list).toJson()});
        fetchNow(cameras);
        QCOMPARE(cameras.values().size(), 2);
        // The id 12.7 is cut down to 12, and the stream URLs are built from the cut id.
        const OmCamera hall = cameras.get(12, -1);
        QCOMPARE(hall.streamUrl(0), QString("/v?id=12"));
        // A legacy entry sends no stream URLs; they are made from the id. Slot 3 gets the same
        // address as slot 0 with "!" before the id, slot 4 another path, and slot 1 stays empty.
        QCOMPARE(hall.streamUrl(3), QString("/v?id=!12"));
        QCOMPARE(hall.streamUrl(4), QString("/r?id=12"));
        QCOMPARE(hall.streamSize(4), QSize(704, 576));
        QCOMPARE(hall.streamEncoding(0), QString("MJPEG"));
        QVERIFY(hall.streamEncoding(3).isEmpty());
        QVERIFY(!hall.hasStream(1));
        QCOMPARE(hall.status(), 1);
        QCOMPARE(hall.recordingState(), 1);
        QVERIFY(hall.supportsArea() && hall.supportsCptm() && hall.supportsPreset() && !hall.supportsOut());
        QCOMPARE(hall.presets().first().name(), QString("A"));
        const OmCamera other = cameras.get(13, -1);
        // Camera 13 sends connected as the number 1, not as text, and reads as status 0; the text
        // "1" gave status 1 above.
        QCOMPARE(other.status(), 0);
        // With ready false the rest of the ptz object has no effect, so areazoom does not count.
        QVERIFY(!other.supportsArea() && !other.supportsPreset());
        QVERIFY(other.presets().isEmpty());
        QVERIFY(!cameras.retryTimer().isActive());
    }

    void legacyNothingToKeepRetries_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("warned");
        // An empty legacy list is not taken as a removal, unlike an empty v1 list: the cameras
        // stay and the list is asked for again. It is no error either, so no warning is expected.
        QTest::newRow("empty array") << 200 << QByteArray("[]") << 0 << false;
        QTest::newRow("not json") << 200 << QByteArray("oops") << 0 << true;
        // A lone object at the top is valid JSON but no list, and counts as a failed answer.
        QTest::newRow("not a list") << 200 << QByteArray("{\"id_cam\": 3}") << 0 << true;
        QTest::newRow("network error") << 0 << QByteArray() << int(QNetworkReply::RemoteHostClosedError)
                                       << true;
    }
    void legacyNothingToKeepRetries()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, error);
        QFETCH(bool, warned);
        FakeConnection connection(record("legacy"));
        LegacyCameras cameras(&connection, nullptr);
        connection.answer("/lib/query.php?req=cameras",
                          {200, QJsonDocument(QJsonArray{QJsonObject{{"id_cam", 3}, {"canview", true}}}).toJson()});
        fetchNow(cameras);
        QCOMPARE(cameras.count(), 1);
        Spy spy(&cameras, &OmCameras::updated);
        connection.answer("/lib/query.php?req=cameras", {status, body, QNetworkReply::NetworkError(error)});
        if (warned)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Camera list of legacy.example failed"));
        fetchNow(cameras);
        QCOMPARE(spy.size(), 0);
        QCOMPARE(cameras.count(), 1);
        QVERIFY(cameras.retryTimer().isActive());
        // The retry waits 1000 ms. The count of two requests below shows that it is planned but
        // has not been sent yet.
        QCOMPARE(cameras.retryTimer().interval(), 1000);
        QCOMPARE(connection.requests.size(), 2);
    }

    void legacyRetryDelay()
    {
        FakeConnection connection(record("legacy"));
        LegacyCameras cameras(&connection, nullptr);
        connection.answer("/lib/query.php?req=cameras", {200, "[]"});
        fetchNow(cameras);
        QElapsedTimer clock;
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(connection.requests.size(), 2, 3000);
        // The clock starts a little after the retry timer did, so the measured wait can fall short
        // of 1000 ms; the bound of 900 leaves room for that.
        QVERIFY(clock.elapsed() >= 900);
    }
};

// Each generation's reader against the test server, on the entries it serves.
class TestCameraServer : public QObject
{
    Q_OBJECT

private slots:
    void generations_data()
    {
        QTest::addColumn<int>("generation");
        QTest::newRow("legacy") << int(FakeCameraRoutes::Legacy);
        QTest::newRow("v1") << int(FakeCameraRoutes::V1);
        QTest::newRow("v1.1") << int(FakeCameraRoutes::V11);
        QTest::newRow("v1.2") << int(FakeCameraRoutes::V12);
    }
    void generations()
    {
        QFETCH(int, generation);
        const auto g = FakeCameraRoutes::Generation(generation);
        FakeHttpServer server;
        QVERIFY(server.listen());
        FakeCameraRoutes routes(&server);
        FakeConnection connection(record("served"));
        // Requests of the fake connection now go to the test server over HTTP, so answers come
        // back through real network replies and have to be waited for.
        connection.forwardTo(server.url());

        // Declared after the server and the connection, so the collection is destroyed before
        // both.
        std::unique_ptr<OmCameras> cameras;
        switch (g) {
        case FakeCameraRoutes::Legacy: cameras.reset(new LegacyCameras(&connection, nullptr)); break;
        case FakeCameraRoutes::V1: cameras.reset(new V1Cameras(&connection, nullptr)); break;
        case FakeCameraRoutes::V11: cameras.reset(new V11Cameras(&connection, nullptr)); break;
        case FakeCameraRoutes::V12: cameras.reset(new V12Cameras(&connection, nullptr)); break;
        }
        // Legacy entries use other keys than the later generations, so the same two cameras are
        // written in the form that the tested reader expects.
        auto entry = [g](int id, const QString &name) {
            return g == FakeCameraRoutes::Legacy ? FakeCameraRoutes::legacyEntry(id, name)
                                                 : FakeCameraRoutes::v1Entry(id, name);
        };
        routes.setCameras(g, {entry(1, "Gate"), entry(2, "Yard")});
        Spy spy(cameras.get(), &OmCameras::updated);
        cameras->fetch();
        QVERIFY(spy.wait(5000));
        QCOMPARE(arg(spy, 0, 0).keys(), (QList<int>{1, 2}));
        const OmCamera gate = cameras->get(1, -1);
        QCOMPARE(gate.name(), QString("Gate"));
        QVERIFY(gate.isConnected() && gate.isRecording() && gate.playLiveAllowed());
        QVERIFY(gate.hasStream(OmCamera::HdStream));
        // The v1.1 and v1.2 readers report the export right; with the older two it stays false.
        QCOMPARE(gate.exportAllowed(), g == FakeCameraRoutes::V11 || g == FakeCameraRoutes::V12);
        if (g != FakeCameraRoutes::Legacy) {
            QCOMPARE(gate.streamId(OmCamera::LdStream), 102);
            QCOMPARE(gate.presets().first().name(), QString("Home"));
            QVERIFY(gate.supportsPreset() && !gate.supportsArea());
        }

        // A server error afterwards keeps the list.
        routes.setReply(g, 500, "{}");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Camera list of served.example failed"));
        cameras->fetch();
        // The count shows that the request has reached the server, not that its answer has been
        // handled. The short wait after it gives a wrong signal the time to appear before the
        // signals are counted.
        QTRY_COMPARE(server.count(FakeCameraRoutes::path(g)), 2);
        QTest::qWait(50);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(cameras->count(), 2);

        // So does an answer that is no camera list, and the log says so.
        routes.setReply(g, 200, "<html>Maintenance</html>");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Camera list of served.example failed: the answer could not be read"));
        cameras->fetch();
        // At least 3, not exactly 3: after the server error a legacy collection also asks again by
        // itself, and that retry may fall into this time.
        QTRY_VERIFY(server.count(FakeCameraRoutes::path(g)) >= 3);
        QTest::qWait(50);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(cameras->count(), 2);
    }
};

// The list of a large site, read on a worker thread.
class TestLargeCameraLists : public QObject
{
    Q_OBJECT

private:
    // The rows shared by the tests that run over every generation. It stands outside the private
    // slots, because Qt Test would otherwise run it as a test.
    static void eachGeneration()
    {
        QTest::addColumn<int>("generation");
        QTest::newRow("legacy") << int(FakeCameraRoutes::Legacy);
        QTest::newRow("v1") << int(FakeCameraRoutes::V1);
        QTest::newRow("v1.1") << int(FakeCameraRoutes::V11);
        QTest::newRow("v1.2") << int(FakeCameraRoutes::V12);
    }

    // A v1.2 camera list written by hand (a QJsonDocument of this size takes long to write): count
    // cameras, each named with nameBytes characters.
    static QByteArray handWrittenList(int count, int nameBytes)
    {
        const QByteArray name(nameBytes, 'n');
        QByteArray body;
        // The fixed text of an entry takes 52 bytes with its comma, which leaves 12 for the digits
        // of the id, so the buffer need not grow while entries are added. The cast makes the
        // product a qsizetype instead of an int.
        body.reserve(qsizetype(count) * (nameBytes + 64));
        body += "{\"cameras\":[";
        for (int id = 1; id <= count; ++id) {
            // The comma goes before each entry except the first, because JSON allows none after
            // the last.
            if (id > 1)
                body += ',';
            body += "{\"id\":" + QByteArray::number(id) + ",\"name\":\"" + name
                    + "\",\"playLiveAllowed\":true,\"status\":1}";
        }
        body += "]}";
        return body;
    }

private slots:
    // A camera list is bounded by what it holds, through the real bound of every answer: a list
    // of more text than a whole document may carry loads (a site of 200,000 cameras sends 70 to
    // 85 MiB), and a list of more elements than any site has is refused, told to the operator
    // through the connection, the cameras held kept.
    void listBoundedByWhatItHolds_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("nameBytes");
        QTest::addColumn<QString>("refusal");
        // Names of 3,500 bytes for 20,000 cameras make 70,000,000 bytes of names alone. The empty
        // refusal text means that this list must load.
        QTest::newRow("past the bytes of a document, within its elements")
            << 20000 << 3500 << QString();
        // One camera more than the limit, with names of a single byte, so that the number of
        // elements and not their size is what goes too far.
        QTest::newRow("more elements than a list holds")
            << int(JsonElementReader::MaxElements + 1) << 1 << JsonElementReader::tooManyText();
        // The name alone already has the largest size allowed for an element; the keys and quotes
        // around it push the element over.
        QTest::newRow("an element past its size")
            << 3 << int(JsonElementReader::MaxElementBytes) << JsonElementReader::tooLargeElementText();
    }
    void listBoundedByWhatItHolds()
    {
        QFETCH(int, count);
        QFETCH(int, nameBytes);
        QFETCH(QString, refusal);
        FakeHttpServer server;
        QVERIFY(server.listen());
        OmServer site;
        site.setName(QStringLiteral("site"));
        site.setUrl(server.url());
        V1Connection connection(site, nullptr);
        V12Cameras cameras(&connection, nullptr);
        const QString path = FakeCameraRoutes::path(FakeCameraRoutes::V12);
        // Two cameras are held first, so that a refused list has something to leave in place.
        server.route("GET", path, 200, handWrittenList(2, 4));
        cameras.fetch();
        QTRY_COMPARE(cameras.count(), 2);
        QVERIFY(connection.refusedDocuments().isEmpty());

        const QByteArray body = handWrittenList(count, nameBytes);
        // Guards the row itself: a body below the limit for a whole document would load anyway and
        // show nothing about the bound by elements.
        if (refusal.isEmpty())
            QVERIFY(body.size() > ServerReply::MaxAnswerBytes);
        server.route("GET", path, 200, body);
        // Made after the first good list, so it counts only what the tested body causes.
        QSignalSpy told(&connection, &OmConnection::refusedDocumentsChanged);
        // The refusal is plain text put into a pattern, so its special characters have to be
        // escaped. The host in the message is that of the test server.
        if (!refusal.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Camera list of 127.0.0.1 failed: "
                                                                  + QRegularExpression::escape(refusal)));
        cameras.fetch();
        if (refusal.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(cameras.count(), count, 60000);
            QCOMPARE(cameras.get(count, -1).name().size(), nameBytes);
            QVERIFY(connection.refusedDocuments().isEmpty());
            return;
        }
        // The wait is long because the whole body has to arrive and be read up to the point of
        // refusal.
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 60000);
        QCOMPARE(connection.refusedDocuments(), QStringLiteral("Camera list: ") + refusal);
        QCOMPARE(cameras.count(), 2);

        // Read again, the list is no longer told as refused.
        server.route("GET", path, 200, handWrittenList(3, 4));
        cameras.fetch();
        QTRY_COMPARE(cameras.count(), 3);
        // A list that reads well clears the refusal that the connection had kept for the operator.
        QVERIFY(connection.refusedDocuments().isEmpty());
    }

private slots:
    // Nothing is held or announced before the reading has ended; then the list is held as a
    // small one is, in one announcement.
    void readOnAWorkerThread_data() { eachGeneration(); }
    void readOnAWorkerThread()
    {
        QFETCH(int, generation);
        const auto g = Generation(generation);
        FakeConnection connection(record("site"));
        const std::unique_ptr<OmCameras> cameras = newCameras(g, &connection);
        const QByteArray body = cameraList(g, 1, LargeCount, "Gate");
        // Guards the test itself: a shorter answer would not be read on a worker thread, and
        // holding the pool would prove nothing.
        QVERIFY(body.size() >= CameraListReader::ThreadedBytes);
        connection.answer(listRequest(g), {200, body});
        Spy spy(cameras.get(), &OmCameras::updated);

        // Keeps the pool's threads busy from here on, so the reading started by the fetch cannot
        // run before release.
        HeldPool pool;
        fetchNow(*cameras);
        // The request has been sent and its answer delivered, yet no camera may show: the list is
        // not held in parts while it is read.
        QCOMPARE(connection.requests.size(), 1);
        QCOMPARE(spy.size(), 0);
        QCOMPARE(cameras->count(), 0);

        pool.release();
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(arg(spy, 0, 0).size(), LargeCount);
        QCOMPARE(cameras->count(), LargeCount);
        const OmCamera last = cameras->get(LargeCount, -1);
        QCOMPARE(last.name(), QString("Gate"));
        // A camera read on a worker thread must still point at the connection that its collection
        // belongs to.
        QCOMPARE(last.connection(), &connection);
        QVERIFY(last.hasStream(OmCamera::HdStream));
    }

    // A large answer that is no camera list fails as a small one does, once its reading ends:
    // logged, the held cameras kept, and a legacy list asked for again.
    void unreadableLargeAnswer_data() { eachGeneration(); }
    void unreadableLargeAnswer()
    {
        QFETCH(int, generation);
        const auto g = Generation(generation);
        FakeConnection connection(record("site"));
        const std::unique_ptr<OmCameras> cameras = newCameras(g, &connection);
        connection.answer(listRequest(g), {200, cameraList(g, 1, 2, "Gate")});
        fetchNow(*cameras);
        QCOMPARE(cameras->count(), 2);
        Spy spy(cameras.get(), &OmCameras::updated);

        // A run of opening brackets that is just long enough for the worker thread. It never
        // closes, so no reader can make a list of it.
        connection.answer(listRequest(g), {200, QByteArray(CameraListReader::ThreadedBytes, '[')});
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("Camera list of site.example failed: the answer could not be read"));
        HeldPool pool;
        fetchNow(*cameras);
        pool.release();
        // These checks follow release without waiting, so they rely on the failed reading having
        // been dealt with when it returns.
        QCOMPARE(spy.size(), 0);
        QCOMPARE(cameras->count(), 2);
        if (auto *legacy = dynamic_cast<LegacyCameras *>(cameras.get()))
            QVERIFY(legacy->retryTimer().isActive());
    }

    // An answer that comes while an older one is read wins: the older reading ends unseen.
    void newerAnswerWins_data()
    {
        // Just the size of the newer answer varies. The small list can be in place while the older
        // reading is still held; the large one is a longer reading of its own. Neither may be
        // overwritten by the older.
        QTest::addColumn<int>("newerCount");
        QTest::newRow("small newer answer") << 3;
        QTest::newRow("large newer answer") << LargeCount / 2;
    }
    void newerAnswerWins()
    {
        QFETCH(int, newerCount);
        FakeConnection connection(record("site"));
        V12Cameras cameras(&connection, nullptr);
        const QString path = listRequest(FakeCameraRoutes::V12);
        Spy spy(&cameras, &OmCameras::updated);

        HeldPool pool;
        connection.answer(path, {200, cameraList(FakeCameraRoutes::V12, 1, LargeCount, "Old")});
        fetchNow(cameras);
        connection.answer(path, {200, cameraList(FakeCameraRoutes::V12, 1, newerCount, "New")});
        fetchNow(cameras);
        // The second fetch does send a request, unlike one made while a request is under way: the
        // first answer has already arrived and is merely being read.
        QCOMPARE(connection.requests.size(), 2);
        pool.release();
        QTRY_COMPARE(cameras.count(), newerCount);
        // One signal with the newer count: the older list of 4000 was not announced, neither
        // before nor after the newer one.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(arg(spy, 0, 0).size(), newerCount);
        QCOMPARE(cameras.get(1, -1).name(), QString("New"));
    }

    // The cameras that a large list replaced are freed on a worker thread once the list is
    // held, not in the window's turn that takes the list: at 50,000 cameras that held it.
    void replacedCamerasFreedOnAWorkerThread()
    {
        FakeConnection connection(record("site"));
        V12Cameras cameras(&connection, nullptr);
        const QString path = listRequest(FakeCameraRoutes::V12);
        connection.answer(path, {200, cameraList(FakeCameraRoutes::V12, 1, LargeCount, "Old")});
        fetchNow(cameras);
        QTRY_COMPARE(cameras.count(), LargeCount);
        // Lets the work left over from the first list end, so that no worker still shares the old
        // texts when their owners are checked next.
        QThreadPool::globalInstance()->waitForDone();
        // A text that the test shares with the held camera only.
        const QString oldName = cameras.get(1, -1).name();
        // A QString is detached when nobody else shares its data. As long as this one is not, the
        // old camera still exists somewhere.
        QVERIFY(!oldName.isDetached());

        HeldPool reading;
        connection.answer(path, {200, cameraList(FakeCameraRoutes::V12, 1, LargeCount, "New")});
        fetchNow(cameras);
        // Lets the reading finish on its thread, while its result still waits for the event loop.
        // The pool has to be held again before that result is taken, or the old cameras could be
        // freed too early to see.
        reading.releaseThreads();
        // The order matters: this hold comes before the posted events are sent, so the freeing
        // that the new list causes is stopped in the pool.
        HeldPool freeing;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(cameras.get(1, -1).name(), QString("New"));
        // The new list is already held and the old camera still lives, so it was not freed in the
        // turn that took the list. Once the pool is released, the test's text is the last owner.
        QVERIFY(!oldName.isDetached());
        freeing.release();
        QVERIFY(oldName.isDetached());
    }

    // The collection goes away, with its connection, while its list is read: the reading ends
    // on its thread and reaches nothing (the address sanitizer's run of the suite watches it).
    void collectionGoneWhileReading()
    {
        HeldPool pool;
        // Made with new because deleting it is a step of the test. The collection is its child and
        // goes with it, which the QPointer below shows.
        auto *connection = new FakeConnection(record("site"));
        QPointer<OmCameras> cameras = new V12Cameras(connection, connection);
        connection->answer(listRequest(FakeCameraRoutes::V12),
                           {200, cameraList(FakeCameraRoutes::V12, 1, LargeCount, "Gate")});
        fetchNow(*cameras);
        delete connection;
        QVERIFY(cameras.isNull());
        // Only now can the held reading run, when its collection no longer exists. Nothing is
        // compared afterwards; the test passes if the reading ends without touching the deleted
        // objects.
        pool.release();
    }

    // A camera that changed while the list was read (a state line of the control channel) is
    // compared again: the list read announces it, although it equals the one held before.
    // A list read again keeps each unchanged camera as the held one, sharing its data, so that
    // the copy read anew does not stay beside it: only the changed camera is the new one.
    void unchangedCamerasKeptAsHeld_data() { eachGeneration(); }
    void unchangedCamerasKeptAsHeld()
    {
        QFETCH(int, generation);
        const auto g = Generation(generation);
        FakeConnection connection(record("site"));
        const std::unique_ptr<OmCameras> cameras = newCameras(g, &connection);
        connection.answer(listRequest(g), {200, cameraList(g, 1, LargeCount, "Gate")});
        Spy spy(cameras.get(), &OmCameras::updated);
        fetchNow(*cameras);
        QTRY_COMPARE(spy.size(), 1);
        // These copies keep the old buffers alive. Without them a new text could by chance be
        // stored at the same address, and the comparison of addresses below would mean nothing.
        const QString heldName = cameras->get(2, -1).name();
        const QString heldUrl = cameras->get(2, -1).stream(OmCamera::HdStream).url;

        const QJsonDocument list = QJsonDocument::fromJson(cameraList(g, 1, LargeCount, "Gate"));
        QJsonArray entries = g == FakeCameraRoutes::Legacy ? list.array()
                                                           : list.object().value("cameras").toArray();
        // A QJsonArray hands out its elements as values, so the entry is changed as a copy and
        // then put back. Camera 1 becomes "Door" and the other 3,999 stay as they were.
        QJsonObject first = entries.at(0).toObject();
        first.insert("name", "Door");
        entries.replace(0, first);
        const QByteArray changed = g == FakeCameraRoutes::Legacy
                                       ? QJsonDocument(entries).toJson()
                                       : QJsonDocument(QJsonObject{{"cameras", entries}}).toJson();
        connection.answer(listRequest(g), {200, changed});
        fetchNow(*cameras);
        QTRY_COMPARE(spy.size(), 2);
        QCOMPARE(arg(spy, 1, 1).keys(), QList<int>{1});
        QCOMPARE(cameras->get(1, -1).name(), QString("Door"));
        // Compares addresses, not texts: a copy read anew would have the same text, but only the
        // held camera has the same buffer.
        QCOMPARE(cameras->get(2, -1).name().constData(), heldName.constData());
        QCOMPARE(cameras->get(2, -1).stream(OmCamera::HdStream).url.constData(), heldUrl.constData());
    }

    // A line of the control channel that changes a camera while its list is read is made again
    // on the list when it lands: the list, read from an answer sent before the line, does not
    // undo it, and what the list brings of that camera is kept beside it. The next list is the
    // server's word again.
    void changedWhileReading_data()
    {
        // The columns give the first id in the list that is being read, the name of its cameras,
        // and the ids expected as updated and removed. Camera 1 named "Gate" is held beforehand in
        // every row.
        QTest::addColumn<int>("first");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("updated");
        QTest::addColumn<QList<int>>("removed");
        QTest::newRow("the list brings nothing new of it") << 1 << "Gate" << QList<int>() << QList<int>();
        QTest::newRow("the list renames it") << 1 << "Porch" << QList<int>{1} << QList<int>();
        // The list starts at id 2, so camera 1 is gone from it. Its removal wins over the change
        // made meanwhile; the change must not bring the camera back.
        QTest::newRow("the list drops it") << 2 << "Gate" << QList<int>() << QList<int>{1};
    }
    void changedWhileReading()
    {
        QFETCH(int, first);
        QFETCH(QString, name);
        QFETCH(QList<int>, updated);
        QFETCH(QList<int>, removed);
        FakeConnection connection(record("site"));
        V12Cameras cameras(&connection, nullptr);
        const QString path = listRequest(FakeCameraRoutes::V12);
        connection.answer(path, {200, cameraList(FakeCameraRoutes::V12, 1, 1, "Gate")});
        fetchNow(cameras);
        // The served entry reads as recording state 1, so the 2 set later can come only from the
        // change.
        QCOMPARE(cameras.get(1, -1).recordingState(), 1);
        Spy spy(&cameras, &OmCameras::updated);

        HeldPool pool;
        connection.answer(path, {200, cameraList(FakeCameraRoutes::V12, first, LargeCount, name)});
        fetchNow(cameras);
        const auto recordForced = [](OmCamera &camera) { camera.setRecordingState(2); };
        // The change shows on the held camera at once, while the new list is still stuck in the
        // pool. It also has to be made again when that list replaces the camera.
        QCOMPARE(cameras.change(1, -1, recordForced).recordingState(), 2);
        // This id is neither held nor in the list to come. The change then gives an invalid
        // camera.
        QCOMPARE(cameras.change(LargeCount + 5, -1, recordForced).isValid(), false);
        pool.release();
        QTRY_COMPARE(spy.size(), 1);
        // Camera 1 was held before, so a list from 1 to 4000 adds 3,999 cameras. A list from 2 to
        // 4001 has none of the held ones and adds all 4,000.
        QCOMPARE(arg(spy, 0, 0).size(), LargeCount - (first == 1 ? 1 : 0));
        QCOMPARE(arg(spy, 0, 1).keys(), updated);
        QCOMPARE(arg(spy, 0, 2).keys(), removed);
        QCOMPARE(cameras.count(), LargeCount);
        if (removed.isEmpty()) {
            QCOMPARE(cameras.get(1, -1).recordingState(), 2);
            QCOMPARE(cameras.get(1, -1).name(), name);
            // When camera 1 is in the updated map, the announced copy must equal the held one,
            // with the forced recording in it. When it is not, the default makes the camera
            // compare with itself.
            QCOMPARE(arg(spy, 0, 1).value(1, cameras.get(1, -1)), cameras.get(1, -1));
        } else {
            QVERIFY(!cameras.get(1, -1).isValid());
        }
        // A neighbour of the changed camera keeps the state of the list, so the change was made on
        // camera 1 alone.
        QCOMPARE(cameras.get(first + 1, -1).recordingState(), 1);

        // This answer was asked for after the change, so its state 1 replaces the 2: a change is
        // made again on the list that was being read, not on later ones.
        connection.answer(path, {200, cameraList(FakeCameraRoutes::V12, 1, LargeCount, name)});
        fetchNow(cameras);
        QTRY_COMPARE(spy.size(), 2);
        QCOMPARE(cameras.get(1, -1).recordingState(), 1);
    }
};

MODEL_SUITE(TestCameraLookups);
MODEL_SUITE(TestCameraServer);
MODEL_SUITE(TestCameraReaders);
MODEL_SUITE(TestLargeCameraLists);

#include "tst_cameras.moc"
