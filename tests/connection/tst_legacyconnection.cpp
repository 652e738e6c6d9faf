#include "tst_connection.h"

#include "connection/legacyconnection.h"
#include "fakecertificate.h"
#include "fakecontrolpeer.h"
#include "localserver/fakehttpserver.h"
#include "logcapture.h"
#include "refusedsessions.h"
#include "trustquestion.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(FakeReply)

namespace {

const QString LoginPage = QStringLiteral("/login/check.php");

// The login page's answer that accepts the session on the control port.
QByteArray acceptedLogin(quint16 controlPort)
{
    return "{\"login\":1,\"view\":8100,\"ctrl\":" + QByteArray::number(controlPort)
        + ",\"play\":8102,\"sessid\":\"SID42\",\"begin\":17}";
}

// A server of the oldest generation: login, alive and server-list pages and a control channel.
struct LegacyServer
{
    FakeHttpServer http;
    FakeControlPeer peer;

    LegacyServer()
    {
        http.listen();
        peer.listen();
        http.route("GET", LoginPage, 200, acceptedLogin(peer.port()));
        http.route("GET", QStringLiteral("/lib/query.php"), 200, "[]", "req=servers");
        http.route("GET", QStringLiteral("/lib/query.php"), 200, "{\"login\":1}",
                   "fmt=json&req=alive&add=2");
    }

    OmServer record(const QString &user = QStringLiteral("admin")) const
    {
        OmServer server;
        server.setName(QStringLiteral("old"));
        server.setUrl(http.url(user, QStringLiteral("secret")));
        return server;
    }
};

} // namespace

