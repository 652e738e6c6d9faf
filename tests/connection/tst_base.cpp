/*
 * Exercises the connection base class through the stub: start values, texts, signals, version
 * comparison, a master's node list, trusted certificates, the registry of attached objects and the
 * screen login. Tests on objects alone read the stub's call counters and signal spies right after
 * a call. The login tests instead route answers on a local HTTP server and wait for the result, as
 * replies arrive through the event loop. Nodes are made with the master as parent and enter its
 * list through mergeNodes().
 */
#include "tst_connection.h"

#include "connection/omconnection.h"
#include "fakecertificate.h"
#include "localserver/fakehttpserver.h"
#include "stubconnection.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

namespace {

OmServer makeServer(const QString &name, const QUrl &url = QUrl(QStringLiteral("http://127.0.0.1:1/")))
{
    OmServer server;
    server.setName(name);
    server.setUrl(url);
    return server;
}

// The master owns the node as its parent. The id must be set before merging, because a fresh
// connection has id 0, which stands for the master itself in lookups.
StubConnection *makeNode(StubConnection *master, int id, const QString &name)
{
    auto *node = new StubConnection(makeServer(name), master);
    node->setMaster(master);
    node->setNodeId(id);
    return node;
}

} // namespace

// Kept out of the anonymous namespace because the registry key comes from the mangled type name,
// which would otherwise contain the namespace too.
class RegistryThing : public QObject
{
};

void TestConnection::freshConnection()
{
    const OmServer server = makeServer(QStringLiteral("alpha"));
    StubConnection c(server);
    QCOMPARE(c.state(), OmConnection::Unconnected);
    QCOMPARE(c.error(), OmConnection::NoError);
    QVERIFY(!c.hasError());
    QCOMPARE(c.screenId(), -1);
    QCOMPARE(c.mode(), 0);
    QCOMPARE(c.nodeId(), 0);
    QVERIFY(c.isMaster());
    // With no master above it, a connection is its own root.
    QCOMPARE(c.rootId(), server.id());
    // Both offsets start at -1, not 0, so tests that compare times set the offset themselves.
    QCOMPARE(c.serverTimeOffset(), -1);
    QCOMPARE(c.firstServerTimeOffset(), -1);
    QCOMPARE(c.timeZone(), QTimeZone::utc());
    QVERIFY(c.trustedCertificates().isEmpty());
    QVERIFY(c.authQuery().isEmpty());
    QVERIFY(!c.exports() && !c.snapshots() && !c.protects() && !c.regExps() && !c.selections());
}

// The values are plain integers, so reordering either enum breaks a row. The numbers 9 and 7 lie
// outside the named values and must reach the fallback text instead of failing.
void TestConnection::enumTexts_data()
{
    QTest::addColumn<bool>("isState");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("unconnected") << true << 0 << "Unconnected";
    QTest::newRow("connecting") << true << 1 << "Connecting";
    QTest::newRow("connected") << true << 2 << "Connected";
    QTest::newRow("disconnected") << true << 3 << "Disconnected";
    QTest::newRow("state 9") << true << 9 << "Unknown state";
    QTest::newRow("no error") << false << 0 << "No Error";
    QTest::newRow("host") << false << 1 << "Host not found";
    QTest::newRow("http") << false << 2 << "The HTTP server of the remote host seems to be down";
    QTest::newRow("video") << false << 3 << "The video server of the remote host seems to be down";
    QTest::newRow("auth") << false << 4 << "Bad username or password";
    QTest::newRow("version") << false << 5 << "Unsupported server version";
    QTest::newRow("error 7") << false << 7 << "Unknown error";
}

void TestConnection::enumTexts()
{
    QFETCH(bool, isState);
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(isState ? OmConnection::stateText(value) : OmConnection::errorText(value), text);
}

void TestConnection::errorAndStateSignals()
{
    StubConnection c(makeServer(QStringLiteral("alpha")));
    QSignalSpy errors(&c, qOverload<OmConnection::Error>(&OmConnection::error));
    QSignalSpy states(&c, &OmConnection::stateChanged);

    // A fresh connection already has NoError, and setting the current error again emits nothing;
    // for the same reason the two HttpServerError calls below give one signal.
    c.setError(OmConnection::NoError);
    QCOMPARE(errors.count(), 0);
    c.setError(OmConnection::HttpServerError);
    c.setError(OmConnection::HttpServerError);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(c.errorString(), QStringLiteral("The HTTP server of the remote host seems to be down"));

    // With false as second argument the state changes silently.
    c.setState(OmConnection::Connected, false);
    QCOMPARE(c.state(), OmConnection::Connected);
    QCOMPARE(states.count(), 0);
    c.setState(OmConnection::Disconnected);
    QCOMPARE(states.count(), 1);
    QCOMPARE(states.at(0).at(0).value<OmConnection::State>(), OmConnection::Disconnected);

    // The screen id reconnects only a connected session.
    c.setStateField(OmConnection::Connecting);
    c.setScreenId(4);
    QCOMPARE(c.screenId(), 4);
    QCOMPARE(c.disconnectCalls, 0);
    c.setStateField(OmConnection::Connected);
    // Connected this time, so the new id costs exactly one disconnect and one connect, which makes
    // the session start again with it.
    c.setScreenId(5);
    QCOMPARE(c.disconnectCalls, 1);
    QCOMPARE(c.connectCalls, 1);
}

