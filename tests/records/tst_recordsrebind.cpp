// A records cell of a mosaic across a change of its server's connection: the password changed
// in the server's settings (the context drops its connection and makes a new one), and the
// camera's node leaving the cluster and coming back. The playback channel of the old connection
// goes with it, a status line of the stream after that reaches nothing of it, and the cell plays
// again on the new connection where it was, playing or paused as it was, without a click; so it
// does when the server closes the channel and the same connection opens it again.
#include "../cells/recordingviewer.h"
#include "connection/legacyplayerconnection.h"
#include "fakeplaybackpeer.h"
#include "model/groupcontent.h"
#include "mosaic/groupwidget.h"
#include "records/recordscell.h"
#include "records/recordscells.h"
#include "records/recordscontrols.h"
#include "recordssuites.h"
#include "recordstimes.h"
#include "testprofile.h"
#include "testserver.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <memory>

namespace {

constexpr int CameraId = 7;
constexpr int NodeId = 3;

void deleteRetired()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A shown mosaic of one records cell on camera 7 of a server (or of its node 3), whose
// playback channels are real ones talking to the test's playback peer.
struct RebindMosaic
{
    explicit RebindMosaic(bool onNode) : onNode(onNode)
    {
        registerRecordsCells();
        ViewerMap::setViewerMaker([](int, QWidget *parent) { return new RecordingViewer(parent); });
        listening = peer.listenTcp();
        peer.script("OML", {"id 5", "load"});
        peer.script("init", {"init"});
        server.connect();
        prepare(server.connection);
        group = std::make_unique<GroupWidget>(server.context);
        group->resize(800, 600);
        group->setAttribute(Qt::WA_DontShowOnScreen);
        group->show();
    }
    ~RebindMosaic()
    {
        group.reset();
        ViewerMap::setViewerMaker({});
    }

    // The node's connection, or the master's, plays recordings on the peer and lists the camera.
    void prepare(TestConnection *connection)
    {
        TestConnection *node = connection;
        if (onNode)
            node = server.addNode(NodeId);
        node->permissionBits = 4;
        node->recordsPortNumber = peer.port();
        node->playerMaker = [node](QObject *parent) { return new LegacyPlayerConnection(node, parent); };
        auto *cameras = qobject_cast<TestCameras *>(node->cameras());
        cameras->addCamera(cameras->camera(CameraId, QStringLiteral("Gate")));
    }
    OmCameraRef ref() const { return OmCameraRef(server.context->server().id(), onNode ? NodeId : 0, CameraId); }
    // The camera in the mosaic's records cell, its channel open on an hour of the recordings.
    bool openOnAnHour()
    {
        group->setContent(GroupContent::fromCameraRef(ref(), QStringLiteral("Gate"), int(CellType::Records)));
        if (!QTest::qWaitFor([this] { return cell() && cell()->player() && cell()->player()->isReady(); }, 5000))
            return false;
        cell()->setInterval(utc(1700000000), utc(1700003600), utc(1700001800));
        return QTest::qWaitFor([this] {
            const QList<QByteArray> inits = peer.commands("init");
            return !inits.isEmpty() && inits.last().startsWith("init regul 7 1700000000 1700003600 ");
        }, 5000);
    }
    RecordsCell *cell() const { return qobject_cast<RecordsCell *>(group->cellAt(0)); }

    bool onNode;
    bool listening = false;
    TestProfile profile;
    FakePlaybackPeer peer;
    TestServer server;
    std::unique_ptr<GroupWidget> group;
};

} // namespace

class TestRecordsRebind : public QObject
{
    Q_OBJECT

private slots:
    void playsAgainOnTheNewConnection_data();
    void playsAgainOnTheNewConnection();
    void takesUpItsPlaybackAfterTheOutage_data();
    void takesUpItsPlaybackAfterTheOutage();
};

void TestRecordsRebind::playsAgainOnTheNewConnection_data()
{
    QTest::addColumn<bool>("onNode");
    QTest::newRow("password changed") << false;
    QTest::newRow("node left the cluster") << true;
}

