// The demo server against the client's own v1.2 connection and viewer stream format.
#include "connection/omconnectioncreator.h"
#include "connection/v12connection.h"
#include "democatalogue.h"
#include "demoserver.h"
#include "model/omcameraref.h"
#include "model/omcameras.h"
#include "model/omgroups.h"
#include "omtest.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

namespace {

struct Packet
{
    char type = 0;
    char subtype = 0;
    QByteArray payload;
    qint64 micros() const
    {
        return payload.size() < 9 ? -1
                                  : qint64(qFromBigEndian<quint32>(payload.constData() + 1)) * 1000000
                                        + qFromBigEndian<quint32>(payload.constData() + 5);
    }
};

// Reads an HTTP/1.0 live answer: the status line, then packets of type, length and payload.
class LiveReader
{
public:
    bool open(quint16 port, const QByteArray &path)
    {
        // The server runs in this thread: waits spin the event loop instead of blocking it.
        QSignalSpy connected(&m_socket, &QTcpSocket::connected);
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (!connected.wait(3000))
            return false;
        m_socket.write("GET " + path + " HTTP/1.0\r\nUser-Agent: OrmelianViewer\r\n\r\n");
        return true;
    }
    QByteArray statusLine(int timeoutMs = 5000)
    {
        while (m_buffer.indexOf("\r\n\r\n") < 0 && waitMore(timeoutMs)) {}
        const int end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return QByteArray();
        const QByteArray line = m_buffer.left(m_buffer.indexOf("\r\n"));
        m_buffer.remove(0, end + 4);
        return line;
    }
    bool next(Packet &packet, int timeoutMs = 5000)
    {
        for (;;) {
            if (m_buffer.size() >= 5) {
                const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + 1);
                if (m_buffer.size() >= qsizetype(5 + length)) {
                    packet.type = m_buffer.at(0);
                    packet.payload = m_buffer.mid(5, length);
                    packet.subtype = packet.payload.isEmpty() ? char(0) : packet.payload.at(0);
                    m_buffer.remove(0, 5 + length);
                    return true;
                }
            }
            if (!waitMore(timeoutMs))
                return false;
        }
    }

private:
    bool waitMore(int timeoutMs)
    {
        if (m_socket.bytesAvailable() == 0) {
            QSignalSpy readable(&m_socket, &QTcpSocket::readyRead);
            if (!readable.wait(timeoutMs))
                return false;
        }
        m_buffer += m_socket.readAll();
        return true;
    }
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

OmServer serverRecord(const QUrl &url, const QString &password)
{
    OmServer server;
    server.setName(QStringLiteral("demo"));
    QUrl withUser = url;
    withUser.setUserName(DemoCatalogue::UserName);
    withUser.setPassword(password);
    server.setUrl(withUser);
    return server;
}

} // namespace

class TestDemoServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void login_data();
    void login();
    void liveStream();
    void unknownCameraIsRefused();
    void presetTurnsTheCamera();

private:
    V12Connection *connect(const QString &password);
    // The connection the client's API probe makes for that server, connecting.
    OmConnection *probeAndConnect(const QUrl &url, const QString &password);

    DemoServer *m_server = nullptr;
    quint16 m_livePort = 0;
};

void TestDemoServer::initTestCase()
{
    // The clips are made once per build tree and reused by every later run.
    const QString media = QDir(OmTest::binaryDir()).filePath(QStringLiteral("tests/demo-media"));
    m_server = new DemoServer(media, DemoCatalogue::Password, this);
    QSignalSpy ready(m_server, &DemoServer::ready);
    QSignalSpy failed(m_server, &DemoServer::failed);
    m_server->start(0);
    QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty() || !failed.isEmpty(), 60000);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
}

V12Connection *TestDemoServer::connect(const QString &password)
{
    auto *connection = new V12Connection(serverRecord(m_server->url(), password), this);
    connection->connectToServer();
    return connection;
}

OmConnection *TestDemoServer::probeAndConnect(const QUrl &url, const QString &password)
{
    OmConnectionCreator creator(serverRecord(url, password), this);
    QSignalSpy created(&creator, &OmConnectionCreator::created);
    creator.create();
    if (!created.wait(5000))
        return nullptr;
    auto *connection = created.value(0).value(0).value<OmConnection *>();
    connection->setParent(this);
    connection->connectToServer();
    return connection;
}

void TestDemoServer::login_data()
{
    QTest::addColumn<int>("site");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("generation");
    QTest::addColumn<QString>("name");
    QTest::newRow("v1.2, the demo password")
        << int(DemoCatalogue::Main) << DemoCatalogue::Password << true << QByteArray("V12Connection") << DemoCatalogue::ServerName;
    QTest::newRow("v1.2, another password")
        << int(DemoCatalogue::Main) << QStringLiteral("guess") << false << QByteArray("V12Connection") << QString();
    QTest::newRow("v1.1, the demo password")
        << int(DemoCatalogue::OldSite) << DemoCatalogue::Password << true << QByteArray("V11Connection") << DemoCatalogue::OldSiteName;
    QTest::newRow("v1.1, another password")
        << int(DemoCatalogue::OldSite) << QStringLiteral("guess") << false << QByteArray("V11Connection") << QString();
}

