/*
 * Tests the login and session behaviour of V1Connection, and of V11Connection where noted, against
 * a fake HTTP server and a fake control-channel peer. A login asks for the authentication scheme,
 * then the server list, then opens the control channel that the list names and sends a login line;
 * the peer's "server" line completes it. Tests change routes or login scripts before the step that
 * reads them, and the waiting macros run the event loop in between. Functions ending in _data feed
 * rows to the test of the same name. Language, profile store and captured log are process-wide
 * state.
 */
#include "tst_connection.h"

#include "connection/basicauth.h"
#include "connection/v11connection.h"
#include "connection/serverclock.h"
#include "connection/v1connection.h"
#include "connection/wsseauth.h"
#include "core/appstate.h"
#include "fakecertificate.h"
#include "../model/heldpool.h"
#include "fakecontrolpeer.h"
#include "localserver/fakecameraroutes.h"
#include "localserver/fakehttpserver.h"
#include "logcapture.h"
#include "model/omcameras.h"
#include "profiles/profilesettings.h"
#include "refusedsessions.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The text in nodes is spliced in behind the entry with id 0, so every node must bring its own
// leading comma; left empty, it gives a list of one server. The name goes in unescaped and must
// not hold a quote or a backslash.
QByteArray serverList(int controlPort, const QByteArray &name = "Ormelian",
                      const QByteArray &nodes = QByteArray())
{
    return "{\"servers\":[{\"id\":0,\"name\":\"" + name
           + "\",\"livePort\":8100,\"controlPort\":" + QByteArray::number(controlPort)
           + ",\"recordsPort\":8102}" + nodes + "]}";
}

// A camera collection the test fills in place of the server's.
class HeldCameras : public OmCameras
{
public:
    explicit HeldCameras(OmConnection *connection) : OmCameras(connection, connection) {}
    // Does nothing, so that a refresh started by the connection can neither send a request nor
    // replace the cameras a test put in with hold().
    void fetch() override {}
    void hold(const OmCameraMap &cameras) { replaceList(cameras); }
};

// A v1 server: the scheme choice, the server list and a control channel.
struct V1Server
{
    FakeHttpServer http;
    FakeControlPeer peer;

    // The peer listens before its port is written into the server list, since the connection
    // learns from that list where to open the control channel. Tests that need another answer call
    // route() again for the same path, which takes the place of the one set here.
    explicit V1Server(const QByteArray &authBody = "{\"auth\":[{\"type\":\"basic\"}]}")
    {
        http.listen();
        peer.listen();
        http.route("GET", QStringLiteral("/api/v1.1/users/admin/auth"), 200, authBody);
        http.route("GET", QStringLiteral("/api/v1/servers"), 200, serverList(peer.port()));
    }

    // The user name has to stay "admin", because the route for the scheme choice contains it. An
    // empty password is a case of its own, used by v1AuthChoice.
    OmServer record(const QString &password = QStringLiteral("secret")) const
    {
        OmServer server;
        server.setName(QStringLiteral("alpha"));
        server.setUrl(http.url(QStringLiteral("admin"), password));
        return server;
    }
};

} // namespace

// An empty sentType means that no Content-Type header may be sent at all. The mixed spellings
// "get", "Post" and "PATCH" show that the case of the method does not matter on the way in, while
// the wire carries upper case.
void TestConnection::v1RequestTarget_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QByteArray>("sentMethod");
    QTest::addColumn<QByteArray>("sentType");
    QTest::addColumn<bool>("hasBody");
    QTest::newRow("get") << "get" << "" << QByteArray("GET") << QByteArray() << false;
    QTest::newRow("delete") << "delete" << "" << QByteArray("DELETE") << QByteArray() << false;
    QTest::newRow("post default type") << "Post" << "" << QByteArray("POST")
                                       << QByteArray("application/x-www-form-urlencoded") << true;
    QTest::newRow("put json") << "put" << "application/json" << QByteArray("PUT")
                              << QByteArray("application/json") << true;
    QTest::newRow("patch") << "PATCH" << "text/plain" << QByteArray("PATCH")
                           << QByteArray("text/plain") << true;
}

void TestConnection::v1RequestTarget()
{
    QFETCH(QString, method);
    QFETCH(QString, contentType);
    QFETCH(QByteArray, sentMethod);
    QFETCH(QByteArray, sentType);
    QFETCH(bool, hasBody);
    V1Server server;
    // Set before the request is made, as the Accept-Language header compared below comes from this
    // application-wide setting.
    AppState::setLanguage(QStringLiteral("fr"));
    V1Connection c(server.record(), nullptr);
    // The URL names a foreign host and port on purpose: the request must still arrive at the
    // record's server, with only path and query taken over. The same body is passed for every row,
    // and GET and DELETE have to drop it.
    std::unique_ptr<QNetworkReply> reply(
        c.request(QUrl(QStringLiteral("http://elsewhere.invalid:99/api/v1/thing?x=1&y=%26")), method,
                  "body", contentType, nullptr, nullptr));
    QVERIFY(reply);
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(server.http.requests().size(), 1);
    const FakeRequest r = server.http.requests().first();
    QCOMPARE(r.method, sentMethod);
    QCOMPARE(r.path, QStringLiteral("/api/v1/thing"));
    // The "%26" has to stay encoded; decoded to "&" it would split the value of y and change the
    // meaning of the query.
    QCOMPARE(r.query, QByteArray("x=1&y=%26"));
    QCOMPARE(r.header("Accept-Language"), QByteArray("fr"));
    QCOMPARE(r.header("Content-Type"), sentType);
    QCOMPARE(r.hasHeader("Content-Type"), !sentType.isEmpty());
    QCOMPARE(r.body, hasBody ? QByteArray("body") : QByteArray());
    // The user info of the record never goes into a request URL.
    QVERIFY(reply->url().userInfo().isEmpty());
    QVERIFY(!r.hasHeader("Authorization"));
}

