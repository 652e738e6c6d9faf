/*
 * Runs V12Connection and V12PlayerConnection against servers inside the test process: an HTTP
 * server for the API, a WebSocket peer for playback and another for the control channel. A full
 * session goes from the clock request through a user probe and the login to the control channel,
 * where the peer's scripted "server" line completes it; many playback tests skip this and hand the
 * login answer straight to readLoginAnswer(). What the client did is then read from the peers'
 * recorded requests, handshakes and commands, and from signal spies and the captured log. The
 * peers must be scripted before the client connects, and the connections must be destroyed before
 * the fake servers. Time is real here, so the bounds follow the connections' own time-outs and
 * back-off waits with some tolerance.
 */
#include "connection/legacyconnection.h"
#include "connection/serverreply.h"
#include "connection/v11connection.h"
#include "connection/v1connection.h"
#include "connection/v12connection.h"
#include "connection/v12playerconnection.h"
#include "connection/wsseauth.h"
#include "connectattempts.h"
#include "fakecertificate.h"
#include "localserver/fakehttpserver.h"
#include "fakeplaybackpeer.h"
#include "localserver/fakev12routes.h"
#include "fakewscontrolpeer.h"
#include "logcapture.h"
#include "model/exports/omprotects.h"
#include "model/legacycameras.h"
#include "model/omcamera.h"
#include "model/omcameraref.h"
#include "model/omcameras.h"
#include "model/v11devices.h"
#include "model/v12cameras.h"
#include "model/v12datetimes.h"
#include "model/v12groups.h"
#include "model/v12images.h"
#include "model/v12maps.h"
#include "model/v12websites.h"
#include "model/v1commands.h"
#include "model/v1screens.h"
#include "omtest.h"
#include "refusedsessions.h"
#include "settledwaits.h"
#include "trustquestion.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <memory>

// QFETCH reads a test's data out of QVariants, so a struct used as a column type has to be known
// to Qt's meta-type system. The "reply" column of loginAnswerCut_data() needs this.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// Has to stay the id of a camera in cameraList(): playerChannel() resolves the reference to that
// camera, and the expected "id=12" query and "init regul 12" command are written out with the same
// number.
constexpr int CameraId = 12;
// The control peer's answer to an accepted login. loginFlow() reads its second word back as
// serverVersion() 20000, so the two change together.
const QByteArray ServerLine = "server 20000 3600 a b t t t t";

// A v1.2 connection whose login answer a test can hand over without the network.
class TestV12Connection : public V12Connection
{
public:
    explicit TestV12Connection(const QUrl &url) : V12Connection(serverFor(url), nullptr) {}

    using V12Connection::readLoginAnswer;
    // Gives the connection its WSSE authentication without a login. Tests that call
    // readLoginAnswer() themselves must call this before the player connects if they expect an
    // X-WSSE header, because the handshake takes its authentication from the connection.
    void useWsse() { setAuth(new WsseAuth(this, QString())); }

    // Static because the constructor calls it for its base class's argument, before the object
    // exists. Tests also use it to make records for connections of other generations. The name
    // "main" is the one under which the outage test later finds its log line, as "[Main]".
    static OmServer serverFor(const QUrl &url)
    {
        OmServer server;
        server.setName(QStringLiteral("main"));
        server.setUrl(url);
        return server;
    }
};

// Answers the camera route with two cameras that may both play live and recorded video. The second
// one, 13, gives playerCameraChange() a listed camera to move to.
QByteArray cameraList()
{
    return R"({"cameras": [{"id": 12, "name": "Gate", "playLiveAllowed": true, "status": 1,
               "playRecordsAllowed": true},
              {"id": 13, "name": "Yard", "playLiveAllowed": true, "status": 1,
               "playRecordsAllowed": true}]})";
}

// Makes a login answer that names just the two playback services, both on the same port. The video
// scheme follows the control scheme: "wss" with 8443 gives a wss control address and an https
// video address, while any other scheme gives http video.
QJsonObject services(const QString &scheme, int port)
{
    const QString http = scheme == QLatin1String("wss") ? QStringLiteral("https")
                                                        : QStringLiteral("http");
    return QJsonObject{
        {"services",
         QJsonObject{
             {"player_control", FakeV12Routes::endpoint(scheme, port, QStringLiteral("/player"),
                                                        QStringLiteral("/control"))},
             {"player_video", FakeV12Routes::endpoint(http, port, QStringLiteral("/player"),
                                                      QStringLiteral("/video"))}}}};
}

} // namespace

// QTest runs init() and cleanup() around each test function, and again for each row of a
// data-driven one, so no row sees the servers, routes or connections of the row before.
class TestV12 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Playback channel over the WebSocket
    void playerChannel();
    void playerStreamUrl();
    void playerNeedsV12Connection();
    void playerCloseStream();
    void playerOnePingPerPeriod();
    void playerTlsPinning_data();
    void playerTlsPinning();
    void playerRetriesFailedOpening();
    void playerAddresses_data();
    void playerAddresses();
    void playerAnswersAndRefusals();
    void playerCameraChange();
    void playerReceiveBound();

    // Login, services and cluster
    void loginAnswer_data();
    void loginAnswer();
    void capabilitiesOffered_data();
    void capabilitiesOffered();
    void loginFlow();
    void loginRejected();
    void loginAnswerTooLarge();
    void loginAnswerCut_data();
    void loginAnswerCut();
    void clusterNodeBound();
    void loginWaitsForTheClock_data();
    void loginWaitsForTheClock();
    void loginTrustQuestion_data();
    void loginTrustQuestion();
    void nodeGeneration_data();
    void nodeGeneration();
    void nodeRedirects();
    void collectionLookups();

    // Control channel and feature probes
    void controlChannelSends();
    void controlMessageBound();
    void controlTlsPinning();
    void featureProbes();
    void refusedSessions();
    void closedChannelKeepsThePace();
    void lostThenRefused();
    void outageWaitsAndBacksOff();

private:
    // A connection to the test server with camera 12 listed.
    TestV12Connection *newConnection(const QUrl &url);
    void answerLogin();

    // These four live for one test. Three of them have the test object as parent but are deleted
    // explicitly in cleanup(), which also takes them off the parent's child list, so nothing is
    // deleted twice.
    FakeHttpServer *m_http = nullptr;
    FakeV12Routes *m_routes = nullptr;
    FakePlaybackPeer *m_player = nullptr;
    FakeWsControlPeer *m_control = nullptr;
    // Heap-made connections that cleanup() deletes. Connections made on the stack, or given to
    // another connection as parent, must not be put in here, or they would be deleted twice.
    QList<QObject *> m_owned;
};

// Starts a plain HTTP server on a port of its own with the v1.2 routes and the camera list. The
// two WebSocket peers are made but do not listen yet; each test opens those it needs, with or
// without a certificate.
void TestV12::init()
{
    m_http = new FakeHttpServer(this);
    QVERIFY(m_http->listen());
    m_routes = new FakeV12Routes(m_http);
    m_http->route("GET", QStringLiteral("/api/v1.2/cameras"), 200, cameraList());
    m_player = new FakePlaybackPeer(this);
    m_control = new FakeWsControlPeer(this);
}

// The order matters: the connections go first, while the servers they talk to still exist, and the
// routes go before the HTTP server they were built on. The list is cleared because the same test
// object serves the next test, whose cleanup would otherwise delete stale pointers.
void TestV12::cleanup()
{
    qDeleteAll(m_owned);
    m_owned.clear();
    delete m_routes;
    m_routes = nullptr;
    delete m_player;
    delete m_control;
    delete m_http;
}

// Makes a connection that knows its cameras but has not logged in. The caller does not own the
// result.
TestV12Connection *TestV12::newConnection(const QUrl &url)
{
    auto *connection = new TestV12Connection(url);
    m_owned.append(connection);
    // The spy exists before the fetch starts, so the signal cannot be missed. The wait ends after
    // at most 5 s and its result is not checked: if the list never comes, the failure shows later,
    // in the calling test's own comparisons.
    QSignalSpy fetched(connection->cameras(), &OmCameras::updated);
    connection->cameras()->fetch();
    fetched.wait(5000);
    return connection;
}

// Follows one playback channel from opening to the first play command. The login answer supplies
// the service's address, useWsse() the authentication and setCameraRef() the query, so all three
// come before connectToServer().
void TestV12::playerChannel()
{
    QVERIFY(m_player->listenWebSocket());
    TestV12Connection *connection = newConnection(m_http->url());
    connection->readLoginAnswer(services(QStringLiteral("ws"), m_player->port()), 8000);
    connection->useWsse();
    PlayerConnection *player = connection->newPlayerConnection();
    QVERIFY(qobject_cast<V12PlayerConnection *>(player));
    player->setCameraRef(OmCameraRef(connection->rootId(), 0, CameraId));
    QCOMPARE(player->camera().id(), CameraId);

    QSignalSpy connected(player, &PlayerConnection::connected);
    player->connectToServer();
    QVERIFY(connected.wait(5000));
    // The client's connected signal can come before the peer has read the first message, hence a
    // retried comparison here instead of a direct one.
    QTRY_COMPARE(m_player->commands().size(), 1);
    QCOMPARE(m_player->commands().at(0), QByteArray("OML"));
    QCOMPARE(m_player->handshakes().size(), 1);
    const QUrl url = m_player->handshakes().at(0).url;
    QCOMPARE(url.path(), QStringLiteral("/player/control"));
    QCOMPARE(url.query(), QStringLiteral("id=12"));
    // The handshake carries the connection's authentication.
    QVERIFY(m_player->handshakes().at(0).request.rawHeader("X-WSSE").startsWith("UsernameToken"));

    // Commands travel as one text message each, without any terminator.
    m_player->script("init", {"init"});
    // "load" makes the client send "sync 0" and then "init". Together with the opening "OML" that
    // makes three commands, and the scripted answer to "init" is what ends the loading state.
    m_player->push("load");
    QTRY_COMPARE(m_player->commands().size(), 3);
    QCOMPARE(m_player->commands().at(1), QByteArray("sync 0"));
    QVERIFY(m_player->commands().at(2).startsWith("init regul 12 "));
    QTRY_VERIFY(!player->isLoading());
    QVERIFY(player->isReady());
    player->playForward();
    QTRY_COMPARE(m_player->commands().size(), 4);
    QCOMPARE(m_player->commands().at(3), QByteArray("play forw"));
}

