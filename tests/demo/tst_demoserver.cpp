// The demo server against the client's own v1.2 connection and viewer stream format.
#include "connection/omconnectioncreator.h"
#include "connection/v12connection.h"
#include "democatalogue.h"
#include "demoalarmstore.h"
#include "demorecordings.h"
#include "demoserver.h"
#include "connection/playerconnection.h"
#include "localserver/fakehttpserver.h"
#include "model/omcameraref.h"
#include "model/omcameras.h"
#include "model/omgroups.h"
#include "model/omsnapshots.h"
#include "model/exports/omexports.h"
#include "model/exports/omprotects.h"
#include "model/omscreens.h"
#include "omtest.h"
#include "pictureclock.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

#include <memory>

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

// The pictures of a player's video as an H.264 stream that the ffmpeg tool decodes, with the
// status lines between them.
class PlayerVideo
{
public:
    explicit PlayerVideo(LiveReader &reader) : m_reader(reader) {}

    // Reads on until a status line starting so comes; false without one in time.
    bool waitForStatus(const QByteArray &prefix, int timeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        Packet packet;
        while (clock.elapsed() < timeoutMs && m_reader.next(packet, timeoutMs)) {
            if (take(packet) && packet.payload.startsWith(prefix))
                return true;
        }
        return false;
    }
    // Reads on for that long.
    void readFor(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        Packet packet;
        while (clock.elapsed() < ms && m_reader.next(packet, ms))
            take(packet);
    }
    int pictures() const { return m_pictures; }
    // The pictures read so far, one grey byte per pixel; empty when ffmpeg cannot decode them.
    QList<QByteArray> decoded(int width, int height) const
    {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "h264", "-i", "pipe:0", "-fps_mode", "passthrough",
                                               "-f", "rawvideo", "-pix_fmt", "gray", "pipe:1"});
        if (!ffmpeg.waitForStarted(5000))
            return {};
        ffmpeg.write(m_stream);
        ffmpeg.closeWriteChannel();
        if (!ffmpeg.waitForFinished(30000))
            return {};
        const QByteArray raw = ffmpeg.readAllStandardOutput();
        const qsizetype size = qsizetype(width) * height;
        QList<QByteArray> frames;
        for (qsizetype at = 0; at + size <= raw.size(); at += size)
            frames << raw.mid(at, size);
        return frames;
    }

private:
    // Keeps a picture or the parameter sets; true for a status line.
    bool take(const Packet &packet)
    {
        if (packet.type == 'S')
            return true;
        if (packet.type != 'H')
            return false;
        if (packet.subtype == 'S') {
            for (const QByteArray &set : packet.payload.mid(1).split(','))
                m_stream += QByteArray("\0\0\0\1", 4) + QByteArray::fromBase64(set);
        } else if ((packet.subtype == 'I' || packet.subtype == 'P') && packet.payload.size() > 9) {
            m_stream += packet.payload.mid(9);
            ++m_pictures;
        }
        return false;
    }

    LiveReader &m_reader;
    QByteArray m_stream;
    int m_pictures = 0;
};

// The share of the pixels of two grey pictures that differ by more than the coding's noise.
double changedShare(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size() || a.isEmpty())
        return 1.0;
    qsizetype changed = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        changed += std::abs(int(quint8(a.at(i))) - int(quint8(b.at(i)))) > 24 ? 1 : 0;
    return double(changed) / a.size();
}

// A clock standing still for the recordings: 2026-12-16 12:00 UTC.
constexpr qint64 FixedNow = 1797422400000LL;
qint64 fixedNow()
{
    return FixedNow;
}

// The JSON object the server answers to a GET through the connection; empty on a failure.
QJsonObject getJson(OmConnection *connection, const QString &path)
{
    QNetworkReply *reply = connection->get(QUrl(path));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(5000))
        return {};
    reply->deleteLater();
    return reply->error() == QNetworkReply::NoError ? QJsonDocument::fromJson(reply->readAll()).object() : QJsonObject();
}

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
    void recordings_data();
    void recordings();
    void alarmCameraRecordsWithoutGaps();
    void playbackChannel();
    void stillPictureOfItsTime();
    void exportJob();
    void exportsRefused_data();
    void exportsRefused();
    void exportLeavesOutTheGaps_data();
    void exportLeavesOutTheGaps();
    void protectsAndSnapshots();
    void wallFollowsAssignments();
    void wallRefusesBadAssignments_data();
    void wallRefusesBadAssignments();
    void alarmsOutliveARestart();
    void keptAlarmsAreBounded();
    void keptRequestsAreBounded();
    void demoScriptKeepsEachRunsLog();

private:
    // A demo server that keeps its alarms in `file`, listening.
    DemoServer *startKeeping(const QString &file, int alarmPeriodMs);
    // The alarm camera's records of the server's alarm history, newest first.
    QJsonArray alarmHistory(OmConnection *connection);
    V12Connection *connect(const QString &password);
    // The connection the client's API probe makes for that server, connecting.
    OmConnection *probeAndConnect(const QUrl &url, const QString &password);
    // Asks for the export and polls it as the client does, every 500 ms, until it is made: `job`
    // is then the server's record of it and `progress` holds the percentages polled.
    void makeExport(OmExports *exports, const OmVideo &asked, OmVideo &job, QList<int> &progress);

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

    // The camera also turns to a position, which the server then tells.
    const OmCameraRef ref(connection->rootId(), 0, DemoCatalogue::ptzCameraId());
    QVERIFY(connection->cameras()->get(ref).supportsAbsoluteMove());
    connection->cameras()->ptzAbsoluteMove(ref, 30, -10, 1);
    connection->cameras()->ptzAbsoluteZoom(ref, 40, 1);
    const QString position = QStringLiteral("/api/v1.2/cameras/%1/ptz/position").arg(DemoCatalogue::ptzCameraId());
    QJsonObject told;
    QTRY_VERIFY_WITH_TIMEOUT((told = getJson(connection, position)).value("z").toInt() == 40, 5000);
    QCOMPARE(told.value("x").toInt(), 30);
    QCOMPARE(told.value("y").toInt(), -10);
    delete connection;
}

