// The cells of a shown 2 x 2 mosaic across changes of their server's connection. A wrong password
// saved in the server's settings: the context drops its connection, every stream stops and says
// so over its last picture, and the new connection lists no camera. The password set back: the
// next connection lists the cameras and every cell plays its camera again with the new session,
// without the mosaic being opened again. A lost session stops the streams the same way, and its
// return starts them.
#include "cells/cellslots.h"
#include "cells/viewercell.h"
#include "cells/viewermap.h"
#include "cellsuites.h"
#include "model/celloption.h"
#include "model/groupcontent.h"
#include "model/layout.h"
#include "model/level.h"
#include "mosaic/groupwidget.h"
#include "recordingviewer.h"
#include "testprofile.h"
#include "testserver.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {

constexpr int Cells = 4;
const QString StoppedText = QStringLiteral("Stream stopped: the connection to the server is lost.");

// Asked for the address it already has, the real viewer starts it again if it was stopped.
class RestartingViewer : public RecordingViewer
{
public:
    using RecordingViewer::RecordingViewer;
    void setUrl(const QString &url) override
    {
        if (url == this->url() && !url.isEmpty())
            start();
        RecordingViewer::setUrl(url);
    }
};

// The cameras of a node whose streams are served at the node's address, as a server's are.
class AddressedCameras : public TestCameras
{
public:
    using TestCameras::TestCameras;
    QString streamUrl(const OmCameraRef &ref, int mode, int quality) const override
    {
        const QString url = TestCameras::streamUrl(ref, mode, quality);
        return url.isEmpty() ? url : url + QLatin1Char('@') + connection()->server().url().authority();
    }
};

struct Mosaic
{
    // The cells show cameras of the master, or of the cluster's node nodeId.
    explicit Mosaic(CellType type, int nodeId = 0) : type(type), nodeId(nodeId)
    {
        ViewerMap::setViewerMaker([](int, QWidget *parent) { return new RestartingViewer(parent); });
        connect(QStringLiteral("first"), true);
        group = std::make_unique<GroupWidget>(server.context);
        group->resize(800, 600);
        group->setAttribute(Qt::WA_DontShowOnScreen);
        group->show();
    }
    ~Mosaic()
    {
        group.reset();
        ViewerMap::setViewerMaker({});
    }

