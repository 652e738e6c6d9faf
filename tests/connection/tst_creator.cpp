/*
 * Runs the connection creator against HTTP servers on this machine and checks what it makes of
 * their answer to /api/: a connection of the matching class, a redirect to follow, or an error.
 * The tests set the route and attach the signal spies before create(), then wait in the event
 * loop, because the answer arrives asynchronously. The retry timer tells the outcomes apart: it
 * runs after a network error and between the rounds of a followed redirect, and stays stopped
 * after an answer the creator cannot use. State lists are compared as numbers, where 0 is Idle, 1
 * Requesting and 2 Created.
 */
#include "tst_connection.h"

#include "connection/legacyconnection.h"
#include "connection/omconnectioncreator.h"
#include "connection/serverreply.h"
#include "connection/v11connection.h"
#include "connection/v12connection.h"
#include "connection/v1connection.h"
#include "fakecertificate.h"
#include "localserver/fakehttpserver.h"
#include "logcapture.h"
#include "trustquestion.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

namespace {

// The name matters: creatorTrustQuestion() looks for a log line starting with "[probe]".
OmServer recordFor(const QUrl &url)
{
    OmServer server;
    server.setName(QStringLiteral("probe"));
    server.setUrl(url);
    return server;
}

// Takes the first argument of each recorded emission, in order. This shows states that pass too
// quickly for a polling check, such as the Idle between two rounds of a redirect.
QList<int> states(const QSignalSpy &spy)
{
    QList<int> result;
    for (const QList<QVariant> &args : spy)
        result.append(args.at(0).toInt());
    return result;
}

} // namespace

// An empty "api" means that the probe must end with UnexpectedReply. The values behind the version
// names differ on purpose ({}, 1, null, true), since the presence of the key decides: "v1":null
// still gives a v1 connection.
void TestConnection::creatorChoosesGeneration_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("api");
    QTest::newRow("v1 and v1.2") << 200 << QByteArray("{\"versions\":{\"v1\":{},\"v1.2\":{}}}") << "v1.2";
    QTest::newRow("v1.1 over v1") << 200 << QByteArray("{\"versions\":{\"v1\":1,\"v1.1\":1}}") << "v1.1";
    QTest::newRow("v1 only") << 200 << QByteArray("{\"versions\":{\"v1\":null}}") << "v1";
    QTest::newRow("legacy key") << 200 << QByteArray("{\"versions\":{\"legacy\":true}}") << "legacy";
    // A missing page counts as a legacy server, whereas the empty 204 answer below is an error.
    QTest::newRow("no api page") << 404 << QByteArray() << "legacy";
    QTest::newRow("unknown names") << 200 << QByteArray("{\"versions\":{\"v2\":{}}}") << "";
    QTest::newRow("not json") << 200 << QByteArray("<html>") << "";
    QTest::newRow("no content") << 204 << QByteArray() << "";
}