// Looks at computed addresses alone: nothing listens on port 8443 and the channel is never opened.
// The host comes from the connection's own address, while scheme, port and path come from the
// login answer.
void TestV12::playerStreamUrl()
{
    TestV12Connection *connection = newConnection(m_http->url());
    connection->readLoginAnswer(services(QStringLiteral("wss"), 8443), 8000);
    auto *player = static_cast<V12PlayerConnection *>(connection->newPlayerConnection());
    player->setCameraRef(OmCameraRef(connection->rootId(), 0, CameraId));
    QCOMPARE(player->channelUrl().toString(QUrl::RemoveUserInfo),
             QStringLiteral("wss://127.0.0.1:8443/player/control?id=12"));
    // The stream's address needs the player id, which the server announces over the channel with
    // an "id" line. No channel was opened, so there is no id and the address is empty.
    QCOMPARE(player->streamUrl(), QString());
}

// Builds a v1.2 player by hand on a v1.1 connection. connectToServer() must then have no effect
// and both addresses must stay empty. The player is on the stack and so goes before the
// connection, which cleanup() deletes.
void TestV12::playerNeedsV12Connection()
{
    QVERIFY(m_player->listenWebSocket());
    auto *v11 = new V11Connection(TestV12Connection::serverFor(m_http->url()), nullptr);
    m_owned.append(v11);
    V12PlayerConnection player(v11);
    player.connectToServer();
    // Nothing was started: no socket is opening and no reconnection is pending.
    const QWebSocket *socket = player.findChild<QWebSocket *>();
    // Accepts a player that has no socket yet as well as one whose socket is idle, so the test
    // does not depend on when the socket is created.
    QVERIFY(!socket || socket->state() == QAbstractSocket::UnconnectedState);
    QVERIFY(!player.reconnectionTimer()->isActive());
    QCOMPARE(m_player->connectionCount(), 0);
    QCOMPARE(player.streamUrl(), QString());
    QVERIFY(player.channelUrl().isEmpty());
}

// Sets closeStream() apart from disconnectFromServer(): the first closes the channel and lets it
// open again by itself, the second closes it and leaves it closed.
void TestV12::playerCloseStream()
{
    QVERIFY(m_player->listenWebSocket());
    // The script answers "OML" on every opening with the same id. That is why the address
    // announced after the reopening must equal the first one.
    m_player->script("OML", {"id 5", "load"});
    TestV12Connection *connection = newConnection(m_http->url());
    connection->readLoginAnswer(services(QStringLiteral("ws"), m_player->port()), 8000);
    PlayerConnection *player = connection->newPlayerConnection();
    player->setCameraRef(OmCameraRef(connection->rootId(), 0, CameraId));
    QSignalSpy urls(player, &PlayerConnection::streamUrlAvailable);
    player->connectToServer();
    QVERIFY(urls.wait(5000));
    QCOMPARE(urls.at(0).at(0).toString(),
             QStringLiteral("http://127.0.0.1:%1/player/video?id=5").arg(m_player->port()));

    QSignalSpy disconnected(player, &PlayerConnection::disconnected);
    player->closeStream();
    QTRY_COMPARE(disconnected.size(), 1);
    // The second address can come only from a second opening, so it proves that the channel came
    // back without another connectToServer(). The 5 s leave room for the reconnection's wait.
    QTRY_COMPARE_WITH_TIMEOUT(urls.size(), 2, 5000);
    QCOMPARE(m_player->connectionCount(), 2);
    QCOMPARE(urls.at(1).at(0).toString(), urls.at(0).at(0).toString());

    // Closed for good: closed on both sides, no reconnection pending.
    player->disconnectFromServer();
    QTRY_COMPARE(m_player->clientCount(), 0);
    QTRY_VERIFY(!player->isOpen());
    QVERIFY(!static_cast<LegacyPlayerConnection *>(player)->reconnectionTimer()->isActive());
    QCOMPARE(m_player->connectionCount(), 2);
}

// Reopens one player's channel several times and then counts the pings of a single period. Ping
// timers or signal connections left over from earlier openings would add up and show as extra
// pongs.
void TestV12::playerOnePingPerPeriod()
{
    QVERIFY(m_player->listenWebSocket());
    TestV12Connection *connection = newConnection(m_http->url());
    connection->readLoginAnswer(services(QStringLiteral("ws"), m_player->port()), 8000);
    auto *player = static_cast<V12PlayerConnection *>(connection->newPlayerConnection());
    QCOMPARE(player->pingTimer().interval(), V12PlayerConnection::PingIntervalMs);
    player->connectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(m_player->clientCount(), 1, 5000);
    // The loop variable is the number of connections the peer should have seen by then: three
    // drops take it from 1 to 4. Waiting for isOpen() before the next drop keeps a drop from
    // hitting a half-open channel.
    for (int i = 2; i <= 4; ++i) {
        m_player->drop();
        QTRY_COMPARE_WITH_TIMEOUT(m_player->connectionCount(), i, 5000);
        QTRY_VERIFY(player->isOpen());
    }
    QVERIFY(player->pingTimer().isActive());
    auto *socket = player->findChild<QWebSocket *>();
    QVERIFY(socket);
    QSignalSpy pongs(socket, &QWebSocket::pong);
    // A WebSocket answers each ping with a pong, so counting pongs counts pings. The window is one
    // period plus 400 ms for the round trip. It has to start soon after the last opening: a timer
    // that had already run for almost a whole period would fire twice within it.
    QTest::qWait(V12PlayerConnection::PingIntervalMs + 400);
    QCOMPARE(pongs.size(), 1);
}

// The third row makes sure that an empty list of accepted certificates does not mean that any
// certificate will do: it must fail just as a wrong chain does.
void TestV12::playerTlsPinning_data()
{
    QTest::addColumn<QString>("trusted");
    QTest::newRow("the accepted chain") << QStringLiteral("same");
    QTest::newRow("another chain") << QStringLiteral("other");
    QTest::newRow("no accepted chain") << QStringLiteral("none");
}

// Only the playback channel uses TLS here, the HTTP server stays plain, so the outcome depends on
// nothing but the chain given to setTrustedCertificates() before the player opens.
void TestV12::playerTlsPinning()
{
    QFETCH(QString, trusted);

    const FakeCertificate certificate = FakeCertificate::generate();
    const FakeCertificate other = FakeCertificate::generate();
    QVERIFY(m_player->listenWebSocket(certificate.certificate, certificate.key));
    TestV12Connection *connection = newConnection(m_http->url());
    connection->readLoginAnswer(services(QStringLiteral("wss"), m_player->port()), 8000);
    // Stays empty for the "none" row.
    QList<QSslCertificate> chain;
    if (trusted == QLatin1String("same"))
        chain = {certificate.certificate};
    else if (trusted == QLatin1String("other"))
        chain = {other.certificate};
    connection->setTrustedCertificates(chain, connection->server().name());
    PlayerConnection *player = connection->newPlayerConnection();
    QSignalSpy states(player, &PlayerConnection::stateChanged);
    QSignalSpy errors(player, &PlayerConnection::errorChanged);
    player->connectToServer();
    if (trusted == QLatin1String("same")) {
        QTRY_VERIFY_WITH_TIMEOUT(player->isOpen(), 5000);
        QCOMPARE(errors.size(), 0);
        return;
    }
    // The handshake fails, and is tried again while the channel is meant to be open.
    auto attempts = [&] {
        // Counts the openings by the socket's changes to the connecting state. The signal's first
        // argument is the new state, and a bool adds as 0 or 1.
        int count = 0;
        for (const QList<QVariant> &args : states)
            count += args.at(0).value<QAbstractSocket::SocketState>()
                     == QAbstractSocket::ConnectingState;
        return count;
    };
    // One change to connecting could be the first opening alone; a second one proves that the
    // player tried again by itself.
    QTRY_VERIFY_WITH_TIMEOUT(attempts() >= 2, 5000);
    QVERIFY(!player->isOpen());
    // The peer counts a client once its handshake is complete, so zero means that the refusal came
    // before any playback message could pass.
    QCOMPARE(m_player->clientCount(), 0);
    // Each failed handshake is told, with the socket's words for it.
    QVERIFY(errors.size() >= 1);
    QVERIFY(!player->errorString().isEmpty());
}