    // A new connection of the server with that session, listing the cameras or not (a refused
    // login lists none).
    void connect(const QString &session, bool listing)
    {
        server.connect();
        server.connection->user = QStringLiteral("demo");
        server.connection->pass = session;
        server.connection->permissionBits = 4;
        if (!listing)
            return;
        TestCameras *listed = server.cameras;
        if (nodeId != 0) {
            TestConnection *node = server.addNode(nodeId);
            listed = new AddressedCameras(node);
            node->setCameras(listed);
        }
        list(listed, Cells);
    }
    static void list(TestCameras *cameras, int count)
    {
        for (int id = 1; id <= count; ++id)
            cameras->addCamera(cameras->camera(id, QStringLiteral("Camera %1").arg(id)));
    }
    void savePassword(const QString &password)
    {
        OmServer record = server.context->server();
        QUrl url = record.url();
        url.setUserName(QStringLiteral("demo"));
        url.setPassword(password);
        record.setUrl(url);
        server.context->updateServer(record, record.name());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    GroupContent content() const
    {
        GroupContent made = GroupContent::fromLayout(Layout(QList<QList<int>>{{0, 1}, {2, 3}}));
        made.setName(QStringLiteral("Front of site"));
        Level level;
        for (int slot = 0; slot < Cells; ++slot) {
            LevelItem item;
            item.setPos(slot);
            item.setOption(CellOption::Type, int(type));
            item.setOption(CellOption::Content,
                           QVariant::fromValue(OmCameraRef(server.context->server().id(), nodeId, slot + 1)));
            level.addItem(item);
        }
        made.setLevels({level});
        return made;
    }
    QList<ViewerCell *> cells() const
    {
        QList<ViewerCell *> found;
        for (int slot = 0; slot < Cells; ++slot) {
            if (auto *cell = qobject_cast<ViewerCell *>(group->cellAt(slot)))
                found << cell;
        }
        return found;
    }
    static RecordingViewer *viewerOf(ViewerCell *cell)
    {
        return cell->viewer() ? static_cast<RecordingViewer *>(cell->viewer()->omViewer()) : nullptr;
    }
    // The cells whose viewers were asked to play with that session since their logs were cleared.
    int cellsPlayingWith(const QString &session) const
    {
        int playing = 0;
        for (ViewerCell *cell : cells()) {
            const QStringList calls = viewerOf(cell)->calls;
            qsizetype credentials = -1;
            qsizetype stop = -1;
            qsizetype start = -1;
            for (qsizetype i = 0; i < calls.size(); ++i) {
                if (calls.at(i) == QStringLiteral("credentials demo %1 -1").arg(session))
                    credentials = i;
                else if (calls.at(i) == QStringLiteral("stop"))
                    stop = i;
                else if (calls.at(i) == QStringLiteral("start") || calls.at(i).startsWith(QStringLiteral("url fake://")))
                    start = i;
            }
            playing += credentials >= 0 && start > credentials && start > stop && !cell->isWaiting() ? 1 : 0;
        }
        return playing;
    }
    int cellsSaying(const QString &text) const
    {
        int saying = 0;
        for (ViewerCell *cell : cells())
            saying += cell->viewer()->stoppedNotice() == text ? 1 : 0;
        return saying;
    }
    int cellsSayingStopped() const { return cellsSaying(StoppedText); }
    // The cells whose streams are held from trying again on their own.
    int cellsHeld() const
    {
        int held = 0;
        for (ViewerCell *cell : cells()) {
            const RecordingViewer *viewer = viewerOf(cell);
            held += viewer->retryGate && viewer->retryGate->isHeld() ? 1 : 0;
        }
        return held;
    }
    int cellsStopped() const
    {
        int stopped = 0;
        for (ViewerCell *cell : cells())
            stopped += viewerOf(cell)->calls.contains(QStringLiteral("stop")) ? 1 : 0;
        return stopped;
    }
    QString firstCalls() const
    {
        QStringList all;
        for (ViewerCell *cell : cells())
            all << QStringLiteral("%1 %2: ").arg(cell->cameraRef().cameraId()).arg(cell->isWaiting()) + viewerOf(cell)->calls.join(QStringLiteral(", "));
        return all.join(QStringLiteral("; "));
    }
    void clearLogs()
    {
        for (ViewerCell *cell : cells())
            viewerOf(cell)->calls.clear();
    }

    CellType type;
    int nodeId = 0;
    TestProfile profile;
    TestServer server;
    std::unique_ptr<GroupWidget> group;
};

} // namespace

class TestRebinding : public QObject
{
    Q_OBJECT

private slots:
    void cellsPlayAgainOnTheRestoredConnection_data();
    void cellsPlayAgainOnTheRestoredConnection();
    void lostSessionStopsAndSaysSo_data();
    void lostSessionStopsAndSaysSo();
    void unreachableServerIsSaidWhileStreamsWait_data();
    void unreachableServerIsSaidWhileStreamsWait();
    void picturesEndTheLostNotice_data();
    void picturesEndTheLostNotice();
    void cameraNoLongerListedIsSaid();
    void cameraDisconnectedOnItsServerIsSaid();
    void restoredCellOfAnUnlistedCameraSaysSo_data();
    void restoredCellOfAnUnlistedCameraSaysSo();
    void movedNodePlaysAtItsNewAddress();
};

void TestRebinding::cellsPlayAgainOnTheRestoredConnection_data()
{
    QTest::addColumn<CellType>("type");
    QTest::newRow("live") << CellType::Live;
    QTest::newRow("alarm") << CellType::Alarm;
}