// The recordings' rules at points that tell a gap, its ends, and the ends of the history.
void TestDemoServer::recordings_data()
{
    QTest::addColumn<qint64>("time");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<qint64>("forward");
    QTest::addColumn<qint64>("backward");
    // Camera 1's gaps start 17 minutes past every third hour of the epoch: the last one before now.
    const qint64 gap = FixedNow - FixedNow % DemoRecordings::GapPeriodMs - DemoRecordings::GapPeriodMs + 17 * 60000;
    const qint64 first = FixedNow - DemoRecordings::HistoryMs;
    QTest::newRow("recorded") << gap - 1 << true << gap - 1 << gap - 1;
    QTest::newRow("gap's start") << gap << false << gap + DemoRecordings::GapMs << gap - 1;
    QTest::newRow("inside the gap") << gap + 1000 << false << gap + DemoRecordings::GapMs << gap - 1;
    QTest::newRow("gap's end") << gap + DemoRecordings::GapMs << true << gap + DemoRecordings::GapMs
                               << gap + DemoRecordings::GapMs;
    QTest::newRow("before the history") << first - 1 << false << first << -1LL;
    QTest::newRow("now") << FixedNow << false << -1LL << FixedNow - 1;
}

void TestDemoServer::recordings()
{
    QFETCH(qint64, time);
    QFETCH(bool, recorded);
    QFETCH(qint64, forward);
    QFETCH(qint64, backward);
    const DemoRecordings recordings({1}, fixedNow);
    QCOMPARE(recordings.isRecorded(1, time), recorded);
    QCOMPARE(recordings.nextRecorded(1, time, 1), forward);
    QCOMPARE(recordings.nextRecorded(1, time, -1), backward);
    // A run of recording ends where the next gap or the recordings end.
    if (recorded) {
        const qint64 run = recordings.recordedRun(1, time, 1);
        QVERIFY(run > 0);
        QVERIFY(recordings.isRecorded(1, time + run - 1));
        QVERIFY(!recordings.isRecorded(1, time + run));
    }
    // The bar of the hour around the time: "A" where nothing is recorded, "S" where all of the
    // slot is.
    const qint64 from = time - 1800000;
    const QByteArray bar = recordings.regularBar(1, from, time + 1800000, 60);
    QCOMPARE(bar.size(), 60);
    for (int slot = 0; slot < bar.size(); ++slot) {
        int covered = 0;
        for (qint64 t = from + slot * 60000; t < from + (slot + 1) * 60000; t += 1000)
            covered += recordings.isRecorded(1, t) ? 1 : 0;
        // A slot that a gap cuts is drawn by samples: never empty when mostly recorded, never
        // full when mostly not.
        if (covered == 60)
            QCOMPARE(bar.at(slot), 'S');
        else if (covered == 0)
            QCOMPARE(bar.at(slot), 'A');
        else
            QVERIFY2(covered >= 30 ? bar.at(slot) != 'A' : bar.at(slot) != 'S', bar.constData());
    }
}

// The camera that raises alarms while the server runs has a recorded picture for each of them,
// also at the times the other cameras have their gaps.
void TestDemoServer::alarmCameraRecordsWithoutGaps()
{
    DemoRecordings recordings({1}, fixedNow);
    recordings.setContinuous(1);
    const qint64 gap = FixedNow - FixedNow % DemoRecordings::GapPeriodMs - DemoRecordings::GapPeriodMs + 17 * 60000;
    const qint64 inGap = gap + 1000;
    QVERIFY(recordings.isRecorded(1, inGap));
    QCOMPARE(recordings.nextRecorded(1, inGap, 1), inGap);
    QCOMPARE(recordings.nextRecorded(1, inGap, -1), inGap);
    QCOMPARE(recordings.recordedRun(1, inGap, 1), FixedNow - inGap);
    QCOMPARE(recordings.recordedRun(1, inGap, -1), inGap - (FixedNow - DemoRecordings::HistoryMs) + 1);
    QCOMPARE(recordings.regularBar(1, gap - 60000, gap + DemoRecordings::GapMs + 60000, 8), QByteArray(8, 'S'));
    // Still only the last 24 hours.
    QVERIFY(!recordings.isRecorded(1, FixedNow));
    QVERIFY(!recordings.isRecorded(1, FixedNow - DemoRecordings::HistoryMs - 1));
}

// The client's own playback channel on the demo server: the bars of an interval over a gap, and a
// picture of the asked time on the player's video.
void TestDemoServer::playbackChannel()
{
    V12Connection *connection = connect(DemoCatalogue::Password);
    QTRY_COMPARE_WITH_TIMEOUT(connection->state(), OmConnection::Connected, 10000);
    QTRY_VERIFY(connection->cameras()->count() > 0);
    const DemoRecordings recordings({1});
    const qint64 now = recordings.now();
    const qint64 gap = now - now % DemoRecordings::GapPeriodMs + 17 * 60000 - DemoRecordings::GapPeriodMs;
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(gap - 1800000);
    const QDateTime end = QDateTime::fromMSecsSinceEpoch(gap + 1800000);
    const QDateTime asked = QDateTime::fromMSecsSinceEpoch(gap - 600000);

    PlayerConnection *player = connection->newPlayerConnection(this);
    QVERIFY(player);
    QSignalSpy url(player, &PlayerConnection::streamUrlAvailable);
    player->setCameraRef(OmCameraRef(connection->rootId(), 0, 1));
    player->setInterval(start, end, QDateTime());
    player->setCurrentTime(asked);
    player->setBarLength(60);
    player->connectToServer();
    QTRY_VERIFY_WITH_TIMEOUT(player->isReady() && !url.isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!player->bar(RegularBar).isEmpty(), 10000);
    const PlayerBar &regular = player->bar(RegularBar);
    QVERIFY(regular.isFull(0) && regular.isFull(59));
    QVERIFY(!regular.hasData(32));

    // The video opens with the format, then the picture of the asked time and its status.
    const QUrl video(url.last().value(0).toString());
    LiveReader reader;
    QVERIFY(reader.open(quint16(video.port()), (video.path() + QLatin1Char('?') + video.query()).toLatin1()));
    QCOMPARE(reader.statusLine(), QByteArray("HTTP/1.0 200 OK"));
    Packet packet;
    bool picture = false;
    QByteArray status;
    while (status.isEmpty() && reader.next(packet, 20000)) {
        picture = picture || (packet.type == 'H' && packet.subtype == 'I');
        if (packet.type == 'S' && packet.payload.startsWith("image "))
            status = packet.payload.chopped(1);
    }
    QVERIFY(picture);
    QCOMPARE(status, "image 0 " + QByteArray::number(asked.toMSecsSinceEpoch()));
    delete player;
    delete connection;
}