// Opens the channel while nothing listens on the port and then brings the peer back there, to see
// that the player reports each refusal, keeps trying and finally gets through.
void TestV12::playerRetriesFailedOpening()
{
    QVERIFY(m_player->listenWebSocket());
    const quint16 port = m_player->port();
    // Listening for a moment and stopping again yields a port number that was just free and now
    // refuses connections. The same number is listened on again further down, since the client
    // already has it from the login answer.
    m_player->stopListening();
    TestV12Connection *connection = newConnection(m_http->url());
    connection->readLoginAnswer(services(QStringLiteral("ws"), port), 8000);
    PlayerConnection *player = connection->newPlayerConnection();
    QSignalSpy states(player, &PlayerConnection::stateChanged);
    QSignalSpy errors(player, &PlayerConnection::errorChanged);
    player->connectToServer();
    // Two refused openings, the second after the back-off's first wait, each told.
    const auto attempts = [&] {
        return std::count_if(states.cbegin(), states.cend(), [](const QList<QVariant> &args) {
            return args.at(0).value<QAbstractSocket::SocketState>() == QAbstractSocket::ConnectingState;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(attempts() >= 2, 5000);
    QVERIFY(!player->isOpen());
    // The socket may report its change of state before its error, so the second error is waited
    // for and not compared at once.
    QTRY_VERIFY(errors.size() >= 2);
    QCOMPARE(errors.first().at(0).value<QAbstractSocket::SocketError>(),
             QAbstractSocket::ConnectionRefusedError);
    QVERIFY2(player->errorString().contains(QStringLiteral("refused"), Qt::CaseInsensitive),
             qPrintable(player->errorString()));
    // The waits have doubled meanwhile: the next attempt may come after the fourth.
    QVERIFY(m_player->listenWebSocket(QSslCertificate(), QSslKey(), port));
    // The limit is the nominal fourth wait, a fifth more because a wait may run that much over its
    // nominal length, and 2 s for the opening itself.
    QTRY_VERIFY_WITH_TIMEOUT(player->isOpen(), Backoff::nominalMs(Backoff::Stream, 4) * 6 / 5 + 2000);
}

// Each row pairs a host, as written in the connection's address, with the channel and stream
// addresses expected from it. An IPv6 host must keep its brackets, or its colons would run into
// the port. Id 0 stands for a player not announced yet, which gives no stream address.
void TestV12::playerAddresses_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("playerId");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("stream");

    QTest::newRow("name") << QStringLiteral("cams.example") << 5
                          << QStringLiteral("wss://cams.example:8443/player/control")
                          << QStringLiteral("https://cams.example:8443/player/video?id=5");
    QTest::newRow("IPv4") << QStringLiteral("10.0.0.7") << 5
                          << QStringLiteral("wss://10.0.0.7:8443/player/control")
                          << QStringLiteral("https://10.0.0.7:8443/player/video?id=5");
    QTest::newRow("IPv6") << QStringLiteral("[::1]") << 5
                          << QStringLiteral("wss://[::1]:8443/player/control")
                          << QStringLiteral("https://[::1]:8443/player/video?id=5");
    QTest::newRow("no player") << QStringLiteral("cams.example") << 0
                               << QStringLiteral("wss://cams.example:8443/player/control")
                               << QString();
}

// Checks the addresses without any network. The player is declared after the connection it uses
// and is therefore destroyed before it.
void TestV12::playerAddresses()
{
    QFETCH(QString, host);
    QFETCH(int, playerId);
    QFETCH(QString, channel);
    QFETCH(QString, stream);

    // The player id is the one the server would have announced.
    class Player : public V12PlayerConnection
    {
    public:
        using V12PlayerConnection::V12PlayerConnection;
        // Writes the protected id directly, in place of an "id" line from a server.
        void setPlayerId(int id) { m_playerId = id; }
    };

    // User name, password, port 9000 and path /ui are all there to be left out: of this address
    // the results may contain only the host. The port 8443 in the expected addresses comes from
    // the login answer.
    TestV12Connection connection(
        QUrl(QStringLiteral("https://operator:secret@%1:9000/ui").arg(host)));
    connection.readLoginAnswer(services(QStringLiteral("wss"), 8443), 9000);
    Player player(&connection);
    player.setPlayerId(playerId);
    // The saved credentials never stand in the address the channel opens.
    QCOMPARE(player.channelUrl().toString(QUrl::RemoveQuery), channel);
    QCOMPARE(player.streamUrl(), stream);
}

// Covers both directions of an open channel: commands given too early or with a line end in them
// must not reach the server, and the lines the server pushes must come out as the right signals
// and values.
void TestV12::playerAnswersAndRefusals()
{
    QVERIFY(m_player->listenWebSocket());
    m_player->script("OML", {"id 7", "load"});
    m_player->script("init", {"init"});
    TestV12Connection *connection = newConnection(
        m_http->url(QStringLiteral("operator"), QStringLiteral("secret")));
    connection->readLoginAnswer(services(QStringLiteral("ws"), m_player->port()), 8000);
    connection->useWsse();
    PlayerConnection *player = connection->newPlayerConnection();
    player->setCameraRef(OmCameraRef(connection->rootId(), 0, CameraId));
    // Sets the length of the record bars. The six letters expected further down come from this
    // value.
    player->setBarLength(6);
    // The coalesced init of the bar length goes out while the channel is closed.
    QTRY_VERIFY(SettledWaits::noTimerRunning(player, LegacyPlayerConnection::CoalesceDelayMs));
    QSignalSpy errors(player, &PlayerConnection::errorChanged);
    QSignalSpy bars(player, &PlayerConnection::barDataChanged);
    QSignalSpy intervals(player, &PlayerConnection::intervalChanged);
    QSignalSpy recordFreq(player, &PlayerConnection::recordFreqChanged);

    // Commands while the channel is closed are dropped, not queued.
    player->playForward();
    // If these two calls were queued, "play" and "mask" would reach the peer after the opening;
    // the two empty lists checked below rule that out.
    player->setMask(QStringLiteral("0101"));
    player->connectToServer();
    QTRY_VERIFY_WITH_TIMEOUT(player->isReady() && !player->isLoading(), 5000);
    QCOMPARE(m_player->commands().value(0), QByteArray("OML"));
    QVERIFY(m_player->commands("play").isEmpty());
    QVERIFY(m_player->commands("mask").isEmpty());
    QCOMPARE(player->streamUrl(),
             QStringLiteral("http://127.0.0.1:%1/player/video?id=7").arg(m_player->port()));
    const FakePlaybackPeer::Handshake handshake = m_player->handshakes().value(0);
    QVERIFY(handshake.request.rawHeader("Origin").isEmpty());
    // Only the connection's own scheme authenticates the handshake.
    QCOMPARE(handshake.request.rawHeader("Authorization"), QByteArray("WSSE profile=\"UsernameToken\""));
    QVERIFY(!handshake.request.rawHeader("X-WSSE").isEmpty());

    // Each message is one answer line.
    m_player->clearCommands();
    // "bar regul 1 BQ" puts its letters into the bar from position 1 on. With a length of 6 and
    // "A" in the other places the bar reads "ABQAAA". "bar alarm 0" brings no letters and must not
    // raise a second signal.
    m_player->push("bar regul 1 BQ");
    m_player->push("bar alarm 0");
    m_player->push("span 100 200");
    m_player->push("rfreq 25");
    // Messages keep their order on the channel, so once the last line has taken effect the three
    // before it have been handled too, and the other spies can be read without waiting.
    QVERIFY(recordFreq.wait());
    QCOMPARE(bars.size(), 1);
    QCOMPARE(bars.at(0).at(1).value<PlayerBar>().letters(), QByteArray("ABQAAA"));
    QCOMPARE(intervals.size(), 1);
    // "span 100 200" gives the bounds in seconds since the epoch, so the first number is the start
    // time.
    QCOMPARE(player->startTime().toSecsSinceEpoch(), 100);
    QCOMPARE(recordFreq.at(0).at(0).toInt(), 25);

    // A mask that carries a line end would add a command of its own.
    player->setMask(QStringLiteral("01\nplay stop"));
    player->setMask(QStringLiteral("0011"));
    // A command of the refused mask would come before this one, the channel keeping the order.
    QTRY_COMPARE(m_player->commands(), QList<QByteArray>{"mask 0011"});
    // Neither the early commands nor the refused mask count as an error of the channel.
    QCOMPARE(errors.size(), 0);
}

// The camera is part of the channel's address, so a player moved to another camera has to close
// its channel and open a new one. That happens only while the channel is meant to be open.
void TestV12::playerCameraChange()
{
    QVERIFY(m_player->listenWebSocket());
    TestV12Connection *connection = newConnection(m_http->url());
    connection->readLoginAnswer(services(QStringLiteral("ws"), m_player->port()), 8000);
    PlayerConnection *player = connection->newPlayerConnection();
    player->setCameraRef(OmCameraRef(connection->rootId(), 0, CameraId));
    player->connectToServer();
    QTRY_VERIFY_WITH_TIMEOUT(player->isOpen(), 5000);
    QSignalSpy disconnected(player, &PlayerConnection::disconnected);
    QElapsedTimer clock;
    // Started before the change, so that the time measured covers the whole way from the change to
    // the second handshake.
    clock.start();

    player->setCameraRef(OmCameraRef(connection->rootId(), 0, 13));
    QTRY_COMPARE(disconnected.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_player->handshakes().size(), 2, 5000);
    // The reopening takes the normal first wait of the back-off and does not happen at once. The
    // lower limit is that wait less a fifth, less 50 ms for timer inaccuracy; for a first wait of
    // 1000 ms it would be 750 ms.
    QVERIFY(clock.elapsed() >= Backoff::Stream.firstMs * 4 / 5 - 50);
    QCOMPARE(m_player->handshakes().at(1).url.query(), QStringLiteral("id=13"));

    // A channel closed for good does not reopen when its camera changes.
    QTRY_VERIFY(player->isOpen());
    player->disconnectFromServer();
    QTRY_VERIFY(!player->isOpen());
    player->setCameraRef(OmCameraRef(connection->rootId(), 0, CameraId));
    const QWebSocket *socket = player->findChild<QWebSocket *>();
    QVERIFY(!socket || socket->state() == QAbstractSocket::UnconnectedState);
    QVERIFY(!static_cast<LegacyPlayerConnection *>(player)->reconnectionTimer()->isActive());
    // Still two connections, the opening and the one reopening: the last change of camera brought
    // no third.
    QCOMPARE(m_player->connectionCount(), 2);
}

// Checks the limit on a single playback message. No camera is set, because the player id, which is
// what this test watches, does not depend on one.
void TestV12::playerReceiveBound()
{
    QVERIFY(m_player->listenWebSocket());
    TestV12Connection *connection = newConnection(m_http->url());
    connection->readLoginAnswer(services(QStringLiteral("ws"), m_player->port()), 8000);
    auto *player = static_cast<V12PlayerConnection *>(connection->newPlayerConnection());
    player->connectToServer();
    QTRY_VERIFY_WITH_TIMEOUT(player->isOpen(), 5000);
    QSignalSpy urls(player, &PlayerConnection::streamUrlAvailable);
    QSignalSpy disconnected(player, &PlayerConnection::disconnected);

    // A message past the bound is not taken in: the channel closes and, meant open, reopens.
    m_player->push("id 3" + QByteArray(LegacyPlayerConnection::MaxLineLength, ' '));
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, 5000);
    // The oversized message starts with a valid "id 3". Had it been cut at the limit and parsed,
    // an address for player 3 would have been announced.
    QCOMPARE(urls.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_player->connectionCount(), 2, 5000);
    QTRY_VERIFY(player->isOpen());
    // A short message on the reopened channel is taken in again, which shows that the refusal left
    // nothing behind that blocks the next ones.
    m_player->push("id 4");
    QVERIFY(urls.wait());
    QCOMPARE(player->playerId(), 4);
}

// Each row gives two login answers for the same connection and the state expected after the
// second. The rows are about what a later answer keeps, replaces or resets of the earlier one.
void TestV12::loginAnswer_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<int>("permissions");
    QTest::addColumn<int>("playerPort");
    QTest::addColumn<int>("metadataVersion");
    QTest::addColumn<bool>("mapsStream");
    QTest::addColumn<QString>("regexGroup");
    QTest::addColumn<int>("regexId");

    QTest::newRow("defaults") << QByteArray("{}") << QByteArray("{}") << 0 << 8000 << 1 << false
                              << QString() << -1;
    // The first answer puts player control on port 9001 and the second names no services. The
    // expected port is 8000 again: services missing from the latest answer fall back to the
    // default and are not remembered.
    QTest::newRow("ports and permissions")
        << QByteArray(R"({"permissions": {"administration": true, "sequences_protection": true},
                          "services": {"player_control": {"scheme": "ws", "port": 9001}}})")
        << QByteArray(R"({"permissions": {"administration": false, "maintain": true}})") << 11
        << 8000 << 1 << false << QString() << -1;
    // Capabilities behave differently from services: an answer without them leaves the earlier
    // ones in force. The group list [3, "x", 7] is joined to "3,0,7", an entry that is not a
    // number counting as 0.
    QTest::newRow("capabilities kept when absent")
        << QByteArray(R"({"capabilities": {"metadata": {"version": 2}, "maps": {"stream": true},
                          "regex": {"default": {"id": 4, "name": "n",
                                    "params": {"value": "v", "group": [3, "x", 7]}}}}})")
        << QByteArray(R"({"services": {}})") << 0 << 8000 << 2 << true << QStringLiteral("3,0,7")
        << 4;
    // A metadata object without a version gives -1, whereas no metadata object at all gives 1, as
    // in the first row. A null "regex" counts as absent, so the earlier id 4 stays.
    QTest::newRow("metadata without version, null regex")
        << QByteArray(R"({"capabilities": {"regex": {"default": {"id": 4}}}})")
        << QByteArray(R"({"capabilities": {"metadata": {}, "regex": null}})") << 0 << 8000 << -1
        << false << QString() << 4;
    // An empty "regex" object, unlike null, is an answer: it clears the earlier default and puts
    // the id back to -1.
    QTest::newRow("empty regex resets")
        << QByteArray(R"({"capabilities": {"regex": {"default": {"id": 4}}}})")
        << QByteArray(R"({"capabilities": {"regex": {}}})") << 0 << 8000 << 1 << false
        << QString() << -1;
}