// A version number is major times 10000 plus minor times 100 plus patch, so "12.2.0" is 120200. In
// the "minor above" row "12.2.99" becomes 120299, one less than 120300, hence 1. The result is the
// sign of number minus text.
void TestConnection::versionCompare_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::newRow("equal") << 120200 << "12.2.0" << 0;
    QTest::newRow("patch below") << 120199 << "12.2.0" << -1;
    QTest::newRow("minor above") << 120300 << "12.2.99" << 1;
    QTest::newRow("major below") << 110003 << "13.0.0" << -1;
    QTest::newRow("lower bound") << 110003 << "11.0.3" << 0;
    QTest::newRow("under lower bound") << 110002 << "11.0.3" << -1;
    QTest::newRow("upper bound") << 130000 << "13.0.0" << 0;
    QTest::newRow("just under upper") << 129999 << "13.0.0" << -1;
}

void TestConnection::versionCompare()
{
    QFETCH(int, version);
    QFETCH(QString, text);
    QFETCH(int, result);
    QCOMPARE(compareVersion(version, text), result);
    // The two helpers must agree with the comparison at the boundary: an equal version counts as
    // at least, not as below.
    QCOMPARE(versionAtLeast(version, text), result >= 0);
    QCOMPARE(versionBelow(version, text), result < 0);
}

void TestConnection::nodeLists()
{
    StubConnection master(makeServer(QStringLiteral("master")));
    StubConnection *node2 = makeNode(&master, 2, QStringLiteral("two"));
    StubConnection *node5 = makeNode(&master, 5, QStringLiteral("five"));
    master.mergeNodes({node2, node5});

    // The master comes first, then its nodes in merge order, and a node gives the same list as its
    // master.
    const OmConnectionList expected{&master, node2, node5};
    QCOMPARE(master.connections(), expected);
    QCOMPARE(node5->connections(), expected);
    QCOMPARE(node5->nodeConnection(0), &master);
    QCOMPARE(node5->nodeConnection(2), node2);
    // An unknown id gives a null connection and a null server record, so callers have to check
    // before use.
    QCOMPARE(master.nodeConnection(3), nullptr);
    QVERIFY(master.nodeServer(3).isNull());
    QCOMPARE(master.nodeServer(5).name(), QStringLiteral("five"));
    QCOMPARE(node2->rootId(), master.server().id());
    QVERIFY(!node2->isMaster());

    // Never merged, only listed by hand; the master still deletes it as its child. With the same
    // node in the list twice, the search returns the first index, 2.
    StubConnection *dup = makeNode(&master, 3, QStringLiteral("dup"));
    const OmConnectionList list{&master, node2, dup, dup};
    QCOMPARE(indexOfNode(list, 3), 2);
    QVERIFY(containsNode(list, 0));
    QCOMPARE(findNode(list, 7), nullptr);
    QCOMPARE(indexOfNode(OmConnectionList(), 0), -1);
}

