/*
 * Checks a cell that plays one position of a server mosaic, where the server composes the picture
 * and the cell only asks for a camera and a stream. A dropped live camera or a chosen stream goes
 * out as a GET request to the master, while the viewer keeps the address it has. The fixture
 * starts the cluster and puts the cell into a four-slot mosaic; tests that count requests clear
 * the master's log after this setup. The rest covers restoring before the camera list arrives,
 * turning into a recordings cell, a second window, and status lines that rename the camera.
 */
#include "cellsuites.h"
#include "clusterserver.h"
#include "mosaicfixture.h"
#include "standincells.h"
#include "testserver.h"
#include "viewercelltest.h"

#include "cells/groupcell.h"
#include "cells/livecell.h"
#include "connection/omconnection.h"
#include "model/celloption.h"
#include "model/groupcontent.h"
#include "model/level.h"
#include "model/levelitem.h"
#include "model/omcameras.h"
#include "model/omgroupref.h"
#include "session/context.h"
#include "testprofile.h"
#include "windows/mainwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QJsonArray>
#include <QMimeData>
#include <QNetworkReply>
#include <QToolButton>
#include <QtTest>

namespace {

const QString OverridePath = QStringLiteral("/api/v1.2/groups/4/override");

// A master camera of the v1.2 list with the streams named (0 HD, 1 SD, 2 LD); stream n has the
// identifier 10 * id + n + 1.
QJsonObject cameraWithStreams(int id, const QList<int> &streams)
{
    QJsonObject entry = ClusterServer::camera(id, QStringLiteral("Cam%1").arg(id));
    const char *const prefixes[] = {"hd", "md", "ld"};
    for (int index : streams) {
        const QString prefix = QLatin1String(prefixes[index]);
        // Camera 22 with stream 2 gets ldId 223, that is 10 * 22 + 2 + 1. Streams left out have no
        // key at all.
        entry.insert(prefix + "Id", 10 * id + index + 1);
        entry.insert(prefix + "Stream", QStringLiteral("/cam%1/%2").arg(id).arg(prefix));
    }
    return entry;
}

// Cameras 21 to 25 of the master, each with other streams.
QJsonArray streamTable()
{
    // The gaps carry the test rows: 22 lacks SD, 23 lacks HD, 25 has LD alone and 24 has nothing,
    // so each fallback has a camera that reaches it.
    return {cameraWithStreams(21, {0, 1, 2}), cameraWithStreams(22, {0, 2}), cameraWithStreams(23, {1, 2}),
            cameraWithStreams(24, {}), cameraWithStreams(25, {2})};
}

// Packs the reference as a drag would deliver it. The caller owns the data and has to hold it
// until handleDrop has returned, since that gets a bare pointer.
std::unique_ptr<QMimeData> cameraDrop(const OmCameraRef &ref)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QLatin1String(OmCameraRef::mimeType), ref.toByteArray());
    return data;
}

// A mosaic of the cluster's master, position 2 of server mosaic 4 holding a group cell.
struct PositionFixture
{
    // Members are destroyed in reverse order, so the mosaic goes first and the cluster, whose
    // context the cell uses, goes last.
    ClusterServer cluster;
    std::unique_ptr<GroupWidget> group;
    GroupCell *cell = nullptr;

    // Returns false with group and cell still null when the cluster does not come up, so a test
    // has to check the result before it touches either.
    bool start(const QJsonArray &cameras)
    {
        cluster.masterCameras = cameras;
        if (!cluster.start())
            return false;
        group = std::make_unique<GroupWidget>(cluster.context);
        group->groupLayout()->setOmLayout(Layout({{0, 1}, {2, 3}}));
        cell = new GroupCell(cluster.context, group.get());
        cell->setGroupId(4);
        cell->setGroupPosition(2);
        group->groupLayout()->item(2)->setWidget(cell, true);
        return true;
    }

    OmCameraRef ref(int cameraId) const { return OmCameraRef(cluster.rootId(), 0, cameraId); }
};

} // namespace