// Applies both answers to one connection, as a second login would, and compares only the final
// state.
void TestV12::loginAnswer()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(int, permissions);
    QFETCH(int, playerPort);
    QFETCH(int, metadataVersion);
    QFETCH(bool, mapsStream);
    QFETCH(QString, regexGroup);
    QFETCH(int, regexId);

    // The address names no port, so port() returns its argument, DefaultServicePort. That is the
    // 8000 which the rows expect for services without a port of their own.
    TestV12Connection connection(QUrl(QStringLiteral("https://127.0.0.1")));
    connection.readLoginAnswer(QJsonDocument::fromJson(first).object(),
                               connection.server().url().port(V12Connection::DefaultServicePort));
    connection.readLoginAnswer(QJsonDocument::fromJson(second).object(),
                               connection.server().url().port(V12Connection::DefaultServicePort));
    QCOMPARE(connection.permissions(), permissions);
    QCOMPARE(connection.playerControlService().port, playerPort);
    QCOMPARE(connection.liveService().port, 8000);
    QCOMPARE(connection.metadataVersion(), metadataVersion);
    QCOMPARE(connection.mapsStream(), mapsStream);
    QCOMPARE(connection.capabilities().defaultRegExp.group, regexGroup);
    QCOMPARE(connection.capabilities().defaultRegExp.id, regexId);
}

// The widgets ask a connection what its server offers; each generation answers for itself.
void TestV12::capabilitiesOffered_data()
{
    QTest::addColumn<QString>("generation");
    QTest::addColumn<QByteArray>("answer"); // the login answer of a v1.2 server
    QTest::addColumn<QList<int>>("offered");
    // What a v1.2 server offers without announcing it. The other v1.2 rows add to this list.
    const QList<int> always{OmConnection::LiveService, OmConnection::ObjectsEditing};
    QTest::newRow("v1.2, nothing announced") << QStringLiteral("v1.2") << QByteArray("{}") << always;
    QTest::newRow("v1.2, everything announced")
        << QStringLiteral("v1.2")
        << QByteArray(R"({"capabilities": {"alarms": {"filtering": true}, "exports": {"multifiles": true},
                          "groups": {"management": true}, "maps": {"stream": true},
                          "metadata": {"version": 2}}})")
        << (always + QList<int>{OmConnection::AlarmsFiltering, OmConnection::ExportsMultifiles,
                                OmConnection::GroupsManagement, OmConnection::MapsStream,
                                OmConnection::SecondMetadata});
    // An announced capability is not enough by itself: metadata version 1 is not the second
    // interface, and a maps stream set to false is not offered. Only the groups are added to the
    // list.
    QTest::newRow("v1.2, first metadata interface, no maps stream")
        << QStringLiteral("v1.2")
        << QByteArray(R"({"capabilities": {"metadata": {"version": 1}, "maps": {"stream": false},
                          "groups": {"management": true}}})")
        << (always + QList<int>{OmConnection::GroupsManagement});
    // The three older generations are expected to offer none of the capabilities. They read no
    // login answer in this test, so that column stays empty.
    QTest::newRow("v1.1") << QStringLiteral("v1.1") << QByteArray() << QList<int>();
    QTest::newRow("v1") << QStringLiteral("v1") << QByteArray() << QList<int>();
    QTest::newRow("legacy") << QStringLiteral("legacy") << QByteArray() << QList<int>();
}