// Nodes are matched by id. A known id with an equal record keeps the old object and drops the
// candidate, a changed record is passed to the old object, a new id is added and connected, and an
// id that is absent from the new list is removed.
void TestConnection::mergeNodes()
{
    StubConnection master(makeServer(QStringLiteral("master")));
    StubConnection *node2 = makeNode(&master, 2, QStringLiteral("two"));
    StubConnection *node3 = makeNode(&master, 3, QStringLiteral("three"));
    master.mergeNodes({node2, node3});
    QCOMPARE(node2->connectCalls, 1);

    QSignalSpy removed(&master, &OmConnection::nodesRemoved);
    QSignalSpy updated(&master, &OmConnection::nodesUpdated);
    QSignalSpy added(&master, &OmConnection::nodesAdded);

    // Built from node 2's own record, so the two compare equal and nothing counts as updated.
    auto *same2 = new StubConnection(node2->server(), &master);
    same2->setNodeId(2);
    QPointer<StubConnection> candidate2(same2);
    StubConnection *candidate5 = makeNode(&master, 5, QStringLiteral("five"));
    QPointer<StubConnection> gone3(node3);
    master.mergeNodes({same2, candidate5});

    // The spare candidate is gone when the merge returns, so a caller must not use the pointers it
    // passed in afterwards.
    QVERIFY(!candidate2);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).value<OmConnectionList>(), OmConnectionList{node3});
    QCOMPARE(updated.count(), 0);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).value<OmConnectionList>(), OmConnectionList{candidate5});
    QCOMPARE(candidate5->connectCalls, 1);
    QCOMPARE(candidate5->master(), &master);
    QCOMPARE(master.nodes(), (OmConnectionList{node2, candidate5}));
    // A removed node may outlive the call, so this check lets the event loop run until it is
    // deleted.
    QTRY_VERIFY(!gone3);

    // A changed record is handed to the kept node, which reconnects.
    OmServer changed = node2->server();
    changed.setUrl(QUrl(QStringLiteral("http://127.0.0.9:81/")));
    auto *changed2 = new StubConnection(changed, &master);
    changed2->setNodeId(2);
    // Node 5 has to be passed again, unchanged, or the merge would remove it.
    auto *kept5 = new StubConnection(candidate5->server(), &master);
    kept5->setNodeId(5);
    // Gives the node a session that the changed record has to end.
    node2->setStateField(OmConnection::Connected);
    master.mergeNodes({changed2, kept5});
    QCOMPARE(updated.count(), 1);
    QCOMPARE(updated.at(0).at(0).value<OmConnectionList>(), OmConnectionList{node2});
    QCOMPARE(node2->server().url(), changed.url());
    QCOMPARE(node2->disconnectCalls, 1);
    QCOMPARE(added.count(), 1);

    // An empty list removes both remaining nodes with a single signal, taking the count from 1 to
    // 2.
    master.mergeNodes({});
    QCOMPARE(removed.count(), 2);
    QVERIFY(master.nodes().isEmpty());
}

// The name picks the connection: a call on the master with "two" stores the chain at that node
// alone. The chain for "unknown" contains both certificates, so it would show up if it replaced
// either list.
void TestConnection::trustedCertificatesByName()
{
    const FakeCertificate a = FakeCertificate::generate();
    const FakeCertificate b = FakeCertificate::generate();
    StubConnection master(makeServer(QStringLiteral("master")));
    StubConnection *node = makeNode(&master, 2, QStringLiteral("two"));
    master.mergeNodes({node});

    master.setTrustedCertificates({a.certificate}, QStringLiteral("master"));
    master.setTrustedCertificates({b.certificate}, QStringLiteral("two"));
    master.setTrustedCertificates({a.certificate, b.certificate}, QStringLiteral("unknown"));
    QCOMPARE(master.trustedCertificates(), QList<QSslCertificate>{a.certificate});
    QCOMPARE(node->trustedCertificates(), QList<QSslCertificate>{b.certificate});
}

// A reply aborted (by its time-out) while its handshake was under way may still report its TLS
// errors: nobody is asked about it, since the question's event loop would delete the reply under
// the network layer that reports them.
void TestConnection::noTrustQuestionForAnEndedReply()
{
    StubConnection c(makeServer(QStringLiteral("alpha")));
    QSignalSpy asked(&c, &OmConnection::sslErrors);
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(QStringLiteral("https://127.0.0.1:1/"))));
    // Aborting finishes the reply at once, before the event loop has run.
    reply->abort();
    QVERIFY(reply->isFinished());
    // Called by hand to play the late report of the network layer; the finished reply must be
    // recognised before the signal is emitted.
    c.onReplySslErrors(reply, {QSslError(QSslError::SelfSignedCertificate)});
    QCOMPARE(asked.count(), 0);
    delete reply;
}

void TestConnection::registryReplacesAndDeletes()
{
    StubConnection c(makeServer(QStringLiteral("alpha")));
    // The key is the mangled name of the pointer type: P for pointer, 13 for the length of the
    // name, then the name.
    QCOMPARE(OmConnection::collectionKey<RegistryThing>(), QStringLiteral("P13RegistryThing"));

    QPointer<RegistryThing> first = new RegistryThing;
    c.setCollection(first.data());
    QCOMPARE(c.collection<RegistryThing>(), first.data());
    auto *second = new RegistryThing;
    // The replaced object is deleted within the call, so pointers to it must not be kept across
    // setCollection().
    c.setCollection(second);
    QVERIFY(!first);
    QCOMPARE(c.collection<RegistryThing>(), second);
    // Types that were never registered give null.
    QCOMPARE(c.collectionObject(QStringLiteral("P9OmCameras")), nullptr);
    QCOMPARE(c.collection<QTimer>(), nullptr);
    // The object goes before the connection, whose destruction must not delete it a second time.
    delete second;
}