void TestConnection::v1RequestPorts()
{
    // No server answers here. The port is read from the URL of the reply as soon as the request is
    // made, so the result of the transfer does not matter.
    OmServer record;
    record.setUrl(QUrl(QStringLiteral("https://127.0.0.1/")));
    V1Connection https(record, nullptr);
    std::unique_ptr<QNetworkReply> a(https.get("/api/"));
    // A record without a port gets the default of its scheme written out, 443 for https and 80 for
    // http, whereas a given port such as 9 is kept.
    QCOMPARE(a->url().port(), 443);
    QCOMPARE(a->url().scheme(), QStringLiteral("https"));
    record.setUrl(QUrl(QStringLiteral("http://127.0.0.1/")));
    V1Connection http(record, nullptr);
    std::unique_ptr<QNetworkReply> b(http.get("/api/"));
    QCOMPARE(b->url().port(), 80);
    record.setUrl(QUrl(QStringLiteral("http://127.0.0.1:9/")));
    V1Connection own(record, nullptr);
    std::unique_ptr<QNetworkReply> d(own.get("/api/"));
    QCOMPARE(d->url().port(), 9);
    // A method outside the supported ones gives a null reply, so callers of request() have to
    // check the pointer before they use it.
    QVERIFY(!own.request(QUrl(QStringLiteral("/api/")), QStringLiteral("OPTIONS"), QByteArray(), QString(), nullptr, nullptr));
    a->abort();
    b->abort();
    d->abort();
}

// The offset is local time minus server time in milliseconds: a server 120 s behind gives +120000,
// one 30 s ahead gives -30000. The tolerance of 3000 covers the whole seconds of the Date header
// and the time the requests take.
void TestConnection::v1ClockOffset()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.route("GET", QStringLiteral("/ok"), 200);
    server.route("GET", QStringLiteral("/denied"), 401);
    OmServer record;
    record.setUrl(server.url());
    V1Connection c(record, nullptr);

    // Sets the Date header first and then waits for the reply to finish, so that the offset is up
    // to date when the lambda returns.
    auto fetch = [&](const char *path, const QDateTime &date) {
        server.setDate(date);
        std::unique_ptr<QNetworkReply> reply(c.get(path));
        QTRY_VERIFY(reply->isFinished());
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    fetch("/ok", now.addSecs(-120));
    QVERIFY(qAbs(c.serverTimeOffset() - 120000) < 3000);
    QCOMPARE(c.firstServerTimeOffset(), c.serverTimeOffset());
    const qint64 first = c.firstServerTimeOffset();

    // Once an offset is known, a successful reply does not move it, even though this one claims a
    // clock 600 s ahead.
    fetch("/ok", now.addSecs(600));
    QCOMPARE(c.serverTimeOffset(), first);

    // A refused request does correct the current offset, here to about -30000, but the first
    // offset stays as it was measured.
    fetch("/denied", now.addSecs(30));
    QVERIFY(qAbs(c.serverTimeOffset() + 30000) < 3000);
    QCOMPARE(c.firstServerTimeOffset(), first);

    // From here on the control channel is the source of the clock, so even a refused reply whose
    // date is an hour off must leave the offset alone.
    c.setClockFromChannel(true);
    const qint64 measured = c.serverTimeOffset();
    fetch("/denied", now.addSecs(-3600));
    QCOMPARE(c.serverTimeOffset(), measured);
}

// A server on the same machine, whose "Date" header tells the same clock in whole seconds: no
// offset, whatever fraction of its second the local clock stood at.
void TestConnection::v1ClockOnOneMachine()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.route("GET", QStringLiteral("/ok"), 200);
    OmServer record;
    record.setUrl(server.url());
    for (int start = 0; start < 3; ++start) {
        // A new connection for each round, since the first offset is taken only once in the life
        // of a connection.
        V1Connection c(record, nullptr);
        std::unique_ptr<QNetworkReply> reply(c.get("/ok"));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(c.firstServerTimeOffset(), 0);
        QCOMPARE(c.serverTimeOffset(), 0);
        // Another fraction of a second for the next start.
        QTest::qWait(300);
    }
}

// A reading of a whole-second server clock bounds the offset by that second and the request's
// time; readings that agree narrow the bounds, and one outside them starts them again.
void TestConnection::serverClock_data()
{
    // Each reading: the local time the request went, the local time the answer came, the
    // server's whole second.
    QTest::addColumn<QList<QList<qint64>>>("readings");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("low");
    QTest::addColumn<qint64>("high");
    // A whole second, so the small numbers added to it are the milliseconds within that second.
    // With offsets as local minus server time, a reading gives low = sent - (second + 999) and
    // high = received - second. The first row gives 250 - 999 = -749 and 252; as 0 lies between
    // them, the offset told is 0.
    const qint64 t = 1700000000000;
    QTest::newRow("one machine") << QList<QList<qint64>>{{t + 250, t + 252, t}} << qint64(0) << qint64(-749)
                                 << qint64(252);
    // The request left at .999 and the answer came in the next second. The low bound is 999 - 999
    // = 0, so 0 is still just within the bounds and no offset is told.
    QTest::newRow("one machine, the second ticking on the way")
        << QList<QList<qint64>>{{t + 999, t + 1001, t}} << qint64(0) << qint64(0) << qint64(1001);
    // A line pushed by the server has no request time, so sent and received are equal. The bounds
    // are then 600 - 999 = -399 and 600, as wide as the server's second alone.
    QTest::newRow("the line of the channel") << QList<QList<qint64>>{{t + 600, t + 600, t}} << qint64(0)
                                             << qint64(-399) << qint64(600);
    // The bounds are 3690 - 1999 = 1691 and 3700 - 1000 = 2700. They leave out 0, so the offset is
    // their middle: 1691 plus half of 1009, rounded down to 504, is 2195.
    QTest::newRow("2.5 s behind, one reading")
        << QList<QList<qint64>>{{t + 3690, t + 3700, t + 1000}} << qint64(2195) << qint64(1691) << qint64(2700);
    // The second reading alone gives 2391 to 3400. Together with 1691 to 2700 from the first, that
    // leaves 2391 to 2700, whose middle is 2391 + 154 = 2545.
    QTest::newRow("2.5 s behind, two readings")
        << QList<QList<qint64>>{{t + 3690, t + 3700, t + 1000}, {t + 4390, t + 4400, t + 1000}} << qint64(2545)
        << qint64(2391) << qint64(2700);
    // The second reading gives -3600999 to -3599998, which shares nothing with the -749 to 252 of
    // the first. The old bounds are dropped instead of being intersected to an empty range, and
    // the offset is -3600999 + 500 = -3600499.
    QTest::newRow("the server's clock set an hour on")
        << QList<QList<qint64>>{{t + 250, t + 252, t}, {t + 60000, t + 60002, t + 3660000}} << qint64(-3600499)
        << qint64(-3600999) << qint64(-3599998);
}

