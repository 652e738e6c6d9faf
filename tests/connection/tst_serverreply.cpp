#include "tst_connection.h"

#include "connection/serverreply.h"
#include "connection/v1connection.h"
#include "localserver/fakehttpserver.h"
#include "longanswerserver.h"
#include "trickleanswerserver.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTest>

namespace {

constexpr qint64 MiB = 1024 * 1024;

OmServer recordOf(const LongAnswerServer &server)
{
    OmServer record;
    record.setName(QStringLiteral("long"));
    record.setUrl(server.url(QStringLiteral("/")));
    return record;
}

// An answer read the one way every collection reads them, from a real HTTP exchange.
ServerReply::Answer exchange(FakeHttpServer &server, QNetworkAccessManager &manager, int status,
                             const QByteArray &body, int expectedStatus)
{
    server.route("GET", QStringLiteral("/answer"), status, body);
    QUrl url = server.url();
    url.setPath(QStringLiteral("/answer"));
    QNetworkReply *reply = manager.get(QNetworkRequest(url));
    ServerReply::Answer answer;
    bool called = false;
    ServerReply::whenFinished(reply, &server, [&](const ServerReply::Answer &a) {
        answer = a;
        called = true;
    }, expectedStatus);
    if (!QTest::qWaitFor([&] { return called; }, 5000))
        answer.error = QStringLiteral("no answer");
    return answer;
}

} // namespace

void TestConnection::serverReplyAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<QString>("error");

    QTest::newRow("any success") << 204 << QByteArray() << 0 << "";
    QTest::newRow("expected status") << 201 << QByteArray("{\"id\":1}") << 201 << "";
    // A success the caller did not ask for is not the write it asked for.
    QTest::newRow("other success") << 200 << QByteArray("{}") << 201
                                   << "The server answered with status 200.";
    QTest::newRow("server's text") << 409 << QByteArray("{\"error\":\"Name taken\"}") << 0 << "Name taken";
    // An "error" that is no readable text must not read as success.
    QTest::newRow("empty error member") << 500 << QByteArray("{\"error\":\"\"}") << 0
                                        << "Internal Server Error";
    QTest::newRow("non-string error member") << 400 << QByteArray("{\"error\":42}") << 0 << "Bad Request";
    QTest::newRow("reason phrase") << 410 << QByteArray("<html>gone</html>") << 0 << "Gone";
    // A bare "Not Found" does not tell the operator what is missing; the server's own text does.
    QTest::newRow("not found names the path") << 404 << QByteArray("<html>gone</html>") << 0
                                              << "The server does not offer /answer (HTTP 404).";
    QTest::newRow("not found with the server's text")
        << 404 << QByteArray("{\"error\":\"No camera 7\"}") << 0 << "No camera 7";
}

void TestConnection::serverReplyAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, expectedStatus);
    QFETCH(QString, error);

    FakeHttpServer server;
    QVERIFY(server.listen());
    QNetworkAccessManager manager;
    const ServerReply::Answer answer = exchange(server, manager, status, body, expectedStatus);
    QCOMPARE(answer.error, error);
    QCOMPARE(answer.ok(), error.isEmpty());
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.body, body);
}

void TestConnection::serverReplyCallerGone()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    FakeReply slow;
    slow.delayMs = 200;
    server.route("GET", QStringLiteral("/slow"), slow);
    QUrl url = server.url();
    url.setPath(QStringLiteral("/slow"));

    QNetworkAccessManager manager;
    QPointer<QNetworkReply> reply = manager.get(QNetworkRequest(url));
    auto *caller = new QObject;
    bool called = false;
    ServerReply::whenFinished(reply, caller, [&](const ServerReply::Answer &) { called = true; });
    delete caller;

    // The reply is released although nobody is left to hear it, and nobody is called.
    QTRY_VERIFY_WITH_TIMEOUT(reply.isNull(), 5000);
    QVERIFY(!called);

    // A refused request is answered later, never after its caller has gone.
    auto *owner = new QObject;
    auto *context = new QObject;
    int answers = 0;
    ServerReply::answerLater(owner, context, [&] { ++answers; });
    ServerReply::answerLater(owner, owner, [&] { ++answers; });
    QCOMPARE(answers, 0);
    delete context;
    QTRY_COMPARE(answers, 1);
    delete owner;
}

void TestConnection::serverReplyHidesCredentials_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reason");

    // A server restarting; a reason phrase left empty, as every answer over HTTP/2 has it.
    QTest::newRow("503") << 503 << QByteArray("Service Unavailable");
    QTest::newRow("500 without reason") << 500 << QByteArray();
    QTest::newRow("502 without reason") << 502 << QByteArray();
}

// A failed request whose URL carries the authentication (user information and the query items
// of the URLs handed to the viewer, the reports and the searches): its text names the request
// without them.
void TestConnection::serverReplyHidesCredentials()
{
    QFETCH(int, status);
    QFETCH(QByteArray, reason);

    FakeHttpServer server;
    QVERIFY(server.listen());
    FakeReply failure;
    failure.status = status;
    failure.reason = reason;
    server.route("GET", QStringLiteral("/api/v1.1/snapshots/7/report"), failure);
    QUrl url = server.url(QStringLiteral("oper ator"), QStringLiteral("pass word"));
    url.setPath(QStringLiteral("/api/v1.1/snapshots/7/report"));
    url.setQuery(QStringLiteral("_username=oper%20ator&_password=d1g%2Bst%3D&_nonce=n0nce"));
    url.setFragment(QStringLiteral("frag"));

    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(url));
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000));
    const ServerReply::Answer answer = ServerReply::read(reply);
    const QString network = ServerReply::networkErrorText(reply);
    delete reply;

    QVERIFY(!answer.ok());
    for (const QString &text : {answer.error, network}) {
        for (const char *secret : {"oper", "pass", "word", "_username", "_password", "d1g", "n0nce", "?",
                                   "frag"})
            QVERIFY2(!text.contains(QLatin1String(secret)), qPrintable(text));
    }
    // What failed is still named.
    QVERIFY2(network.contains(QLatin1String("/api/v1.1/snapshots/7/report")), qPrintable(network));
    if (!reason.isEmpty())
        QCOMPARE(answer.error, QString::fromLatin1(reason));
    else
        QCOMPARE(answer.error, network);
}