void TestConnection::legacySession()
{
    LegacyServer server;
    const QString user = QStringLiteral("op&1 +x");
    server.peer.script("login", {"server 110003 3600 x x f t f f"});
    LegacyConnection c(server.record(user), nullptr);
    QCOMPARE(c.livePort(), 8000);
    QCOMPARE(c.controlPort(), 8001);
    QCOMPARE(c.recordsPort(), 8002);
    QVERIFY(c.isAdministrator());
    QSignalSpy connectedSpy(&c, &OmConnection::connected);
    c.connectToServer();
    QCOMPARE(c.state(), OmConnection::Connecting);
    QTRY_COMPARE(connectedSpy.count(), 1);

    const FakeRequest login = server.http.requests(QStringLiteral("/login/check.php")).first();
    QCOMPARE(login.queryItem(QStringLiteral("fmt")), QStringLiteral("json"));
    QCOMPARE(login.queryItem(QStringLiteral("login")), user);
    QCOMPARE(login.queryItem(QStringLiteral("passwd")), md5(QStringLiteral("secret")));
    QVERIFY(!login.hasHeader("Authorization"));
    QCOMPARE(server.peer.lines().value(0),
             "login " + user.toLatin1() + ' ' + md5(QStringLiteral("secret")).toLatin1() + " SID42 17");
    QCOMPARE(c.state(), OmConnection::Connected);
    QCOMPARE(c.serverVersion(), 110003);
    QCOMPARE(c.permissions(), 1);
    QCOMPARE(c.timeZone().offsetFromUtc(QDateTime::currentDateTimeUtc()), 3600);
    QCOMPARE(c.recordsPort(), 8102);
    QCOMPARE(c.sessionCookie(), QStringLiteral("PHPSESSID=SID42"));
    QVERIFY(c.aliveTimer() && c.aliveTimer()->isActive());
    QCOMPARE(c.aliveTimer()->interval(), LegacyConnection::AliveIntervalMs);

    // After the "server" line the cluster list is read with the session cookie.
    QTRY_COMPARE(server.http.requests(QStringLiteral("/lib/query.php")).size() >= 1, true);
    const FakeRequest list = server.http.requests(QStringLiteral("/lib/query.php")).first();
    QCOMPARE(list.query, QByteArray("req=servers"));
    QCOMPARE(list.header("Cookie"), QByteArray("PHPSESSID=SID42"));
    QCOMPARE(list.header("Content-Type"), QByteArray("charset=ISO-8859-1"));

    // Requests: relative URLs get the server's address; only GET and POST are sent.
    QVERIFY(!c.request(QUrl(QStringLiteral("/x")), QStringLiteral("put"), QByteArray(), QString(), nullptr, nullptr));
    QNetworkReply *post = c.request(QUrl(QStringLiteral("/lib/php/action.php")), QStringLiteral("post"), "a=1",
                                    QStringLiteral("application/json"), nullptr, nullptr);
    QVERIFY(post);
    QTRY_COMPARE(server.http.count(QStringLiteral("/lib/php/action.php")), 1);
    const FakeRequest action = server.http.requests(QStringLiteral("/lib/php/action.php")).first();
    QCOMPARE(action.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(action.body, QByteArray("a=1"));

    const QUrl web = c.webInterfaceUrl();
    QVERIFY(web.userInfo().isEmpty());
    QCOMPARE(web.path(), QStringLiteral("/login/check.php"));
    QCOMPARE(QUrlQuery(web).queryItemValue(QStringLiteral("login"), QUrl::FullyDecoded), user);

    QSignalSpy disconnectedSpy(&c, &OmConnection::disconnected);
    c.disconnectFromServer();
    QCOMPARE(c.state(), OmConnection::Unconnected);
    QCOMPARE(disconnectedSpy.count(), 1);
    QVERIFY(!c.aliveTimer());
    QVERIFY(!c.reconnectionTimer()->isActive());
}

void TestConnection::legacyLoginFailures()
{
    LegacyServer server;
    server.http.route("GET", QStringLiteral("/login/check.php"), 200, "{\"login\":0}");
    LegacyConnection refused(server.record(), nullptr);
    refused.connectToServer();
    QTRY_COMPARE(refused.error(), OmConnection::AuthenticationError);
    QCOMPARE(refused.state(), OmConnection::Connecting);
    QCOMPARE(server.peer.connectionCount(), 0);

    // A login page the server lacks stops the connection.
    server.http.route("GET", LoginPage, 404);
    LegacyConnection failed(server.record(), nullptr);
    QSignalSpy errors(&failed, qOverload<OmConnection::Error>(&OmConnection::error));
    failed.connectToServer();
    QTRY_COMPARE(failed.state(), OmConnection::Unconnected);
    QCOMPARE(failed.error(), OmConnection::NoError);
    QCOMPARE(errors.first().at(0).value<OmConnection::Error>(), OmConnection::HttpServerError);
    QVERIFY(!failed.reconnectionTimer()->isActive());

    // A server error is a server still starting: tried again after the first wait, then after
    // twice as long.
    server.http.route("GET", LoginPage, 500);
    LegacyConnection starting(server.record(), nullptr);
    starting.connectToServer();
    QTRY_VERIFY_WITH_TIMEOUT(starting.loginBackoff().failures() == 2 && starting.reconnectionTimer()->isActive(), 5000);
    QVERIFY(server.http.count(LoginPage) >= 2);
    QVERIFY(starting.reconnectionTimer()->interval() >= Backoff::nominalMs(Backoff::Session, 2) * 4 / 5);
    QVERIFY(starting.reconnectionTimer()->interval() <= Backoff::nominalMs(Backoff::Session, 2) * 6 / 5);
    QCOMPARE(starting.state(), OmConnection::Disconnected);
    QCOMPARE(starting.error(), OmConnection::HttpServerError);
}

void TestConnection::legacyLoginAfterLoss_data()
{
    QTest::addColumn<FakeReply>("login");
    QTest::addColumn<bool>("retried");
    QTest::addColumn<OmConnection::State>("state");
    QTest::addColumn<OmConnection::Error>("error");

    const auto reply = [](int status, const QByteArray &body = QByteArray(), int delayMs = 0) {
        FakeReply answer;
        answer.status = status;
        answer.body = body;
        answer.delayMs = delayMs;
        return answer;
    };
    // A server that cannot answer yet is tried again, and says so meanwhile.
    QTest::newRow("server error") << reply(503) << true << OmConnection::Disconnected
                                  << OmConnection::HttpServerError;
    QTest::newRow("no answer in time")
        << reply(200, "{\"login\":0}", LegacyConnection::LoginTimeoutMs + 3000) << true
        << OmConnection::Disconnected << OmConnection::HttpServerError;
    // A server that answers and refuses stops the connection.
    QTest::newRow("page missing") << reply(404) << false << OmConnection::Unconnected
                                  << OmConnection::NoError;
    QTest::newRow("login refused") << reply(200, "{\"login\":0}") << false
                                   << OmConnection::Disconnected
                                   << OmConnection::AuthenticationError;
}

// The new login after a lost session fails in one of several ways.
void TestConnection::legacyLoginAfterLoss()
{
    QFETCH(FakeReply, login);
    QFETCH(bool, retried);
    QFETCH(OmConnection::State, state);
    QFETCH(OmConnection::Error, error);

    LegacyServer server;
    server.peer.script("login", {"server 120000 0 x x t f f f"});
    LegacyConnection c(server.record(), nullptr);
    QSignalSpy connected(&c, &OmConnection::connected);
    c.connectToServer();
    QTRY_COMPARE(connected.count(), 1);
    QVERIFY(waitForAnsweredKeepAlive(server.peer));

    server.http.route("GET", LoginPage, login);
    server.peer.drop();
    QTRY_VERIFY_WITH_TIMEOUT(c.error() == error && c.state() == state,
                             login.delayMs + Backoff::nominalMs(Backoff::Session, 3));
    QCOMPARE(c.reconnectionTimer()->isActive(), retried);
    QCOMPARE(c.isReconnecting(), retried);
    // Tried again after the back-off's wait for the failures so far.
    if (retried) {
        const int nominal = Backoff::nominalMs(Backoff::Session, c.loginBackoff().failures());
        QVERIFY(c.reconnectionTimer()->interval() >= nominal * 4 / 5);
        QVERIFY(c.reconnectionTimer()->interval() <= nominal * 6 / 5);
    }
    QCOMPARE(connected.count(), 1);
}

// A server that goes away for a while after a session: the connection keeps trying, saying so,
// and is connected again within the longest wait of the back-off of the server's return.
void TestConnection::legacyServerRestart_data()
{
    QTest::addColumn<bool>("channelClosed");
    // The server's channel closes with it.
    QTest::newRow("channel closed") << true;
    // The channel stays open; the next alive request finds the server gone.
    QTest::newRow("alive request fails") << false;
}

void TestConnection::legacyServerRestart()
{
    QFETCH(bool, channelClosed);
    constexpr int OutageMs = 12000;

    LegacyServer server;
    server.peer.script("login", {"server 120000 0 x x t f f f"});
    LegacyConnection c(server.record(), nullptr);
    QSignalSpy connected(&c, &OmConnection::connected);
    c.connectToServer();
    QTRY_COMPARE(connected.count(), 1);
    QVERIFY(waitForAnsweredKeepAlive(server.peer));

    const quint16 httpPort = server.http.port();
    const quint16 controlPort = server.peer.port();
    QElapsedTimer away;
    away.start();
    server.http.close();
    server.peer.close();
    if (channelClosed)
        server.peer.drop();
    else
        QVERIFY(QMetaObject::invokeMethod(&c, "_doHttpAlive"));

    const auto retrying = [&c] {
        return c.state() == OmConnection::Disconnected && c.error() == OmConnection::HttpServerError
            && c.reconnectionTimer()->isActive();
    };
    QTRY_VERIFY_WITH_TIMEOUT(retrying(), Backoff::nominalMs(Backoff::Session, 3));
    // What the operator sees says that the server is tried again, between attempts and during
    // each of them.
    while (away.elapsed() < OutageMs) {
        QVERIFY(c.isReconnecting());
        QTest::qWait(50);
    }
    QVERIFY(retrying());
    QCOMPARE(connected.count(), 1);

    QVERIFY(server.http.listen(QSslCertificate(), QSslKey(), httpPort));
    QVERIFY(server.peer.listenTcp(controlPort));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, Backoff::Session.capMs * 6 / 5 + 1000);
    QCOMPARE(c.state(), OmConnection::Connected);
    QCOMPARE(c.error(), OmConnection::NoError);
    QVERIFY(!c.isReconnecting());
}

