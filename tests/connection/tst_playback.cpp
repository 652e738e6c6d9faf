/*
 * Exercises the timeline bar, the playback channel and the re-indexing clients against an
 * in-process HTTP server and a scripted playback peer. Before each test, and each data row, init()
 * starts both servers, fetches the camera list through a test connection and builds a channel on
 * it; cleanup() takes them down. The channel tests script the peer's answers, call setters on the
 * player and compare the commands that arrive, while the indexing tests set the HTTP replies and
 * watch states, progress and requests. Because the setters are coalesced by timers and answers
 * come through the event loop, a check that nothing was sent or changed first waits until timers
 * and replies have settled.
 */
#include "connection/legacyindexconnection.h"
#include "connection/legacyplayerconnection.h"
#include "connection/omconnection.h"
#include "connection/playerbar.h"
#include "connection/v12connection.h"
#include "connection/v12playerconnection.h"
#include "connection/v1indexconnection.h"
#include "core/backoff.h"
#include "localserver/fakehttpserver.h"
#include "fakeindexingroutes.h"
#include "fakeplaybackpeer.h"
#include "logcapture.h"
#include "model/omcamera.h"
#include "model/omcameraref.h"
#include "model/omcameras.h"
#include "model/v1cameras.h"
#include "omtest.h"
#include "settledwaits.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

namespace {

// The same id is written out in cameraList(), in the expected "init regul 12" commands, in the
// indexing paths and in the seqindex command lines, so a change here has to be made there too.
constexpr int CameraId = 12;

using BarUpdates = QList<QPair<int, QByteArray>>;

// A connection to the test server: its requests go to the server's host and port as the v1
// generation sends them, its cameras are the v1 list of that server, and its playback port
// is the test player's.
class PlaybackTestConnection : public OmConnection
{
public:
    // serverFor() is static because it runs before the base class exists. The camera list is set
    // in the body, since it is given this connection, which by then has its request manager and
    // its own overrides in place.
    explicit PlaybackTestConnection(const QUrl &url)
        : OmConnection(serverFor(url), nullptr)
        , m_manager(new QNetworkAccessManager(this))
    {
        setCameras(new V1Cameras(this, this));
    }

    // Has to be set before a channel opens; until then the port is 0.
    void setRecordsPort(int port) { m_recordsPort = port; }
    // The session lost and tried again, then accepted again.
    void loseSession() { setReconnecting(true); }
    // The reconnecting state is cleared before connected() is emitted, so a slot that runs
    // directly on the signal already finds the session standing.
    void regainSession()
    {
        setReconnecting(false);
        emit connected();
    }

    static OmServer serverFor(const QUrl &url)
    {
        OmServer server;
        server.setName(QStringLiteral("test"));
        server.setUrl(url);
        return server;
    }

    OmConnection *newNodeConnection(const OmServer &, QObject *) override { return nullptr; }
    int serverVersion() const override { return 0; }
    int livePort() const override { return 8000; }
    int controlPort() const override { return 8001; }
    int recordsPort() const override { return m_recordsPort; }
    int permissions() const override { return 0; }
    QNetworkReply *request(const QUrl &url, const QString &method, const QByteArray &body,
                           const QString &contentType, QObject *receiver,
                           const char *member) override
    {
        // Only scheme, host and port are replaced. Path and query stay as the caller gave them, so
        // "/api/v1/cameras" goes to that path on the test server whatever host the URL named.
        QUrl target = url;
        target.setScheme(server().url().scheme());
        target.setHost(server().url().host());
        target.setPort(server().url().port());
        QNetworkRequest request(target);
        QNetworkReply *reply = nullptr;
        // GET and DELETE go out without the body and content type, even if the caller passed them.
        // The method name may be in either case.
        if (method.compare(QLatin1String("GET"), Qt::CaseInsensitive) == 0) {
            reply = m_manager->get(request);
        } else if (method.compare(QLatin1String("DELETE"), Qt::CaseInsensitive) == 0) {
            reply = m_manager->deleteResource(request);
        } else {
            // Any other method, POST included, takes this way. An empty content type falls back to
            // form encoding; v1IndexJob reads this header back on the server's side.
            request.setRawHeader("Content-Type", contentType.isEmpty()
                                                     ? QByteArray("application/x-www-form-urlencoded")
                                                     : contentType.toLatin1());
            reply = m_manager->sendCustomRequest(request, method.toUpper().toLatin1(), body);
        }
        // The slot comes as a string made by SLOT(), hence the string form of connect. With either
        // argument null nothing is connected and the caller has to follow the returned reply
        // itself. The reply stays a child of the manager until it is deleted, and
        // legacyIndexStopBeforePid counts pending requests that way.
        if (receiver && member)
            connect(reply, SIGNAL(finished()), receiver, member);
        return reply;
    }
    IndexConnection *newIndexConnection(QObject *parent = nullptr) override
    {
        // Without a parent the new object belongs to the connection, so cleanup() removes it
        // together with the connection. v1IndexJob depends on this and never deletes its index.
        return new V1IndexConnection(this, parent ? parent : this);
    }
    PlayerConnection *newPlayerConnection(QObject *parent = nullptr) override
    {
        return new LegacyPlayerConnection(this, parent ? parent : this);
    }
    QString sessionCookie() const override { return QString(); }
    bool hasMaps() const override { return false; }
    bool isAdministrator() const override { return false; }
    QUrl webInterfaceUrl() const override { return QUrl(); }
    void scamdReload() override {}
    void connectToServer() override {}
    void disconnectFromServer() override {}

private:
    QNetworkAccessManager *m_manager = nullptr;
    int m_recordsPort = 0;
};

// Times are built in UTC, so the expected commands and texts do not depend on the time zone of the
// machine.
QDateTime utc(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc());
}

QDateTime utcMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

// The name "Gate" is what channelOutlivesItsConnection looks for in the prefix of a log line, so
// it cannot be changed here alone.
QByteArray cameraList()
{
    return R"({"cameras": [{"id": 12, "name": "Gate", "playLiveAllowed": true, "status": 1,
               "playRecordsAllowed": true}]})";
}

using SettledWaits::answersHandled;
using SettledWaits::noTimerRunning;

} // namespace

// Qt Test runs each private slot as a test, and one with a matching _data function once per row.
// As init() and cleanup() surround every row, no row sees the bars, commands or requests of the
// one before.
class TestPlayback : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Timeline bar
    void barUpdate_data();
    void barUpdate();
    void barHeight_data();
    void barHeight();
    void barRunsAndMarks();
    void barScaled_data();
    void barScaled();

    // Playback channel over TCP
    void tcpOpening();
    void tcpCoalescing();
    void tcpGoTo();
    void tcpAnswers();
    void tcpStatusLines_data();
    void tcpStatusLines();
    void statusLinesLogChangesOfState();
    void intervalClamp_data();
    void intervalClamp();
    void spanCommand_data();
    void spanCommand();
    void syncSpeedText_data();
    void syncSpeedText();
    void tcpEmptySpanAndRefusals();
    void tcpSynchronizedMovesToAlarmBar();
    void tcpReceiveBuffer();
    void tcpReconnects();
    void tcpRetriesFailedOpening();
    void tcpBacksOff();
    void tcpWaitsForTheSession();
    void channelOutlivesItsConnection_data();
    void channelOutlivesItsConnection();

    // Re-indexing
    void v1IndexJob();
    void v1IndexEnds_data();
    void v1IndexEnds();
    void v1IndexCancel();
    void v1IndexWithoutLocation();
    void legacyIndexJob();
    void legacyIndexRestart();
    void legacyIndexStopBeforePid();
    void legacyIndexIgnoresFailedList();
    void legacyProcessLine_data();
    void legacyProcessLine();

