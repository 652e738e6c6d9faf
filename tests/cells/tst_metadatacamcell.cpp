/*
 * Runs the metadata cell of one camera against a cluster of local fake servers, from binding and
 * the live feed to saved state, columns and a switch from a live cell. Each test builds a
 * CamServer and gives a cell a camera reference; the cell then sends HTTP requests, which the fake
 * servers record, and opens a WebSocket to the fake peer, through which the test pushes events.
 * Replies and sockets need the event loop, so their effects are polled with the QTRY macros, while
 * what the cell sets at once is compared directly.
 */
#include "cellsuites.h"

#include "cells/cellfactory.h"
#include "cells/livecell.h"
#include "clusterserver.h"
#include "events/detailsview.h"
#include "events/eventcolumnsettings.h"
#include "events/eventfeedsocket.h"
#include "events/livelistwidget.h"
#include "events/metadatacamcell.h"
#include "events/searchlistwidget.h"
#include "model/layout.h"
#include "model/omcameraref.h"
#include "mosaic/grouplayout.h"
#include "mosaic/grouplayoutitem.h"
#include "mosaic/groupwidget.h"
#include "recordingviewer.h"
#include "records/popup.h"
#include "session/context.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QJsonObject>
#include <QMimeData>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QWebSocket>
#include <QtTest>

#include <memory>

namespace {

// The ids end up in request paths, devices/12 on the root server and devices/2 on the node, so the
// expected paths below change with them.
constexpr int HallId = 12;
constexpr int ShedId = 2;

// Reads the server's record afresh at each call, so a QTRY_VERIFY around it also sees requests
// that arrive while it polls.
QStringList requestedPaths(const FakeHttpServer &server)
{
    QStringList paths;
    for (const FakeRequest &request : server.requests())
        paths.append(request.path);
    return paths;
}

// A cluster whose live services are one WebSocket peer that stands for the cameras' streams.
struct CamServer
{
    CamServer()
    {
        // The event pages are only recorded: no web engine runs here.
        DetailsView::setWebEngineEnabled(false);
        // The peer listens before its port is read, and the cluster has the port by the time a
        // test calls start().
        feed.listen();
        cluster.playerPort = feed.port();
        // The type's entry is reset before the real registration, so each test starts from the
        // same state.
        CellFactory::registerType(int(CellType::MetadataCam), {});
        MetadataCamCell::registerCellType();
    }
    // The registration is static and outlives this struct, so it is emptied here for whatever runs
    // next in the process.
    ~CamServer() { CellFactory::registerType(int(CellType::MetadataCam), {}); }

    // Node id 0 means the root server itself; shed() names the cluster's node instead. Both can be
    // used before the cluster starts, as the waiting test does.
    OmCameraRef hall() const { return OmCameraRef(cluster.rootId(), 0, HallId); }
    OmCameraRef shed() const { return OmCameraRef(cluster.rootId(), ClusterServer::NodeId, ShedId); }