// A paused player shows the one picture of its time: repeated for seconds, it stays still, and a
// step to the next picture changes it.
void TestDemoServer::stillPictureOfItsTime()
{
    V12Connection *connection = connect(DemoCatalogue::Password);
    QTRY_COMPARE_WITH_TIMEOUT(connection->state(), OmConnection::Connected, 10000);
    QTRY_VERIFY(connection->cameras()->count() > 0);
    const DemoRecordings recordings({1});
    const qint64 asked = recordings.nextRecorded(1, recordings.now() - 1800000, 1);
    PlayerConnection *player = connection->newPlayerConnection(this);
    QVERIFY(player);
    QSignalSpy url(player, &PlayerConnection::streamUrlAvailable);
    player->setCameraRef(OmCameraRef(connection->rootId(), 0, 1));
    player->setInterval(QDateTime::fromMSecsSinceEpoch(asked - 600000), QDateTime::fromMSecsSinceEpoch(asked + 600000),
                        QDateTime());
    player->setCurrentTime(QDateTime::fromMSecsSinceEpoch(asked));
    player->setBarLength(60);
    player->connectToServer();
    QTRY_VERIFY_WITH_TIMEOUT(player->isReady() && !url.isEmpty(), 10000);

    const QUrl video(url.last().value(0).toString());
    LiveReader reader;
    QVERIFY(reader.open(quint16(video.port()), (video.path() + QLatin1Char('?') + video.query()).toLatin1()));
    QCOMPARE(reader.statusLine(), QByteArray("HTTP/1.0 200 OK"));
    PlayerVideo pictures(reader);
    QVERIFY2(pictures.waitForStatus("image 0 " + QByteArray::number(asked)), "The player showed no picture of its time.");
    const int still = pictures.pictures() - 1;
    pictures.readFor(2000);
    const int later = pictures.pictures() - 1;
    QVERIFY2(later - still >= 15, "The still picture was not repeated for two seconds.");

    player->playNext();
    QVERIFY2(pictures.waitForStatus("image 0 "), "A step showed no picture.");
    const int stepped = pictures.pictures() - 1;
    const QList<QByteArray> frames = pictures.decoded(640, 360);
    QVERIFY2(frames.size() == pictures.pictures(), qPrintable(QStringLiteral("%1 pictures decoded of %2")
                                                                  .arg(frames.size()).arg(pictures.pictures())));
    const double kept = changedShare(frames.at(still), frames.at(later));
    const double stepChange = changedShare(frames.at(later), frames.at(stepped));
    qInfo("Still for %d pictures: %.2f %% changed; a step changed %.2f %%", later - still, kept * 100, stepChange * 100);
    QVERIFY2(kept < 0.01, "The still picture moved.");
    QVERIFY2(stepChange > 0.02, "A step to the next picture left the picture as it was.");
    delete player;
    delete connection;
}

// The end of the last gap in camera 1's recordings that ended at least four minutes ago.
static qint64 lastGapEnd()
{
    const DemoRecordings recordings({1});
    qint64 time = recordings.now() - 10 * 60000;
    while (recordings.isRecorded(1, time))
        time -= 60000;
    return recordings.nextRecorded(1, time, 1);
}

// The clock burnt into the export's picture at `seconds` into the file (seconds of the local day).
static int clockAt(const QString &file, double seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-ss", QString::number(seconds, 'f', 3), "-i", file,
                                           "-frames:v", "1", "-f", "image2", "-c:v", "png", "pipe:1"});
    if (!ffmpeg.waitForFinished(20000))
        return -1;
    const QImage picture = QImage::fromData(ffmpeg.readAllStandardOutput(), "PNG");
    return PictureClock::read(picture, picture.rect());
}

static int secondOfDay(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).time().msecsSinceStartOfDay() / 1000;
}

// A span that a camera's recordings cover, ending a minute ago: the cameras' gaps lie at different
// times of the day.
static QPair<QDateTime, QDateTime> recordedSpan(qint64 lengthMs, int cameraId = 1)
{
    const DemoRecordings recordings({cameraId});
    qint64 end = recordings.now() - 60000;
    while (!recordings.isRecorded(cameraId, end - lengthMs)
           || recordings.recordedRun(cameraId, end - lengthMs, 1) < lengthMs)
        end -= lengthMs;
    return {QDateTime::fromMSecsSinceEpoch(end - lengthMs, Qt::UTC), QDateTime::fromMSecsSinceEpoch(end, Qt::UTC)};
}