void TestConnection::creatorChoosesGeneration()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, api);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.route("GET", QStringLiteral("/api/"), status, body);
    OmConnectionCreator creator(recordFor(server.url(QStringLiteral("admin"), QStringLiteral("secret"))), nullptr);
    QSignalSpy created(&creator, &OmConnectionCreator::created);
    QSignalSpy stateSpy(&creator, &OmConnectionCreator::stateChanged);
    QSignalSpy errorSpy(&creator, &OmConnectionCreator::errorChanged);
    creator.create();
    QCOMPARE(creator.state(), OmConnectionCreator::Requesting);
    // A second create() during a request must not send another one. The count just below may still
    // be 0, as the request may not have arrived; the exact check for 1 follows once the answer is
    // in.
    creator.create();
    QCOMPARE(server.requests().size() <= 1, true);
    QTRY_VERIFY(creator.state() != OmConnectionCreator::Requesting);

    // The probe carries no credentials.
    QCOMPARE(server.requests().size(), 1);
    // The record's URL does hold a user and password. The user name is still there in the created
    // connection's record, checked further down.
    QVERIFY(!server.requests().first().hasHeader("Authorization"));
    if (api.isEmpty()) {
        QCOMPARE(creator.state(), OmConnectionCreator::Idle);
        QCOMPARE(creator.error(), OmConnectionCreator::UnexpectedReply);
        QCOMPARE(errorSpy.count(), 1);
        // An answer that cannot be used is not asked for again by itself, unlike a network error.
        QVERIFY(!creator.retryTimer()->isActive());
        QCOMPARE(created.count(), 0);
        return;
    }
    QCOMPARE(creator.state(), OmConnectionCreator::Created);
    QCOMPARE(states(stateSpy), (QList<int>{1, 2}));
    QCOMPARE(created.count(), 1);
    OmConnection *c = created.first().at(0).value<OmConnection *>();
    QCOMPARE(c, creator.connection());
    // The creator is the connection's parent, so destroying the creator destroys the connection
    // too, unless it is given another parent first.
    QCOMPARE(c->parent(), &creator);
    // The connection is handed over idle; whoever receives it has to start it.
    QCOMPARE(c->state(), OmConnection::Unconnected);
    QCOMPARE(c->server().url().userName(), QStringLiteral("admin"));
    // qobject_cast also succeeds for a derived class, so the v1.1 and v1 rows rule out the next
    // newer class as well. Without that, a newer connection could pass for an older one.
    if (api == QLatin1String("v1.2"))
        QVERIFY(qobject_cast<V12Connection *>(c));
    else if (api == QLatin1String("v1.1"))
        QVERIFY(qobject_cast<V11Connection *>(c) && !qobject_cast<V12Connection *>(c));
    else if (api == QLatin1String("v1"))
        QVERIFY(qobject_cast<V1Connection *>(c) && !qobject_cast<V11Connection *>(c));
    else
        QVERIFY(qobject_cast<LegacyConnection *>(c));
    // Once Created, both calls have no effect: no second connection is made and the state stays.
    creator.create();
    creator.abort();
    QCOMPARE(created.count(), 1);
    QCOMPARE(creator.state(), OmConnectionCreator::Created);
}

void TestConnection::creatorNetworkError()
{
    // Listening and closing again yields a port number on which nothing answers, so the request
    // fails at the network level.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    OmConnectionCreator creator(recordFor(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))), nullptr);
    QSignalSpy errorSpy(&creator, &OmConnectionCreator::errorChanged);
    QSignalSpy aborted(&creator, &OmConnectionCreator::aborted);
    creator.create();
    QTRY_COMPARE(errorSpy.count(), 1);
    QCOMPARE(creator.error(), OmConnectionCreator::NetworkError);
    QCOMPARE(creator.state(), OmConnectionCreator::Idle);
    QVERIFY(creator.retryTimer()->isActive());
    // The wait may vary by a fifth either way: a nominal 1000 ms would allow 800 to 1200.
    QVERIFY(creator.retryTimer()->interval() >= Backoff::Session.firstMs * 4 / 5);
    QVERIFY(creator.retryTimer()->interval() <= Backoff::Session.firstMs * 6 / 5);

    // An early create() starts at once and keeps the last error until the answer.
    creator.create();
    QCOMPARE(creator.state(), OmConnectionCreator::Requesting);
    QVERIFY(!creator.retryTimer()->isActive());
    // Aborting a running request reports it before abort() returns and clears the error left by
    // the failed attempt. A second abort() in Idle emits nothing, so the count stays at 1.
    creator.abort();
    QCOMPARE(aborted.count(), 1);
    QCOMPARE(creator.state(), OmConnectionCreator::Idle);
    QCOMPARE(creator.error(), OmConnectionCreator::NoError);
    creator.abort();
    QCOMPARE(aborted.count(), 1);
}