void TestConnection::legacyTrustQuestion_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted after the login's time-out") << true;
    QTest::newRow("refused after the login's time-out") << false;
}

// The operator answers the certificate question of the login page later than the login's
// time-out: the answer still counts, the question is not put again, and a refusal stops the
// connection.
void TestConnection::legacyTrustQuestion()
{
    QFETCH(bool, accept);

    const FakeCertificate certificate = FakeCertificate::generate();
    LegacyServer server;
    server.http.close();
    QVERIFY(server.http.listen(certificate.certificate, certificate.key));
    server.peer.script("login", {"server 120000 0 x x t f f f"});
    LegacyConnection c(server.record(), nullptr);
    TrustQuestion question(&c, LegacyConnection::LoginTimeoutMs + 2000, accept);
    QSignalSpy connected(&c, &OmConnection::connected);
    c.connectToServer();

    if (accept) {
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, LegacyConnection::LoginTimeoutMs + 6000);
        QCOMPARE(server.http.count(LoginPage), 1);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(c.state(), OmConnection::Unconnected,
                                  LegacyConnection::LoginTimeoutMs + 6000);
        QVERIFY(!c.reconnectionTimer()->isActive());
        QVERIFY(!c.isReconnecting());
        // Nothing is tried again, and so nothing is asked again.
        QTest::qWait(Backoff::nominalMs(Backoff::Session, 2) * 6 / 5 + 1000);
        QCOMPARE(c.state(), OmConnection::Unconnected);
        QCOMPARE(connected.count(), 0);
    }
    QCOMPARE(question.questions, 1);
    QCOMPARE(question.nested, 0);
    QCOMPARE(question.lostAnswers, 0);
}