void TestRebinding::cellsPlayAgainOnTheRestoredConnection()
{
    QFETCH(CellType, type);
    Mosaic mosaic(type);
    mosaic.group->setContent(mosaic.content());
    QTRY_COMPARE(mosaic.cells().size(), Cells);
    QTRY_VERIFY2(mosaic.cellsPlayingWith(QStringLiteral("first")) == Cells, qPrintable(mosaic.firstCalls()));
    const QList<ViewerCell *> shown = mosaic.cells();
    const QList<QPointer<ViewerCell>> cells(shown.cbegin(), shown.cend());

    // A wrong password is saved: every stream stops and says so; the new connection's login is
    // refused and lists no camera.
    mosaic.savePassword(QStringLiteral("wrong"));
    QCOMPARE(mosaic.cellsSayingStopped(), Cells);
    mosaic.clearLogs();
    mosaic.connect(QStringLiteral("refused"), false);
    QCOMPARE(mosaic.cellsPlayingWith(QStringLiteral("refused")), 0);
    QCOMPARE(mosaic.cellsSayingStopped(), Cells);

    // The password is set back: the next connection lists the cameras and each cell plays its
    // own again, in its place, with the new session.
    mosaic.savePassword(QStringLiteral("demo"));
    mosaic.connect(QStringLiteral("restored"), true);
    QTRY_COMPARE(mosaic.cellsPlayingWith(QStringLiteral("restored")), Cells);
    QCOMPARE(mosaic.cellsSayingStopped(), 0);
    for (int slot = 0; slot < Cells; ++slot) {
        QCOMPARE(mosaic.group->cellAt(slot), cells.at(slot).data());
        QCOMPARE(cells.at(slot)->cameraRef().cameraId(), slot + 1);
    }
}

void TestRebinding::lostSessionStopsAndSaysSo_data()
{
    cellsPlayAgainOnTheRestoredConnection_data();
}

void TestRebinding::lostSessionStopsAndSaysSo()
{
    QFETCH(CellType, type);
    Mosaic mosaic(type);
    mosaic.group->setContent(mosaic.content());
    QTRY_COMPARE(mosaic.cellsPlayingWith(QStringLiteral("first")), Cells);

    mosaic.server.connection->emitDisconnected();
    QCOMPARE(mosaic.cellsSayingStopped(), Cells);
    mosaic.server.connection->emitConnected();
    QCOMPARE(mosaic.cellsSayingStopped(), 0);
}

// The server is down: its connection tries again on its own, without being dropped. The streams
// wait for it rather than knocking on their own, and go again as soon as the session is back;
// the dark cells say why meanwhile.
void TestRebinding::unreachableServerIsSaidWhileStreamsWait_data()
{
    cellsPlayAgainOnTheRestoredConnection_data();
}

void TestRebinding::unreachableServerIsSaidWhileStreamsWait()
{
    QFETCH(CellType, type);
    Mosaic mosaic(type);
    mosaic.group->setContent(mosaic.content());
    QTRY_COMPARE(mosaic.cellsPlayingWith(QStringLiteral("first")), Cells);
    mosaic.clearLogs();

    QCOMPARE(mosaic.cellsHeld(), 0);
    mosaic.server.connection->setRetrying(true);
    QCOMPARE(mosaic.cellsHeld(), Cells);
    mosaic.server.connection->setError(OmConnection::VideoServerError);
    mosaic.server.connection->setState(OmConnection::Disconnected);
    QCOMPARE(mosaic.cellsSayingStopped(), Cells);
    mosaic.server.connection->setState(OmConnection::Connecting);
    QCOMPARE(mosaic.cellsSayingStopped(), Cells);
    QCOMPARE(mosaic.cellsStopped(), 0);
    QCOMPARE(mosaic.cellsHeld(), Cells);

    mosaic.server.connection->setRetrying(false);
    QCOMPARE(mosaic.cellsHeld(), 0);
    mosaic.server.connection->setError(OmConnection::NoError);
    mosaic.server.connection->setState(OmConnection::Connected);
    mosaic.server.connection->emitConnected();
    QCOMPARE(mosaic.cellsSayingStopped(), 0);
}