void TestDemoServer::login()
{
    QFETCH(int, site);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, generation);
    QFETCH(QString, name);
    const auto which = DemoCatalogue::Site(site);
    OmConnection *connection =
        probeAndConnect(which == DemoCatalogue::Main ? m_server->url() : m_server->oldSiteUrl(), password);
    QVERIFY(connection);
    QCOMPARE(QByteArray(connection->metaObject()->className()), generation);
    if (!accepted) {
        QTRY_COMPARE_WITH_TIMEOUT(connection->error(), OmConnection::AuthenticationError, 10000);
        QVERIFY(connection->state() != OmConnection::Connected);
        delete connection;
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(connection->state(), OmConnection::Connected, 10000);
    QCOMPARE(connection->server().name(), name);
    QTRY_COMPARE(connection->cameras()->count(), int(DemoCatalogue::cameras(which).size()));
    QTRY_COMPARE(connection->groups()->count(), int(DemoCatalogue::groups(which).size()));

    // Every camera's stream comes from the one live service, which answers it.
    const OmCameraRef camera(connection->rootId(), 0, DemoCatalogue::cameras(which).last().id);
    const QUrl stream(connection->cameras()->streamUrl(camera, 1, 1));
    m_livePort = quint16(stream.port());
    LiveReader reader;
    QVERIFY(reader.open(m_livePort, stream.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)));
    QCOMPARE(reader.statusLine(), QByteArray("HTTP/1.0 200 OK"));
    if (which == DemoCatalogue::Main) {
        const OmCameraRef ptz(connection->rootId(), 0, DemoCatalogue::ptzCameraId());
        QVERIFY(connection->cameras()->get(ptz).supportsPreset());
    }
    delete connection;
}

void TestDemoServer::liveStream()
{
    QVERIFY(m_livePort != 0);
    LiveReader reader;
    QVERIFY(reader.open(m_livePort, "/live/1/md"));
    QCOMPARE(reader.statusLine(), QByteArray("HTTP/1.0 200 OK"));
    Packet packet;
    QVERIFY(reader.next(packet));
    QCOMPARE(packet.type, 'H');
    QCOMPARE(packet.subtype, 'H');
    QCOMPARE(qFromBigEndian<quint32>(packet.payload.constData() + 1), quint32(640));
    QCOMPARE(qFromBigEndian<quint32>(packet.payload.constData() + 5), quint32(360));
    QVERIFY(reader.next(packet));
    QCOMPARE(packet.subtype, 'S');
    QVERIFY(packet.payload.contains(','));
    // The viewer learns which camera and stream it shows, connected and recording.
    QVERIFY(reader.next(packet));
    QCOMPARE(packet.type, 'S');
    QVERIFY2(packet.payload.contains(" status 1.101 connect 1 0"), packet.payload.constData());

    // The pictures start on a key frame, stamped with the current time, 1/15 s apart.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
    qint64 previous = -1;
    for (int i = 0; i < 10; ++i) {
        QVERIFY(reader.next(packet));
        QCOMPARE(packet.type, 'H');
        if (i == 0) {
            QCOMPARE(packet.subtype, 'I');
            QVERIFY(qAbs(packet.micros() - now) < 2000000);
        } else {
            QVERIFY(qAbs(packet.micros() - previous - 1000000 / 15) <= 1);
        }
        previous = packet.micros();
    }
}

void TestDemoServer::unknownCameraIsRefused()
{
    for (const QByteArray &path : {QByteArray("/live/99/md"), QByteArray("/nothing")}) {
        LiveReader reader;
        QVERIFY(reader.open(m_livePort, path));
        QCOMPARE(reader.statusLine(), QByteArray("HTTP/1.0 404 Not Found"));
    }
}

void TestDemoServer::presetTurnsTheCamera()
{
    V12Connection *connection = connect(DemoCatalogue::Password);
    QTRY_COMPARE_WITH_TIMEOUT(connection->state(), OmConnection::Connected, 10000);
    QTRY_COMPARE(connection->cameras()->count(), int(DemoCatalogue::cameras().size()));

    LiveReader reader;
    QVERIFY(reader.open(m_livePort, "/live/" + QByteArray::number(DemoCatalogue::ptzCameraId()) + "/md"));
    QCOMPARE(reader.statusLine(), QByteArray("HTTP/1.0 200 OK"));
    Packet packet;
    QVERIFY(reader.next(packet));
    QCOMPARE(packet.subtype, 'H');

    // The client's preset command reaches the server over the control channel; the stream goes
    // on with the view of that preset, from its format header and a key frame.
    const QString road = DemoCatalogue::presets().last().id;
    connection->cameras()->ptzGotoPreset(OmCameraRef(connection->rootId(), 0, DemoCatalogue::ptzCameraId()), road, 1);
    bool turned = false;
    for (int i = 0; i < 60 && !turned; ++i) {
        QVERIFY(reader.next(packet));
        turned = packet.type == 'H' && packet.subtype == 'H';
    }
    QVERIFY(turned);
    QVERIFY(reader.next(packet));
    QCOMPARE(packet.subtype, 'S');
    QVERIFY(reader.next(packet));
    QCOMPARE(packet.type, 'S');
    QVERIFY(reader.next(packet));
    QCOMPARE(packet.subtype, 'I');
    delete connection;
}

OM_TEST_MAIN(TestDemoServer)
#include "tst_demoserver.moc"