// Qt Test runs the private slots, and a slot ending in _data supplies the rows for its namesake.
// Q_OBJECT in a .cpp file is why the moc output is included at the end.
class TestGroupCell : public ViewerCellTest
{
    Q_OBJECT

private slots:
    void dropSendsTheOverride_data();
    void dropSendsTheOverride();
    void streamChoiceAsksTheServer();
    void positionWithoutCameraWaitsForTheCameraList();
    void recordingsDropTurnsTheCellIntoRecordings();
    void newWindowShowsTheSamePosition();
    void streamWithoutCameraRenamesOnlyGroupCells_data();
    void streamWithoutCameraRenamesOnlyGroupCells();
    void serverMosaicBuildsPositionCells();
};

// An invalid variant means the option is never set. The expected identifier is 10 * camera +
// stream + 1 for the stream that is finally picked, so its last digit shows the pick: 1 for HD, 2
// for SD, 3 for LD.
void TestGroupCell::dropSendsTheOverride_data()
{
    QTest::addColumn<int>("cameraId");
    QTest::addColumn<QVariant>("stream");
    QTest::addColumn<int>("streamId");
    // -1: nothing is sent.
    QTest::newRow("stream unset: SD") << 21 << QVariant() << 212;
    QTest::newRow("LD chosen and present") << 21 << QVariant(2) << 213;
    // Camera 22 has HD and LD; asked for SD, the choice goes to the lowest stream present, HD,
    // which is 10 * 22 + 0 + 1 = 221.
    QTest::newRow("SD missing: the first the camera has") << 22 << QVariant(1) << 221;
    QTest::newRow("out of range: the first the camera has") << 23 << QVariant(5) << 232;
    QTest::newRow("negative: the first the camera has") << 25 << QVariant(-1) << 253;
    QTest::newRow("no stream at all: stream 0's identifier") << 24 << QVariant(1) << 0;
    QTest::newRow("a camera the server does not list") << 99 << QVariant(1) << -1;
}

void TestGroupCell::dropSendsTheOverride()
{
    QFETCH(int, cameraId);
    QFETCH(QVariant, stream);
    QFETCH(int, streamId);
    PositionFixture f;
    QVERIFY(f.start(streamTable()));
    if (stream.isValid())
        f.cell->setOption(CellOption::Stream, stream);
    f.cell->setCamera(f.ref(21));
    f.cluster.master.clearRequests();

    const auto data = cameraDrop(f.ref(cameraId));
    const bool accepted = f.cell->handleDrop(data.get(), nullptr);

    // The position keeps its cell and camera: the server composes the new picture.
    QCOMPARE(f.group->groupLayout()->widgetAt(2), f.cell);
    QCOMPARE(f.cell->cameraRef(), f.ref(21));
    if (streamId < 0) {
        // That nothing was sent can only be shown by giving a request time to arrive. The return
        // leaves open whether this drop was accepted.
        QTest::qWait(200);
        QCOMPARE(f.cluster.master.count(OverridePath), 0);
        return;
    }
    QVERIFY(accepted);
    QTRY_COMPARE_WITH_TIMEOUT(f.cluster.master.count(OverridePath), 1, 5000);
    const FakeRequest sent = f.cluster.master.requests(OverridePath).first();
    QCOMPARE(sent.method, QByteArray("GET"));
    QCOMPARE(sent.query, QStringLiteral("position=2&cameraId=%1&streamId=%2").arg(cameraId).arg(streamId).toLatin1());
    QVERIFY(sent.body.isEmpty());
    // The answer is not read, only released.
    const auto pending = [&f] {
        // The try macro calls this again on each poll. It counts the replies for this path that
        // still hang under the connection, and the count falls to 0 once the reply has been
        // deleted.
        int count = 0;
        for (const QNetworkReply *reply : f.cluster.connection()->findChildren<QNetworkReply *>())
            count += reply->url().path() == OverridePath ? 1 : 0;
        return count;
    };
    QTRY_COMPARE_WITH_TIMEOUT(pending(), 0, 5000);
}

