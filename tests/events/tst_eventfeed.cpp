#include "eventsuites.h"

#include "events/eventfeedsocket.h"
#include "fakecertificate.h"
#include "fakeconnection.h"
#include "fakewscontrolpeer.h"

#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebSocket>
#include <QtTest>

#include <memory>

namespace {

QNetworkRequest feedRequest(const QString &scheme, quint16 port)
{
    QNetworkRequest request(QUrl(QStringLiteral("%1://127.0.0.1:%2/live/cam42/sd").arg(scheme).arg(port)));
    request.setRawHeader("Authorization", "Basic b3BlcmF0b3I6c2VjcmV0");
    return request;
}

} // namespace

class TestEventFeed : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void messagesBecomeEvents();
    void keepAlivePingsAndReopens();
    void slowHandshakeIsLeftToFinish();
    void messageBound();
    void tlsErrorsIgnoredOnlyForTheAcceptedChain_data();
    void tlsErrorsIgnoredOnlyForTheAcceptedChain();

private:
    std::unique_ptr<FakeConnection> m_connection;
};

void TestEventFeed::init()
{
    OmServer server;
    server.setName(QStringLiteral("Srv"));
    m_connection = std::make_unique<FakeConnection>(server);
}

void TestEventFeed::messagesBecomeEvents()
{
    FakeWsControlPeer peer;
    QVERIFY(peer.listen());
    EventFeedSocket feed;
    QSignalSpy events(&feed, &EventFeedSocket::eventReceived);
    // The live service announces its HTTP address.
    feed.open(feedRequest("http", peer.port()), m_connection.get());
    QTRY_COMPARE(peer.clientCount(), 1);
    // The handshake carries the address and the authentication headers.
    QCOMPARE(peer.handshakes().first().url.path(), QStringLiteral("/live/cam42/sd"));
    QCOMPARE(peer.handshakes().first().request.rawHeader("Authorization"),
             QByteArray("Basic b3BlcmF0b3I6c2VjcmV0"));

    QTest::ignoreMessage(QtDebugMsg, "Metadata feed: a message that is no event object is dropped");
    QTest::ignoreMessage(QtDebugMsg, "Metadata feed: a message that is no event object is dropped");
    for (const QByteArray &message :
         {QByteArray(R"({"eventid": "e1", "type": "lpr.plate", "label": "Plaque é"})"),
          QByteArray("not json"), QByteArray(R"(["an", "array"])"),
          QByteArray(R"({"eventid": "e2", "type": "ACTOR.enter"})"),
          QByteArray(R"({"eventid": "e3", "type": "actor.leave"})"),
          QByteArray(R"({"eventid": "e4", "type": "actors.count"})")})
        peer.push(message);
    QTRY_COMPARE(events.size(), 2);
    QTest::qWait(50);
    QCOMPARE(events.size(), 2);
    const Event first = events.at(0).at(0).value<Event>();
    QCOMPARE(first.id(), QStringLiteral("e1"));
    QCOMPARE(first.label(), QStringLiteral("Plaque é"));
    QCOMPARE(events.at(1).at(0).value<Event>().id(), QStringLiteral("e4"));

    // Closed with a normal closure; the keep-alive goes on.
    feed.close();
    QTRY_COMPARE(peer.clientCount(), 0);
    QVERIFY(feed.isKeepAliveActive());
}

void TestEventFeed::keepAlivePingsAndReopens()
{
    FakeWsControlPeer peer;
    QVERIFY(peer.listen());
    EventFeedSocket feed;
    feed.setIntervals(100, 1000);
    QSignalSpy reopen(&feed, &EventFeedSocket::reopenRequested);
    connect(&feed, &EventFeedSocket::reopenRequested, &feed,
            [&] { feed.open(feedRequest("ws", peer.port()), m_connection.get()); });
    QSignalSpy pongs(feed.socket(), &QWebSocket::pong);
    feed.open(feedRequest("ws", peer.port()), m_connection.get());
    QTRY_COMPARE(peer.clientCount(), 1);
    // Connected: pings, and nothing is opened again.
    QTRY_VERIFY(pongs.size() >= 2);
    QCOMPARE(reopen.size(), 0);
    QCOMPARE(peer.connectionCount(), 1);

    // Dropped by the server: opened again at the next tick.
    peer.drop();
    QTRY_COMPARE(peer.connectionCount(), 2);
    QTRY_COMPARE(peer.clientCount(), 1);
    QCOMPARE(reopen.size(), 1);
}