void TestDemoServer::makeExport(OmExports *exports, const OmVideo &asked, OmVideo &job, QList<int> &progress)
{
    QString error = QStringLiteral("unset");
    exports->create(asked, this, [&](const OmVideo &video, const QString &text) {
        job = video;
        error = text;
    });
    QTRY_VERIFY(error != QLatin1String("unset"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(job.parameter(QStringLiteral("p100")).toInt() < 100);
    QElapsedTimer waited;
    waited.start();
    while (progress.value(progress.size() - 1) < 100 && waited.elapsed() < 60000) {
        bool answered = false;
        exports->get(job, this, [&](const OmVideo &video, const QString &text) {
            QVERIFY2(text.isEmpty(), qPrintable(text));
            job = video;
            answered = true;
        });
        QTRY_VERIFY(answered);
        progress.append(job.parameter(QStringLiteral("p100")).toInt());
        QTest::qWait(500);
    }
}

// An export through the client's own exports collection: the job is cut while the server goes on
// answering, reports its progress up to 100, downloads under its own name as a video of the span,
// computes its checksum, is archived, listed and removed.
void TestDemoServer::exportJob()
{
    V12Connection *connection = connect(DemoCatalogue::Password);
    QTRY_COMPARE_WITH_TIMEOUT(connection->state(), OmConnection::Connected, 10000);
    QTRY_VERIFY(connection->exports());
    OmExports *exports = connection->exports();
    const QPair<QDateTime, QDateTime> span = recordedSpan(30000);
    const QDateTime from = span.first;
    const QDateTime to = span.second;
    OmVideo asked(connection);
    asked.setParameter(QStringLiteral("cameraId"), 1);
    asked.setParameter(QStringLiteral("from"), from);
    asked.setParameter(QStringLiteral("to"), to);
    asked.setParameter(QStringLiteral("type"), QChar('r'));
    asked.setParameter(QStringLiteral("comment"), QStringLiteral("gate"));
    OmVideo job;
    QList<int> progress;
    makeExport(exports, asked, job, progress);
    if (QTest::currentTestFailed())
        return;
    qInfo() << "progress polled:" << progress;
    QCOMPARE(progress.last(), 100);
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    QVERIFY(job.parameter(QStringLiteral("size")).toLongLong() > 0);

    QNetworkReply *reply = exports->download(job);
    QVERIFY(reply);
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->rawHeader("Content-Disposition"), QByteArray("attachment; filename=\"Entrance_")
                 + from.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss")).toLatin1() + ".mkv\"");
    const QByteArray file = reply->readAll();
    reply->deleteLater();
    QCOMPARE(file.size(), job.parameter(QStringLiteral("size")).toLongLong());
    QTemporaryDir folder;
    QFile saved(folder.filePath(QStringLiteral("export.mkv")));
    QVERIFY(saved.open(QIODevice::WriteOnly) && saved.write(file) == file.size());
    saved.close();
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", saved.fileName()});
    QVERIFY(probe.waitForFinished(10000));
    const double seconds = probe.readAllStandardOutput().trimmed().toDouble();
    QVERIFY2(std::abs(seconds - 30.0) <= 1.0, qPrintable(QString::number(seconds)));

    bool done = false;
    exports->md5sum(job, this, [&](const QString &text) {
        QVERIFY2(text.isEmpty(), qPrintable(text));
        done = true;
    });
    QTRY_VERIFY(done);
    done = false;
    exports->archive(job, this, [&](const QString &text) {
        QVERIFY2(text.isEmpty(), qPrintable(text));
        done = true;
    });
    QTRY_VERIFY(done);
    QList<OmVideo> listed;
    done = false;
    exports->search(QStringLiteral("1"), from, to, this, [&](const QList<OmVideo> &found, const QString &text) {
        QVERIFY2(text.isEmpty(), qPrintable(text));
        listed = found;
        done = true;
    });
    QTRY_VERIFY(done);
    QCOMPARE(listed.size(), 1);
    QVERIFY(listed.first().parameter(QStringLiteral("archived")).toBool());
    QCOMPARE(listed.first().parameter(QStringLiteral("p100Sum")).toInt(), 100);
    QCOMPARE(listed.first().parameter(QStringLiteral("md5")).toString(),
             QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Md5).toHex()));

    done = false;
    exports->remove(job, this, [&](const QString &text) {
        QVERIFY2(text.isEmpty(), qPrintable(text));
        done = true;
    });
    QTRY_VERIFY(done);
    QString error;
    exports->get(job, this, [&](const OmVideo &, const QString &text) { error = text; });
    QTRY_VERIFY(!error.isEmpty());
    done = false;
    exports->search(QStringLiteral("1"), from, to, this, [&](const QList<OmVideo> &found, const QString &) {
        listed = found;
        done = true;
    });
    QTRY_VERIFY(done);
    QVERIFY(listed.isEmpty());
    delete connection;
}

// Spans the demo cannot cut are refused with a reason, and start no job.
void TestDemoServer::exportsRefused_data()
{
    QTest::addColumn<int>("cameraId");
    QTest::addColumn<qint64>("startAgoMs");
    QTest::addColumn<qint64>("lengthMs");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown camera") << 99 << 3600000LL << 30000LL << "no camera 99";
    QTest::newRow("end before start") << 1 << 3600000LL << -30000LL << "start before its end";
    QTest::newRow("too long") << 1 << 3 * 3600000LL << 3600001LL << "at most 60 minutes";
    QTest::newRow("before the recordings") << 1 << DemoRecordings::HistoryMs + 60000 << 30000LL << "last 24 hours";
}

void TestDemoServer::exportsRefused()
{
    QFETCH(int, cameraId);
    QFETCH(qint64, startAgoMs);
    QFETCH(qint64, lengthMs);
    QFETCH(QString, reason);
    V12Connection *connection = connect(DemoCatalogue::Password);
    QTRY_COMPARE_WITH_TIMEOUT(connection->state(), OmConnection::Connected, 10000);
    QTRY_VERIFY(connection->exports());
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - startAgoMs;
    OmVideo asked(connection);
    asked.setParameter(QStringLiteral("cameraId"), cameraId);
    asked.setParameter(QStringLiteral("from"), QDateTime::fromMSecsSinceEpoch(start, Qt::UTC));
    asked.setParameter(QStringLiteral("to"), QDateTime::fromMSecsSinceEpoch(start + lengthMs, Qt::UTC));
    QString error;
    bool answered = false;
    connection->exports()->create(asked, this, [&](const OmVideo &video, const QString &text) {
        QVERIFY(video.isNull());
        error = text;
        answered = true;
    });
    QTRY_VERIFY(answered);
    QVERIFY2(error.contains(reason), qPrintable(error));
    delete connection;
}