private:
    // Opens the channel to the test player up to its "init" answer.
    void openChannel();
    // Returns once every command the player has made has reached the peer: its coalescing
    // timers have fired, and "autojump off", sent at once after them, has arrived (the channel
    // keeps the order). The marker is not among the commands returned.
    QList<QByteArray> allSentCommands();

    FakeHttpServer *m_http = nullptr;
    FakePlaybackPeer *m_peer = nullptr;
    // Deleted by cleanup(). A test that deletes it earlier has to set it to null, as
    // channelOutlivesItsConnection does, or it would be deleted twice.
    PlaybackTestConnection *m_connection = nullptr;
    // A child of m_connection, so it is never deleted on its own and its pointer is stale once the
    // connection has gone.
    LegacyPlayerConnection *m_player = nullptr;
};

// The steps build on each other: the camera route has to exist before the fetch, the peer has to
// listen before its port is read, and the list has to have arrived before the player can resolve
// its camera from the reference, which the last comparison confirms.
void TestPlayback::init()
{
    m_http = new FakeHttpServer(this);
    QVERIFY(m_http->listen());
    m_http->route("GET", QStringLiteral("/api/v1/cameras"), 200, cameraList());
    m_peer = new FakePlaybackPeer(this);
    QVERIFY(m_peer->listenTcp());
    m_connection = new PlaybackTestConnection(m_http->url());
    m_connection->setRecordsPort(m_peer->port());
    // The spy is made before fetch(), so the signal cannot slip by between the request and the
    // wait.
    QSignalSpy fetched(m_connection->cameras(), &OmCameras::updated);
    m_connection->cameras()->fetch();
    QVERIFY(fetched.wait(5000));
    m_player = new LegacyPlayerConnection(m_connection, m_connection);
    m_player->setCameraRef(OmCameraRef(m_connection->rootId(), 0, CameraId));
    QCOMPARE(m_player->camera().id(), CameraId);
}

// The connection goes first and takes the player with it, while both servers it talks to still
// exist. The pointers are set to null because the same test object serves the next test.
void TestPlayback::cleanup()
{
    delete m_connection;
    m_connection = nullptr;
    m_player = nullptr;
    delete m_peer;
    m_peer = nullptr;
    delete m_http;
    m_http = nullptr;
}

// The two scripted answers carry the opening through: "OML" is answered with a player id and
// "load", "init" with "init", which ends the loading. A failed check here leaves only this helper;
// the calling test runs on and fails further down.
void TestPlayback::openChannel()
{
    m_peer->script("OML", {"id 5", "load"});
    m_peer->script("init", {"init"});
    QSignalSpy loading(m_player, &PlayerConnection::isLoadingChanged);
    // Values set just before are sent by their coalescing timers only once the channel is ready.
    QTRY_VERIFY(noTimerRunning(m_player, LegacyPlayerConnection::CoalesceDelayMs));
    m_player->connectToServer();
    // Both conditions are needed. The player is not loading before the opening starts either, so
    // isLoading() alone could pass at once; the two signals show that loading has begun and ended.
    QTRY_VERIFY_WITH_TIMEOUT(loading.size() >= 2 && !m_player->isLoading(), 5000);
    QVERIFY(m_player->isReady());
}

QList<QByteArray> TestPlayback::allSentCommands()
{
    // QVERIFY cannot be used here, as it expands to a plain return and this function returns a
    // value. The failure is recorded by hand, and the bracketed text returned matches no command
    // list that a test expects.
    if (!QTest::qWaitFor([this] { return noTimerRunning(m_player, LegacyPlayerConnection::CoalesceDelayMs); })) {
        QTest::qFail("the coalescing timers keep running", __FILE__, __LINE__);
        return {QByteArray("(timers running)")};
    }
    // Earlier calls may have left markers in the peer's list, so the wait is for one more than
    // before: with 2 already there it ends at 3. All of them are removed from the result, which
    // means a test cannot check "autojump off" through this helper.
    const qsizetype markers = m_peer->commands().count("autojump off");
    m_player->setAutoJump(false);
    if (!QTest::qWaitFor([&] { return m_peer->commands().count("autojump off") == markers + 1; })) {
        QTest::qFail("the marker did not arrive", __FILE__, __LINE__);
        return {QByteArray("(no marker)")};
    }
    QList<QByteArray> commands = m_peer->commands();
    commands.removeAll("autojump off");
    return commands;
}

// An update writes its letters from the offset on and cuts what falls outside. T, U and V are
// stored as A, and t, u and v as a, so a slot can be lower case and still hold no data: "tuv"
// gives "aaa", which is empty and has lower case at once.
void TestPlayback::barUpdate_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<BarUpdates>("updates");
    QTest::addColumn<QByteArray>("letters");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("hasLower");

    using Updates = BarUpdates;
    QTest::newRow("fresh") << 0 << Updates{} << QByteArray() << true << false;
    QTest::newRow("data at an offset") << 5 << Updates{{2, "BCD"}} << QByteArray("AABCD") << false
                                       << false;
    QTest::newRow("then a lower-case slot")
        << 5 << Updates{{2, "BCD"}, {0, "t"}} << QByteArray("aABCD") << false << true;
    QTest::newRow("server-only letters hold no data")
        << 4 << Updates{{0, "TUVA"}} << QByteArray("AAAA") << true << false;
    QTest::newRow("lower server-only letters") << 3 << Updates{{0, "tuv"}} << QByteArray("aaa")
                                               << true << true;
    QTest::newRow("full mark") << 3 << Updates{{1, "r"}} << QByteArray("ArA") << false << true;
    // The first two of the four letters fall on slots -2 and -1 and are lost, so D lands in slot 0
    // and E in slot 1.
    QTest::newRow("negative offset is cut") << 4 << Updates{{-2, "BCDE"}} << QByteArray("DEAA")
                                            << false << false;
    QTest::newRow("past the end is cut") << 4 << Updates{{3, "QQQ"}} << QByteArray("AAAQ") << false
                                         << false;
    QTest::newRow("wholly outside") << 4 << Updates{{10, "B"}, {-5, "B"}} << QByteArray("AAAA")
                                    << true << false;
    // Offset plus length does not fit an int here, so the bounds check has to hold without that
    // sum wrapping around to a small number.
    QTest::newRow("huge offset") << 4 << Updates{{INT_MAX, "BB"}} << QByteArray("AAAA") << true
                                 << false;
}

void TestPlayback::barUpdate()
{
    QFETCH(int, size);
    QFETCH(BarUpdates, updates);
    QFETCH(QByteArray, letters);
    QFETCH(bool, empty);
    QFETCH(bool, hasLower);

    PlayerBar bar(size);
    for (const auto &update : updates)
        bar.update(update.first, update.second);
    QCOMPARE(bar.letters(), letters);
    QCOMPARE(bar.size(), size);
    QCOMPARE(bar.isEmpty(), empty);
    QCOMPARE(bar.hasLower(), hasLower);
    // Reading outside the bar, on either side, gives the letter of an empty slot instead of
    // failing.
    QCOMPARE(bar.at(-1), 'A');
    QCOMPARE(bar.at(size), 'A');

    // The copy is taken before clear() and compared after it, which shows that two bars do not
    // affect each other. clear() keeps the length, whereas reset() below sets a new one.
    PlayerBar copy = bar;
    bar.clear();
    QCOMPARE(bar.size(), size);
    QCOMPARE(bar.letters(), QByteArray(size, 'A'));
    QVERIFY(bar.isEmpty());
    QVERIFY(!bar.hasLower());
    QCOMPARE(copy.letters(), letters);
    QCOMPARE(copy.hasLower(), hasLower);

    bar.reset(2000);
    QCOMPARE(bar.letters(), QByteArray(2000, 'A'));
}

void TestPlayback::barHeight_data()
{
    QTest::addColumn<QByteArray>("letter");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("expected");

    QTest::newRow("I of 20") << QByteArray("I") << 20 << 10;
    QTest::newRow("R of 20") << QByteArray("R") << 20 << 20;
    QTest::newRow("s of 7") << QByteArray("s") << 7 << 7;
    QTest::newRow("I without height") << QByteArray("I") << 0 << 8;
    QTest::newRow("r without height") << QByteArray("r") << 0 << 16;
    QTest::newRow("A") << QByteArray("A") << 20 << 0;
    QTest::newRow("a") << QByteArray("a") << 20 << 0;
    QTest::newRow("q is full height") << QByteArray("q") << 32 << 32;
    QTest::newRow("c truncated") << QByteArray("c") << 10 << 1;
}