void TestConnection::serverClock()
{
    QFETCH(QList<QList<qint64>>, readings);
    QFETCH(qint64, offset);
    QFETCH(qint64, low);
    QFETCH(qint64, high);
    ServerClock clock;
    // Only the answer to the last reading is compared; earlier readings count through the bounds
    // they leave in the clock.
    qint64 told = -1;
    for (const QList<qint64> &reading : readings)
        told = clock.read(reading.at(0), reading.at(1), reading.at(2));
    QCOMPARE(told, offset);
    QCOMPARE(clock.low(), low);
    QCOMPARE(clock.high(), high);
}

// The number in trusted picks the chain built in v1Pinning: 0 is none, 1 the served certificate, 2
// another one, 3 the served one followed by another. The last row shows that the whole chain has
// to be equal: containing the served certificate is not enough.
void TestConnection::v1Pinning_data()
{
    QTest::addColumn<int>("trusted");
    QTest::addColumn<bool>("silent");
    QTest::newRow("equal chain") << 1 << true;
    QTest::newRow("no trusted chain") << 0 << false;
    QTest::newRow("other certificate") << 2 << false;
    QTest::newRow("longer chain") << 3 << false;
}

void TestConnection::v1Pinning()
{
    QFETCH(int, trusted);
    QFETCH(bool, silent);
    // Static, so that the key pairs are generated once and shared by all rows.
    static const FakeCertificate served = FakeCertificate::generate();
    static const FakeCertificate other = FakeCertificate::generate();
    FakeHttpServer server;
    QVERIFY(server.listen(served.certificate, served.key));
    server.route("GET", QStringLiteral("/api/v1/servers"), 200, "{}");
    OmServer record;
    record.setName(QStringLiteral("secure"));
    record.setUrl(server.url());
    V1Connection c(record, nullptr);
    QList<QSslCertificate> chain;
    if (trusted == 1)
        chain = {served.certificate};
    else if (trusted == 2)
        chain = {other.certificate};
    else if (trusted == 3)
        chain = {served.certificate, other.certificate};
    // The chain has to be set before the first request, because the TLS handshake of that request
    // is what it is compared with. The name given here comes back as the third argument of
    // sslErrors.
    c.setTrustedCertificates(chain, QStringLiteral("secure"));

    QSignalSpy errors(&c, &OmConnection::sslErrors);
    std::unique_ptr<QNetworkReply> reply(c.get("/api/v1/servers"));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    // Both sides are checked: an equal chain raises no signal and the request succeeds, while any
    // other chain raises the signal and, with nobody accepting it, the request fails.
    QCOMPARE(errors.isEmpty(), silent);
    QCOMPARE(reply->error() == QNetworkReply::NoError, silent);
    if (!silent)
        QCOMPARE(errors.first().at(2).toString(), QStringLiteral("secure"));
}

// An empty scheme means that no scheme can be chosen and the login stops there. The salt column is
// what the WsseAuth object should hold afterwards, which is not always what the server sent:
// without a password the salt is dropped.
void TestConnection::v1AuthChoice_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("salt");
    const QByteArray salt = "$2y$05$CCCCCCCCCCCCCCCCCCCCC.";
    // The first usable entry wins, whatever follows it. An entry with a malformed salt such as
    // "$1$abc" is passed over, so the basic entry behind it is taken, and if nothing is left no
    // scheme is chosen.
    QTest::newRow("basic first") << 200 << "{\"auth\":[{\"type\":\"basic\"},{\"type\":\"wsse\",\"salt\":\"" + salt + "\"}]}" << "secret" << "basic" << "";
    QTest::newRow("wsse first") << 200 << "{\"auth\":[{\"type\":\"wsse\",\"salt\":\"" + salt + "\"},{\"type\":\"basic\"}]}" << "secret" << "wsse" << QString::fromLatin1(salt);
    QTest::newRow("bad salt skipped") << 200 << QByteArray("{\"auth\":[{\"type\":\"wsse\",\"salt\":\"$1$abc\"},{\"type\":\"basic\"}]}") << "secret" << "basic" << "";
    QTest::newRow("bad salt only") << 200 << QByteArray("{\"auth\":[{\"type\":\"wsse\",\"salt\":\"$1$abc\"}]}") << "secret" << "" << "";
    QTest::newRow("wsse without salt") << 200 << QByteArray("{\"auth\":[{\"type\":\"wsse\"}]}") << "secret" << "wsse" << "";
    QTest::newRow("no password drops salt") << 200 << "{\"auth\":[{\"type\":\"wsse\",\"salt\":\"" + salt + "\"}]}" << "" << "wsse" << "";
    QTest::newRow("unknown types") << 200 << QByteArray("{\"auth\":[{\"type\":\"kerberos\"}]}") << "secret" << "" << "";
    // A 404 leads to wsse without a salt, whereas a 500 chooses nothing: the one reads as a server
    // without this route, the other as a failed answer.
    QTest::newRow("no list") << 404 << QByteArray() << "secret" << "wsse" << "";
    QTest::newRow("server error") << 500 << QByteArray() << "secret" << "" << "";
}