void TestConnection::creatorRedirects_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("followed");
    QTest::newRow("same host, other port") << "http://127.0.0.1:%1/api/" << true;
    QTest::newRow("other host") << "http://localhost:%1/api/" << false;
}

void TestConnection::creatorRedirects()
{
    QFETCH(QString, location);
    QFETCH(bool, followed);
    FakeHttpServer first;
    FakeHttpServer second;
    QVERIFY(first.listen());
    QVERIFY(second.listen());
    // This server offers v1, so a V1Connection at the end shows that its answer was the one used.
    second.route("GET", QStringLiteral("/api/"), 200, "{\"versions\":{\"v1\":{}}}");
    first.route("GET", QStringLiteral("/api/"), 200, "{\"versions\":{\"legacy\":{}}}");
    FakeReply redirect;
    redirect.status = 302;
    redirect.headers.append({"Location", location.arg(second.port()).toLatin1()});
    first.route("GET", QStringLiteral("/api/"), redirect);

    OmConnectionCreator creator(recordFor(first.url()), nullptr);
    QSignalSpy stateSpy(&creator, &OmConnectionCreator::stateChanged);
    QSignalSpy created(&creator, &OmConnectionCreator::created);
    creator.create();
    if (!followed) {
        QTRY_COMPARE(creator.error(), OmConnectionCreator::UnexpectedReply);
        QCOMPARE(second.requests().size(), 0);
        QCOMPARE(created.count(), 0);
        return;
    }
    // Two changes mark the pause between the rounds: the creator is back in Idle without an error,
    // and the retry timer holds the short redirect delay instead of a back-off wait.
    QTRY_COMPARE(stateSpy.count(), 2);
    QCOMPARE(states(stateSpy), (QList<int>{1, 0}));
    QCOMPARE(creator.error(), OmConnectionCreator::NoError);
    QCOMPARE(creator.retryTimer()->interval(), OmConnectionCreator::RedirectDelayMs);
    QTRY_COMPARE(created.count(), 1);
    QCOMPARE(states(stateSpy), (QList<int>{1, 0, 1, 2}));
    // The created connection's record has the new port, so it goes straight to the server
    // redirected to.
    QCOMPARE(creator.connection()->server().url().port(), int(second.port()));
    QVERIFY(qobject_cast<V1Connection *>(creator.connection()));
}

void TestConnection::creatorRedirectBounds()
{
    static const FakeCertificate certificate = FakeCertificate::generate();
    FakeHttpServer secure;
    QVERIFY(secure.listen(certificate.certificate, certificate.key));
    FakeHttpServer plain;
    QVERIFY(plain.listen());
    plain.route("GET", QStringLiteral("/api/"), 200, "{\"versions\":{\"v1\":{}}}");
    FakeReply down;
    down.status = 301;
    down.headers.append({"Location", plain.url().toString().toLatin1() + "/api/"});
    secure.route("GET", QStringLiteral("/api/"), down);

    // Never from https down to http.
    OmConnectionCreator creator(recordFor(secure.url()), nullptr);
    QSignalSpy tls(&creator, &OmConnectionCreator::sslErrors);
    // The errors have to be ignored inside the signal's handler, while the handshake waits for it.
    // Otherwise the request would fail there and the redirect would never be seen.
    connect(&creator, &OmConnectionCreator::sslErrors, &creator,
            [](QNetworkReply *reply, const QList<QSslError> &) { reply->ignoreSslErrors(); });
    creator.create();
    QTRY_COMPARE_WITH_TIMEOUT(creator.error(), OmConnectionCreator::UnexpectedReply, 10000);
    QVERIFY(tls.count() >= 1);
    QCOMPARE(plain.requests().size(), 0);

    // A redirect loop ends after a few rounds.
    FakeHttpServer loop;
    QVERIFY(loop.listen());
    FakeReply again;
    again.status = 302;
    // A relative location is resolved against the requested URL, so the server sends the creator
    // back to itself.
    again.headers.append(qMakePair(QByteArray("Location"), QByteArray("/api/")));
    loop.route("GET", QStringLiteral("/api/"), again);
    OmConnectionCreator looping(recordFor(loop.url()), nullptr);
    looping.create();
    QTRY_COMPARE_WITH_TIMEOUT(looping.error(), OmConnectionCreator::UnexpectedReply, 5000);
    // The first request comes on top of the followed redirects: with a limit of 3, the fourth
    // answer would be the one refused.
    QCOMPARE(loop.requests().size(), OmConnectionCreator::MaxRedirects + 1);
}