    // Members are destroyed in reverse order: the cluster goes before the feed it points to, and
    // the viewers go last. Tests declare their cells after the CamServer, so the cells are gone
    // before all three.
    RecordingViewers viewers;
    FakeWsControlPeer feed;
    ClusterServer cluster;
};

// The cell's own drop handling, reached without the application's drag state.
class DropTarget : public MetadataCamCell
{
public:
    using MetadataCamCell::MetadataCamCell;
    using MetadataCamCell::dropEvent;
};

// Refreshes the list before counting, so the result covers the events received so far and does not
// depend on the list's own refresh.
int liveRows(MetadataCamCell &cell)
{
    cell.liveList()->refreshListEvent();
    return cell.liveList()->table()->rowCount();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. They share no fixture object,
// so a test can be run alone.
class TestMetadataCamCell : public QObject
{
    Q_OBJECT

private slots:
    void bindsAndFeedsTheLiveList();
    void waitsForTheConnectionAndTheNode();
    void referenceWithTimeTurnsToHistoryOnce();
    void cameraDropsAreNotTaken();
    void stateKeepsCameraAndSplitters();
    void columnsKeptForTheCamera();
    void liveCellSwitchedToTypeFifteen();
};

void TestMetadataCamCell::bindsAndFeedsTheLiveList()
{
    CamServer server;
    QVERIFY(server.cluster.start());
    MetadataCamCell cell(server.cluster.context, nullptr);
    cell.setCameraRef(server.hall());
    // The cluster is connected and lists the camera, so the binding is complete when
    // setCameraRef() returns and needs no polling.
    QVERIFY(!cell.isWaiting());
    // Compared with a literal and not with the enum, so a change of the cell's type number fails
    // here.
    QCOMPARE(cell.type(), 15);
    QCOMPARE(cell.sourceId(), QStringLiteral("12"));
    QCOMPARE(cell.cameraRef().cameraId(), HallId);
    QCOMPARE(cell.connection(), server.cluster.connection());
    QCOMPARE(cell.title().trimmed(), QStringLiteral("Metadata of current camera"));
    // The source's labels, categories and criteria are asked under the camera's id.
    QTRY_VERIFY(requestedPaths(server.cluster.master).contains("/api/v1.1/devices/12/proxy/events/labels"));
    QTRY_VERIFY(requestedPaths(server.cluster.master).contains("/api/v1.1/devices/12/proxy/events/search/criteria"));
    QTRY_VERIFY(requestedPaths(server.cluster.master).contains("/api/v1.2/devices/events/categories"));

    // The feed: a WebSocket on the camera's stream address of the live service.
    QTRY_COMPARE(server.feed.clientCount(), 1);
    QCOMPARE(server.feed.handshakes().first().url.path(), QStringLiteral("/live"));
    // Credentials may come as a header or in the URL's query; a handshake with neither fails.
    QVERIFY(server.feed.handshakes().first().request.hasRawHeader("Authorization")
            || server.feed.handshakes().first().url.hasQuery());
    // Only the first of these three messages may become a row: the list leaves out the type
    // Actor.enter, and the last message is not JSON.
    server.feed.push(R"({"eventid": "e1", "type": "lpr.plate", "label": "Plate read"})");
    server.feed.push(R"({"eventid": "e2", "type": "Actor.enter"})");
    server.feed.push("not an event");
    QTRY_COMPARE(liveRows(cell), 1);
    // QTRY_COMPARE stops at the first match, so a second row that came late would go unseen. The
    // pause gives it time to appear before the count is taken again.
    QTest::qWait(100);
    QCOMPARE(liveRows(cell), 1);
    QCOMPARE(cell.liveList()->eventAt(0).id(), QStringLiteral("e1"));
    QCOMPARE(cell.liveList()->eventAt(0).text(), QStringLiteral("Plate read"));

    // Dropped by the server, the feed is opened again by the keep-alive.
    cell.feed()->setIntervals(100, 1000);
    server.feed.drop();
    // Two connections in total with one client still open mean that the lost socket was replaced,
    // not doubled.
    QTRY_COMPARE(server.feed.connectionCount(), 2);
    QTRY_COMPARE(server.feed.clientCount(), 1);
}

void TestMetadataCamCell::waitsForTheConnectionAndTheNode()
{
    CamServer server;
    MetadataCamCell cell(server.cluster.context, nullptr);
    // Neither a connection nor the node yet: the cell waits behind its spinner.
    cell.setCameraRef(server.shed());
    QVERIFY(cell.isWaiting());
    // The requested reference is not shown as the cell's own until it can be bound.
    QVERIFY(cell.cameraRef().isNull());
    QVERIFY(server.cluster.start());
    // Nobody calls setCameraRef() again: the cluster's start alone must bind the pending
    // reference.
    QTRY_VERIFY_WITH_TIMEOUT(!cell.isWaiting(), 5000);
    QCOMPARE(cell.cameraRef().cameraId(), ShedId);
    // A camera of a node is bound to the node's connection, so its requests reach nodeServer and
    // not master.
    QCOMPARE(cell.connection(), server.cluster.node());
    QCOMPARE(cell.server().name(), server.cluster.node()->server().name());
    QTRY_VERIFY(requestedPaths(server.cluster.nodeServer).contains("/api/v1.1/devices/2/proxy/events/labels"));

    // A camera its node does not list waits for the node's cameras.
    cell.setCameraRef(OmCameraRef(server.cluster.rootId(), ClusterServer::NodeId, 99));
    QVERIFY(cell.isWaiting());
    // A null reference binds nothing and waits for nothing.
    cell.setCameraRef(OmCameraRef());
    // The null reference also ends the wait for camera 99.
    QVERIFY(!cell.isWaiting());
}

void TestMetadataCamCell::referenceWithTimeTurnsToHistoryOnce()
{
    CamServer server;
    QVERIFY(server.cluster.start());
    MetadataCamCell cell(server.cluster.context, nullptr);
    OmCameraRef timed = server.hall();
    // Only the flag matters here; no particular moment is set.
    timed.setHasTime(true);
    cell.setCameraRef(timed);
    QCOMPARE(cell.displayState(), int(MetadataCell::RealTime));
    // Bound twice within the delay: one turn to the history, not there and back.
    QTest::qWait(300);
    cell.setCameraRef(timed);
    QTRY_COMPARE_WITH_TIMEOUT(cell.displayState(), int(MetadataCell::History), 3000);
    // Waits out more than one full delay after the turn, so a second turn left pending by the two
    // bindings would show up as a return to real time.
    QTest::qWait(MetadataCamCell::HistoryDelayMs + 300);
    QCOMPARE(cell.displayState(), int(MetadataCell::History));

    // Without a time the cell stays in real time.
    MetadataCamCell plain(server.cluster.context, nullptr);
    plain.setCameraRef(server.hall());
    QTest::qWait(MetadataCamCell::HistoryDelayMs + 200);
    QCOMPARE(plain.displayState(), int(MetadataCell::RealTime));
}

void TestMetadataCamCell::cameraDropsAreNotTaken()
{
    CamServer server;
    QVERIFY(server.cluster.start());
    DropTarget cell(server.cluster.context, nullptr);
    cell.setCameraRef(server.hall());
    QMimeData data;
    // The dragged camera is a real one and differs from the bound one, so a drop that was taken
    // would change the id from 12 to 2.
    data.setData(QLatin1String(OmCameraRef::mimeType), server.shed().toByteArray());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Cleared by hand, so the flag can be true below only if the handler sets it.
    drop.setAccepted(false);
    cell.dropEvent(&drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(cell.cameraRef().cameraId(), HallId);
}

void TestMetadataCamCell::stateKeepsCameraAndSplitters()
{
    CamServer server;
    QVERIFY(server.cluster.start());
    MetadataCamCell cell(server.cluster.context, nullptr);
    cell.resize(1000, 600);
    cell.setCameraRef(server.shed());
    // The sizes add up to the cell's own: 600 + 10 + 390 = 1000 across and 400 + 10 + 190 = 600
    // down.
    cell.horizontalSplitter()->setSizes({600, 10, 390});
    cell.verticalSplitter()->setSizes({400, 10, 190});
    const QJsonObject state = cell.saveState().toObject();
    OmCameraRef saved;
    saved.fromJson(state.value("cameraRef"));
    QCOMPARE(saved.cameraId(), ShedId);
    QVERIFY(!state.value("hSplitter").toString().isEmpty());
    QVERIFY(!state.value("vSplitter").toString().isEmpty());

    MetadataCamCell restored(server.cluster.context, nullptr);
    // The same size as the saved cell: QSplitter fits its panes to the space it has, so another
    // size could make the states below differ.
    restored.resize(1000, 600);
    restored.restoreState(state);
    QVERIFY(!restored.isWaiting());
    QCOMPARE(restored.cameraRef().cameraId(), ShedId);
    QCOMPARE(restored.horizontalSplitter()->saveState(), cell.horizontalSplitter()->saveState());
    QCOMPARE(restored.verticalSplitter()->saveState(), cell.verticalSplitter()->saveState());
}

void TestMetadataCamCell::columnsKeptForTheCamera()
{
    CamServer server;
    QVERIFY(server.cluster.start());
    OmMetadataInfo kept;
    kept.id = QStringLiteral("12");
    // The third argument tells whether the column is shown, so omCategory is the hidden one. The
    // entry's id equals the cell's sourceId(), and it is stored before the cell is bound.
    kept.columnInfos = {OmColumnInfo("omType", 200), OmColumnInfo("omTime", 150), OmColumnInfo("omCategory", 60, false)};
    server.cluster.context->server().setMetadataInfo(kept);
    MetadataCamCell cell(server.cluster.context, nullptr);
    cell.setCameraRef(server.hall());
    // Once the camera's criteria are in, both lists take the columns kept for it.
    const QStringList order{"omType", "omTime", "omCategory"};
    QTRY_COMPARE(cell.liveList()->columnKeys(), order);
    QCOMPARE(cell.historyList()->columnKeys(), order);
    QCOMPARE(cell.historyList()->hiddenColumns(), QStringList{"omCategory"});
    QCOMPARE(cell.liveList()->table()->columnWidth(0), 200);

    // A move in one list is mirrored in the other and kept for the camera.
    cell.liveList()->table()->horizontalHeader()->moveSection(1, 0);
    QCOMPARE(cell.historyList()->visualKeys(), (QStringList{"omTime", "omType", "omCategory"}));
    QCOMPARE(server.cluster.context->server().metadataInfo("12").columnInfos.first().name, QStringLiteral("omTime"));

    // The columns button opens the chooser in the cell's pop-up.
    cell.columnsButton()->click();
    QVERIFY(cell.columnsPopup()->isVisible());
    const auto boxes = cell.columnsPopup()->findChildren<QCheckBox *>();
    QCOMPARE(boxes.size(), 3);
    // Index 2 is omCategory both before and after the move, so this is the box of the hidden
    // column.
    QVERIFY(!boxes.at(2)->isChecked());
    boxes.at(2)->setChecked(true);
    cell.columnsPopup()->accept();
    QVERIFY(cell.historyList()->hiddenColumns().isEmpty());
    QVERIFY(server.cluster.context->server().metadataInfo("12").columnInfos.at(2).show);
}

void TestMetadataCamCell::liveCellSwitchedToTypeFifteen()
{
    CamServer server;
    QVERIFY(server.cluster.start());
    GroupWidget group(server.cluster.context);
    group.groupLayout()->setOmLayout(Layout(QList<QList<int>>{{0}}));
    group.resize(900, 600);
    // Made on the heap with the group as parent, so the group frees it at the latest when it goes.
    auto *live = new LiveCell(server.cluster.context, &group);
    group.groupLayout()->item(0)->setWidget(live, true);
    live->setCamera(server.hall());

    QVERIFY(live->switchType(int(CellType::MetadataCam)));
    // The new cell is fetched from the layout, where it has taken the place of the live cell. It
    // must have taken over the camera too, as the test sets no reference on it.
    auto *metadata = qobject_cast<MetadataCamCell *>(group.groupLayout()->widgetAt(0));
    QVERIFY(metadata);
    QVERIFY(!metadata->isWaiting());
    QCOMPARE(metadata->cameraRef().cameraId(), HallId);
    QVERIFY(metadata->liveCell());
    QTRY_COMPARE(server.feed.clientCount(), 1);
    server.feed.push(R"({"eventid": "e9", "type": "camera.motion"})");
    // Unlike Actor.enter in the first test, this type becomes a row, even without a label.
    QTRY_COMPARE(liveRows(*metadata), 1);
}

CELL_SUITE(TestMetadataCamCell);

#include "tst_metadatacamcell.moc"