void TestV12::capabilitiesOffered()
{
    QFETCH(QString, generation);
    QFETCH(QByteArray, answer);
    QFETCH(QList<int>, offered);
    const OmServer record = TestV12Connection::serverFor(QUrl(QStringLiteral("https://127.0.0.1")));
    std::unique_ptr<OmConnection> connection;
    if (generation == QLatin1String("v1.2")) {
        auto *v12 = new TestV12Connection(record.url());
        // readLoginAnswer() is reachable only through the test class, so the object is filled by
        // its own type before the base-class pointer takes ownership of it.
        v12->readLoginAnswer(QJsonDocument::fromJson(answer).object(), V12Connection::DefaultServicePort);
        connection.reset(v12);
    } else if (generation == QLatin1String("v1.1")) {
        connection = std::make_unique<V11Connection>(record, nullptr);
    } else if (generation == QLatin1String("v1")) {
        connection = std::make_unique<V1Connection>(record, nullptr);
    } else {
        connection = std::make_unique<LegacyConnection>(record, nullptr);
    }
    // Goes through the enum by its meta-object, so a capability added later is checked here as
    // well, and fails if it is offered by a row that does not list it.
    const QMetaEnum capabilities = QMetaEnum::fromType<OmConnection::Capability>();
    for (int i = 0; i < capabilities.keyCount(); ++i) {
        const auto capability = OmConnection::Capability(capabilities.value(i));
        // Compares both ways: a listed capability must be offered and one that is not listed must
        // not be. The enum key is the message, so a failure tells which one it was.
        QVERIFY2(connection->offers(capability) == offered.contains(capability), capabilities.key(i));
    }
    // Only a server with a live service names one.
    QCOMPARE(connection->liveService().port, offered.isEmpty() ? 0 : V12Connection::DefaultServicePort);
}

void TestV12::collectionLookups()
{
    // Each collection is registered under its base class and found as it: the object found is
    // the generation's own class, and no other generation's.
    V12Connection connection(TestV12Connection::serverFor(QUrl(QStringLiteral("https://127.0.0.1"))), nullptr);
    QVERIFY(dynamic_cast<V12Groups *>(connection.groups()));
    QVERIFY(dynamic_cast<V12Cameras *>(connection.cameras()));
    QVERIFY(dynamic_cast<V12Maps *>(connection.maps()));
    QVERIFY(dynamic_cast<V12Websites *>(connection.websites()));
    QVERIFY(dynamic_cast<V12Images *>(connection.images()));
    QVERIFY(dynamic_cast<V12DateTimes *>(connection.dateTimes()));
    QVERIFY(dynamic_cast<V11Devices *>(connection.devices()));
    QVERIFY(dynamic_cast<V1Commands *>(connection.commands()));
    QVERIFY(dynamic_cast<V1Screens *>(connection.screens()));
    QCOMPARE(dynamic_cast<LegacyCameras *>(connection.cameras()), nullptr);
}

// Scripts the control peer to accept a session. Call it before connectToServer(), since the peer
// answers from its script when the login message arrives.
void TestV12::answerLogin()
{
    m_control->script("login", {ServerLine});
}

// Walks through a whole login with nothing handed over by the test: clock, login, control channel,
// then the collections. The credentials go in through the server's address.
void TestV12::loginFlow()
{
    QVERIFY(m_control->listen());
    QVERIFY(m_player->listenWebSocket());
    m_routes->setServices(m_control->port(), m_player->port());
    answerLogin();
    QUrl url = m_http->url(QStringLiteral("operator"), QStringLiteral("secret"));
    auto *connection = new TestV12Connection(url);
    m_owned.append(connection);
    QSignalSpy connected(connection, &OmConnection::connected);
    QSignalSpy regexps(connection, &OmConnection::regexpChanged);

    connection->connectToServer();
    QVERIFY(connected.wait(10000));
    QCOMPARE(connection->state(), OmConnection::Connected);
    QCOMPARE(connection->serverVersion(), 20000);
    QCOMPARE(m_http->count(QStringLiteral("/api/v1.2/getservertime")), 1);
    // The login request has no query string, so the credentials do not end up in its address.
    QCOMPARE(m_http->requests(QStringLiteral("/api/v1.2/users/login")).value(0).query, QByteArray());
    QCOMPARE(regexps.size(), 1);
    QVERIFY(connection->isAdministrator());
    QCOMPARE(connection->userName(), QStringLiteral("operator"));

    // The control channel opens at the control service, authenticated like every request.
    QCOMPARE(m_control->handshakes().size(), 1);
    QCOMPARE(m_control->handshakes().at(0).url.path(), QStringLiteral("/control/ws"));
    QVERIFY(m_control->messages().value(0).startsWith("login "));
    // On the control channel a message keeps its line end, unlike on the playback channel, where
    // commands travel without one.
    QVERIFY(m_control->messages().value(0).endsWith("\n"));

    // The collections are fetched once the server is ready.
    QTRY_VERIFY(m_http->count(QStringLiteral("/api/v1.2/cameras")) >= 1);
    QTRY_VERIFY(m_http->count(QStringLiteral("/api/v1.2/regex")) == 1);
    QTRY_VERIFY(m_http->count(QStringLiteral("/api/v1.2/folders")) == 1);

    // The state is compared right after the call, without waiting: disconnectFromServer() must be
    // finished with it when it returns.
    connection->disconnectFromServer();
    QCOMPARE(connection->state(), OmConnection::Unconnected);
}

// "asked" is the request during which the certificate question comes up, and "holdMs" is how long
// the answer takes. Each hold is 2 s longer than the limit it has to outlast.
void TestV12::loginTrustQuestion_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<bool>("accept");
    QTest::newRow("login, accepted after its time-out")
        << QStringLiteral("/api/v1.2/users/login") << V12Connection::LoginTimeoutMs + 2000 << true;
    QTest::newRow("login, refused after its time-out")
        << QStringLiteral("/api/v1.2/users/login") << V12Connection::LoginTimeoutMs + 2000 << false;
    // The first request, whose answer the login waits for a while.
    QTest::newRow("clock, refused after the login's wait")
        << QStringLiteral("/api/v1.2/getservertime") << V1Connection::ClockWaitMs + 2000 << false;
}

// The operator answers a certificate question later than the request's time-out: the answer
// still counts, the question is not put again, and a refusal stops the connection.
void TestV12::loginTrustQuestion()
{
    QFETCH(QString, asked);
    QFETCH(int, holdMs);
    QFETCH(bool, accept);

    const FakeCertificate certificate = FakeCertificate::generate();
    // init() opened the server without TLS. It is closed and opened again with a certificate,
    // while the routes set on it stay in place.
    m_http->close();
    QVERIFY(m_http->listen(certificate.certificate, certificate.key));
    // Each answer closes its connection, so that each request brings its own handshake.
    const auto closing = [](int status, const QByteArray &body) {
        FakeReply reply;
        reply.status = status;
        reply.body = body;
        reply.headers = {{"Connection", "close"}};
        return reply;
    };
    // The time is taken when the request is answered and not when the route is set, because the
    // question may hold the request back for many seconds.
    m_http->route("GET", QStringLiteral("/api/v1.2/getservertime"), [closing](const FakeRequest &) {
        const QByteArray clock = QByteArray::number(QDateTime::currentSecsSinceEpoch());
        return closing(200, "{\"serverTime\":{\"timestamp\":" + clock + "}}");
    });
    m_http->route("GET", QStringLiteral("/api/v1.1/users/u/auth"), closing(404, QByteArray()));
    QVERIFY(m_control->listen());
    m_routes->setServices(m_control->port(), 1);
    answerLogin();
    auto *connection = new TestV12Connection(m_http->url(QStringLiteral("u"), QStringLiteral("p")));
    m_owned.append(connection);
    // Has to exist before connectToServer(), since the question can already come with the first
    // handshake.
    TrustQuestion question(connection, holdMs, accept, asked);
    QSignalSpy connected(connection, &OmConnection::connected);
    connection->connectToServer();

    if (accept) {
        QVERIFY(connected.wait(holdMs + 5000));
        // A count of 1 after a hold longer than the login's time-out means that the held request
        // itself went through and was not given up and sent anew.
        QCOMPARE(m_http->count(QStringLiteral("/api/v1.2/users/login")), 1);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(connection->state(), OmConnection::Unconnected, holdMs + 5000);
        QVERIFY(!connection->reconnectionTimer()->isActive());
        // Nothing is tried again, and so nothing is asked again.
        QTest::qWait(Backoff::nominalMs(Backoff::Session, 2) * 6 / 5 + 1000);
        // The wait above is longer than the second back-off wait with its tolerance, so a retry
        // would have shown by now.
        QCOMPARE(connected.count(), 0);
        // The refusal falls within the TLS handshake, before any HTTP is sent, so the login never
        // reaches the server.
        QCOMPARE(m_http->count(QStringLiteral("/api/v1.2/users/login")), 0);
    }
    QCOMPARE(question.questions, 1);
    QCOMPARE(question.nested, 0);
    QCOMPARE(question.lostAnswers, 0);
}

// A 401 is an answer from a working server, so it is told as an authentication error and takes a
// different delay from that of a lost connection.
void TestV12::loginRejected()
{
    m_http->route("GET", QStringLiteral("/api/v1.2/users/login"), 401);
    auto *connection = new TestV12Connection(m_http->url(QStringLiteral("u"), QStringLiteral("p")));
    m_owned.append(connection);
    QSignalSpy errors(connection, qOverload<OmConnection::Error>(&OmConnection::error));
    connection->connectToServer();
    QVERIFY(errors.wait(5000));
    QCOMPARE(connection->error(), OmConnection::AuthenticationError);
    // The next attempt waits the long delay of a refused login.
    QVERIFY(connection->reconnectionTimer()->isActive());
    QCOMPARE(connection->reconnectionTimer()->interval(), V1Connection::DefaultReconnectionDelayMs);
    // The login sequence stopped at the refusal: the request for the servers, which comes after an
    // accepted login, was not sent.
    QCOMPARE(m_http->count(QStringLiteral("/api/v1.2/servers")), 0);
}