void TestConnection::v1AuthChoice()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, password);
    QFETCH(QString, scheme);
    QFETCH(QString, salt);
    V1Server server;
    server.http.route("GET", QStringLiteral("/api/v1.1/users/admin/auth"), status, body);
    V1Connection c(server.record(password), nullptr);
    QSignalSpy errors(&c, qOverload<OmConnection::Error>(&OmConnection::error));
    c.connectToServer();
    QCOMPARE(c.state(), OmConnection::Connecting);
    if (scheme.isEmpty()) {
        QTRY_COMPARE(c.error(), OmConnection::HostNotFoundError);
        // Without a scheme the connection stays in Connecting and reports an error. The 100 ms of
        // waiting give a wrongly sent request for the server list time to arrive before its
        // absence is checked.
        QCOMPARE(c.state(), OmConnection::Connecting);
        QVERIFY(!c.auth());
        QTest::qWait(100);
        QCOMPARE(server.http.count(QStringLiteral("/api/v1/servers")), 0);
        return;
    }
    QTRY_COMPARE(server.http.count(QStringLiteral("/api/v1/servers")), 1);
    QVERIFY(c.auth());
    if (scheme == QLatin1String("basic")) {
        QVERIFY(dynamic_cast<BasicAuth *>(c.auth()));
        QVERIFY(server.http.requests(QStringLiteral("/api/v1/servers")).first().header("Authorization").startsWith("Basic "));
    } else {
        auto *wsse = dynamic_cast<WsseAuth *>(c.auth());
        QVERIFY(wsse);
        QCOMPARE(wsse->salt(), salt);
        QVERIFY(server.http.requests(QStringLiteral("/api/v1/servers")).first().hasHeader("X-WSSE"));
    }
    // A server that offers wsse without a salt in a 200 answer has the user sent to it first, with
    // name and password as query items. The 404 row ends in the same scheme and empty salt but
    // must not do so, hence the look at the status. The row with the empty password does register,
    // with an empty _password.
    const bool registers = status == 200 && salt.isEmpty() && scheme == QLatin1String("wsse");
    const QList<FakeRequest> users = server.http.requests(QStringLiteral("/api/v1.1/users"));
    QCOMPARE(users.size(), registers ? 1 : 0);
    if (registers) {
        QCOMPARE(users.first().queryItem(QStringLiteral("_username")), QStringLiteral("admin"));
        QCOMPARE(users.first().queryItem(QStringLiteral("_password")), password);
    }
}