void TestConnection::serverReplyBound_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<bool>("refused");

    const qint64 bound = ServerReply::MaxAnswerBytes;
    QTest::newRow("announced past the bound") << bound + 1 << true << true;
    QTest::newRow("sent past the bound without a length") << bound + 32 * MiB << false << true;
    QTest::newRow("announced within") << 8 * MiB << true << false;
    QTest::newRow("sent within without a length") << 8 * MiB << false << false;
}

// Every request of a connection is bounded: an answer past the bound is cut where it passes it,
// so that the client never holds more of it, and reads as failed with a text that says why.
void TestConnection::serverReplyBound()
{
    QFETCH(qint64, total);
    QFETCH(bool, announced);
    QFETCH(bool, refused);

    LongAnswerServer server(total, announced);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    V1Connection connection(recordOf(server), nullptr);
    QNetworkReply *reply = connection.get("/api/v1/cameras");
    QVERIFY(reply);
    ServerReply::Answer answer;
    bool called = false;
    ServerReply::whenFinished(reply, &connection, [&](const ServerReply::Answer &a) {
        answer = a;
        called = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(called, 60000);
    if (!refused) {
        QCOMPARE(answer.error, QString());
        QCOMPARE(answer.body.size(), total);
        return;
    }
    QCOMPARE(answer.error, ServerReply::tooLargeText());
    QVERIFY2(answer.error.contains(QLatin1String("64 MiB")), qPrintable(answer.error));
    QVERIFY(answer.body.isEmpty());
}

// A download goes into its file as it comes: the bound of what is read into memory is lifted
// for it.
void TestConnection::serverReplyUnbound()
{
    const qint64 total = ServerReply::MaxAnswerBytes + 8 * MiB;
    LongAnswerServer server(total, false);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    V1Connection connection(recordOf(server), nullptr);
    std::unique_ptr<QNetworkReply> reply(connection.get("/download"));
    QVERIFY(reply);
    ServerReply::unbound(reply.get());
    qint64 received = 0;
    connect(reply.get(), &QNetworkReply::readyRead, reply.get(),
            [&] { received += reply->readAll().size(); });
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 60000);
    received += reply->readAll().size();
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QVERIFY(!ServerReply::isTooLarge(reply.get()));
    QCOMPARE(received, total);
}

void TestConnection::serverReplyStalled_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("piece");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<qint64>("quietAfter");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<QString>("error");

    QTest::newRow("a byte every 50 ms")
        << qint64(1000000) << qint64(1) << 50 << qint64(-1) << false << ServerReply::stalledText();
    QTest::newRow("quiet in the middle")
        << qint64(1000000) << qint64(4096) << 10 << qint64(65536) << false << ServerReply::stalledText();
    // Slow but steady: 32 KiB a second, past one window of the watch.
    QTest::newRow("slow but steady")
        << qint64(17 * 32 * 1024) << qint64(32 * 1024) << 1000 << qint64(-1) << false << QString();
    // The status line said "OK": a body cut short after it reads as the network layer tells it.
    QTest::newRow("cut short after its status")
        << qint64(1000000) << qint64(4096) << 10 << qint64(8192) << true << QStringLiteral("closed");
}

// Every request of a connection gives up an answer whose body stops coming: a server that
// trickles its lists held every connection the client opens to it, and the next login waited
// behind them for minutes.
void TestConnection::serverReplyStalled()
{
    QFETCH(qint64, total);
    QFETCH(qint64, piece);
    QFETCH(int, intervalMs);
    QFETCH(qint64, quietAfter);
    QFETCH(bool, closeAfter);
    QFETCH(QString, error);

    TrickleAnswerServer server({total, piece, intervalMs, quietAfter, closeAfter});
    QVERIFY(server.listen(QHostAddress::LocalHost));
    OmServer record;
    record.setName(QStringLiteral("trickle"));
    record.setUrl(server.url(QStringLiteral("/")));
    V1Connection connection(record, nullptr);
    QNetworkReply *reply = connection.get("/api/v1/cameras");
    QVERIFY(reply);
    ServerReply::Answer answer;
    bool called = false;
    QElapsedTimer clock;
    clock.start();
    ServerReply::whenFinished(reply, &connection, [&](const ServerReply::Answer &a) {
        answer = a;
        called = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(called, 3 * ServerReply::StallWindowMs + 30000);
    if (error.isEmpty()) {
        QCOMPARE(answer.error, QString());
        QCOMPARE(answer.body.size(), total);
        return;
    }
    QVERIFY(!answer.ok());
    if (error == ServerReply::stalledText()) {
        QCOMPARE(answer.error, error);
        QVERIFY(answer.body.isEmpty());
        // Given up after its first quiet window, not at the end of a trickle of minutes.
        QVERIFY2(clock.elapsed() < 2 * ServerReply::StallWindowMs + 5000,
                 qPrintable(QString::number(clock.elapsed())));
    } else {
        QVERIFY2(answer.error.contains(error, Qt::CaseInsensitive), qPrintable(answer.error));
        QVERIFY2(answer.error != QLatin1String("OK"), qPrintable(answer.error));
    }
}