void TestConnection::creatorTrustQuestion_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("refused") << false;
}

// The probe is the first contact with a server: an accepted chain goes on to the connection, a
// refused one ends the probe, and nothing is asked again.
void TestConnection::creatorTrustQuestion()
{
    QFETCH(bool, accept);
    const FakeCertificate certificate = FakeCertificate::generate();
    FakeHttpServer server;
    QVERIFY(server.listen(certificate.certificate, certificate.key));
    server.route("GET", QStringLiteral("/api/"), 200, "{\"versions\":{\"v1\":{}}}");
    LogCapture log;
    OmConnectionCreator creator(recordFor(server.url()), nullptr);
    TrustQuestion question(&creator, 1000, accept);
    QSignalSpy created(&creator, &OmConnectionCreator::created);
    QSignalSpy errors(&creator, &OmConnectionCreator::errorChanged);
    creator.create();

    if (accept) {
        QTRY_COMPARE_WITH_TIMEOUT(created.count(), 1, 10000);
        QVERIFY(qobject_cast<V1Connection *>(creator.connection()));
        // The accepted probe continues on the same request; it is not sent a second time.
        QCOMPARE(server.requests().size(), 1);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(creator.state(), OmConnectionCreator::Idle, 10000);
        QVERIFY(!creator.retryTimer()->isActive());
        // Waits past the longest second back-off wait plus a second, so that a retry wrongly
        // scheduled would show up in the checks below. A nominal 2000 ms would give 2400 + 1000 =
        // 3400 ms.
        QTest::qWait(Backoff::nominalMs(Backoff::Session, 2) * 6 / 5 + 1000);
        QCOMPARE(creator.state(), OmConnectionCreator::Idle);
        QCOMPARE(created.count(), 0);
        // The refusal ends the TLS handshake, so no HTTP request reaches the server.
        QCOMPARE(server.requests().size(), 0);
        QCOMPARE(LogCapture::count(QStringLiteral("[probe] Certificate chain not accepted.")), 1);
    }
    // A refused certificate is not reported as an error either; the log line and the return to
    // Idle are what shows it.
    QCOMPARE(errors.count(), 0);
    QCOMPARE(question.questions, 1);
    QCOMPARE(question.nested, 0);
    QCOMPARE(question.lostAnswers, 0);
}

// A probe answer past the bound is refused before it is read, once: a server that sends one
// would send it again.
void TestConnection::creatorRefusesLargeAnswer()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    FakeReply huge;
    huge.body = "{\"versions\":{\"v1\":{}}}";
    // The body itself is short and would be a valid v1 answer. The announced length, one byte over
    // the bound, is what has to cause the refusal.
    huge.announcedLength = ServerReply::MaxAnswerBytes + 1;
    server.route("GET", QStringLiteral("/api/"), huge);
    LogCapture log;
    OmConnectionCreator creator(recordFor(server.url()), nullptr);
    QSignalSpy created(&creator, &OmConnectionCreator::created);
    creator.create();
    QTRY_COMPARE(creator.error(), OmConnectionCreator::UnexpectedReply);
    QCOMPARE(creator.state(), OmConnectionCreator::Idle);
    QVERIFY(!creator.retryTimer()->isActive());
    QCOMPARE(created.count(), 0);
    QCOMPARE(LogCapture::count(ServerReply::tooLargeText()), 1);
}