void TestPlayback::barHeight()
{
    QFETCH(QByteArray, letter);
    QFETCH(int, height);
    QFETCH(int, expected);

    PlayerBar bar(1);
    bar.update(0, letter);
    QCOMPARE(bar.heightAt(0, height), expected);
}

void TestPlayback::barRunsAndMarks()
{
    PlayerBar bar(4);
    bar.update(0, "QQQA");
    // A run is counted from the given slot to the right, not from where it begins: slot 0 of QQQA
    // gives 3, slot 1 gives 2. An index past the end gives 1, so a loop that steps by the run
    // length still moves on.
    QCOMPARE(bar.runLength(0), 3);
    QCOMPARE(bar.runLength(1), 2);
    QCOMPARE(bar.runLength(3), 1);
    QCOMPARE(bar.runLength(7), 1);
    QVERIFY(bar.hasData(0));
    QVERIFY(!bar.hasData(3));
    QVERIFY(!bar.hasData(9));

    PlayerBar marks(6);
    marks.update(0, "ABRaCU");
    QCOMPARE(marks.letters(), QByteArray("ABRaCA"));
    // Slot 1 turns from B to b, slot 3 is lower case already, and slot 8 lies outside the six
    // slots and is ignored.
    marks.setLower(1);
    marks.setLower(3);
    marks.setLower(8);
    QCOMPARE(marks.letters(), QByteArray("AbRaCA"));
    // Marking keeps the case of each slot. A becomes Q and b becomes q, but R becomes S, so a slot
    // that was already full stays apart from one that was only marked.
    marks.setMarked(0);
    marks.setMarked(1);
    marks.setMarked(2);
    marks.setMarked(3);
    QCOMPARE(marks.letters(), QByteArray("QqSqCA"));
    // The case of a full mark follows the bar's has-lower flag, as last computed.
    QVERIFY(marks.hasLower());
    // Slot 4 holds a capital C and still becomes a small s, because b and a elsewhere in the bar
    // have set the flag. The bar below has no lower case, so its slot 0 becomes S; its slot 5 does
    // not exist and is ignored.
    marks.setFull(4);
    QCOMPARE(marks.at(4), 's');
    PlayerBar upper(2);
    upper.setFull(0);
    upper.setFull(5);
    QCOMPARE(upper.letters(), QByteArray("SA"));
}

// Stretching repeats slots: 4 to 8 doubles each letter and leaves it as it was. At equal or
// smaller size data comes out as marks: BBBB in one slot gives Q and b gives q, while r and s both
// give a capital S. An empty source leaves the target at its own length, filled with A.
void TestPlayback::barScaled_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("stretched") << QByteArray("AQaS") << 8 << QByteArray("AAQQaaSS");
    QTest::newRow("shrunk") << QByteArray("AAAABBBB") << 2 << QByteArray("AQ");
    QTest::newRow("lower data") << QByteArray("bArs") << 4 << QByteArray("qASS");
    QTest::newRow("empty source") << QByteArray() << 3 << QByteArray("AAA");
    QTest::newRow("empty target") << QByteArray("BBB") << 0 << QByteArray();
}

void TestPlayback::barScaled()
{
    QFETCH(QByteArray, source);
    QFETCH(int, size);
    QFETCH(QByteArray, expected);

    PlayerBar from(int(source.size()));
    from.update(0, source);
    PlayerBar merged(size);
    QCOMPARE(merged.scaledFrom(from).letters(), expected);
}

// Values set while the channel is closed are kept and sent as one sequence when it opens. The test
// compares the complete sequence and its order, so a new command in the opening has to be added to
// the expected list.
void TestPlayback::tcpOpening()
{
    m_peer->script("OML", {"id 5", "load"});
    m_peer->script("init", {"init"});
    m_player->setInterval(utc(1000), utc(2000), QDateTime());
    m_player->setBarLength(2000);
    m_player->setStep(2);
    m_player->setFreq(10);
    QSignalSpy urls(m_player, &PlayerConnection::streamUrlAvailable);
    QSignalSpy ready(m_player, &PlayerConnection::ready);
    QSignalSpy loading(m_player, &PlayerConnection::isLoadingChanged);
    // The coalesced commands find the channel closed and send nothing.
    QTRY_VERIFY(noTimerRunning(m_player, LegacyPlayerConnection::CoalesceDelayMs));

    m_player->connectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->commands().size(), 5, 5000);
    // The init command carries bar type, camera, start and end in seconds, the bar length and the
    // current time in milliseconds. The interval was set without a current time, so the start is
    // used: 1000 s gives 1000000.
    const QList<QByteArray> expected{"OML", "sync 0", "init regul 12 1000 2000 2000 1000000",
                                     "freq 10", "step 2"};
    QCOMPARE(m_peer->commands(), expected);
    // Each command ends with a NUL byte, the last one included, hence the extra byte after the
    // join.
    QCOMPARE(m_peer->rawInput(), expected.join('\0') + '\0');
    QCOMPARE(urls.size(), 1);
    // The stream address is made from the peer's own port and the id in the scripted "id 5"
    // answer.
    QCOMPARE(urls.at(0).at(0).toString(),
             QStringLiteral("http://127.0.0.1:%1/p?id=5").arg(m_peer->port()));
    QCOMPARE(ready.size(), 1);
    QTRY_COMPARE(loading.size(), 2);
    QCOMPARE(loading.at(0).at(0).toBool(), true);
    QCOMPARE(loading.at(1).at(0).toBool(), false);
    QVERIFY(!m_player->isLoading());
}

void TestPlayback::tcpCoalescing()
{
    openChannel();
    m_peer->clearCommands();

    // Both calls fall within one coalescing delay, so 5 is never sent.
    m_player->setFreq(5);
    m_player->setFreq(7);
    QCOMPARE(allSentCommands(), QList<QByteArray>{"freq 7"});
    m_peer->clearCommands();

    // Without a frequency of its own the channel asks for the recording's.
    QSignalSpy recordFreq(m_player, &PlayerConnection::recordFreqChanged);
    m_peer->push("rfreq 25");
    QVERIFY(recordFreq.wait());
    QCOMPARE(recordFreq.at(0).at(0).toInt(), 25);
    m_player->setFreq(0);
    QCOMPARE(allSentCommands(), QList<QByteArray>{"freq 25"});
    m_peer->clearCommands();

    // With neither a frequency of its own nor one of the recording there is nothing to ask for, so
    // setFreq(0) sends no command and only the last step comes out.
    m_peer->push("rfreq 0");
    QVERIFY(recordFreq.wait());
    m_player->setFreq(0);
    m_player->setStep(3);
    m_player->setStep(4);
    QCOMPARE(allSentCommands(), QList<QByteArray>{"step 4"});
    m_peer->clearCommands();

    // Interval changes come out as one init command with the last values; every "init" answer
    // is followed by the step in force.
    m_player->setInterval(utc(5000), utc(6000), utc(5500));
    m_player->setInterval(utc(7000), utc(8000), QDateTime());
    // This step command is sent in reply to the peer's "init" answer, a round trip after the init
    // command itself. Without the wait, the marker of allSentCommands() could arrive before it and
    // the list would lack it.
    QTRY_COMPARE(m_peer->commands("step").size(), 1);
    // The bar length is 0 as none was set, and the missing current time becomes the start, 7000 s
    // as 7000000 ms.
    QCOMPARE(allSentCommands(), (QList<QByteArray>{"init regul 12 7000 8000 0 7000000", "step 4"}));
}