// A login answer past the bound is no login: it is refused before its body comes, and the
// connection goes no further than after a failed login.
void TestV12::loginAnswerTooLarge()
{
    FakeReply huge;
    huge.body = "{}";
    // One byte over the limit, in the announced length alone. The body itself is a short, valid
    // "{}", so only a check of the header can refuse this answer.
    huge.announcedLength = ServerReply::MaxAnswerBytes + 1;
    m_http->route("GET", QStringLiteral("/api/v1.2/users/login"), huge);
    LogCapture log;
    auto *connection = new TestV12Connection(m_http->url(QStringLiteral("u"), QStringLiteral("p")));
    m_owned.append(connection);
    connection->connectToServer();
    QTRY_COMPARE(connection->error(), OmConnection::HttpServerError);
    // At least one and not exactly one, because the connection may have tried again and logged the
    // same refusal before the log is read.
    QVERIFY(LogCapture::count(QStringLiteral("Login: ") + ServerReply::tooLargeText()) >= 1);
    QCOMPARE(m_http->count(QStringLiteral("/api/v1.2/servers")), 0);
}

void TestV12::loginAnswerCut_data()
{
    // The answer grants administration, which makes a mistake visible: if any of it were read as a
    // login, isAdministrator() would be true at the end of the test.
    const QByteArray answer = QJsonDocument(QJsonObject{
        {"permissions", QJsonObject{{"administration", true}, {"consultation", true}}},
        {"services", QJsonObject{}}}).toJson(QJsonDocument::Compact);
    QTest::addColumn<FakeReply>("reply");
    // The time allowed for the error to appear: the stalled reply has to run into the login's
    // time-out first, the cut one fails as soon as the server closes.
    QTest::addColumn<int>("withinMs");
    // The headers and the whole object come, the rest of the announced length never: the
    // login's time-out aborts the reply.
    FakeReply stalled;
    stalled.body = answer;
    // The body is complete JSON and 64 further bytes are announced but never sent. Code that
    // looked only at what had arrived would find a perfectly valid login here.
    stalled.announcedLength = answer.size() + 64;
    QTest::newRow("stalled past the time-out") << stalled << V12Connection::LoginTimeoutMs + 5000;
    // The server closes the connection in the middle of the body.
    FakeReply cut;
    cut.body = answer;
    // Half of the body is sent, so what arrives is not even complete JSON.
    cut.closeAfter = answer.size() / 2;
    QTest::newRow("closed inside the body") << cut << 5000;
}

// A login answer that ends in an error is no login, although its headers said 200: the
// connection goes no further than after a server's failure.
void TestV12::loginAnswerCut()
{
    QFETCH(FakeReply, reply);
    QFETCH(int, withinMs);
    m_http->route("GET", QStringLiteral("/api/v1.2/users/login"), reply);
    auto *connection = new TestV12Connection(m_http->url(QStringLiteral("u"), QStringLiteral("p")));
    m_owned.append(connection);
    QSignalSpy errors(connection, qOverload<OmConnection::Error>(&OmConnection::error));
    connection->connectToServer();
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), withinMs);
    // The first error is the one that counts. Later attempts run into the same route and may add
    // more.
    QCOMPARE(errors.first().first().value<OmConnection::Error>(), OmConnection::HttpServerError);
    QCOMPARE(m_http->count(QStringLiteral("/api/v1.2/servers")), 0);
    QVERIFY(!connection->isAdministrator());
}

// A cluster list that names far more servers than a cluster holds: no node is probed or made,
// and the server itself is logged into as with any list.
void TestV12::clusterNodeBound()
{
    QVERIFY(m_control->listen());
    m_routes->setServices(m_control->port(), 1);
    answerLogin();
    QJsonArray nodes;
    // Ids run from 1 to twenty times the limit; with the 1000 that the log line names this makes
    // 20000 entries.
    for (int id = 1; id <= 20 * ServerList::MaxNodes; ++id)
        nodes.append(QJsonObject{{"id", id}, {"name", QStringLiteral("node %1").arg(id)},
                                 {"host", "127.0.0.1"}, {"httpPort", 1}});
    m_routes->setNodes(nodes);
    LogCapture log;
    auto *connection = new TestV12Connection(m_http->url(QStringLiteral("u"), QStringLiteral("p")));
    m_owned.append(connection);
    QSignalSpy connected(connection, &OmConnection::connected);
    QSignalSpy added(connection, &OmConnection::nodesAdded);
    connection->connectToServer();
    QVERIFY(connected.wait(15000));
    // A list past the limit is dropped as a whole and not cut to its first entries, so there is no
    // node at all.
    QVERIFY(connection->nodes().isEmpty());
    QCOMPARE(added.count(), 0);
    QCOMPARE(LogCapture::count(QStringLiteral("more than the 1000 a cluster can have")), 1);
}

void TestV12::loginWaitsForTheClock_data()
{
    QTest::addColumn<int>("clockDelayMs");
    QTest::addColumn<int>("probeAfterMs");
    // The probe goes out at the clock's answer; a clock left unanswered holds it back only so long.
    QTest::newRow("answered") << 800 << 800;
    // The clock's answer is set for 3 s after the longest wait, so the probe must leave without
    // it, at ClockWaitMs.
    QTest::newRow("unanswered") << V1Connection::ClockWaitMs + 3000 << V1Connection::ClockWaitMs;
}

// Measures when the requests reach the server, to show that the user probe is held back for the
// server's time and that the login follows the probe.
void TestV12::loginWaitsForTheClock()
{
    QFETCH(int, clockDelayMs);
    QFETCH(int, probeAfterMs);
    FakeReply clock;
    clock.body = QJsonDocument(QJsonObject{{"serverTime", QJsonObject{{"timestamp", QDateTime::currentSecsSinceEpoch()}}}})
                     .toJson(QJsonDocument::Compact);
    clock.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    clock.delayMs = clockDelayMs;
    m_http->route("GET", QStringLiteral("/api/v1.2/getservertime"), clock);
    QVERIFY(m_control->listen());
    m_routes->setServices(m_control->port(), m_player->port());
    answerLogin();
    auto *connection = new TestV12Connection(m_http->url(QStringLiteral("operator"), QStringLiteral("secret")));
    m_owned.append(connection);
    QSignalSpy connected(connection, &OmConnection::connected);
    QElapsedTimer sent;
    // Keeps the first arrival of each path, in milliseconds since connectToServer(). Later
    // requests for the same path do not overwrite it.
    QHash<QString, qint64> arrivals;
    const QMetaObject::Connection watch =
        connect(m_http, &FakeHttpServer::requestReceived, this, [&](const FakeRequest &request) {
            if (!arrivals.contains(request.path))
                arrivals.insert(request.path, sent.elapsed());
        });
    // The handler refers to local variables, and a failing QVERIFY returns from the middle of the
    // function. The guard cuts the connection on every way out, before those variables are gone.
    const auto unwatch = qScopeGuard([watch] { QObject::disconnect(watch); });

    LogCapture log;
    sent.start();
    connection->connectToServer();
    QVERIFY(connected.wait(clockDelayMs + 10000));
    const QString probe = QStringLiteral("/api/v1.1/users/operator/auth");
    QVERIFY(arrivals.contains(probe));
    // The 5 % allow for timers that fire a little early: with a delay of 800 ms, an arrival from
    // 760 ms on is accepted.
    QVERIFY2(arrivals.value(probe) >= probeAfterMs * 95 / 100, qPrintable(QString::number(arrivals.value(probe))));
    QVERIFY(arrivals.value(QStringLiteral("/api/v1.2/users/login")) >= arrivals.value(probe));
    // The requests sent before the clock's answer cannot carry it: no fault is logged for them.
    // A clock that answered in time is logged once; one still unknown when the probe goes out is
    // reported once.
    const int unknownClock = LogCapture::count(QStringLiteral("Error server's time offset not defined (-1)"));
    // Tells the two rows apart by the delay itself: 800 ms is the answered case, a delay longer
    // than ClockWaitMs the unanswered one.
    const bool answered = clockDelayMs < V1Connection::ClockWaitMs;
    QCOMPARE(unknownClock, answered ? 0 : 1);
    if (answered)
        QCOMPARE(LogCapture::count(QStringLiteral("Server's time offset: ")), 1);
    connection->disconnectFromServer();
}

// Each row is an answer to the probe of a node and the class of connection expected from it. An
// announced length of -1 leaves the answer's length as it is.
void TestV12::nodeGeneration_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<QString>("className");

    QTest::newRow("v1.2 preferred") << 200 << QByteArray(R"({"versions": {"v1": {}, "v1.2": {}}})")
                                    << qint64(-1) << QStringLiteral("V12Connection");
    QTest::newRow("v1") << 200 << QByteArray(R"({"versions": {"v1": {}}})") << qint64(-1)
                        << QStringLiteral("V1Connection");
    // A 404 means that the node does not know the versions address at all, which marks the legacy
    // generation. A 500, or a list without a known version, leaves the question open and leads to
    // V11Connection.
    QTest::newRow("legacy") << 404 << QByteArray() << qint64(-1) << QStringLiteral("LegacyConnection");
    QTest::newRow("server error") << 500 << QByteArray() << qint64(-1)
                                  << QStringLiteral("V11Connection");
    QTest::newRow("no known version") << 200 << QByteArray(R"({"versions": {}})") << qint64(-1)
                                      << QStringLiteral("V11Connection");
    // Refused at once, not read when the probe's time is up.
    QTest::newRow("answer past the bound")
        << 200 << QByteArray(R"({"versions": {"v1.2": {}}})") << ServerReply::MaxAnswerBytes + 1
        << QStringLiteral("V11Connection");
}