// An export holds only what was recorded: a span that begins in a gap begins at the gap's end, a
// gap inside it is left out, and a span that ends in a gap ends at its start.
void TestDemoServer::exportLeavesOutTheGaps_data()
{
    // Times from the end of a gap of camera 1; the clock expected in the picture at a time of the file.
    QTest::addColumn<qint64>("fromMs");
    QTest::addColumn<qint64>("toMs");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("probedAt");
    QTest::addColumn<qint64>("shownMs");
    const qint64 gapStart = -DemoRecordings::GapMs;
    QTest::newRow("begins in a gap") << -1000LL << 20000LL << 20.0 << 0.5 << 500LL;
    QTest::newRow("over a gap") << gapStart - 10000 << 10000LL << 20.0 << 12.5 << 2500LL;
    QTest::newRow("ends in a gap") << gapStart - 15000 << gapStart + 60000 << 15.0 << 5.5 << gapStart - 9500;
}

void TestDemoServer::exportLeavesOutTheGaps()
{
    QFETCH(qint64, fromMs);
    QFETCH(qint64, toMs);
    QFETCH(double, seconds);
    QFETCH(double, probedAt);
    QFETCH(qint64, shownMs);
    V12Connection *connection = connect(DemoCatalogue::Password);
    QTRY_COMPARE_WITH_TIMEOUT(connection->state(), OmConnection::Connected, 10000);
    QTRY_VERIFY(connection->exports());
    OmExports *exports = connection->exports();
    const qint64 gapEnd = lastGapEnd();
    QVERIFY(gapEnd > 0);
    OmVideo asked(connection);
    asked.setParameter(QStringLiteral("cameraId"), 1);
    asked.setParameter(QStringLiteral("from"), QDateTime::fromMSecsSinceEpoch(gapEnd + fromMs, Qt::UTC));
    asked.setParameter(QStringLiteral("to"), QDateTime::fromMSecsSinceEpoch(gapEnd + toMs, Qt::UTC));
    asked.setParameter(QStringLiteral("type"), QChar('r'));
    OmVideo job;
    QList<int> progress;
    makeExport(exports, asked, job, progress);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(progress.last(), 100);
    QNetworkReply *reply = exports->download(job);
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QTemporaryDir folder;
    QFile saved(folder.filePath(QStringLiteral("export.mkv")));
    QVERIFY(saved.open(QIODevice::WriteOnly) && saved.write(reply->readAll()) > 0);
    saved.close();
    reply->deleteLater();

    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", saved.fileName()});
    QVERIFY(probe.waitForFinished(10000));
    const double probed = probe.readAllStandardOutput().trimmed().toDouble();
    QVERIFY2(std::abs(probed - seconds) <= 0.5, qPrintable(QString::number(probed)));
    QCOMPARE(clockAt(saved.fileName(), probedAt), secondOfDay(gapEnd + shownMs));
    delete connection;
}

// A protected span and a snapshot through the client's own collections: created, listed, removed;
// the snapshot's picture is the camera's at its time.
void TestDemoServer::protectsAndSnapshots()
{
    V12Connection *connection = connect(DemoCatalogue::Password);
    QTRY_COMPARE_WITH_TIMEOUT(connection->state(), OmConnection::Connected, 10000);
    QTRY_VERIFY(connection->protects() && connection->snapshots());
    OmProtects *protects = connection->protects();
    const QPair<QDateTime, QDateTime> span = recordedSpan(60000, 2);
    const QDateTime from = span.first;
    const QDateTime to = span.second;
    OmVideo asked(connection);
    asked.setParameter(QStringLiteral("cameraId"), 2);
    asked.setParameter(QStringLiteral("from"), from);
    asked.setParameter(QStringLiteral("to"), to);
    asked.setParameter(QStringLiteral("type"), QChar('r'));
    asked.setParameter(QStringLiteral("comment"), QStringLiteral("kept for the police"));
    bool done = false;
    protects->create(asked, this, [&](const OmVideo &record, const QString &text) {
        QVERIFY2(text.isEmpty(), qPrintable(text));
        QCOMPARE(record.parameter(QStringLiteral("from")).toDateTime(), from);
        done = true;
    });
    QTRY_VERIFY(done);
    QList<OmVideo> records;
    const auto listProtects = [&] {
        done = false;
        QNetworkReply *reply = protects->search(QStringLiteral("2"), QDateTime(), QDateTime(), this,
                                                [&](const QList<OmVideo> &found, const QString &text) {
            QVERIFY2(text.isEmpty(), qPrintable(text));
            records = found;
            done = true;
        });
        QTRY_VERIFY(done);
        reply->deleteLater();
    };
    listProtects();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().periods().value(0).comment, QStringLiteral("kept for the police"));
    done = false;
    protects->remove(records.first(), this, [&](const QString &text) {
        QVERIFY2(text.isEmpty(), qPrintable(text));
        done = true;
    });
    QTRY_VERIFY(done);
    listProtects();
    QVERIFY(records.isEmpty());

    OmSnapshots *snapshots = connection->snapshots();
    OmSnapshot shot(connection);
    shot.setCameraId(3);
    shot.setTime(recordedSpan(1000, 3).first);
    shot.setComment(QStringLiteral("parcel"));
    OmSnapshot stored;
    done = false;
    snapshots->create(shot, [&](const OmSnapshot &snapshot, const QString &text) {
        QVERIFY2(text.isEmpty(), qPrintable(text));
        stored = snapshot;
        done = true;
    });
    QTRY_VERIFY(done);
    QVERIFY(stored.id() > 0);
    OmSnapshotList listed;
    done = false;
    QNetworkReply *search = snapshots->search(QStringLiteral("3"), QDateTime(), QDateTime(), 0, this,
                                              [&](const OmSnapshotList &found, const OmSnapshots::Paging &) {
        listed = found;
        done = true;
    });
    QTRY_VERIFY(done);
    search->deleteLater();
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().comment(), QStringLiteral("parcel"));
    // The client shows a snapshot only with its picture and its report.
    QVERIFY(listed.first().isValid());
    for (const QString &path : {listed.first().imagePath(), listed.first().reportPath()}) {
        QNetworkReply *picture = connection->request(QUrl(path), QStringLiteral("GET"), QByteArray(), QString(),
                                                     nullptr, nullptr);
        QVERIFY(picture);
        QTRY_VERIFY_WITH_TIMEOUT(picture->isFinished(), 15000);
        QVERIFY2(picture->readAll().startsWith("\xff\xd8"), qPrintable(path));
        picture->deleteLater();
    }
    delete connection;
}