void TestConnection::legacyLoginErrorHidesPassword_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reason");

    // A server restarting, and one whose status line has no reason phrase.
    QTest::newRow("503") << 503 << QByteArray("Service Unavailable");
    QTest::newRow("500 without reason") << 500 << QByteArray();
}

// The login page's URL carries the user and the password's hash, which the legacy web page takes
// as the password: a failed login names the page without them.
void TestConnection::legacyLoginErrorHidesPassword()
{
    QFETCH(int, status);
    QFETCH(QByteArray, reason);

    LegacyServer server;
    FakeReply failure;
    failure.status = status;
    failure.reason = reason;
    server.http.route("GET", LoginPage, failure);
    LogCapture log;
    LegacyConnection c(server.record(), nullptr);
    c.connectToServer();
    QTRY_VERIFY(LogCapture::count(QStringLiteral("Network error")) >= 1);
    c.disconnectFromServer();

    const QString hash = md5(QStringLiteral("secret"));
    for (const QString &line : LogCapture::lines()) {
        for (const QString &secret : {hash, QStringLiteral("secret"), QStringLiteral("passwd"),
                                      QStringLiteral("login="), QStringLiteral("?")})
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }
    const QStringList lines = LogCapture::lines().filter(QStringLiteral("Network error"));
    QVERIFY2(lines.first().contains(LoginPage), qPrintable(lines.first()));
}

void TestConnection::legacyVersionBounds_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("11.0.3") << QByteArray("110003") << true;
    QTest::newRow("12.99.99") << QByteArray("129999") << true;
    QTest::newRow("11.0.2") << QByteArray("110002") << false;
    QTest::newRow("13.0.0") << QByteArray("130000") << false;
}

void TestConnection::legacyVersionBounds()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, accepted);
    LegacyServer server;
    server.peer.script("login", {"server " + version + " 0 x x t f f f"});
    LegacyConnection c(server.record(), nullptr);
    QSignalSpy errors(&c, qOverload<OmConnection::Error>(&OmConnection::error));
    QSignalSpy connectedSpy(&c, &OmConnection::connected);
    c.connectToServer();
    if (accepted) {
        QTRY_COMPARE(connectedSpy.count(), 1);
        QCOMPARE(c.state(), OmConnection::Connected);
        return;
    }
    QTRY_COMPARE(c.state(), OmConnection::Unconnected);
    QCOMPARE(connectedSpy.count(), 0);
    QCOMPARE(c.error(), OmConnection::NoError);
    QCOMPARE(errors.first().at(0).value<OmConnection::Error>(), OmConnection::VersionError);
}