void TestGroupCell::streamChoiceAsksTheServer()
{
    PositionFixture f;
    QVERIFY(f.start(streamTable()));
    f.group->show();
    f.cell->setCamera(f.ref(21));
    RecordingViewer *viewer = RecordingViewers::of(f.cell->viewer());
    // The server's stream of the position, not the camera's own.
    QVERIFY2(viewer->url().endsWith(QStringLiteral("/live/view/group-4.2")), qPrintable(viewer->url()));
    const QString playing = viewer->url();
    // Counting the address calls catches a viewer that is given the same address again, which
    // comparing url() alone would miss.
    const int urlsBefore = int(viewer->calls.filter(QStringLiteral("url ")).size());
    f.cluster.master.clearRequests();

    // Camera 21 has all three streams, so the action at index 2 is LD; its identifier in the
    // request is 10 * 21 + 2 + 1 = 213.
    f.cell->streamActions()->actions().at(2)->trigger();

    QCOMPARE(f.cell->option(CellOption::Stream).toInt(), 2);
    QCOMPARE(f.cell->streamButtonWidget()->text(), QStringLiteral("LD"));
    QTRY_COMPARE_WITH_TIMEOUT(f.cluster.master.count(OverridePath), 1, 5000);
    QCOMPARE(f.cluster.master.requests(OverridePath).first().query, QByteArray("position=2&cameraId=21&streamId=213"));
    // The viewer plays on: the server switches the stream behind the same address.
    QCOMPARE(viewer->url(), playing);
    QCOMPARE(int(viewer->calls.filter(QStringLiteral("url ")).size()), urlsBefore);
}

void TestGroupCell::positionWithoutCameraWaitsForTheCameraList()
{
    ClusterServer cluster;
    QWidget host;
    // Declared after its parent, so the cell is destroyed first and leaves the host's child list
    // before the host deletes its children.
    GroupCell cell(cluster.context, &host);
    cell.setGroupId(4);
    cell.setGroupPosition(1);
    host.show();
    cell.refresh();
    // Restored before the server is even connected: a position whose camera the server decides.
    const OmCameraRef unnamed(cluster.rootId(), 0, 0);
    cell.restoreState(QJsonObject{{"cameraRef", unnamed.toJson()}});
    QVERIFY(cell.isWaiting());
    QVERIFY(cell.isLoading());
    QVERIFY(cell.streamUrl().isEmpty());

    cluster.masterCameras = streamTable();
    QVERIFY(cluster.start());
    QTRY_VERIFY_WITH_TIMEOUT(!cell.isWaiting(), 5000);
    QVERIFY(!cell.isLoading());
    // The list must not replace the 0 with one of its cameras, and the cell still counts as having
    // a camera although the id is 0.
    QCOMPARE(cell.cameraRef(), unnamed);
    QVERIFY(cell.hasCamera());
    QCOMPARE(cell.camera().id(), 0);
    QVERIFY(cell.streamUrl().endsWith(QStringLiteral("/live/view/group-4.1")));
    // It plays the position at once, before any camera is named.
    cell.refresh();
    QCOMPARE(RecordingViewers::of(cell.viewer())->url(), cell.streamUrl());
    // The saved state keeps the position's reference.
    QCOMPARE(cell.saveState().toObject().value("cameraRef").toObject().value("cameraId").toInt(), 0);
}

void TestGroupCell::recordingsDropTurnsTheCellIntoRecordings()
{
    StandIns standIns({5});
    PositionFixture f;
    QVERIFY(f.start(streamTable()));
    f.cell->setCamera(f.ref(21));
    f.cluster.master.clearRequests();
    OmCameraRef past = f.ref(22);
    past.setHasTime(true);
    past.setTime(QDateTime::currentDateTimeUtc().addSecs(-3600));

    const auto data = cameraDrop(past);
    QVERIFY(f.cell->handleDrop(data.get(), nullptr));

    // The slot is read again because the drop puts another cell there; f.cell is not used from
    // here on.
    auto *records = qobject_cast<CameraCell *>(f.group->groupLayout()->widgetAt(2));
    QVERIFY(records);
    QCOMPARE(records->type(), 5);
    QCOMPARE(records->cameraRef().cameraId(), 22);
    QTest::qWait(100);
    QCOMPARE(f.cluster.master.count(OverridePath), 0);
}

void TestGroupCell::newWindowShowsTheSamePosition()
{
    PositionFixture f;
    QVERIFY(f.start(streamTable()));
    f.cell->setCamera(f.ref(21));
    const int windowsBefore = int(m_profile->shell().windows.size());
    TestServer::connectSharedContext(f.cell->context()->server());
    f.cell->onNewWindowTriggered();
    QCOMPARE(m_profile->shell().windows.size(), windowsBefore + 1);
    // Takes ownership; declared after the fixture, the window is destroyed before it.
    std::unique_ptr<MainWindow> window(m_profile->shell().windows.last());
    auto *group = window->findChild<GroupWidget *>();
    QVERIFY(group);
    // The copy sits in slot 0 of its own window but keeps group position 2, so the position cannot
    // be derived from the slot.
    auto *copy = qobject_cast<GroupCell *>(group->groupLayout()->widgetAt(0));
    QVERIFY(copy && copy != f.cell);
    QCOMPARE(copy->groupId(), 4);
    QCOMPARE(copy->groupPosition(), 2);
    QCOMPARE(copy->cameraRef(), f.ref(21));
    QVERIFY(copy->streamUrl().endsWith(QStringLiteral("/live/view/group-4.2")));
}