DemoServer *TestDemoServer::startKeeping(const QString &file, int alarmPeriodMs)
{
    const QString media = QDir(OmTest::binaryDir()).filePath(QStringLiteral("tests/demo-media"));
    auto *server = new DemoServer(media, DemoCatalogue::Password, this);
    server->setAlarmFile(file);
    server->setAlarmPeriod(alarmPeriodMs);
    QSignalSpy ready(server, &DemoServer::ready);
    server->start(0);
    // With its clips made before, the server is ready before `start` returns.
    if (ready.isEmpty() && !ready.wait(60000)) {
        delete server;
        return nullptr;
    }
    return server;
}

QJsonArray TestDemoServer::alarmHistory(OmConnection *connection)
{
    QUrl url(QStringLiteral("/api/v1.2/cameras/alarms"));
    url.setQuery(QStringLiteral("limit=1000&cameraId=%1").arg(DemoCatalogue::alarmCameraId()));
    QNetworkReply *reply = connection->request(url, QStringLiteral("GET"), QByteArray(), QString(), nullptr, nullptr);
    if (!reply)
        return {};
    const bool finished = QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000);
    reply->deleteLater();
    if (!finished)
        return {};
    return QJsonDocument::fromJson(reply->readAll()).object().value(QLatin1String("alarms")).toArray();
}

void TestDemoServer::alarmsOutliveARestart()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString file = home.filePath(QStringLiteral("alarms.json"));
    const int camera = DemoCatalogue::alarmCameraId();

    // Two alarms, a little over a second apart; the operator acknowledges the first.
    std::unique_ptr<DemoServer> first(startKeeping(file, 1100));
    QVERIFY(first);
    auto *connection = new V12Connection(serverRecord(first->url(), DemoCatalogue::Password), this);
    QSignalSpy lines(connection, &OmConnection::v1eventReceived);
    connection->connectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(connection->state(), OmConnection::Connected, 10000);
    const auto alarmLine = [&](int from) {
        for (int i = from; i < lines.size(); ++i) {
            const QStringList words = lines.at(i).at(1).toString().trimmed().split(QLatin1Char(' '));
            if (words.value(1) == QLatin1String("alarm") && words.value(2).toInt() == camera)
                return words;
        }
        return QStringList();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!alarmLine(0).isEmpty(), 10000);
    const QStringList raised = alarmLine(0);
    QCOMPARE(raised.value(3), QStringLiteral("1"));
    const qint64 acknowledgedTime = raised.value(4).toLongLong();
    int seen = lines.size();
    connection->scamdWrite(QStringLiteral("acquit %1\n").arg(camera));
    // The server says at once that the alarm no longer waits for its acknowledgement.
    QTRY_VERIFY_WITH_TIMEOUT(alarmLine(seen).value(4).toLongLong() == acknowledgedTime, 5000);
    QCOMPARE(alarmLine(seen).value(3), QStringLiteral("0"));
    seen = lines.size();
    QTRY_VERIFY_WITH_TIMEOUT(alarmLine(seen).value(4).toLongLong() > acknowledgedTime, 5000);
    const qint64 waitingTime = alarmLine(seen).value(4).toLongLong();
    delete connection;
    first.reset();

    // A new server on the same file lists both, the first one acknowledged.
    std::unique_ptr<DemoServer> second(startKeeping(file, 3600 * 1000));
    QVERIFY(second);
    connection = new V12Connection(serverRecord(second->url(), DemoCatalogue::Password), this);
    connection->connectToServer();
    QTRY_COMPARE_WITH_TIMEOUT(connection->state(), OmConnection::Connected, 10000);
    QHash<qint64, QJsonObject> byTime;
    // The server reads its clock after this: an alarm whose span ended before is over.
    const qint64 askedAt = QDateTime::currentMSecsSinceEpoch();
    for (const QJsonValue &record : alarmHistory(connection)) {
        const QJsonObject object = record.toObject();
        byTime.insert(QDateTime::fromString(object.value(QLatin1String("time")).toString(), Qt::ISODateWithMs)
                          .toSecsSinceEpoch(),
                      object);
    }
    QVERIFY2(byTime.contains(acknowledgedTime) && byTime.contains(waitingTime),
             "The restarted server does not list the alarms raised before.");
    QCOMPARE(byTime.value(acknowledgedTime).value(QLatin1String("acknowledgement")).toInt(), int(DemoRecordings::ByHand));
    QCOMPARE(byTime.value(acknowledgedTime).value(QLatin1String("acknowledged")).toBool(), true);
    QCOMPARE(byTime.value(waitingTime).value(QLatin1String("acknowledgement")).toInt(), int(DemoRecordings::ByHand));
    QCOMPARE(byTime.value(waitingTime).value(QLatin1String("acknowledged")).toBool(), false);
    // The alarms of the recorded history were acknowledged without an operator, and are over
    // but for one whose span reaches the present.
    bool pastAlarm = false;
    for (auto it = byTime.cbegin(); it != byTime.cend(); ++it) {
        if (it.key() == acknowledgedTime || it.key() == waitingTime)
            continue;
        pastAlarm = true;
        if (it.key() * 1000 + DemoRecordings::AlarmMs <= askedAt)
            QCOMPARE(it->value(QLatin1String("state")).toInt(), 0);
        QCOMPARE(it->value(QLatin1String("acknowledgement")).toInt(), int(DemoRecordings::Automatic));
    }
    QVERIFY(pastAlarm);

    // The newest alarm was still going on when the first server stopped: the restarted one goes
    // on with it, and takes its acknowledgement.
    const auto newestRaised = [this, connection] {
        for (const QJsonValue &record : alarmHistory(connection)) {
            if (record.toObject().value(QLatin1String("acknowledgement")).toInt() == int(DemoRecordings::ByHand))
                return record.toObject();
        }
        return QJsonObject();
    };
    const QJsonObject newest = newestRaised();
    QCOMPARE(newest.value(QLatin1String("state")).toInt(), 1);
    QCOMPARE(newest.value(QLatin1String("acknowledged")).toBool(), false);
    connection->scamdWrite(QStringLiteral("acquit %1\n").arg(camera));
    QTRY_VERIFY_WITH_TIMEOUT(newestRaised().value(QLatin1String("acknowledged")).toBool(), 5000);
    QCOMPARE(newestRaised().value(QLatin1String("time")), newest.value(QLatin1String("time")));
    delete connection;
}