// The session id is the text between the first equals sign and the semicolon, whatever the cookie
// is called. Success without a cookie still calls the callback once, with an empty id, which is
// why that row expects a list of one empty string; a refusal expects an empty list.
void TestConnection::startScreenAuthCookie_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("cookie");
    QTest::addColumn<QStringList>("sessions");
    QTest::newRow("cookie") << 200 << QByteArray("PHPSESSID=abc123; path=/") << QStringList{"abc123"};
    QTest::newRow("other name") << 200 << QByteArray("SID=xyz") << QStringList{"xyz"};
    QTest::newRow("no cookie") << 200 << QByteArray() << QStringList{QString()};
    QTest::newRow("refused") << 403 << QByteArray("PHPSESSID=abc") << QStringList{};
}

void TestConnection::startScreenAuthCookie()
{
    QFETCH(int, status);
    QFETCH(QByteArray, cookie);
    QFETCH(QStringList, sessions);
    FakeHttpServer server;
    QVERIFY(server.listen());
    FakeReply reply;
    reply.status = status;
    if (!cookie.isEmpty())
        reply.headers.append({"Set-Cookie", cookie});
    server.route("GET", QStringLiteral("/start.php"), reply);

    StubConnection c(makeServer(QStringLiteral("wall"), server.url()));
    c.setMode(1);
    // Not connected, so setScreenId() stores the id without starting a reconnect.
    c.setStateField(OmConnection::Connecting);
    c.setScreenId(7);
    c.startScreenAuth();
    QTRY_COMPARE(server.count(QStringLiteral("/start.php")), 1);
    QCOMPARE(server.requests().first().query, QByteArray("id=7"));
    QTRY_COMPARE(c.startSessions, sessions);
}

// User and password must both be found in the page; one alone changes nothing.
void TestConnection::continueScreenAuth_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("applied");
    QTest::newRow("both") << QByteArray("x.user = \"wall-user\";\nx.pass = \"0123abcd\";\n") << true;
    QTest::newRow("no pass") << QByteArray("x.user = \"wall-user\";\n") << false;
    QTest::newRow("neither") << QByteArray("<html></html>") << false;
}

void TestConnection::continueScreenAuth()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, applied);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.route("GET", QStringLiteral("/screens/login.php"), 200, body);

    StubConnection master(makeServer(QStringLiteral("wall"), server.url()));
    StubConnection *node = makeNode(&master, 2, QStringLiteral("two"));
    master.mergeNodes({node});
    // Merging has already called connect on the node, which left it in Connecting and counted one
    // call. The state is reset and the count noted so that only the effect of the login is
    // measured.
    node->setStateField(OmConnection::Unconnected);
    const int connects = node->connectCalls;
    const OmServer before = master.server();

    master.continueScreenAuth();
    QTRY_COMPARE(server.count(QStringLiteral("/screens/login.php")), 1);
    if (applied) {
        // The wait is for the reply to be handled, as the request is counted earlier. The page's
        // password is taken as a hash already and is not hashed again.
        QTRY_COMPARE(node->server().url().userName(), QStringLiteral("wall-user"));
        QCOMPARE(node->server().passwordHash(), QStringLiteral("0123abcd"));
        QCOMPARE(node->connectCalls, connects + 1);
    } else {
        // There is no change to wait for here, so the reply gets 50 ms to be handled.
        QTest::qWait(50);
        QCOMPARE(node->connectCalls, connects);
        QVERIFY(node->server().passHash().isEmpty());
    }
    // The credentials go to the nodes only; the master keeps its own record.
    QVERIFY(master.server() == before);
}

void TestConnection::queryItemsAreEncoded()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.route("GET", QStringLiteral("/login/check.php"), 200);

    // Each special character would damage an unencoded query: the ampersand splits items, the hash
    // sign ends the query, the plus may turn into a space and "%41" would decode to "A".
    OmServer record = makeServer(QStringLiteral("alpha"), server.url(QStringLiteral("a&b=c #d+%41"), QStringLiteral("secret")));
    StubConnection c(record);
    c.startScreenClusterAuth();
    QTRY_COMPARE(server.count(QStringLiteral("/login/check.php")), 1);
    const FakeRequest request = server.requests().first();
    QCOMPARE(request.queryItem(QStringLiteral("login")), QStringLiteral("a&b=c #d+%41"));
    QCOMPARE(request.queryItem(QStringLiteral("passwd")), record.passwordHash());
    // One ampersand means two items, so the one in the user name was encoded.
    QCOMPARE(request.query.count('&'), 1);
    QTRY_COMPARE(c.startSessions.size(), 1);
}