void TestGroupCell::streamWithoutCameraRenamesOnlyGroupCells_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("afterNoCamera");
    QTest::addColumn<int>("afterCamera9");
    // Type 11 takes the camera number of the status line, even 0, while type 1 stays on camera 7
    // through both lines.
    QTest::newRow("server mosaic position follows the stream") << 11 << 0 << 9;
    QTest::newRow("live cell keeps its camera") << 1 << 7 << 7;
}

void TestGroupCell::streamWithoutCameraRenamesOnlyGroupCells()
{
    QFETCH(int, type);
    QFETCH(int, afterNoCamera);
    QFETCH(int, afterCamera9);
    MosaicFixture mosaic;
    mosaic.server.connect();
    for (int id : {7, 9}) {
        OmCamera camera = mosaic.server.cameras->camera(id, QStringLiteral("Cam%1").arg(id));
        camera.setStreamUrl(1, QStringLiteral("/s1"));
        camera.setStreamId(1, 2);
        mosaic.server.cameras->addCamera(camera);
    }
    auto *cell = qobject_cast<LiveCell *>(Cell::create(type, mosaic.server.context, &mosaic.group));
    QVERIFY(cell);
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    mosaic.group.show();
    cell->setCamera(OmCameraRef(mosaic.server.context->server().id(), 0, 7));
    RecordingViewer *viewer = RecordingViewers::of(cell->viewer());

    // The number before the dot is the camera: 0 here names none, 9.2 below names camera 9.
    emit viewer->status(0, QStringLiteral("t status 0.0 connect 1 0"));
    QCOMPARE(cell->cameraRef().cameraId(), afterNoCamera);
    // A live cell still plays its camera.
    QCOMPARE(viewer->url().isEmpty(), false);
    emit viewer->status(0, QStringLiteral("t status 9.2 connect 1 0"));
    QCOMPARE(cell->cameraRef().cameraId(), afterCamera9);
    QCOMPARE(cell->saveState().toObject().value("cameraRef").toObject().value("cameraId").toInt(), afterCamera9);
}

void TestGroupCell::serverMosaicBuildsPositionCells()
{
    MosaicFixture mosaic;
    mosaic.server.connect();
    mosaic.server.cameras->addCamera(mosaic.server.cameras->camera(7, QStringLiteral("Gate")));
    const QUuid root = mosaic.server.context->server().id();
    Level level;
    for (int position : {0, 3}) {
        LevelItem item;
        item.setPos(position);
        item.setOption(CellOption::Type, 11);
        item.setOption(CellOption::Content, QVariant::fromValue(OmCameraRef(root, 0, position == 0 ? 7 : 0)));
        level.addItem(item);
    }
    GroupContent content = GroupContent::fromLayout(Layout({{0, 1}, {2, 3}}));
    content.setLevels({level});
    // The cells are expected to take 6 from this reference as their group id, and the item's
    // position as their own.
    content.setGroupRef(OmGroupRef(root, 0, 6));
    content.setPushMode(true);

    mosaic.group.setContent(content);

    for (int slot : {0, 3}) {
        auto *position = qobject_cast<GroupCell *>(mosaic.group.groupLayout()->widgetAt(slot));
        QVERIFY2(position, qPrintable(QString::number(slot)));
        QCOMPARE(position->groupId(), 6);
        QCOMPARE(position->groupPosition(), slot);
    }
    QVERIFY(qobject_cast<GroupCell *>(mosaic.group.groupLayout()->widgetAt(0))->streamUrl().endsWith(
        QStringLiteral("/live/view/group-6.0")));
    QCOMPARE(qobject_cast<GroupCell *>(mosaic.group.groupLayout()->widgetAt(3))->cameraRef().cameraId(), 0);
}

CELL_SUITE(TestGroupCell);

#include "tst_groupcell.moc"