void TestConnection::legacyShowFilter()
{
    LegacyServer server;
    server.peer.script("screen", {"server 120000 0 x x t f f f"});
    LegacyConnection c(server.record(), nullptr);
    c.setMode(1);
    c.setScreenId(3);
    server.http.route("GET", QStringLiteral("/start.php"),
                      FakeReply{200, QByteArray(), {{"Set-Cookie", "PHPSESSID=WALL9"}}, 0});
    QSignalSpy connectedSpy(&c, &OmConnection::connected);
    c.connectToServer();
    QTRY_COMPARE(connectedSpy.count(), 1);
    // The wall screen starts with the session of the start page; its channel is on the default
    // control port until an HTTP login has given the real one.
    QCOMPARE(server.http.requests(QStringLiteral("/start.php")).first().query, QByteArray("id=3"));
    QVERIFY(server.peer.lines().value(0).startsWith("screen 3 "));
    QTRY_COMPARE(server.http.count(QStringLiteral("/screens/login.php")), 1);

    QSignalSpy cameras(&c, &OmConnection::showCamera);
    QSignalSpy nones(&c, &OmConnection::showNone);
    LogCapture log;
    const QString channelError = QStringLiteral("Scamd socket error");
    c.handleScamdLine("show camera 1 5");
    QCOMPARE(cameras.count(), 1);
    QCOMPARE(cameras.first(), (QList<QVariant>{1, 5}));
    // The same command again within the session's first seconds means a broken channel.
    c.handleScamdLine("show camera 1 5");
    QCOMPARE(cameras.count(), 1);
    QCOMPARE(LogCapture::count(channelError), 1);
    QCOMPARE(c.error(), OmConnection::VideoServerError);
    // The new session logs in over HTTP and presents the new session id: at once when the broken
    // session had answered a keep-alive, else after the back-off's wait.
    QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 2, Backoff::nominalMs(Backoff::Session, 2) * 6 / 5 + 3000);
    QCOMPARE(server.peer.lines().last(), QByteArray("screen 3 SID42"));

    c.handleScamdLine("show none");
    QCOMPARE(nones.count(), 1);
    // "none" while nothing is shown: four repeats count as channel errors, the fifth is taken.
    for (int i = 0; i < 4; ++i)
        c.handleScamdLine("show none");
    QCOMPARE(LogCapture::count(channelError), 5);
    c.handleScamdLine("show none");
    QCOMPARE(LogCapture::count(channelError), 5);
    QCOMPARE(nones.count(), 1);
}

void TestConnection::legacyWallScreenSession()
{
    LegacyServer server;
    server.peer.script("screen", {"server 120000 0 x x t f f f"});
    server.http.route("GET", QStringLiteral("/start.php"),
                      FakeReply{200, QByteArray(), {{"Set-Cookie", "PHPSESSID=WALL9; path=/"}}, 0});
    server.http.route("GET", QStringLiteral("/screens/login.php"), 200,
                      "wall.user = \"wall-user\"; wall.pass = \"0123abcd\";");
    LegacyConnection c(server.record(), nullptr);
    c.setMode(1);
    c.setScreenId(3);
    QSignalSpy connectedSpy(&c, &OmConnection::connected);

    c.connectToServer();
    QTRY_COMPARE(connectedSpy.count(), 1);
    // The start page's channel (on the default control port) failed, so the screen logged in
    // over HTTP and its channel speaks for that session: every page after it carries that
    // session, not the start page's cookie.
    QVERIFY(server.peer.lines().contains("screen 3 SID42"));
    QTRY_COMPARE(server.http.count(QStringLiteral("/screens/login.php")), 1);
    const auto sent = [&server](const QByteArray &query) {
        const QList<FakeRequest> &all = server.http.requests();
        return std::any_of(all.cbegin(), all.cend(), [&](const FakeRequest &r) { return r.query == query; });
    };
    QTRY_VERIFY(sent("req=cameras"));
    QVERIFY(sent("req=servers"));
    for (const FakeRequest &request : server.http.requests()) {
        if (request.path != QLatin1String("/start.php") && request.path != QLatin1String("/login/check.php"))
            QCOMPARE(request.header("Cookie"), QByteArray("PHPSESSID=SID42"));
    }
    c.disconnectFromServer();
}