void TestConnection::v1ServerList()
{
    V1Server server;
    FakeHttpServer nodeServer;
    QVERIFY(nodeServer.listen());
    const QByteArray node = ",{\"id\":2,\"name\":\"beta\",\"host\":\"127.0.0.1\",\"httpPort\":"
                            + QByteArray::number(nodeServer.port()) + "}";
    server.http.route("GET", QStringLiteral("/api/v1/servers"), 200,
                      serverList(server.peer.port(), "Main site", node));
    // The record is named "alpha"; the entry with id 0 in the list describes the server itself, so
    // it renames the connection and sets its ports instead of becoming a node.
    V1Connection c(server.record(), nullptr);
    QSignalSpy added(&c, &OmConnection::nodesAdded);
    QSignalSpy updated(&c, &OmConnection::nodesUpdated);
    QSignalSpy removed(&c, &OmConnection::nodesRemoved);
    c.connectToServer();
    QTRY_COMPARE(added.count(), 1);
    QCOMPARE(c.server().name(), QStringLiteral("Main site"));
    QCOMPARE(c.livePort(), 8100);
    QCOMPARE(c.controlPort(), int(server.peer.port()));
    QCOMPARE(c.recordsPort(), 8102);
    QCOMPARE(c.nodes().size(), 1);
    OmConnection *beta = c.nodes().first();
    // The node is built from its list entry, but scheme, user name and password are not in that
    // entry; they are taken from the master's record.
    QCOMPARE(beta->nodeId(), 2);
    QCOMPARE(beta->master(), &c);
    QCOMPARE(beta->server().name(), QStringLiteral("beta"));
    QCOMPARE(beta->server().url().scheme(), QStringLiteral("http"));
    QCOMPARE(beta->server().url().port(), int(nodeServer.port()));
    QCOMPARE(beta->server().url().userName(), QStringLiteral("admin"));
    QCOMPARE(beta->server().url().password(), QStringLiteral("secret"));
    QCOMPARE(beta->rootId(), c.rootId());
    // The node logs in to its own server.
    QTRY_VERIFY(nodeServer.count(QStringLiteral("/api/v1.1/users/admin/auth")) >= 1);

    // The same list again keeps the node; a list that cannot be read keeps it too.
    server.peer.drop();
    QTRY_COMPARE(server.http.count(QStringLiteral("/api/v1/servers")), 2);
    // A signal that should not come cannot be waited for, so the event loop runs a little longer
    // before the counters are compared with 0.
    QTest::qWait(100);
    QCOMPARE(updated.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(c.nodes().first(), beta);

    // An unreadable answer must not count as an empty list, or one broken reply would remove all
    // nodes. Only the readable list without nodes further down removes beta.
    server.http.route("GET", QStringLiteral("/api/v1/servers"), 200, "<html>");
    c.reconnectToServer();
    QTRY_COMPARE(server.http.count(QStringLiteral("/api/v1/servers")), 3);
    QTest::qWait(100);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(c.nodes().size(), 1);

    server.http.route("GET", QStringLiteral("/api/v1/servers"), 200,
                      serverList(server.peer.port(), "ORMELIAN"));
    c.reconnectToServer();
    QTRY_COMPARE(removed.count(), 1);
    QVERIFY(c.nodes().isEmpty());
    // The name in this last list is not taken over; the one from the first list stays.
    QCOMPARE(c.server().name(), QStringLiteral("Main site"));
}

void TestConnection::v1ServerListFailures()
{
    V1Server server;
    FakeReply slow;
    slow.body = serverList(server.peer.port());
    // The body is a valid list, so the delay of 2600 ms is the only thing that can cause the
    // error. The control channel must not be opened without a list.
    slow.delayMs = 2600;
    server.http.route("GET", QStringLiteral("/api/v1/servers"), slow);
    V1Connection c(server.record(), nullptr);
    c.connectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(c.error(), OmConnection::HttpServerError, 4000);
    QCOMPARE(server.peer.connectionCount(), 0);

    // A refused server list waits for the profile's reconnection delay.
    ProfileSettings settings;
    // The store has to be set before the new login, whose refusal reads the delay from it. The
    // interval is compared exactly, as this configured delay is used without the spread that the
    // back-off adds.
    settings.setValue(V1Connection::ReconnectionDelayKey, 30000);
    AppState::setProfileStore(&settings);
    server.http.route("GET", QStringLiteral("/api/v1/servers"), 401);
    c.disconnectFromServer();
    c.connectToServer();
    QTRY_COMPARE(c.error(), OmConnection::AuthenticationError);
    QVERIFY(c.reconnectionTimer()->isActive());
    QCOMPARE(c.reconnectionTimer()->interval(), 30000);
    // AppState holds a pointer to a local object, which later tests must not find.
    AppState::setProfileStore(nullptr);
}

// A list that names far more servers than a cluster holds: its nodes are refused at once, the
// nodes known stay, and the server itself is logged into as with any list.
void TestConnection::v1ServerListNodeBound()
{
    V1Server server;
    // Every login is answered at once, so the count of connected signals tells how many logins
    // were completed.
    server.peer.script("login", {"server 120000 3600 x x f t f t"});
    auto node = [](int id) {
        const QByteArray n = QByteArray::number(id);
        return ",{\"id\":" + n + ",\"name\":\"node " + n + "\",\"host\":\"127.0.0.1\",\"httpPort\":1}";
    };
    QByteArray many;
    // Twenty times the bound, so the list is refused for its number of nodes alone; each entry is
    // well formed by itself.
    for (int id = 1; id <= 20 * ServerList::MaxNodes; ++id)
        many += node(id);
    const QString path = QStringLiteral("/api/v1/servers");
    server.http.route("GET", path, 200, serverList(server.peer.port(), "Main site", many));
    LogCapture log;
    V1Connection c(server.record(), nullptr);
    QSignalSpy connected(&c, &OmConnection::connected);
    QSignalSpy added(&c, &OmConnection::nodesAdded);
    QSignalSpy removed(&c, &OmConnection::nodesRemoved);
    c.connectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 15000);
    QCOMPARE(c.server().name(), QStringLiteral("Main site"));
    QVERIFY(c.nodes().isEmpty());
    QCOMPARE(added.count(), 0);
    QCOMPARE(LogCapture::count(QStringLiteral("more than the 1000 a cluster can have")), 1);

    // A list within the bound is taken; the same long list again leaves its nodes as they are.
    server.http.route("GET", path, 200, serverList(server.peer.port(), "Main site", node(2) + node(3)));
    c.reconnectToServer();
    // One nodesAdded signal covers both nodes of the list, so the count is 1 while nodes() holds
    // 2.
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 15000);
    QCOMPARE(c.nodes().size(), 2);
    server.http.route("GET", path, 200, serverList(server.peer.port(), "Main site", many));
    c.reconnectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 3, 15000);
    QCOMPARE(c.nodes().size(), 2);
    QCOMPARE(removed.count(), 0);
    // The warning is logged once for each refused list and not once for each surplus node.
    QCOMPARE(LogCapture::count(QStringLiteral("more than the 1000 a cluster can have")), 2);
}