void TestDemoServer::keptAlarmsAreBounded()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const DemoAlarmStore store(home.filePath(QStringLiteral("alarms.json")));
    QString error;

    // No file yet: no alarm and no complaint; a file that is not a list of alarms: none, and why.
    QVERIFY(store.load(&error).isEmpty());
    QVERIFY(error.isEmpty());
    QFile broken(store.path());
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{\"alarms\": [");
    broken.close();
    QVERIFY(store.load(&error).isEmpty());
    QVERIFY(!error.isEmpty());

    // The server keeps the newest alarms of its recorded history only.
    DemoRecordings recordings({1}, fixedNow);
    QList<DemoRecordings::Alarm> alarms;
    alarms.append({1, FixedNow - DemoRecordings::HistoryMs - 1000, 15000, DemoRecordings::ByHand, true});
    for (int i = 0; i < DemoRecordings::MaxRaised + 5; ++i)
        alarms.append({1, FixedNow - 3600000 + i * 1000LL, 15000, DemoRecordings::ByHand, i % 2 == 0});
    recordings.setRaised(alarms);
    QVERIFY(store.save(recordings.raised(), &error));
    error.clear();
    DemoRecordings restarted({1}, fixedNow);
    restarted.setRaised(store.load(&error));
    QVERIFY(error.isEmpty());
    const QList<DemoRecordings::Alarm> kept = restarted.raised();
    QCOMPARE(kept.size(), DemoRecordings::MaxRaised);
    QCOMPARE(kept.first().time, FixedNow - 3600000 + 5000);
    QCOMPARE(kept.last().time, FixedNow - 3600000 + (DemoRecordings::MaxRaised + 4) * 1000LL);
    QCOMPARE(kept.first().acknowledged, false);
    QCOMPARE(kept.at(1).acknowledged, true);
    // A new alarm pushes the oldest out.
    restarted.addAlarm({1, FixedNow - 1000, 15000, DemoRecordings::ByHand, false});
    QCOMPARE(restarted.raised().size(), DemoRecordings::MaxRaised);
    QCOMPARE(restarted.raised().first().time, FixedNow - 3600000 + 6000);
}

OM_TEST_MAIN(TestDemoServer)
#include "tst_demoserver.moc"

// The operator's connection assigns a camera, then a mosaic, to the wall's screen: its own
// screen list learns each change from the control channel, and a wall session of that screen
// (a connection in the wall-screen mode) is told to show it, first what the screen shows when
// it joins, then each change.
void TestDemoServer::wallFollowsAssignments()
{
    V12Connection *operatorConnection = connect(DemoCatalogue::Password);
    QTRY_COMPARE_WITH_TIMEOUT(operatorConnection->state(), OmConnection::Connected, 10000);
    OmScreens *screens = operatorConnection->screens();
    QVERIFY(screens);
    QTRY_COMPARE(screens->count(), 1);
    const OmScreenRef screen(operatorConnection->rootId(), 0, DemoCatalogue::ScreenId);
    QCOMPARE(screens->get(screen).groupRef().groupId(), 1);

    auto *wall = new V12Connection(serverRecord(m_server->url(), DemoCatalogue::Password), this);
    wall->setMode(1);
    wall->setScreenId(DemoCatalogue::ScreenId);
    QSignalSpy showCamera(wall, &OmConnection::showCamera);
    QSignalSpy showGroup(wall, &OmConnection::showGroup);
    wall->connectToServer();
    QVERIFY(showGroup.wait(10000));
    QCOMPARE(showGroup.takeFirst().value(0).toInt(), 1);

    QSignalSpy updated(screens, &OmScreens::updated);
    screens->setCamera(screen, OmCameraRef(operatorConnection->rootId(), 0, 6));
    QVERIFY(showCamera.wait(5000));
    QCOMPARE(showCamera.takeFirst(), QVariantList({0, 6}));
    QTRY_VERIFY(!updated.isEmpty());
    QCOMPARE(screens->get(screen).cameraRef().cameraId(), 6);
    QVERIFY(screens->get(screen).groupRef().groupId() <= 0);

    screens->setGroup(screen, OmGroupRef(operatorConnection->rootId(), 0, 2));
    QVERIFY(showGroup.wait(5000));
    QCOMPARE(showGroup.takeFirst().value(0).toInt(), 2);
    QTRY_COMPARE(screens->get(screen).groupRef().groupId(), 2);

    // The list read anew tells the same.
    updated.clear();
    screens->fetch();
    QTest::qWait(500);
    QCOMPARE(screens->get(screen).groupRef().groupId(), 2);
    QVERIFY(screens->get(screen).cameraRef().cameraId() <= 0);
    delete wall;
    delete operatorConnection;
}