// The notice goes with its cause: once pictures move again (the stream says it is connected)
// no cell says that the connection is lost, even before its session is told back.
void TestRebinding::picturesEndTheLostNotice_data()
{
    cellsPlayAgainOnTheRestoredConnection_data();
}

void TestRebinding::picturesEndTheLostNotice()
{
    QFETCH(CellType, type);
    Mosaic mosaic(type);
    mosaic.group->setContent(mosaic.content());
    QTRY_COMPARE(mosaic.cellsPlayingWith(QStringLiteral("first")), Cells);
    mosaic.server.connection->setError(OmConnection::VideoServerError);
    mosaic.server.connection->setState(OmConnection::Disconnected);
    QCOMPARE(mosaic.cellsSayingStopped(), Cells);

    const QList<ViewerCell *> cells = mosaic.cells();
    emit Mosaic::viewerOf(cells.first())->status(0, QStringLiteral("0 status 0 local_connect 0 0"));
    QCOMPARE(mosaic.cellsSayingStopped(), Cells - 1);
    QCOMPARE(cells.first()->viewer()->stoppedNotice(), QString());
    // A stream that drops again does not bring the notice back by itself: the session's state
    // does, when it changes.
    emit Mosaic::viewerOf(cells.first())->status(0, QStringLiteral("0 status 0 local_disconn 0 0"));
    QCOMPARE(mosaic.cellsSayingStopped(), Cells - 1);
}

// The new connection lists the cameras without the fourth: its cell says that the camera is no
// longer on the server instead of "connection lost", and the three others play again.
void TestRebinding::cameraNoLongerListedIsSaid()
{
    const QString gone = QStringLiteral("Stream stopped: the camera is no longer on the server.");
    Mosaic mosaic(CellType::Live);
    mosaic.group->setContent(mosaic.content());
    QTRY_COMPARE(mosaic.cellsPlayingWith(QStringLiteral("first")), Cells);

    mosaic.savePassword(QStringLiteral("other"));
    mosaic.clearLogs();
    mosaic.connect(QStringLiteral("next"), false);
    QCOMPARE(mosaic.cellsSayingStopped(), Cells);
    Mosaic::list(mosaic.server.cameras, Cells - 1);
    QTRY_COMPARE(mosaic.cellsPlayingWith(QStringLiteral("next")), Cells - 1);
    QCOMPARE(mosaic.cellsSaying(gone), 1);
    QCOMPARE(mosaic.cells().at(Cells - 1)->viewer()->stoppedNotice(), gone);
    QVERIFY(mosaic.cells().at(Cells - 1)->isWaiting());

    // Listed again, it plays.
    mosaic.server.cameras->addCamera(mosaic.server.cameras->camera(Cells, QStringLiteral("Camera %1").arg(Cells)));
    QTRY_COMPARE(mosaic.cellsPlayingWith(QStringLiteral("next")), Cells);
    QCOMPARE(mosaic.cellsSaying(gone), 0);
}

// The server reports the second camera disconnected: its cell says so in words while its stream
// keeps trying, the others play on; a session that comes back meanwhile does not silence it. The
// camera reported back, its cell plays again at once, without a word left.
void TestRebinding::cameraDisconnectedOnItsServerIsSaid()
{
    const QString away = QStringLiteral("Stream stopped: the camera is disconnected on its server.");
    Mosaic mosaic(CellType::Live);
    mosaic.group->setContent(mosaic.content());
    QTRY_COMPARE(mosaic.cellsPlayingWith(QStringLiteral("first")), Cells);
    ViewerCell *second = mosaic.cells().at(1);

    mosaic.clearLogs();
    OmCamera camera = mosaic.server.cameras->camera(2, QStringLiteral("Camera 2"));
    camera.setStatus(0);
    mosaic.server.cameras->addCamera(camera);
    QCOMPARE(mosaic.cellsSaying(away), 1);
    QCOMPARE(second->viewer()->stoppedNotice(), away);
    QVERIFY(!Mosaic::viewerOf(second)->calls.contains(QStringLiteral("stop")));
    mosaic.server.connection->emitConnected();
    QCOMPARE(second->viewer()->stoppedNotice(), away);

    mosaic.clearLogs();
    camera.setStatus(1);
    mosaic.server.cameras->addCamera(camera);
    QCOMPARE(mosaic.cellsSaying(away), 0);
    QVERIFY(Mosaic::viewerOf(second)->calls.contains(QStringLiteral("start")));
    // Only the cell that was dark starts again.
    QVERIFY(!Mosaic::viewerOf(mosaic.cells().at(0))->calls.contains(QStringLiteral("start")));
}