void TestConnection::v1ControlChannelSession()
{
    V1Server server("{\"auth\":[{\"type\":\"wsse\"}]}");
    // The fields after the word "server" are the version, the server's distance from UTC in
    // seconds, two that are not looked at here, and four flags. The flags "f t f t" have to give
    // the permissions 1 and 4.
    server.peer.script("login", {"server 120000 3600 x x f t f t"});
    V1Connection c(server.record(), nullptr);
    QSignalSpy connectedSpy(&c, &OmConnection::connected);
    // Capturing has to begin before the login, since the lines it logs are searched for secrets
    // below.
    LogCapture log;
    c.connectToServer();
    QTRY_COMPARE(connectedSpy.count(), 1);
    QCOMPARE(c.state(), OmConnection::Connected);
    QCOMPARE(c.error(), OmConnection::NoError);
    QCOMPARE(c.serverVersion(), 120000);
    QCOMPARE(c.timeZone().offsetFromUtc(QDateTime::currentDateTimeUtc()), 3600);
    QCOMPARE(c.permissions(), 1 | 4);
    QVERIFY(c.isAdministrator());

    // The login line carries the MD5 of the password and the session id made by the scheme object,
    // so it can be built only after the login has chosen one.
    const QByteArray expected = "login admin " + md5(QStringLiteral("secret")).toLatin1() + ' '
                                + c.auth()->sessionId().toLatin1() + " 0";
    QCOMPARE(server.peer.lines().value(0), expected);
    // Neither the login line nor the session id reaches the log.
    for (const QString &line : LogCapture::lines()) {
        QVERIFY2(!line.contains(c.auth()->sessionId()), qPrintable(line));
        QVERIFY2(!line.contains(md5(QStringLiteral("secret"))), qPrintable(line));
    }
    QCOMPARE(c.sessionCookie(), QStringLiteral("PHPSESSID=") + c.auth()->sessionId());

    // Keep-alive: "check" 3000 ms after the login, answered.
    QTRY_COMPARE_WITH_TIMEOUT(server.peer.lines(QByteArrayLiteral("check")).size(), 1, 5000);
    // The timer runs while an answer to "check" is outstanding; an inactive timer shows that the
    // answer was recognised.
    QTRY_VERIFY(!c.checkTimeoutTimer()->isActive());

    // The timestamp is 2 s in the past, which reads as a server 2000 ms behind. Whole seconds
    // leave up to 1000 ms of doubt on either side.
    server.peer.push("server-time {\"timestamp\":" + QByteArray::number(QDateTime::currentSecsSinceEpoch() - 2) + "}");
    QTRY_VERIFY(qAbs(c.serverTimeOffset() - 2000) <= 1000);

    QSignalSpy messages(&c, &OmConnection::showMessage);
    QSignalSpy shows(&c, &OmConnection::showCamera);
    // Two complete lines and the beginning of a third arrive in one piece. The rest, "era 3 7",
    // follows later, so the unfinished "show cam" has to be kept until its line end comes and must
    // not be parsed or lost.
    server.peer.pushRaw("msg op Hello%20you\nshow camera 2 15\nshow cam");
    QTRY_COMPARE(shows.count(), 1);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.first().at(1).toString(), QStringLiteral("Hello you"));
    QCOMPARE(shows.first().at(1).toInt(), 15);
    server.peer.pushRaw("era 3 7\n");
    QTRY_COMPARE(shows.count(), 2);

    // Permission bits are only added.
    server.peer.push("server 120000 0 x x f f t f");
    QTRY_COMPARE(connectedSpy.count(), 2);
    QCOMPARE(c.permissions(), 1 | 2 | 4);

    // A refused login is final: retrying with the same password could not succeed, so the state
    // becomes Unconnected and no timer is armed.
    server.peer.push("nologin");
    QTRY_COMPARE(c.state(), OmConnection::Unconnected);
    QCOMPARE(c.error(), OmConnection::AuthenticationError);
    QVERIFY(!c.reconnectionTimer()->isActive());
    QVERIFY(!c.isReconnecting());
}

// A server that sends a control line without end: the channel is closed once the line passes
// its bound, and opened again at once as after any loss of a lasting session.
void TestConnection::v1ControlLineBound()
{
    V1Server server;
    server.peer.script("login", {"server 120000 0 x x f f f f"});
    V1Connection c(server.record(), nullptr);
    QSignalSpy connected(&c, &OmConnection::connected);
    c.connectToServer();
    QTRY_COMPARE(connected.count(), 1);
    // An answered keep-alive makes this a lasting session, which is what earns the immediate new
    // login after the loss.
    QVERIFY(waitForAnsweredKeepAlive(server.peer));

    LogCapture log;
    // No line end is sent, so the data can only pile up in the receive buffer until the bound
    // closes the channel.
    server.peer.pushRaw(QByteArray(V1Connection::MaxLineLength + 100, 'x'));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, V1Connection::CheckIntervalMs);
    QCOMPARE(server.peer.connectionCount(), 2);
    QCOMPARE(LogCapture::count(QStringLiteral("a line of more than")), 1);
    QVERIFY(c.isChannelOpen());
}

void TestConnection::v1ChannelLoss()
{
    V1Server server;
    server.peer.script("login", {"server 120000 0 x x f f f f"});
    V1Connection c(server.record(), nullptr);
    QSignalSpy connectedSpy(&c, &OmConnection::connected);
    c.connectToServer();
    QTRY_COMPARE(connectedSpy.count(), 1);

    // The first loss is bridged silently by an immediate new login. Until the server accepts it
    // the state still reads Connected, but the channel carries no line.
    QSignalSpy states(&c, &OmConnection::stateChanged);
    QVERIFY(c.isChannelOpen());
    // The login script is emptied before the drop, so the new login stays unanswered and the time
    // in between can be looked at. The answer is then pushed by hand.
    server.peer.script("login", {});
    server.peer.drop();
    QTRY_COMPARE(server.peer.lines("login").size(), 2);
    QCOMPARE(c.state(), OmConnection::Connected);
    QVERIFY(!c.isChannelOpen());
    QVERIFY(c.isReconnecting());
    server.peer.push("server 120000 0 x x f f f f");
    QTRY_COMPARE(connectedSpy.count(), 2);
    QVERIFY(c.isChannelOpen());
    QVERIFY(!c.isReconnecting());
    // The bridging goes through the server list again and does not just reopen the socket, hence
    // the second request.
    QCOMPARE(server.http.count(QStringLiteral("/api/v1/servers")), 2);
    QVERIFY(states.isEmpty());
    QCOMPARE(c.failureCount(), 0);

    // A channel that cannot be opened any more announces the loss and retries after the
    // back-off's waits. The session lasts first, so that its loss is retried after the first.
    QVERIFY(waitForAnsweredKeepAlive(server.peer));
    // The peer stops listening before it drops the channel, so the immediate attempt that follows
    // finds nothing to connect to.
    server.peer.close();
    server.peer.drop();
    QTRY_VERIFY(!states.isEmpty());
    QTRY_COMPARE(states.last().at(0).value<OmConnection::State>(), OmConnection::Disconnected);
    QCOMPARE(c.error(), OmConnection::VideoServerError);
    QCOMPARE(c.loginBackoff().failures(), 2);
    // The wait is spread by up to a fifth around its nominal value: a nominal wait of 1000 ms may
    // come out between 800 and 1200 ms. The comparison therefore uses a range.
    QVERIFY(c.reconnectionTimer()->interval() >= Backoff::nominalMs(Backoff::Session, 2) * 4 / 5);
    QVERIFY(c.reconnectionTimer()->interval() <= Backoff::nominalMs(Backoff::Session, 2) * 6 / 5);
    QVERIFY(c.reconnectionTimer()->isActive());
    QVERIFY(c.isReconnecting());

    c.disconnectFromServer();
    QCOMPARE(c.state(), OmConnection::Unconnected);
    QVERIFY(!c.reconnectionTimer()->isActive());
    QVERIFY(!c.isReconnecting());
    // Writing while down drops the line and arms nothing once stopped.
    c.scamdWrite(QStringLiteral("reload\n"));
    QVERIFY(!c.reconnectionTimer()->isActive());
}