void TestPlayback::tcpGoTo()
{
    openChannel();
    m_player->setInterval(utc(1000), utc(2000), QDateTime());
    // The first init belongs to openChannel(), the second to the new interval. Waiting for both
    // keeps the latter out of the commands compared below.
    QTRY_COMPARE(m_peer->commands("init").size(), 2);
    m_peer->clearCommands();

    // Two quick jumps give one command with the last time. It has whole seconds, cut and not
    // rounded: 1600750 ms becomes 1600.
    m_player->goTo(utcMs(1500250));
    m_player->goTo(utcMs(1600750));
    QCOMPARE(allSentCommands(), QList<QByteArray>{"time 1600"});
    m_peer->clearCommands();

    // Once the peer has listed "timems" among its capabilities, jumps are sent in milliseconds and
    // keep the 750 that was cut before.
    m_peer->push("capabilities player timems sync");
    QTRY_VERIFY(m_player->isMillisecond());
    m_player->goTo(utcMs(1700750));
    QCOMPARE(allSentCommands(), QList<QByteArray>{"timems 1700750"});
    m_peer->clearCommands();
    // These two are not merged as goTo() calls are: both commands arrive, in the order of the
    // calls.
    m_player->goToStart();
    m_player->goToEnd();
    QCOMPARE(allSentCommands(), (QList<QByteArray>{"timems 1000000", "timems 2000000"}));
}

void TestPlayback::tcpAnswers()
{
    // Set before the opening, so the bars have eight slots when the answers below are written into
    // them.
    m_player->setBarLength(8);
    openChannel();
    QSignalSpy bars(m_player, &PlayerConnection::barDataChanged);
    QSignalSpy intervals(m_player, &PlayerConnection::intervalChanged);
    QSignalSpy urls(m_player, &PlayerConnection::streamUrlAvailable);
    QSignalSpy recordFreq(m_player, &PlayerConnection::recordFreqChanged);
    // Each batch ends with an rfreq answer, so that the lines before it have been handled.
    auto pushAll = [&](const QList<QByteArray> &lines) {
        for (const QByteArray &line : lines)
            m_peer->push(line);
        // The wait works with the same value each time because the signal comes with every rfreq
        // answer, even when the number has not changed.
        m_peer->push("rfreq 1");
        QVERIFY(recordFreq.wait());
        recordFreq.clear();
    };

    // A bar line with data needs a type, an offset and exactly one word of letters. Only the first
    // and the fourth qualify, hence two signals: BCD at offset 2 of eight slots gives AABCDAAA,
    // and tB gives aB, as the t holds no data.
    pushAll({"bar regul 2 BCD", "bar regul 2", "bar regul 1 B C", "bar alarm 0 tB", "bar index"});
    QCOMPARE(bars.size(), 2);
    QCOMPARE(bars.at(0).at(0).value<BarType>(), RegularBar);
    QCOMPARE(bars.at(0).at(1).value<PlayerBar>().letters(), QByteArray("AABCDAAA"));
    QCOMPARE(bars.at(1).at(0).value<BarType>(), AlarmBar);
    QCOMPARE(m_player->bar(AlarmBar).letters(), QByteArray("aBAAAAAA"));

    // A type with nothing after it empties that bar. The length stays 8 and no signal is sent.
    pushAll({"bar regul"});
    QCOMPARE(bars.size(), 2);
    QVERIFY(m_player->bar(RegularBar).isEmpty());
    QCOMPARE(m_player->bar(RegularBar).size(), 8);

    m_peer->clearCommands();
    // Only the line with exactly two times is taken. The current time, not set so far, moves to
    // the start of the new interval, and nothing goes back to the peer, so a span it announces
    // does not lead to another init.
    pushAll({"span 100", "span 100 200 300", "span 100 200"});
    QCOMPARE(intervals.size(), 1);
    QCOMPARE(intervals.at(0).at(0).toDateTime(), utc(100));
    QCOMPARE(intervals.at(0).at(1).toDateTime(), utc(200));
    QCOMPARE(m_player->currentTime(), utc(100));
    QVERIFY(allSentCommands().isEmpty());

    // Player 5 is already known from the opening, so its address is not announced again, and
    // "idle" must not be taken for an "id" line. The unreadable id further down resets the player
    // to 0 and announces an empty address.
    pushAll({"id 5", "idle", "load extra"});
    QCOMPARE(urls.size(), 0);
    pushAll({"id x"});
    QCOMPARE(urls.size(), 1);
    QCOMPARE(urls.at(0).at(0).toString(), QString());
    QCOMPARE(m_player->playerId(), 0);
}

// A time of -1 stands for a line that must leave the current time alone. "play forw" with an extra
// word still changes the direction but gives no time, while "play stop" takes its time in spite of
// one. An image line has its time as the second number and does not touch the playing state.
void TestPlayback::tcpStatusLines_data()
{
    QTest::addColumn<bool>("backwardBefore");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<QVariantList>("playing");
    QTest::addColumn<qint64>("timeMs");

    QTest::newRow("forward while backward") << true << "play forw 1700000000123" << true << false
                                            << QVariantList{true} << qint64(1700000000123);
    QTest::newRow("forward, extra words") << false << "play forw 1 2" << true << false
                                          << QVariantList{true} << qint64(-1);
    QTest::newRow("backward") << false << "play back 5000" << false << true << QVariantList{true}
                              << qint64(5000);
    QTest::newRow("already backward") << true << "play back 6000" << false << true
                                      << QVariantList{} << qint64(6000);
    QTest::newRow("stopped with time") << true << "play stop 7000 x" << false << false
                                       << QVariantList{false} << qint64(7000);
    QTest::newRow("stopped") << false << "play stop" << false << false << QVariantList{false}
                             << qint64(-1);
    QTest::newRow("image") << true << "image 9 123 extra" << false << true << QVariantList{}
                           << qint64(123);
    QTest::newRow("image without time") << false << "image 9" << false << false
                                        << QVariantList{} << qint64(-1);
    QTest::newRow("unknown") << true << "pause 1 2" << false << true << QVariantList{}
                             << qint64(-1);
}

void TestPlayback::tcpStatusLines()
{
    QFETCH(bool, backwardBefore);
    QFETCH(QString, status);
    QFETCH(bool, forward);
    QFETCH(bool, backward);
    QFETCH(QVariantList, playing);
    QFETCH(qint64, timeMs);

    // Set before the spies exist, so that a signal from this preparation is not counted among
    // those of the status line.
    m_player->setPlayingBackward(backwardBefore);
    QSignalSpy playingSpy(m_player, &PlayerConnection::isPlayingChanged);
    QSignalSpy timeSpy(m_player, &PlayerConnection::currentTimeChanged);
    m_player->parseStatus(status);
    QCOMPARE(m_player->isPlayingForward(), forward);
    QCOMPARE(m_player->isPlayingBackward(), backward);
    QVariantList emitted;
    for (const QList<QVariant> &args : playingSpy)
        emitted.append(args.at(0));
    QCOMPARE(emitted, playing);
    QCOMPARE(timeSpy.size(), timeMs < 0 ? 0 : 1);
    if (timeMs >= 0)
        QCOMPARE(m_player->currentTime(), utcMs(timeMs));
}

// A status line comes with every picture; the log (without its debug lines) gets one line per
// change of the playing state.
void TestPlayback::statusLinesLogChangesOfState()
{
    // Has to be in place before the first status line, as the lines are read back from it
    // afterwards.
    LogCapture log;
    // Nine lines with three changes: to forward at 1133, to backward at 1200 and to stopped at
    // 1133. The image lines and the repeated states add nothing to the log.
    const QStringList statuses{"image 0 1000", "image 0 1066", "play forw 1133", "play forw 1200",
                               "play forw 1266", "play back 1200", "play stop 1133", "play stop 1133",
                               "image 0 1200"};
    for (const QString &status : statuses)
        m_player->parseStatus(status);
    QStringList changes;
    // Leaves out the debug line for each status and cuts the prefix up to the first "] ", so only
    // the message text is compared.
    for (const QString &line : LogCapture::lines()) {
        if (!line.contains(QLatin1String("Player status input")))
            changes.append(line.section(QLatin1String("] "), 1));
    }
    QCOMPARE(changes, (QStringList{"Player plays forward at 1970-01-01T00:00:01.133Z",
                                   "Player plays backward at 1970-01-01T00:00:01.200Z",
                                   "Player stopped at 1970-01-01T00:00:01.133Z"}));
}