// newNodeConnection() returns the finished object, so the time around the call is the time of the
// probe. The node's server is declared before the master and thus outlives the master and its
// children.
void TestV12::nodeGeneration()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(qint64, announced);
    QFETCH(QString, className);

    FakeHttpServer node;
    QVERIFY(node.listen());
    FakeReply answer;
    answer.status = status;
    answer.body = body;
    answer.announcedLength = announced;
    node.route("GET", QStringLiteral("/api/"), answer);
    TestV12Connection master(m_http->url());
    OmServer record = TestV12Connection::serverFor(node.url(QStringLiteral("u"), QStringLiteral("p")));
    record.setName(QStringLiteral("node"));
    QElapsedTimer probe;
    probe.start();
    OmConnection *made = master.newNodeConnection(record, &master);
    // Matters most for the answer past the limit: the rest of the announced body never comes, so a
    // probe that waited for it would use up its whole time.
    QVERIFY(probe.elapsed() < V12Connection::NodeProbeTimeoutMs);
    QVERIFY(made);
    // The exact class name is compared, because a cast would also accept a class derived from the
    // expected one.
    QCOMPARE(QString::fromLatin1(made->metaObject()->className()), className);
    // The master is the parent and deletes the node connection, which is why it is not added to
    // m_owned.
    QCOMPARE(made->parent(), &master);
    // The probe is sent without credentials.
    QVERIFY(!node.requests().value(0).hasHeader("Authorization"));
}

// First a redirect that leads to a working server, then one that leads back to itself.
void TestV12::nodeRedirects()
{
    FakeHttpServer target;
    QVERIFY(target.listen());
    target.route("GET", QStringLiteral("/api/"), 200, R"({"versions": {"v1.2": {}}})");
    FakeHttpServer node;
    QVERIFY(node.listen());
    FakeReply moved;
    moved.status = 302;
    moved.headers.append(qMakePair(QByteArray("Location"),
                                   target.url().resolved(QUrl(QStringLiteral("/api/"))).toEncoded()));
    node.route("GET", QStringLiteral("/api/"), moved);

    TestV12Connection master(m_http->url());
    OmConnection *made = master.newNodeConnection(
        TestV12Connection::serverFor(node.url(QStringLiteral("u"), QStringLiteral("p"))), &master);
    QVERIFY(qobject_cast<V12Connection *>(made));
    // The connection goes on with the address it was redirected to and not with the one from its
    // record. The user name is carried over, although the Location header names none.
    QCOMPARE(made->server().url().port(), int(target.port()));
    QCOMPARE(made->server().url().userName(), QStringLiteral("u"));

    // A server that keeps redirecting is given up after a bounded number of probes.
    FakeReply loop;
    loop.status = 302;
    // A relative Location points back to the same node, so each followed redirect meets the same
    // answer again.
    loop.headers.append(qMakePair(QByteArray("Location"), QByteArray("/api/")));
    node.route("GET", QStringLiteral("/api/"), loop);
    // Forgets the probe of the first half, so that the count below belongs to the loop alone.
    node.clearRequests();
    OmConnection *looping = master.newNodeConnection(
        TestV12Connection::serverFor(node.url()), &master);
    QCOMPARE(QString::fromLatin1(looping->metaObject()->className()),
             QStringLiteral("V11Connection"));
    // The first probe plus one for each redirect followed. The last answer is a redirect too, but
    // it is not followed, and the node falls back to V11Connection.
    QCOMPARE(node.requests().size(), V12Connection::MaxNodeRedirects + 1);
}

// Checks both directions of the control channel once the session is up: what is written arrives
// message by message, and a pushed line reaches the parser.
void TestV12::controlChannelSends()
{
    QVERIFY(m_control->listen());
    m_routes->setServices(m_control->port(), 1);
    answerLogin();
    auto *connection = new TestV12Connection(m_http->url(QStringLiteral("u"), QStringLiteral("p")));
    m_owned.append(connection);
    QSignalSpy connected(connection, &OmConnection::connected);
    connection->connectToServer();
    QVERIFY(connected.wait(10000));
    // Drops the login message, so that the list compared below holds just the two written lines.
    m_control->clearCommands();

    connection->scamdWrite(QStringLiteral("check\n"));
    connection->scamdWrite(QStringLiteral("ptz 12 left\n"));
    QTRY_COMPARE(m_control->messages().size(), 2);
    // Two writes in a row stay two messages, in order and with their line ends; they are not
    // joined into one.
    QCOMPARE(m_control->messages(), (QList<QByteArray>{"check\n", "ptz 12 left\n"}));

    // A line from the server arrives trimmed in the parser.
    QSignalSpy messages(connection, &OmConnection::showMessage);
    m_control->push("  msg admin hello%20world \n");
    QVERIFY(messages.wait());
    QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("admin"));
}

// A message past the bound (sent in fragments each within it) is not taken in: the channel
// closes, says why, and opens again as after any loss of a lasting session.
void TestV12::controlMessageBound()
{
    QVERIFY(m_control->listen());
    m_routes->setServices(m_control->port(), 1);
    answerLogin();
    // The keep-alive needs an answer: the wait further down is for an answered one, which makes
    // the session a lasting one before it is lost.
    m_control->script("check", {"check"});
    auto *connection = new TestV12Connection(m_http->url(QStringLiteral("u"), QStringLiteral("p")));
    m_owned.append(connection);
    QSignalSpy connected(connection, &OmConnection::connected);
    connection->connectToServer();
    QVERIFY(connected.wait(10000));
    QVERIFY(waitForAnsweredKeepAlive(*m_control));

    LogCapture log;
    QSignalSpy messages(connection, &OmConnection::showMessage);
    m_control->push("msg admin " + QByteArray(2 * V12Connection::MaxMessageBytes, 'x'));
    // The second session has to be up within one keep-alive interval, so the loss must have been
    // noticed at once and not by a keep-alive that went unanswered.
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, V1Connection::CheckIntervalMs);
    // The text begins like a valid "msg" line, so a message cut at the limit and parsed would have
    // been shown.
    QCOMPARE(messages.size(), 0);
    QCOMPARE(m_control->connectionCount(), 2);
    QCOMPARE(LogCapture::count(QStringLiteral("a message of more than")), 1);
    m_control->push("msg admin hello");
    QVERIFY(messages.wait());
}

// The HTTP requests succeed without TLS and only the control channel has a certificate. The first
// half runs without an accepted chain and must fail, the second accepts the peer's certificate and
// must connect.
void TestV12::controlTlsPinning()
{
    const FakeCertificate certificate = FakeCertificate::generate();
    QVERIFY(m_control->listen(certificate.certificate, certificate.key));
    // The whole login answer is given here because the control service has to be announced with
    // the wss scheme.
    m_routes->setLoginAnswer(QJsonObject{
        {"services", QJsonObject{{"control", FakeV12Routes::endpoint(QStringLiteral("wss"),
                                                                      m_control->port(),
                                                                      QStringLiteral("/control"),
                                                                      QStringLiteral("/ws"))}}}});
    answerLogin();
    auto *connection = new TestV12Connection(m_http->url(QStringLiteral("u"), QStringLiteral("p")));
    m_owned.append(connection);
    QSignalSpy errors(connection, qOverload<OmConnection::Error>(&OmConnection::error));
    connection->connectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(connection->error(), OmConnection::VideoServerError, 5000);
    QCOMPARE(m_control->clientCount(), 0);
    // The socket reports the refused handshake before it reports the closed channel.
    QTRY_VERIFY(connection->reconnectionTimer()->isActive());

    // Ends the first session together with its armed retry, so that the next attempt starts from a
    // clean state with the new chain and does not get mixed up with the old one.
    connection->disconnectFromServer();
    connection->setTrustedCertificates({certificate.certificate}, connection->server().name());
    QSignalSpy connected(connection, &OmConnection::connected);
    connection->connectToServer();
    QVERIFY(connected.wait(10000));
}

// A server tells of some features only by answering their address. The test checks that a success
// makes the matching object available and that a later failure takes it away again.
void TestV12::featureProbes()
{
    QVERIFY(m_control->listen());
    m_routes->setServices(m_control->port(), 1);
    answerLogin();
    m_routes->setFeatureStatus(QStringLiteral("/api/v1.2/regex"), 200, "[]");
    m_routes->setFeatureStatus(QStringLiteral("/api/v1.2/folders"), 200, "[]");
    m_routes->setFeatureStatus(QStringLiteral("/api/v1.2/precords"), 200);
    auto *connection = new TestV12Connection(m_http->url(QStringLiteral("u"), QStringLiteral("p")));
    m_owned.append(connection);
    QSignalSpy selections(connection, &OmConnection::selectionsCreated);
    connection->connectToServer();
    QVERIFY(selections.wait(10000));
    QTRY_VERIFY(connection->hasRegExps());
    QTRY_VERIFY(connection->hasProtects());
    QCOMPARE(connection->protects()->apiUrl().path(), QStringLiteral("/api/v1.2/precords"));
    QCOMPARE(m_http->requests(QStringLiteral("/api/v1.2/folders")).value(0).queryItem(
                 QStringLiteral("details")),
             QStringLiteral("true"));
    // Kept to compare the pointer after the second round: equal contents in a new object would not
    // do, since others may hold on to the first one.
    OmSelections *folders = connection->selections();

    // The next readiness probes again: a success keeps the object, a failure drops it.
    m_routes->setFeatureStatus(QStringLiteral("/api/v1.2/regex"), 404);
    // Stands in for the readiness of a new session, so the probes run again without a
    // reconnection.
    connection->onScamdReady();
    QVERIFY(selections.wait());
    QCOMPARE(connection->selections(), folders);
    QTRY_VERIFY(!connection->hasRegExps());
    // Only the failed feature is dropped. The protected records, whose route still answers 200,
    // stay available.
    QVERIFY(connection->hasProtects());
}