// A failed scheme query leaves the connection without a running timer; the wish to write is what
// arms the first, shortest wait of the back-off. The line itself is not sent, as the peer sees no
// connection.
void TestConnection::v1WriteWhileDown()
{
    V1Server server;
    server.http.route("GET", QStringLiteral("/api/v1.1/users/admin/auth"), 500);
    V1Connection c(server.record(), nullptr);
    c.connectToServer();
    QTRY_COMPARE(c.error(), OmConnection::HostNotFoundError);
    QVERIFY(!c.reconnectionTimer()->isActive());
    c.scamdWrite(QStringLiteral("reload\n"));
    QVERIFY(c.reconnectionTimer()->isActive());
    QVERIFY(c.reconnectionTimer()->interval() <= Backoff::Session.firstMs * 6 / 5);
    QCOMPARE(server.peer.connectionCount(), 0);
    c.disconnectFromServer();
}

void TestConnection::v1NodeRefusedByServerLine()
{
    V1Server server;
    V1Connection master(server.record(), nullptr);
    // The master is also the parent, so the node is deleted with it.
    auto *node = new V1Connection(server.record(), &master);
    node->setMaster(&master);
    node->setNodeId(3);
    node->setState(OmConnection::Connecting);
    QSignalSpy connectedSpy(node, &OmConnection::connected);
    // A line of this form connects a master in the other tests. For a node that has a master it
    // ends the login instead: no connected signal, and none of the three set flags becomes a
    // permission.
    node->parseScamdLine("server 120000 0 x x f t t t");
    QCOMPARE(node->state(), OmConnection::Unconnected);
    QCOMPARE(connectedSpy.count(), 0);
    QCOMPARE(node->permissions(), 0);
    // Short lines of every form are ignored without reading past their end.
    for (const QByteArray &line : {QByteArray("server"), QByteArray("event"), QByteArray("popup"),
                                   QByteArray("screen-updated 1 camera"), QByteArray("show camera"),
                                   QByteArray("msg"), QByteArray("server-time")})
        master.parseScamdLine(line);
    // The value -1 stands for an offset not measured yet, so the "server-time" line without a
    // payload must not have set it.
    QCOMPARE(master.serverTimeOffset(), -1);
}

void TestConnection::v1AuthQueryAndWebInterface()
{
    V1Server server;
    V1Connection c(server.record(), nullptr);
    // Before a scheme is chosen there is no session id and nothing to authenticate with, so the
    // cookie has an empty value and the query has no items.
    QCOMPARE(c.sessionCookie(), QStringLiteral("PHPSESSID="));
    QVERIFY(c.authQuery().isEmpty());
    QUrl plain = c.webInterfaceUrl();
    QVERIFY(plain.userInfo().isEmpty());
    c.connectToServer();
    QTRY_VERIFY(c.auth());
    QUrlQuery into(QStringLiteral("camera=4"));
    // Items already in the given query are kept and the credentials added to them. With the basic
    // scheme the password goes in as its MD5, unlike the registration in v1AuthChoice, which sends
    // it as it is.
    const QUrlQuery result = c.authQuery(&into);
    QCOMPARE(result.queryItemValue(QStringLiteral("camera")), QStringLiteral("4"));
    QCOMPARE(result.queryItemValue(QStringLiteral("_username")), QStringLiteral("admin"));
    QCOMPARE(result.queryItemValue(QStringLiteral("_password")), md5(QStringLiteral("secret")));
    const QUrl web = c.webInterfaceUrl();
    QCOMPARE(web.path(), QStringLiteral("/api/v1/openheadband"));
    // The credentials travel as query items, never as user info in front of the host.
    QVERIFY(web.userInfo().isEmpty());
    QCOMPARE(QUrlQuery(web).queryItemValue(QStringLiteral("_username")), QStringLiteral("admin"));
}

void TestConnection::v1RefusedSessions_data()
{
    QTest::addColumn<bool>("v11");
    QTest::newRow("v1") << false;
    QTest::newRow("v1.1") << true;
}

void TestConnection::v1RefusedSessions()
{
    QFETCH(bool, v11);
    V1Server server;
    // V11Connection derives from V1Connection, so one pointer serves both rows and the same checks
    // run on either class.
    std::unique_ptr<V1Connection> c(v11 ? new V11Connection(server.record(), nullptr)
                                        : new V1Connection(server.record(), nullptr));
    checkRefusedSessions(*c, c->reconnectionTimer(), server.peer,
                         QStringLiteral("Scamd socket error"), "server 120000 0 x x f f f f");
}

// The session is lost first, and the login that should bridge the loss is then refused at one of
// two places: by the server list, or on the control channel after the login line.
void TestConnection::v1LostThenRefused_data()
{
    QTest::addColumn<bool>("v11");
    QTest::addColumn<bool>("atHttp");
    QTest::newRow("v1, channel") << false << false;
    QTest::newRow("v1, server list") << false << true;
    QTest::newRow("v1.1, channel") << true << false;
    QTest::newRow("v1.1, server list") << true << true;
}