void TestRecordsRebind::playsAgainOnTheNewConnection()
{
    QFETCH(bool, onNode);
    RebindMosaic mosaic(onNode);
    QVERIFY(mosaic.listening);
    // The operator has moved to an hour of the recordings and a moment in it.
    QVERIFY(mosaic.openOnAnHour());
    const QPointer<RecordsCell> cell = mosaic.cell();
    emit cell->player()->currentTimeChanged(utc(1700002000));
    const QPointer<PlayerConnection> first = cell->player();
    const QPointer<OmConnection> old = first->connection();
    const int connections = mosaic.peer.connectionCount();

    if (onNode) {
        // The master's server list no longer holds the node.
        mosaic.server.connection->mergeNodes({});
    } else {
        // The password is changed in the server's settings: the context drops its connection.
        OmServer record = mosaic.server.context->server();
        QUrl url = record.url();
        url.setUserName(QStringLiteral("operator"));
        url.setPassword(QStringLiteral("changed"));
        record.setUrl(url);
        mosaic.server.context->updateServer(record, record.name());
    }
    deleteRetired();
    QVERIFY(!old);
    // The stream's status lines keep coming for a moment: none of them reaches the old channel.
    emit cell->viewer()->status(0, QStringLiteral("play forw 1700002040000"));
    emit cell->viewer()->closed(0, QString());
    QVERIFY(!first);
    QVERIFY(cell->isWaiting());

    // The new connection (or the node back in the cluster) lists the camera: the cell plays it
    // there, on the interval and at the moment it showed.
    if (onNode) {
        mosaic.prepare(mosaic.server.connection);
    } else {
        mosaic.server.connect();
        mosaic.prepare(mosaic.server.connection);
    }
    QTRY_VERIFY(cell && cell->player());
    QVERIFY(!cell->isWaiting());
    OmConnection *now = onNode ? mosaic.server.connection->nodeConnection(NodeId) : mosaic.server.context->connection();
    QVERIFY(now);
    QCOMPARE(cell->player()->connection(), now);
    QCOMPARE(cell->player()->cameraRef().cameraId(), CameraId);
    QCOMPARE(mosaic.group->cellAt(0), cell.data());
    QTRY_VERIFY_WITH_TIMEOUT(mosaic.peer.connectionCount() > connections && cell->player()->isReady(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(mosaic.peer.commands("init").last()
                                 == "init regul 7 1700000000 1700003600 2000 1700002000000",
                             5000);
    QCOMPARE(cell->controls()->beginTime(), utc(1700000000));
    QCOMPARE(cell->controls()->endTime(), utc(1700003600));
    QCOMPARE(cell->cursorTime(), utc(1700002000));
}

void TestRecordsRebind::takesUpItsPlaybackAfterTheOutage_data()
{
    QTest::addColumn<QString>("outage");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("resumed");
    for (const QString &outage : {QStringLiteral("password changed"), QStringLiteral("channel closed by the server")}) {
        QTest::addRow("%s, playing forward", qPrintable(outage)) << outage << QStringLiteral("play forw") << QByteArray("play forw");
        QTest::addRow("%s, playing backward", qPrintable(outage)) << outage << QStringLiteral("play back") << QByteArray("play back");
        QTest::addRow("%s, paused", qPrintable(outage)) << outage << QStringLiteral("play stop") << QByteArray();
    }
}

// The cell plays (or is paused) at a moment when its channel goes: once a channel is open again
// and has applied the interval at that moment, the cell plays on in the same direction without
// a click, or stays paused, and its buttons say so.
void TestRecordsRebind::takesUpItsPlaybackAfterTheOutage()
{
    QFETCH(QString, outage);
    QFETCH(QString, status);
    QFETCH(QByteArray, resumed);
    RebindMosaic mosaic(false);
    QVERIFY(mosaic.listening);
    QVERIFY(mosaic.openOnAnHour());
    const QPointer<RecordsCell> cell = mosaic.cell();
    QTRY_VERIFY(!cell->player()->isLoading());
    // The stream tells what the player does, at the moment it shows.
    emit cell->viewer()->status(0, status + QStringLiteral(" 1700002000000"));
    QCOMPARE(cell->controls()->isPlayingForward(), resumed == "play forw");
    QCOMPARE(cell->controls()->isPlayingBackward(), resumed == "play back");
    const int connections = mosaic.peer.connectionCount();

    if (outage == QLatin1String("password changed")) {
        OmServer record = mosaic.server.context->server();
        QUrl url = record.url();
        url.setPassword(QStringLiteral("changed"));
        record.setUrl(url);
        mosaic.server.context->updateServer(record, record.name());
        deleteRetired();
        QVERIFY(cell->isWaiting());
        mosaic.server.connect();
        mosaic.prepare(mosaic.server.connection);
    } else {
        mosaic.peer.drop();
    }
    mosaic.peer.clearCommands();
    QTRY_VERIFY_WITH_TIMEOUT(mosaic.peer.connectionCount() > connections && cell->player()
                                 && cell->player()->isReady() && !cell->player()->isLoading(),
                             5000);
    QTRY_VERIFY_WITH_TIMEOUT(!mosaic.peer.commands("init").isEmpty(), 5000);
    QCOMPARE(mosaic.peer.commands("init").last(), QByteArray("init regul 7 1700000000 1700003600 2000 1700002000000"));
    const QList<QByteArray> &sent = mosaic.peer.commands();
    const auto init = std::find_if(sent.cbegin(), sent.cend(), [](const QByteArray &c) { return c.startsWith("init "); });
    if (resumed.isEmpty()) {
        // Give a wrongly sent play the time to arrive: a command after it comes behind it.
        cell->player()->setAutoJump(false);
        QTRY_VERIFY(mosaic.peer.commands("autojump").size() == 1);
        QCOMPARE(mosaic.peer.commands("play"), QList<QByteArray>());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!mosaic.peer.commands("play").isEmpty(), 5000);
        QCOMPARE(mosaic.peer.commands("play"), QList<QByteArray>{resumed});
        QVERIFY(std::find(init, sent.cend(), resumed) != sent.cend());
    }
    // The stream of the new channel tells that the player plays: the buttons say it.
    emit cell->viewer()->status(0, status + QStringLiteral(" 1700002001000"));
    QCOMPARE(cell->controls()->isPlayingForward(), resumed == "play forw");
    QCOMPARE(cell->controls()->isPlayingBackward(), resumed == "play back");
    QCOMPARE(cell->cursorTime(), utc(1700002001));
}

RECORDS_SUITE(TestRecordsRebind);
#include "tst_recordsrebind.moc"