// The peer is not scripted here, as the shared check takes the peer and the "server" line and
// plays both the refusals and the acceptance itself.
void TestV12::refusedSessions()
{
    QVERIFY(m_control->listen());
    m_routes->setServices(m_control->port(), 1);
    auto *connection = new TestV12Connection(m_http->url(QStringLiteral("u"), QStringLiteral("p")));
    m_owned.append(connection);
    checkRefusedSessions(*connection, connection->reconnectionTimer(), *m_control,
                         QStringLiteral("Control channel"),
                         ServerLine);
}

void TestV12::closedChannelKeepsThePace()
{
    // Every session is accepted and its channel closed at once: the attempts come after the
    // back-off's waits. The keep-alive of a closed channel must not fire later and push the
    // attempt back (it came a keep-alive interval late).
    QVERIFY(m_control->listen());
    m_routes->setServices(m_control->port(), 1);
    m_control->script("login", {ServerLine});
    // The script accepts the login and this closes the channel right after it, so each attempt
    // gets as far as a session and loses it at once.
    m_control->closeAfter("login");
    auto *connection = new TestV12Connection(m_http->url(QStringLiteral("u"), QStringLiteral("p")));
    m_owned.append(connection);
    QSignalSpy closed(m_control, &FakePlaybackPeer::clientDisconnected);
    connection->connectToServer();
    // Waits for the second loss as the peer sees it. The clock for the third attempt starts there,
    // so only the wait after that loss is measured.
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 2, 5000);
    QElapsedTimer sinceClosed;
    sinceClosed.start();
    QCOMPARE(m_control->connectionCount(), 2);
    // The longest the second wait may last: with a nominal 2 s it is 2400 ms.
    const int wait = Backoff::nominalMs(Backoff::Session, 2) * 6 / 5;
    // The time-out is deliberately wider than the limit checked next. An attempt that comes too
    // late is then still seen, and the failure can report how late it was.
    QTRY_COMPARE_WITH_TIMEOUT(m_control->connectionCount(), 3, wait + 2 * V1Connection::CheckIntervalMs);
    // Half a keep-alive interval is the allowance for making the attempt. An attempt pushed back
    // by a whole interval would exceed it.
    QVERIFY2(sinceClosed.elapsed() < wait + V1Connection::CheckIntervalMs / 2,
             qPrintable(QStringLiteral("third attempt after %1 ms").arg(sinceClosed.elapsed())));
    connection->disconnectFromServer();
}

// The function given to the shared check turns the peer from accepting to refusing: it takes the
// answer to the login away and closes the channel after the login message.
void TestV12::lostThenRefused()
{
    QVERIFY(m_control->listen());
    m_routes->setServices(m_control->port(), 1);
    auto *connection = new TestV12Connection(m_http->url(QStringLiteral("u"), QStringLiteral("p")));
    m_owned.append(connection);
    checkLostThenRefused(*connection, *m_control, ServerLine, [this] {
        m_control->script("login", {});
        m_control->closeAfter("login");
    });
}

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included here. The
// test defined after it needs only the class declaration above.
OM_TEST_MAIN(TestV12)
#include "tst_v12.moc"

// A server away for a while: the session's login is tried again after 1 s, then twice as long
// each time, while the session's playback channel waits for the session instead of knocking on
// its own; each of those retries knocks on the server's port once. The session's return is
// logged with the outage's length and its attempts, and the channel opens again at once.
void TestV12::outageWaitsAndBacksOff()
{
    QVERIFY(m_control->listen());
    QVERIFY(m_player->listenWebSocket());
    m_routes->setServices(m_control->port(), m_player->port());
    answerLogin();
    m_control->script("check", {"check"});
    // The keep-alive is answered with and without a line end, because the session must have had an
    // answered one before the outage starts.
    m_control->script("check\n", {"check"});
    auto *connection = new TestV12Connection(m_http->url(QStringLiteral("u"), QStringLiteral("p")));
    m_owned.append(connection);
    QSignalSpy connected(connection, &OmConnection::connected);
    connection->connectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 5000);
    auto *player = static_cast<LegacyPlayerConnection *>(connection->newPlayerConnection());
    player->setCameraRef(OmCameraRef(connection->rootId(), 0, CameraId));
    player->connectToServer();
    QTRY_VERIFY_WITH_TIMEOUT(player->isOpen(), 5000);
    QVERIFY(waitForAnsweredKeepAlive(*m_control));

    // Closing the servers gives their ports up. The numbers are kept because the client will knock
    // on the same ones and the servers have to come back there.
    const quint16 httpPort = m_http->port();
    const quint16 controlPort = m_control->port();
    const quint16 playerPort = m_player->port();
    // Starts after the first session is up, so the log lines examined at the end belong to the
    // outage.
    LogCapture log;
    QSignalSpy playerErrors(player, &PlayerConnection::errorChanged);
    m_http->close();
    // Listening stops before the open channels are dropped. In the other order a client could get
    // back in between the two and there would be no outage.
    m_control->stopListening();
    m_player->stopListening();
    m_control->drop();
    m_player->drop();
    const auto failures = [connection] { return connection->loginBackoff().failures(); };
    // The count of attempts on this port so far, so that those of the first session can be
    // subtracted.
    const int attemptsBefore = ConnectAttempts::to(httpPort);
    QList<int> attempts;
    // Waits until the session has failed once, twice and three times with the next retry armed,
    // and notes the attempts up to then. The counts are running totals: 1, 2, 3 would pass the
    // checks below, with 2 within the limit and 3 - 2 = 1.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QVERIFY(retryArmedAfter(connection->reconnectionTimer(), failures, attempt));
        attempts.append(ConnectAttempts::to(httpPort) - attemptsBefore);
    }
    QVERIFY(connection->isReconnecting());
    // The first login after the loss costs Qt's two attempts of a refused request at most; each
    // retry after that knocks once.
    QVERIFY2(attempts.at(1) <= 2, qPrintable(QString::number(attempts.at(1))));
    QCOMPARE(attempts.at(2) - attempts.at(1), 1);
    // Meanwhile the playback channel tried nothing and armed nothing: a refused opening would
    // have told its error (the loss itself may tell one).
    QVERIFY2(playerErrors.size() <= 1, qPrintable(QString::number(playerErrors.size())));
    QCOMPARE(m_player->connectionCount(), 1);
    QVERIFY(!player->isOpen());
    QVERIFY(!player->reconnectionTimer()->isActive());

    // A default-made certificate and key mean no TLS, as before; they are passed only to reach the
    // port argument.
    QVERIFY(m_http->listen(QSslCertificate(), QSslKey(), httpPort));
    QVERIFY(m_control->listen(QSslCertificate(), QSslKey(), controlPort));
    QVERIFY(m_player->listenWebSocket(QSslCertificate(), QSslKey(), playerPort));
    // The third wait may have just begun when the servers return. With waits of 1, 2 and 4 s the
    // limit is 4 s and a fifth, plus 3 s for the login, 7.8 s in all.
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, Backoff::nominalMs(Backoff::Session, 3) * 6 / 5 + 3000);
    QElapsedTimer sinceBack;
    sinceBack.start();
    QTRY_COMPARE_WITH_TIMEOUT(m_player->connectionCount(), 2, 5000);
    // The limit is the shortest first wait that the channel's own back-off could have. Being
    // faster than that shows that the session's return opened the channel, not a timer of its own.
    QVERIFY2(sinceBack.elapsed() < Backoff::Stream.firstMs * 4 / 5, qPrintable(QString::number(sinceBack.elapsed())));
    QTRY_VERIFY(player->isOpen());

    const QStringList back = LogCapture::lines().filter(QStringLiteral("Session back after"));
    QCOMPARE(back.size(), 1);
    // The expression is anchored at both ends, so the connection's name, the number of attempts
    // and the count of held-back lines must all match. Only the duration is left open and
    // captured.
    const QRegularExpressionMatch told =
        QRegularExpression(QStringLiteral("^\\[Main\\] Session back after (\\d+\\.\\d) s: 3 attempts, "
                                          "0 of their log lines held back\\.$"))
            .match(back.first());
    QVERIFY2(told.hasMatch(), qPrintable(back.first()));
    const double seconds = told.captured(1).toDouble();
    // The waits of 1, 2 and 4 s add up to about 7 s. The range is wide enough for their variation
    // and for a slow machine, yet would catch a duration counted from the wrong moment or in the
    // wrong unit.
    QVERIFY2(seconds >= 3.0 && seconds < 15.0, qPrintable(back.first()));
    connection->disconnectFromServer();
}