void TestDemoServer::wallRefusesBadAssignments_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("unknown camera") << "/api/v1/screens/1" << QByteArray("screen[serverId]=0&screen[cameraId]=99&screen[groupId]=0") << 400;
    QTest::newRow("unknown mosaic") << "/api/v1/screens/1" << QByteArray("screen[serverId]=0&screen[cameraId]=0&screen[groupId]=9") << 400;
    QTest::newRow("camera and mosaic") << "/api/v1/screens/1" << QByteArray("screen%5BserverId%5D=0&screen%5BcameraId%5D=2&screen%5BgroupId%5D=1") << 400;
    QTest::newRow("another node") << "/api/v1/screens/1" << QByteArray("screen[serverId]=3&screen[cameraId]=2&screen[groupId]=0") << 400;
    QTest::newRow("not a number") << "/api/v1/screens/1" << QByteArray("screen[serverId]=0&screen[cameraId]=2;drop&screen[groupId]=0") << 400;
    QTest::newRow("unknown screen") << "/api/v1/screens/7" << QByteArray("screen[serverId]=0&screen[cameraId]=2&screen[groupId]=0") << 404;
}

// What the screen cannot show is refused with a reason, and the screen keeps what it shows.
void TestDemoServer::wallRefusesBadAssignments()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QNetworkAccessManager network;
    const auto send = [&](const QByteArray &method, const QString &at, const QByteArray &content) {
        QUrl url = m_server->url();
        url.setPath(at);
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QNetworkReply *reply = network.sendCustomRequest(request, method, content);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(5000);
        reply->deleteLater();
        return qMakePair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll());
    };
    const QByteArray before = send("GET", QStringLiteral("/api/v1/screens"), QByteArray()).second;
    const auto answer = send("PUT", path, body);
    QCOMPARE(answer.first, status);
    QVERIFY(answer.second.contains("\"error\""));
    QCOMPARE(send("GET", QStringLiteral("/api/v1/screens"), QByteArray()).second, before);
}

void TestDemoServer::keptRequestsAreBounded()
{
    // The stand-in server the demo runs on keeps only its latest requests, however long it runs.
    FakeHttpServer http;
    QVERIFY(http.listen());
    http.route("GET", QStringLiteral("/ping"), 200);
    const int sent = FakeHttpServer::KeptRequests + 25;
    int received = 0;
    QObject::connect(&http, &FakeHttpServer::requestReceived, this, [&received] { ++received; });
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, http.port());
    QVERIFY(socket.waitForConnected(3000));
    QByteArray pipelined;
    for (int i = 0; i < sent; ++i)
        pipelined += "GET /ping?n=" + QByteArray::number(i) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    socket.write(pipelined);
    QTRY_COMPARE_WITH_TIMEOUT(received, sent, 20000);
    QCOMPARE(http.requests().size(), FakeHttpServer::KeptRequests);
    QCOMPARE(http.requests().first().queryItem("n").toInt(), sent - FakeHttpServer::KeptRequests);
    QCOMPARE(http.requests().last().queryItem("n").toInt(), sent - 1);
    QCOMPARE(http.count(QStringLiteral("/ping")), FakeHttpServer::KeptRequests);
}

namespace {

bool writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Not through env: the stand-in "bash" on the PATH would find itself.
    file.write("#!/bin/bash\n" + body);
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

// scripts/demo run twice, its build and the programs it starts stood in for: the servers' log
// keeps both runs, each below the line that marks its start, and the second run reads its own
// server's address, not the first one's.
void TestDemoServer::demoScriptKeepsEachRunsLog()
{
    QTemporaryDir stubs;
    QVERIFY(stubs.isValid());
    const QString bin = stubs.filePath(QStringLiteral("bin"));
    const QString build = stubs.filePath(QStringLiteral("build"));
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(build));
    // The installation and the build are not the script's business here.
    QVERIFY(writeScript(bin + QStringLiteral("/bash"),
                        "case \"$1\" in scripts/deps|scripts/build) exit 0 ;; esac\nexec /bin/bash \"$@\"\n"));
    // Each start of the server announces the address of its run.
    QVERIFY(writeScript(build + QStringLiteral("/omdemoserver"),
                        "n=$(cat \"$0.runs\" 2>/dev/null || echo 0); n=$((n + 1)); echo $n >\"$0.runs\"\n"
                        "echo \"run $n\"\necho \"ready http://127.0.0.1:$n/\"\necho \"old-site http://127.0.0.1:1$n/\"\n"
                        "exec sleep 60\n"));
    QVERIFY(writeScript(build + QStringLiteral("/omdemoprofile"), "echo \"$@\" >>\"$0.calls\"\n"));
    QVERIFY(writeScript(build + QStringLiteral("/omclient"), "exit 0\n"));

    const QString log = build + QStringLiteral("/demo-home/server.log");
    for (int run = 1; run <= 2; ++run) {
        QProcess demo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("OM_BUILD_DIR"), build);
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":1"));
        demo.setProcessEnvironment(env);
        demo.setWorkingDirectory(OmTest::sourceDir());
        demo.start(QStringLiteral("/bin/bash"), {QStringLiteral("scripts/demo")});
        QVERIFY(demo.waitForFinished(60000));
        QVERIFY2(demo.exitCode() == 0, demo.readAllStandardError().constData());
    }
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 8);
    for (int at : {0, 4})
        QVERIFY2(lines.at(at).startsWith(QStringLiteral("=== scripts/demo started ")), qPrintable(lines.at(at)));
    QCOMPARE(lines.mid(1, 3), (QStringList{"run 1", "ready http://127.0.0.1:1/", "old-site http://127.0.0.1:11/"}));
    QCOMPARE(lines.mid(5, 3), (QStringList{"run 2", "ready http://127.0.0.1:2/", "old-site http://127.0.0.1:12/"}));
    QFile calls(build + QStringLiteral("/omdemoprofile.calls"));
    QVERIFY(calls.open(QIODevice::ReadOnly));
    const QStringList profiles = QString::fromUtf8(calls.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(profiles.size(), 2);
    QVERIFY2(profiles.at(1).contains(QStringLiteral("--url http://127.0.0.1:2/ --old-site-url http://127.0.0.1:12/")),
             qPrintable(profiles.at(1)));
}