void TestConnection::legacyServerList()
{
    LegacyServer server;
    server.peer.script("login", {"server 120000 0 x x t f f f"});
    server.http.route("GET", QStringLiteral("/lib/query.php"), 200,
                      "[{\"id\":0,\"name\":\"Depot\",\"view_port\":9100,\"ctrl_port\":"
                          + QByteArray::number(server.peer.port())
                          + ",\"play_port\":9102},{\"id\":4,\"name\":\"gate\",\"host\":\"127.0.0.1\","
                            "\"http_port\":1,\"id_srv\":12}]",
                      "req=servers");
    LegacyConnection c(server.record(), nullptr);
    QSignalSpy added(&c, &OmConnection::nodesAdded);
    QSignalSpy removed(&c, &OmConnection::nodesRemoved);
    c.connectToServer();
    QTRY_COMPARE(added.count(), 1);
    QCOMPARE(c.server().name(), QStringLiteral("Depot"));
    QCOMPARE(c.livePort(), 9100);
    QCOMPARE(c.recordsPort(), 9102);
    QCOMPARE(c.nodes().size(), 1);
    QCOMPARE(c.nodes().first()->nodeId(), 12);
    QCOMPARE(c.nodes().first()->server().url().scheme(), QStringLiteral("http"));
    QCOMPARE(c.nodes().first()->server().url().port(), 1);

    // A failed or unreadable list keeps the nodes.
    for (const int status : {500, 200}) {
        server.http.route("GET", QStringLiteral("/lib/query.php"), status, "not json", "req=servers");
        const int lists = server.http.requests(QStringLiteral("/lib/query.php")).size();
        server.peer.push("server 120000 0 x x t f f f");
        QTRY_VERIFY(server.http.requests(QStringLiteral("/lib/query.php")).size() > lists);
        QTest::qWait(50);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(c.nodes().size(), 1);
    }
    server.http.route("GET", QStringLiteral("/lib/query.php"), 200, "[]", "req=servers");
    server.peer.push("server 120000 0 x x t f f f");
    QTRY_COMPARE(removed.count(), 1);
}

// A server that sends a control line without end: the channel is closed once the line passes
// its bound, and opened again at once as after any loss of a lasting session.
void TestConnection::legacyControlLineBound()
{
    LegacyServer server;
    server.peer.script("login", {"server 120000 0 x x t f f f"});
    LegacyConnection c(server.record(), nullptr);
    QSignalSpy connected(&c, &OmConnection::connected);
    c.connectToServer();
    QTRY_COMPARE(connected.count(), 1);
    QVERIFY(waitForAnsweredKeepAlive(server.peer));

    LogCapture log;
    server.peer.pushRaw(QByteArray(LegacyConnection::MaxLineLength + 100, 'x'));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, LegacyConnection::CheckIntervalMs);
    QCOMPARE(server.peer.connectionCount(), 2);
    QCOMPARE(LogCapture::count(QStringLiteral("a line of more than")), 1);
    QCOMPARE(c.state(), OmConnection::Connected);
}

void TestConnection::legacyKeepAliveLoss()
{
    LegacyServer server;
    server.peer.script("login", {"server 120000 0 x x t f f f"});
    server.peer.setAnswerCheck(false);
    LegacyConnection c(server.record(), nullptr);
    QSignalSpy connectedSpy(&c, &OmConnection::connected);
    c.connectToServer();
    QTRY_COMPARE(connectedSpy.count(), 1);
    QCOMPARE(server.http.count(QStringLiteral("/login/check.php")), 1);
    // "check" after 3000 ms, no answer within 7000 ms: a new HTTP login at once.
    QTRY_COMPARE_WITH_TIMEOUT(server.peer.lines(QByteArrayLiteral("check")).size(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(server.http.count(QStringLiteral("/login/check.php")), 2, 9000);
    QCOMPARE(c.error(), OmConnection::VideoServerError);
    QTRY_COMPARE(connectedSpy.count(), 2);
    // The new session has not lasted yet: lost now, it would be retried after a longer wait.
    QVERIFY(c.loginBackoff().failures() > 0);
}

void TestConnection::legacyRefusedSessions()
{
    LegacyServer server;
    LegacyConnection c(server.record(), nullptr);
    checkRefusedSessions(c, c.reconnectionTimer(), server.peer,
                         QStringLiteral("Scamd socket error"), "server 120000 0 x x t f f f");
}

void TestConnection::legacyLostThenRefused()
{
    LegacyServer server;
    LegacyConnection c(server.record(), nullptr);
    checkLostThenRefused(c, server.peer,
                         "server 120000 0 x x t f f f", [&server] {
                             server.peer.script("login", {});
                             server.peer.closeAfter("login");
                         });
}