// The current time is held within the interval, both ends included: 10 moves up to 1000, 9000 down
// to 2000, and a missing one becomes the start.
void TestPlayback::intervalClamp_data()
{
    QTest::addColumn<QDateTime>("current");
    QTest::addColumn<QDateTime>("expected");

    QTest::newRow("none") << QDateTime() << utc(1000);
    QTest::newRow("before") << utc(10) << utc(1000);
    QTest::newRow("inside") << utc(1500) << utc(1500);
    QTest::newRow("at the end") << utc(2000) << utc(2000);
    QTest::newRow("after") << utc(9000) << utc(2000);
}

void TestPlayback::intervalClamp()
{
    QFETCH(QDateTime, current);
    QFETCH(QDateTime, expected);

    QSignalSpy timeSpy(m_player, &PlayerConnection::currentTimeChanged);
    m_player->setInterval(utc(1000), utc(2000), current);
    QCOMPARE(m_player->currentTime(), expected);
    QCOMPARE(m_player->startTime(), utc(1000));
    QCOMPARE(m_player->endTime(), utc(2000));
    // The current time changes along with the interval, but no signal of its own reports it.
    QCOMPARE(timeSpy.size(), 0);
}

// The offset is in seconds east of UTC and is sent in minutes with the sign turned: 19800 / 60 =
// 330 becomes -330, and -18000 becomes 300. Spans 1 to 5 and 11 carry no offset. Numbers without a
// command give an empty one, which is still sent, as tcpEmptySpanAndRefusals shows.
void TestPlayback::spanCommand_data()
{
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("command");

    QTest::newRow("1") << 1 << 0 << QByteArray("span time 60");
    QTest::newRow("2") << 2 << 0 << QByteArray("span time 300");
    QTest::newRow("3") << 3 << 0 << QByteArray("span time 900");
    QTest::newRow("4") << 4 << 0 << QByteArray("span time 1800");
    QTest::newRow("5") << 5 << 0 << QByteArray("span time 3600");
    QTest::newRow("6 at UTC+1") << 6 << 3600 << QByteArray("span hour 3 -60");
    QTest::newRow("7 at UTC") << 7 << 0 << QByteArray("span hour 6 0");
    QTest::newRow("8 at UTC+5:30") << 8 << 19800 << QByteArray("span hour 12 -330");
    QTest::newRow("9 at UTC-5") << 9 << -18000 << QByteArray("span hour 24 300");
    QTest::newRow("11") << 11 << 0 << QByteArray("span all");
    QTest::newRow("0") << 0 << 0 << QByteArray();
    QTest::newRow("10") << 10 << 0 << QByteArray();
    QTest::newRow("12") << 12 << 0 << QByteArray();
    QTest::newRow("-1") << -1 << 0 << QByteArray();
}

void TestPlayback::spanCommand()
{
    QFETCH(int, span);
    QFETCH(int, offset);
    QFETCH(QByteArray, command);
    QCOMPARE(LegacyPlayerConnection::spanCommand(span, offset), command);
}

// The expected texts follow the %g form of C: at most six significant digits, no trailing zeros,
// and an exponent for very small or large values, so 1234567 is rounded to 1.23457e+06.
void TestPlayback::syncSpeedText_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("1.5") << 1.5 << QByteArray("1.5");
    QTest::newRow("10") << 10.0 << QByteArray("10");
    QTest::newRow("1") << 1.0 << QByteArray("1");
    QTest::newRow("0.25") << 0.25 << QByteArray("0.25");
    QTest::newRow("small") << 0.00001 << QByteArray("1e-05");
    QTest::newRow("large") << 1234567.0 << QByteArray("1.23457e+06");
    QTest::newRow("six digits") << 2.0 / 3.0 << QByteArray("0.666667");
}

void TestPlayback::syncSpeedText()
{
    QFETCH(double, speed);
    QFETCH(QByteArray, text);
    QCOMPARE(LegacyPlayerConnection::syncSpeedText(speed), text);
}

void TestPlayback::tcpEmptySpanAndRefusals()
{
    openChannel();
    m_peer->clearCommands();
    const int rawBefore = int(m_peer->rawInput().size());

    // Spans are not coalesced, so both commands arrive. Span 10 has no command text and goes out
    // as the end byte alone, seen as the empty first entry and as the first raw byte after
    // rawBefore.
    m_player->setSpan(10);
    m_player->setSpan(2);
    m_player->setMask(QStringLiteral("0011"));
    // A mask that carries a line end would add a command of its own.
    m_player->setMask(QStringLiteral("00\nplay stop"));
    // A NUL ends a command on this channel just as a line end does, so it has to be refused as
    // well. It is put in with QChar(0) because it would end a plain C string.
    m_player->setMask(QString(QStringLiteral("00")) + QChar(0) + QStringLiteral("play stop"));
    m_player->setMask(QStringLiteral("00\rplay stop"));
    m_player->setBarType(7);
    m_player->setAutoJump(true);
    QCOMPARE(allSentCommands(), (QList<QByteArray>{"", "span time 300", "mask 0011", "autojump on"}));
    QCOMPARE(m_peer->rawInput().mid(rawBefore, 1), QByteArray(1, '\0'));
    QCOMPARE(m_player->mask(), QStringLiteral("0011"));
    // The unknown type 7 was refused, so the previous one stays. Asking for the bar of such a type
    // gives one of length 0, and asking for the name gives null.
    QCOMPARE(m_player->barType(), int(RegularBar));
    QCOMPARE(m_player->bar(7).size(), 0);
    QVERIFY(!m_player->barTypeName(3));
}

void TestPlayback::tcpSynchronizedMovesToAlarmBar()
{
    // All of this is set before the opening, so it arrives in the opening commands and not as
    // separate changes.
    m_player->setSynchronized(true);
    m_player->setSyncSpeed(2.5);
    m_player->setInterval(utc(1000), utc(2000), utc(1500));
    m_player->setBarLength(100);
    openChannel();
    // The init still names the regular bar. The move to the alarm bar follows as a command of its
    // own with the current time, 1500 s as 1500000 ms, and may still be on its way when
    // openChannel() returns.
    QTRY_COMPARE(m_peer->commands().size(), 4);
    QCOMPARE(m_peer->commands(),
             (QList<QByteArray>{"OML", "sync 2.5", "init regul 12 1000 2000 100 1500000",
                                "type alarm 1500000"}));
    QCOMPARE(m_player->barType(), int(AlarmBar));

    // Only the last of the two speeds is sent, so the peer's count goes up by one. Switching
    // synchronization off is sent as speed 0.
    m_player->setSyncSpeed(1.0);
    m_player->setSyncSpeed(0.5);
    QTRY_COMPARE(m_peer->commands().size(), 5);
    QCOMPARE(m_peer->commands().at(4), QByteArray("sync 0.5"));
    m_player->setSynchronized(false);
    QTRY_COMPARE(m_peer->commands().size(), 6);
    QCOMPARE(m_peer->commands().at(5), QByteArray("sync 0"));
}

void TestPlayback::tcpReceiveBuffer()
{
    openChannel();
    QSignalSpy urls(m_player, &PlayerConnection::streamUrlAvailable);

    // Empty lines are skipped without ending the pass.
    m_peer->pushRaw(QByteArray("\0\0id 11\n", 8));
    QVERIFY(urls.wait());
    QCOMPARE(m_player->playerId(), 11);

    // A line that never ends is dropped once it passes the bound; the next line is read.
    QByteArray flood(LegacyPlayerConnection::MaxLineLength + 100, 'x');
    m_peer->pushRaw(flood);
    // The leading "yy" is the tail of the endless line and goes with it up to the first NUL. The
    // line after that has to be read normally, which shows that dropping a line does not lose the
    // place in the input.
    m_peer->pushRaw(QByteArray("yy\0id 12\0", 9));
    QTRY_COMPARE_WITH_TIMEOUT(urls.size(), 2, 10000);
    QCOMPARE(m_player->playerId(), 12);
}