void TestConnection::v1LostThenRefused()
{
    QFETCH(bool, v11);
    QFETCH(bool, atHttp);
    V1Server server;
    std::unique_ptr<V1Connection> c(v11 ? new V11Connection(server.record(), nullptr)
                                        : new V1Connection(server.record(), nullptr));
    // The lambda is handed over and not run here, so that checkLostThenRefused can switch the
    // servers to refusing once a session is up. It holds the server by reference, which outlives
    // the call.
    checkLostThenRefused(*c, server.peer, "server 120000 0 x x f f f f",
                         [&server, atHttp] {
                             if (atHttp) {
                                 server.http.removeRoutes("GET", QStringLiteral("/api/v1/servers"));
                                 server.http.route("GET", QStringLiteral("/api/v1/servers"), 401, "");
                             } else {
                                 // The login gets no "server" line and the channel is closed
                                 // behind it, which the connection sees as a loss right after its
                                 // login line.
                                 server.peer.script("login", {});
                                 server.peer.closeAfter("login");
                             }
                         });
}

// The ids in allowed belong to cameras numbered from 1 to count. One camera that allows exports is
// enough to offer them, wherever it stands in the list; no camera at all offers nothing.
void TestConnection::v11ExportsOffered_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("allowed");
    QTest::addColumn<bool>("offered");
    QTest::newRow("no camera") << 0 << QList<int>() << false;
    QTest::newRow("none of three allows") << 3 << QList<int>() << false;
    QTest::newRow("the last of three allows") << 3 << QList<int>{3} << true;
    QTest::newRow("the first of 100000 allows") << 100000 << QList<int>{1} << true;
    QTest::newRow("two of 100000 allow") << 100000 << QList<int>{7, 99999} << true;
}

namespace {

// A v1 camera list of the cameras 1 to count.
QByteArray v1Cameras(int count)
{
    QJsonArray entries;
    for (int id = 1; id <= count; ++id)
        entries.append(FakeCameraRoutes::v1Entry(id, QStringLiteral("Gate")));
    return QJsonDocument(QJsonObject{{"cameras", entries}}).toJson();
}

} // namespace

// A recording line that the control channel brings while a large camera list is being read
// keeps its state once the list, which says otherwise, lands.
void TestConnection::v1LineDuringALargeCameraList()
{
    V1Server server;
    server.peer.script("login", {"server 120000 0 x x f f f f"});
    const QString path = QStringLiteral("/api/v1/cameras");
    // Starting with one camera gives the control line something to act on, and makes the later
    // count of 1 proof that the large list has not landed yet.
    server.http.route("GET", path, 200, v1Cameras(1));
    V1Connection c(server.record(), nullptr);
    c.connectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(c.cameras()->count(), 1, 15000);
    QCOMPARE(c.cameras()->get(1, -1).recordingState(), 1);

    // Thousands of cameras: read on a worker thread, which waits here until the line is taken.
    constexpr int Count = 4000;
    server.http.route("GET", path, 200, v1Cameras(Count));
    QSignalSpy updated(c.cameras(), &OmCameras::updated);
    // Created after the first list has been read, since it holds back the worker threads until
    // release() and would have stopped that list too.
    HeldPool pool;
    // Sent as the answer is handed over, so that it is read once the reading has begun.
    auto *network = c.findChild<QNetworkAccessManager *>();
    QVERIFY(network);
    // The handler only sends the line; the connection reads it on a later turn of the event loop.
    // The path is compared because this manager carries the connection's other requests as well.
    connect(network, &QNetworkAccessManager::finished, &c, [&server, path](QNetworkReply *reply) {
        if (reply->url().path() == path)
            server.peer.push("event regul 1 2");
    });
    c.cameras()->fetch();
    QTRY_COMPARE_WITH_TIMEOUT(updated.size(), 1, 15000);
    QCOMPARE(updated.at(0).at(3).value<OmCameras::eventType>(), OmCameras::StateEvent);
    // The line has been taken while the count is still 1, so the change to state 2 fell between
    // the start of the reading and its end.
    QCOMPARE(c.cameras()->count(), 1);
    QCOMPARE(c.cameras()->get(1, -1).recordingState(), 2);

    pool.release();
    QTRY_COMPARE(c.cameras()->count(), Count);
    // The list says 1 for every camera. Camera 1 keeps the newer 2 from the line, while camera 2,
    // which no line mentioned, takes the 1 from the list.
    QCOMPARE(c.cameras()->get(1, -1).recordingState(), 2);
    QCOMPARE(c.cameras()->get(2, -1).recordingState(), 1);
}

void TestConnection::v11ExportsOffered()
{
    QFETCH(int, count);
    QFETCH(QList<int>, allowed);
    QFETCH(bool, offered);
    OmServer record;
    record.setName(QStringLiteral("big site"));
    record.setUrl(QUrl(QStringLiteral("http://127.0.0.1:1/")));
    // This connection never logs in; the cameras are put in directly, so the result depends on
    // their export flags alone.
    V11Connection c(record, nullptr);
    auto *cameras = new HeldCameras(&c);
    c.setCameras(cameras);
    OmCameraMap held;
    for (int id = 1; id <= count; ++id) {
        OmCamera camera;
        camera.setId(id);
        camera.setName(QStringLiteral("camera %1").arg(id));
        camera.setExportAllowed(allowed.contains(id));
        held.insert(id, camera);
    }
    cameras->hold(held);
    QCOMPARE(c.cameras()->count(), count);
    QCOMPARE(c.exports() != nullptr, offered);
    QCOMPARE(c.hasExports(true), offered);

    // The server menu asks every second; at a site this size the answer must not cost a copy of
    // the camera list. Copying it a hundred times takes seconds; reading up to the camera that
    // allows takes well under a millisecond, so the bound holds on a loaded machine.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 100; ++i)
        QCOMPARE(c.exports() != nullptr, offered);
    // A hundred calls within 150 ms leave 1.5 ms for each on average.
    QVERIFY2(clock.elapsed() < 150, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
}