void TestRebinding::restoredCellOfAnUnlistedCameraSaysSo_data()
{
    QTest::addColumn<bool>("listedBefore");
    QTest::newRow("cameras listed before the mosaic opens") << true;
    QTest::newRow("cameras listed after the mosaic opens") << false;
}

// A mosaic opened again on a camera that its server no longer lists: the cell says so over its
// picture instead of waiting behind its busy box, whether the server told its cameras before the
// mosaic opened or after; listed again, the camera plays.
void TestRebinding::restoredCellOfAnUnlistedCameraSaysSo()
{
    QFETCH(bool, listedBefore);
    const QString gone = QStringLiteral("Stream stopped: the camera is no longer on the server.");
    Mosaic mosaic(CellType::Live);
    mosaic.server.cameras->removeCamera(Cells);
    if (!listedBefore) {
        mosaic.connect(QStringLiteral("next"), false);
        mosaic.group->setContent(mosaic.content());
        QTRY_COMPARE(mosaic.cells().size(), Cells);
        QVERIFY(mosaic.cells().at(Cells - 1)->isLoading());
        Mosaic::list(mosaic.server.cameras, Cells - 1);
    } else {
        mosaic.group->setContent(mosaic.content());
    }
    QTRY_COMPARE(mosaic.cellsPlayingWith(listedBefore ? QStringLiteral("first") : QStringLiteral("next")), Cells - 1);
    ViewerCell *unlisted = mosaic.cells().at(Cells - 1);
    QTRY_COMPARE(unlisted->viewer()->stoppedNotice(), gone);
    QVERIFY(!unlisted->isLoading());
    QVERIFY(unlisted->isWaiting());

    mosaic.server.cameras->addCamera(mosaic.server.cameras->camera(Cells, QStringLiteral("Camera %1").arg(Cells)));
    QTRY_VERIFY(!unlisted->isWaiting());
    QCOMPARE(unlisted->viewer()->stoppedNotice(), QString());
}

// The cluster's server list gives the node of the cells' cameras a new port: every cell plays
// again at the node's new address.
void TestRebinding::movedNodePlaysAtItsNewAddress()
{
    constexpr int NodeId = 2;
    Mosaic mosaic(CellType::Live, NodeId);
    mosaic.group->setContent(mosaic.content());
    QTRY_COMPARE(mosaic.cells().size(), Cells);
    OmConnection *node = mosaic.server.connection->nodeConnection(NodeId);
    QVERIFY(node && node != mosaic.server.connection);
    const QString before = node->server().url().authority();
    for (ViewerCell *cell : mosaic.cells())
        QTRY_VERIFY(Mosaic::viewerOf(cell)->url().endsWith(before));

    OmServer moved = node->server();
    QUrl url = moved.url();
    url.setPort(url.port() + 1000);
    moved.setUrl(url);
    mosaic.server.connection->mergeNodes({new TestConnection(moved, NodeId)});
    QCOMPARE(node->server().url(), url);
    for (ViewerCell *cell : mosaic.cells())
        QTRY_VERIFY2(Mosaic::viewerOf(cell)->url().endsWith(url.authority()), qPrintable(Mosaic::viewerOf(cell)->url()));
}

CELL_SUITE(TestRebinding);
#include "tst_rebinding.moc"