void TestPlayback::tcpReconnects()
{
    openChannel();
    QSignalSpy urls(m_player, &PlayerConnection::streamUrlAvailable);
    QSignalSpy disconnected(m_player, &PlayerConnection::disconnected);
    QElapsedTimer clock;
    // Started before the drop, so the time measured cannot be shorter than the wait of the
    // channel.
    clock.start();

    m_peer->drop();
    QVERIFY(disconnected.wait());
    // The id is forgotten with the connection. This is why the same "id 5" is announced again
    // below, whereas on a standing channel a repeated id gives no signal.
    QCOMPARE(m_player->playerId(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->connectionCount(), 2, 5000);
    // The wait may be a fifth shorter than its nominal value, and 50 ms are allowed for the timer:
    // with 1000 ms that makes 750.
    QVERIFY(clock.elapsed() >= Backoff::Stream.firstMs * 4 / 5 - 50);
    // The same player id is announced again after the reconnection.
    QTRY_COMPARE_WITH_TIMEOUT(urls.size(), 1, 5000);
    QTRY_VERIFY(m_player->isReady());

    // The stream closing restarts the channel the same way.
    m_player->closeStream();
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->connectionCount(), 3, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(urls.size(), 2, 5000);

    // After disconnectFromServer nothing reopens: the channel is closed on both sides and no
    // reconnection is pending.
    m_player->disconnectFromServer();
    QTRY_COMPARE(m_peer->clientCount(), 0);
    QTRY_VERIFY(!m_player->isOpen());
    QVERIFY(!m_player->reconnectionTimer()->isActive());
    QCOMPARE(m_peer->connectionCount(), 3);
}

void TestPlayback::tcpRetriesFailedOpening()
{
    openChannel();
    // Kept because the peer has to come back on the same port; the channel goes on using the one
    // its connection reports.
    const quint16 port = m_peer->port();
    QSignalSpy errors(m_player, &PlayerConnection::errorChanged);

    // The server goes away for longer than one retry: the channel keeps trying.
    m_peer->stopListening();
    m_peer->drop();
    QTRY_VERIFY_WITH_TIMEOUT(errors.size() >= 3, 8000);
    QVERIFY(!m_player->isOpen());
    QVERIFY(m_peer->listenTcp(port));
    // The attempts made while nobody listened never reached the peer, so the first successful one
    // is only its second connection.
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->connectionCount(), 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(m_player->isReady(), 5000);
}

// A channel that keeps failing while its server's session stands waits ever longer, doubling
// from one second with a spread of a fifth; once its stream plays the waits start again.
void TestPlayback::tcpBacksOff()
{
    openChannel();
    const quint16 port = m_peer->port();
    m_peer->stopListening();
    m_peer->drop();
    const QList<int> nominal{1000, 2000, 4000};
    for (int failure = 1; failure <= nominal.size(); ++failure) {
        // Waits for the failure to be counted and then checks that it is exactly this one, so the
        // timer read below belongs to it. For the second failure the interval has to lie between
        // 1600 and 2400 ms.
        QTRY_VERIFY_WITH_TIMEOUT(m_player->backoff().failures() >= failure, 8000);
        QCOMPARE(m_player->backoff().failures(), failure);
        QVERIFY(m_player->reconnectionTimer()->isActive());
        const int wait = m_player->reconnectionTimer()->interval();
        QVERIFY2(wait >= nominal.at(failure - 1) * 4 / 5 && wait <= nominal.at(failure - 1) * 6 / 5,
                 qPrintable(QStringLiteral("wait %1 after failure %2").arg(wait).arg(failure)));
    }
    QVERIFY(m_peer->listenTcp(port));
    QTRY_VERIFY_WITH_TIMEOUT(m_player->isReady(), 8000);
    // The stream plays: the next loss is tried again after the first wait.
    m_player->parseStatus(QStringLiteral("play forw 1700000000000"));
    m_peer->stopListening();
    m_peer->drop();
    QTRY_VERIFY_WITH_TIMEOUT(m_player->reconnectionTimer()->isActive(), 5000);
    QVERIFY2(m_player->reconnectionTimer()->interval() <= Backoff::Stream.firstMs * 6 / 5,
             qPrintable(QString::number(m_player->reconnectionTimer()->interval())));
}

// While the server's session is away the channel makes no attempt of its own; it opens as soon
// as the session is back.
void TestPlayback::tcpWaitsForTheSession()
{
    openChannel();
    QSignalSpy disconnected(m_player, &PlayerConnection::disconnected);
    // The session is lost before the channel is dropped, so the channel already knows of it when
    // it has to decide whether to arm a reconnection.
    m_connection->loseSession();
    m_peer->drop();
    QVERIFY(disconnected.wait());
    // Longer than the longest first wait: nothing is tried, nothing is armed.
    QTest::qWait(Backoff::Stream.firstMs * 6 / 5 + 500);
    QCOMPARE(m_peer->connectionCount(), 1);
    QVERIFY(!m_player->reconnectionTimer()->isActive());

    QElapsedTimer clock;
    clock.start();
    m_connection->regainSession();
    QTRY_COMPARE_WITH_TIMEOUT(m_peer->connectionCount(), 2, 5000);
    // Less than the shortest possible first wait, so the opening was caused by the session's
    // return and not by a timer.
    QVERIFY2(clock.elapsed() < Backoff::Stream.firstMs * 4 / 5, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(m_player->isReady(), 5000);
}

// The server connection goes before the channel (a new address or password, a node leaving
// its cluster): the channel forgets it, keeps naming its camera in the log, and what it is still
// given (a status line of the stream, the stream's end, an opening, a span) asks nothing of it.
void TestPlayback::channelOutlivesItsConnection_data()
{
    QTest::addColumn<bool>("webSocket");
    QTest::newRow("TCP channel") << false;
    QTest::newRow("WebSocket channel") << true;
}

void TestPlayback::channelOutlivesItsConnection()
{
    QFETCH(bool, webSocket);
    // "init" is left unanswered here. The channel counts as ready without that answer, which is
    // all this test waits for.
    m_peer->script("OML", {"id 5", "load"});
    OmConnection *current = nullptr;
    QScopedPointer<LegacyPlayerConnection> player;
    if (webSocket) {
        // The WebSocket row has a connection of its own and leaves m_connection to cleanup(). It
        // does not wait for the channel to become ready.
        current = new V12Connection(PlaybackTestConnection::serverFor(m_http->url()), nullptr);
        player.reset(new V12PlayerConnection(current, nullptr));
    } else {
        current = m_connection;
        // The player has no parent, so it survives the deletion of its connection and belongs to
        // the scoped pointer. The m_player made by init() is a child of that connection and goes
        // with it, hence the null below.
        player.reset(new LegacyPlayerConnection(m_connection, nullptr));
        m_player = nullptr;
    }
    player->setCameraRef(OmCameraRef(current->rootId(), 0, CameraId));
    player->connectToServer();
    if (!webSocket)
        QTRY_VERIFY_WITH_TIMEOUT(player->isReady(), 5000);

    delete current;
    if (!webSocket)
        m_connection = nullptr;
    QVERIFY(!player->connection());

    LogCapture log;
    player->parseStatus(QStringLiteral("play forw 1700000000000"));
    QVERIFY(player->isPlayingForward());
    QCOMPARE(player->currentTime(), utcMs(1700000000000));
    player->setSpan(OneHour);
    player->closeStream();
    player->connectToServer();
    QVERIFY(player->streamUrl().isEmpty());
    const QString changed = LogCapture::lines().filter(QStringLiteral("plays forward")).value(0);
    // The TCP row had the camera list from init(), so the name is known and kept. The V12
    // connection never fetched a list, so its prefix is empty. If no line matched, value(0) gives
    // an empty string and the check fails without reading past the list.
    QVERIFY2(changed.startsWith(webSocket ? QStringLiteral("[] Player") : QStringLiteral("[Gate] Player")),
             qPrintable(changed));
    // The reconnection the stream's end armed finds no connection and opens nothing.
    QTest::qWait(Backoff::Stream.firstMs * 6 / 5 + 200);
    QVERIFY(!player->isOpen());
}

void TestPlayback::v1IndexJob()
{
    FakeIndexingRoutes routes(m_http);
    routes.addCamera(CameraId);
    // The first poll reports a running job with a progress above 100, the second its end with
    // status 2.
    routes.setPollReplies({FakeIndexingRoutes::jobReply(200, R"({"status": 1, "p100": 120})"),
                           FakeIndexingRoutes::jobReply(200, R"({"status": 2, "p100": 100})")});
    IndexConnection *index = m_connection->newIndexConnection();
    QVERIFY(qobject_cast<V1IndexConnection *>(index));
    QSignalSpy started(index, &IndexConnection::started);
    QSignalSpy stopped(index, &IndexConnection::stopped);
    QSignalSpy states(index, &IndexConnection::isIndexingChanged);
    QSignalSpy progress(index, &IndexConnection::progressChanged);

    // Started before the request: however late this test wakes, the client's wait lies within it.
    QElapsedTimer clock;
    clock.start();
    index->startIndexing(CameraId, utcMs(1704164645678), utcMs(1704168245000));
    QVERIFY(started.wait());
    QCOMPARE(states.at(0).at(0).toInt(), 0);
    QVERIFY(index->isIndexing());
    const FakeRequest start = m_http->requests(QStringLiteral("/api/v1/cameras/12/indexing")).value(0);
    QCOMPARE(start.method, QByteArray("POST"));
    // The times are sent in UTC and always with three digits of milliseconds, so a full second
    // ends in .000.
    QCOMPARE(start.body, QByteArray("indexing[from]=2024-01-02T03:04:05.678Z"
                                    "&indexing[to]=2024-01-02T04:04:05.000Z"));
    QCOMPARE(start.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));

    // The first poll waits three seconds (a coarse timer may fire up to 5 % early); the progress
    // is kept within 0 to 100.
    QVERIFY(progress.wait(5000));
    QVERIFY(clock.elapsed() >= V1IndexConnection::FirstPollDelayMs * 95 / 100);
    // The signal carries the number as the server sent it; only progress() holds it within the
    // range.
    QCOMPARE(progress.at(0).at(0).toDouble(), 120.0);
    QCOMPARE(index->progress(), 100.0);
    QVERIFY(stopped.wait(3000));
    QCOMPARE(states.last().at(0).toInt(), 2);
    QVERIFY(!index->isIndexing());
    QCOMPARE(index->progress(), 0.0);
    // No poll is pending or in flight any more.
    QTRY_VERIFY(answersHandled(m_connection));
    QVERIFY(!qobject_cast<V1IndexConnection *>(index)->isPolling());
}

// 410 means the job is gone and gives 3, another failure gives -1, and a status in the body is
// passed on as it stands. The -2 of the last row is no status of the client but marks the case in
// which the job does not end.
void TestPlayback::v1IndexEnds_data()
{
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    QTest::newRow("gone") << 410 << QByteArray() << 3;
    QTest::newRow("server error") << 500 << QByteArray() << -1;
    QTest::newRow("reported end") << 200 << QByteArray(R"({"status": 5})") << 5;
    QTest::newRow("not json") << 200 << QByteArray("<html>") << -2;
}

void TestPlayback::v1IndexEnds()
{
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    FakeIndexingRoutes routes(m_http);
    routes.addCamera(CameraId);
    routes.setPollReplies({FakeIndexingRoutes::jobReply(httpStatus, body)});
    auto *index = new V1IndexConnection(m_connection, m_connection);
    QSignalSpy states(index, &IndexConnection::isIndexingChanged);
    QSignalSpy progress(index, &IndexConnection::progressChanged);
    index->startIndexing(CameraId, utc(1000), utc(2000));
    QVERIFY(states.wait());
    // The timer is found by its object name and restarted with no delay, so the test does not sit
    // out the three seconds. This comes after the start has been reported, because only then is
    // there a job to poll.
    index->findChild<QTimer *>(QStringLiteral("firstPollTimer"))->setInterval(0);
    index->findChild<QTimer *>(QStringLiteral("firstPollTimer"))->start();
    if (status == -2) {
        // A body that is not an object counts as an empty one: the job runs on.
        QVERIFY(progress.wait());
        QCOMPARE(progress.at(0).at(0).toDouble(), 0.0);
        QVERIFY(index->isIndexing());
        return;
    }
    QVERIFY(states.wait());
    QCOMPARE(states.last().at(0).toInt(), status);
    QVERIFY(!index->isIndexing());
}

void TestPlayback::v1IndexCancel()
{
    FakeIndexingRoutes routes(m_http);
    routes.addCamera(CameraId);
    routes.setCancelStatus(500);
    auto *index = new V1IndexConnection(m_connection, m_connection);
    QSignalSpy states(index, &IndexConnection::isIndexingChanged);
    index->startIndexing(CameraId, utc(1000), utc(2000));
    QVERIFY(states.wait());

    // A failed cancellation leaves the job followed.
    index->stopIndexing();
    // The request having reached the server does not mean that the client has dealt with the
    // answer. Without the second wait, the checks that nothing changed would pass before the 500
    // had been read.
    QTRY_COMPARE(m_http->requests(QString::fromLatin1(FakeIndexingRoutes::JobPath)).size(), 1);
    QTRY_VERIFY(answersHandled(m_connection));
    QVERIFY(index->isIndexing());
    QCOMPARE(states.size(), 1);

    routes.setCancelStatus(200);
    QSignalSpy stopped(index, &IndexConnection::stopped);
    index->stopIndexing();
    QVERIFY(stopped.wait());
    // A cancelled job is reported with the same 3 as one the server says is gone.
    QCOMPARE(states.last().at(0).toInt(), 3);
    QVERIFY(!index->isIndexing());
    QVERIFY(!index->isPolling());
}

void TestPlayback::v1IndexWithoutLocation()
{
    FakeIndexingRoutes routes(m_http);
    routes.addCamera(CameraId);
    // The job is accepted with 201, but the reply says nowhere where to follow it. Nothing can be
    // polled, so the client must not claim to be indexing.
    FakeReply created;
    created.status = 201;
    routes.setStartReply(created);
    auto *index = new V1IndexConnection(m_connection, m_connection);
    QSignalSpy states(index, &IndexConnection::isIndexingChanged);
    index->startIndexing(CameraId, utc(1000), utc(2000));
    QTRY_COMPARE(m_http->count(QStringLiteral("/api/v1/cameras/12/indexing")), 1);
    QTRY_VERIFY(answersHandled(m_connection));
    QCOMPARE(states.size(), 0);
    QVERIFY(!index->isIndexing());
    QVERIFY(!index->isPolling());
}

void TestPlayback::legacyIndexJob()
{
    FakeIndexingRoutes routes(m_http);
    // The first process works on camera 3 and must not be taken for the job, although it comes
    // first. The last word of the command is the progress.
    routes.setProcessLines({R"({pid: 99, cmd:"seqindex 3 r 10 20 a b 7"})",
                            R"({pid: 4242, cmd:"seqindex 12 r 1000 2000 a b 42.5"})"});
    auto *index = new LegacyIndexConnection(m_connection, m_connection);
    QCOMPARE(index->pollInterval(), LegacyIndexConnection::IdlePollMs);
    QSignalSpy states(index, &IndexConnection::isIndexingChanged);
    QSignalSpy progress(index, &IndexConnection::progressChanged);

    index->startIndexing(CameraId, utc(1000), utc(2000));
    // Read without waiting: this generation reports the start at once, before the server has
    // answered, and switches to the shorter-term job polling. The v1 client reports it only after
    // the answer.
    QCOMPARE(states.size(), 1);
    QCOMPARE(states.at(0).at(0).toInt(), 0);
    QCOMPARE(index->pollInterval(), LegacyIndexConnection::JobPollMs);
    QTRY_COMPARE(index->currentJob().pid, 4242);
    const FakeRequest run = m_http->requests(QStringLiteral("/lib/js/procs.php")).value(0);
    QCOMPARE(run.query,
             QByteArray("req=run&out=/tmp/seqindex.out&cmd=seqindex%2012%20r%201000%202000&_id=0"));

    // Called by hand so that the test need not wait for the poll interval.
    index->_doListProcsRequest();
    QVERIFY(progress.wait());
    QCOMPARE(progress.at(0).at(0).toDouble(), 42.5);
    QCOMPARE(index->progress(), 42.5);
    QCOMPARE(index->processes().size(), 2);
    QVERIFY(index->isIndexing());

    // The same job again sends nothing: no request leaves.
    QTRY_VERIFY(answersHandled(m_connection));
    index->startIndexing(CameraId, utc(1000), utc(2000));
    // Checked at once and not with a retry. A request would be pending right after the call, and a
    // retry would let it finish unnoticed.
    QVERIFY(answersHandled(m_connection));

    // The job has left the server's list: it has ended.
    routes.setProcessLines({});
    index->_doListProcsRequest();
    QTRY_COMPARE(states.size(), 2);
    QCOMPARE(states.at(1).at(0).toInt(), -1);
    QVERIFY(!index->isIndexing());
    QCOMPARE(index->pollInterval(), LegacyIndexConnection::IdlePollMs);
}

void TestPlayback::legacyIndexRestart()
{
    FakeIndexingRoutes routes(m_http);
    auto *index = new LegacyIndexConnection(m_connection, m_connection);
    index->startIndexing(CameraId, utc(1000), utc(2000));
    QTRY_COMPARE(index->currentJob().pid, 4242);
    // Forgets the first run, so that the requests numbered 0 and 1 below are the two of the
    // restart.
    m_http->clearRequests();
    QSignalSpy started(index, &IndexConnection::started);
    QSignalSpy stopped(index, &IndexConnection::stopped);
    QSignalSpy states(index, &IndexConnection::isIndexingChanged);

    // Another interval for the same camera replaces the running job: the old process is killed by
    // its pid before the new one is started, and the listeners see the end (-1) before the new
    // start (0).
    index->startIndexing(CameraId, utc(3000), utc(4000));
    QTRY_COMPARE(m_http->requests().size(), 2);
    QCOMPARE(m_http->requests().at(0).queryItem(QStringLiteral("req")), QStringLiteral("kill"));
    QCOMPARE(m_http->requests().at(0).queryItem(QStringLiteral("pids")), QStringLiteral("4242"));
    QCOMPARE(m_http->requests().at(1).queryItem(QStringLiteral("req")), QStringLiteral("run"));
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(started.size(), 1);
    QCOMPARE(states.size(), 2);
    QCOMPARE(states.at(0).at(0).toInt(), -1);
    QCOMPARE(states.at(1).at(0).toInt(), 0);
}

void TestPlayback::legacyIndexStopBeforePid()
{
    auto *index = new LegacyIndexConnection(m_connection, m_connection);
    // The answer to "run" is held back for 300 ms, which leaves time to stop the job while its pid
    // is still unknown.
    m_http->route("GET", QStringLiteral("/lib/js/procs.php"),
                  [](const FakeRequest &request) {
                      FakeReply reply;
                      if (request.queryItem(QStringLiteral("req")) == QLatin1String("run")) {
                          reply.body = "obj.pid = 77;";
                          reply.delayMs = 300;
                      }
                      return reply;
                  });
    index->startIndexing(CameraId, utc(1000), utc(2000));
    QTRY_COMPARE(m_http->count(QStringLiteral("/lib/js/procs.php")), 1);
    // No kill may go out for pid 0; it goes once the pid is known.
    // A kill would leave at once: the stop must add no request.
    const qsizetype pending = m_connection->findChildren<QNetworkReply *>().size();
    index->stopIndexing();
    QVERIFY(!index->isIndexing());
    QCOMPARE(m_connection->findChildren<QNetworkReply *>().size(), pending);
    // The stop is remembered: once "obj.pid = 77;" has been read, the kill goes out for that pid,
    // though the client has long reported that it is not indexing.
    QTRY_COMPARE_WITH_TIMEOUT(m_http->count(QStringLiteral("/lib/js/procs.php")), 2, 3000);
    QCOMPARE(m_http->requests(QStringLiteral("/lib/js/procs.php")).at(1).queryItem(QStringLiteral("req")), QStringLiteral("kill"));
    QCOMPARE(m_http->requests(QStringLiteral("/lib/js/procs.php")).at(1).queryItem(QStringLiteral("pids")), QStringLiteral("77"));
}

void TestPlayback::legacyIndexIgnoresFailedList()
{
    FakeIndexingRoutes routes(m_http);
    auto *index = new LegacyIndexConnection(m_connection, m_connection);
    QSignalSpy states(index, &IndexConnection::isIndexingChanged);
    index->startIndexing(CameraId, utc(1000), utc(2000));
    // A list asked for before the pid is known says nothing about the job.
    index->_doListProcsRequest();
    QTRY_COMPARE(index->currentJob().pid, 4242);
    // One request for the run and one for the list. Only when both answers have been handled does
    // it mean anything that the job is still followed.
    QTRY_COMPARE(m_http->count(QStringLiteral("/lib/js/procs.php")), 2);
    QTRY_VERIFY(answersHandled(m_connection));
    QVERIFY(index->isIndexing());

    // Nor does a failed list.
    routes.setListStatus(500);
    index->_doListProcsRequest();
    QTRY_COMPARE(m_http->count(QStringLiteral("/lib/js/procs.php")), 3);
    QTRY_VERIFY(answersHandled(m_connection));
    QVERIFY(index->isIndexing());
    QCOMPARE(states.size(), 1);
}

// A negative from or to stands for a missing time. Text around the braces and a missing blank
// after the commas or colons do not matter. Numbers that cannot be used, the negative -5 among
// them, are read as 0 and the process is kept; a command with too few words gives a null process,
// and even its readable pid 8 is dropped.
void TestPlayback::legacyProcessLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("pid");
    QTest::addColumn<int>("cameraId");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<double>("progress");

    QTest::newRow("full") << R"(x {pid: 5, cmd:"seqindex 12 r 1000 2000 a b 42.5"}, y)" << 5 << 12
                          << qint64(1000) << qint64(2000) << 42.5;
    QTest::newRow("no blank") << R"({pid:6,cmd:"seqindex 3 r 10 20 a b 100"})" << 6 << 3
                              << qint64(10) << qint64(20) << 100.0;
    QTest::newRow("unreadable numbers")
        << R"({pid: 7, cmd:"seqindex c r -5 x a b p"})" << 7 << 0 << qint64(0) << qint64(0) << 0.0;
    QTest::newRow("short command") << R"({pid: 8, cmd:"seqindex 12 r 1000"})" << 0 << 0
                                   << qint64(-1) << qint64(-1) << 0.0;
    QTest::newRow("no process") << "seqindex 12 r 1000 2000 a b 1" << 0 << 0 << qint64(-1)
                                << qint64(-1) << 0.0;
    QTest::newRow("empty command") << R"({pid: 9, cmd:""})" << 0 << 0 << qint64(-1) << qint64(-1)
                                   << 0.0;
}

void TestPlayback::legacyProcessLine()
{
    QFETCH(QString, line);
    QFETCH(int, pid);
    QFETCH(int, cameraId);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(double, progress);

    const IndexProcess process = LegacyIndexConnection::parseProcessLine(line);
    QCOMPARE(process.pid, pid);
    QCOMPARE(process.cameraId, cameraId);
    QCOMPARE(process.from, from < 0 ? QDateTime() : utc(from));
    QCOMPARE(process.to, to < 0 ? QDateTime() : utc(to));
    QCOMPARE(process.progress, progress);
    // A pid of 0 is what makes a process null, so callers can test for it instead of checking each
    // field.
    QCOMPARE(process.isNull(), pid == 0);
}

// The moc output included after this holds the meta-object code for TestPlayback. A Q_OBJECT class
// defined in a source file needs it there, or the test slots would not be found and the program
// would not link.
OM_TEST_MAIN(TestPlayback)
#include "tst_playback.moc"