// A message past the bound (sent in fragments each within it) is not taken in: the feed closes,
// says why, and is opened again as after any loss.
void TestEventFeed::messageBound()
{
    FakeWsControlPeer peer;
    QVERIFY(peer.listen());
    EventFeedSocket feed;
    feed.setIntervals(100, 1000);
    connect(&feed, &EventFeedSocket::reopenRequested, &feed,
            [&] { feed.open(feedRequest("ws", peer.port()), m_connection.get()); });
    QSignalSpy events(&feed, &EventFeedSocket::eventReceived);
    feed.open(feedRequest("ws", peer.port()), m_connection.get());
    QTRY_COMPARE(peer.clientCount(), 1);

    QTest::ignoreMessage(QtWarningMsg,
                         "Metadata feed: a message of more than 1048576 bytes, the feed is closed");
    peer.push(R"({"eventid": "big", "type": "lpr.plate", "label": ")"
              + QByteArray(2 * EventFeedSocket::MaxMessageBytes, 'x') + R"("})");
    // Closed and opened again; under load the keep-alive may open it once more meanwhile.
    QTRY_VERIFY(peer.connectionCount() >= 2);
    QTRY_COMPARE(peer.clientCount(), 1);
    peer.push(R"({"eventid": "e1", "type": "lpr.plate"})");
    QTRY_COMPARE(events.size(), 1);
    QCOMPARE(events.at(0).at(0).value<Event>().id(), QStringLiteral("e1"));
}

void TestEventFeed::slowHandshakeIsLeftToFinish()
{
    // A server that takes connections and never answers the opening handshake.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    int accepted = 0;
    QList<QTcpSocket *> held;
    connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection()) {
            ++accepted;
            held.append(socket);
        }
    });
    EventFeedSocket feed;
    feed.setIntervals(100, 700);
    connect(&feed, &EventFeedSocket::reopenRequested, &feed,
            [&] { feed.open(feedRequest("ws", silent.serverPort()), m_connection.get()); });
    feed.open(feedRequest("ws", silent.serverPort()), m_connection.get());
    QTRY_COMPARE(accepted, 1);
    // Several ticks pass while the handshake is under way: it is not broken off.
    QTest::qWait(450);
    QCOMPARE(accepted, 1);
    // After the time-out it is given up and opened again.
    QTRY_COMPARE_WITH_TIMEOUT(accepted, 2, 3000);
}

void TestEventFeed::tlsErrorsIgnoredOnlyForTheAcceptedChain_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("connects");
    QTest::newRow("the accepted chain") << true << true;
    QTest::newRow("another chain") << false << false;
}

void TestEventFeed::tlsErrorsIgnoredOnlyForTheAcceptedChain()
{
    QFETCH(bool, accepted);
    QFETCH(bool, connects);
    const FakeCertificate served = FakeCertificate::generate();
    const FakeCertificate other = FakeCertificate::generate(QStringLiteral("elsewhere"));
    m_connection->setTrustedCertificates({accepted ? served.certificate : other.certificate},
                                         QStringLiteral("Srv"));
    FakeWsControlPeer peer;
    QVERIFY(peer.listen(served.certificate, served.key));
    EventFeedSocket feed;
    QSignalSpy connected(feed.socket(), &QWebSocket::connected);
    QSignalSpy failed(feed.socket(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
    feed.open(feedRequest("https", peer.port()), m_connection.get());
    if (connects) {
        QTRY_COMPARE(connected.size(), 1);
        QTRY_COMPARE(peer.clientCount(), 1);
    } else {
        QTRY_VERIFY(failed.size() >= 1);
        QCOMPARE(feed.socket()->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(connected.size(), 0);
        QCOMPARE(peer.clientCount(), 0);
    }
}

EVENT_SUITE(TestEventFeed);

#include "tst_eventfeed.moc"
