/*
 * Drives the device cells of both event interfaces against fake connections, viewers and a
 * WebSocket peer. A DeviceServer owns the server context; a test adopts a connection into it,
 * fills the device list and gives a cell a device reference. The cell waits until connection, node
 * and device are there, then starts its feed: V1DeviceCell through a viewer whose calls are
 * logged, V2DeviceCell through a socket. The order in which connection, device and cell appear is
 * what many tests are about. The viewer makers and the profile are shared beyond one test, so they
 * are put back afterwards.
 */
#include "eventsuites.h"

#include "cells/cellfactory.h"
#include "cells/livecell.h"
#include "cells/viewermap.h"
#include "connection/v12connection.h"
#include "events/devicecell.h"
#include "events/livelistwidget.h"
#include "events/v1devicecell.h"
#include "events/v2devicecell.h"
#include "fakecertificate.h"
#include "fakewscontrolpeer.h"
#include "hwdecoder/omviewer.h"
#include "model/omdevices.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"
#include "session/context.h"
#include "testconnection.h"
#include "testserver.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

#include <memory>

namespace {

// Fixed and not generated, because tests compare its text form, without braces, in request paths
// and in sourceId().
const QUuid doorId(QStringLiteral("{12345678-1234-1234-1234-123456789abc}"));

// A device list filled by hand: fetch() does nothing, so a device appears exactly when a test adds
// it.
class TestDevices : public OmDevices
{
public:
    explicit TestDevices(OmConnection *connection) : OmDevices(connection, connection) {}
    void fetch() override {}
    void add(const OmDevice &device)
    {
        // Works on a copy and hands the whole list over through replaceList(), the base class's
        // way of taking a new list, so that waiting cells learn of the device.
        OmDeviceMap fresh = held;
        fresh.insert(device.id(), device);
        replaceList(fresh);
    }
};

// A v1.2 connection that announces the metadata version and the live service a test sets.
class MetadataConnection : public V12Connection
{
public:
    MetadataConnection(const OmServer &server, int metadataVersion, const ServiceEndpoint &live)
        : V12Connection(server, nullptr)
    {
        // Both values are set before the state changes to Connected, since whoever reacts to that
        // change may read them at once.
        m_capabilities.metadataVersion = metadataVersion;
        m_liveService = live;
        setState(Connected, false);
    }
};

// A viewer that plays nothing and writes what it is asked to a log.
class FeedViewer : public OmViewer
{
public:
    // The log keeps the order of the calls as well as their arguments, so tests can compare it as
    // one list.
    explicit FeedViewer(QWidget *parent) : OmViewer(0, parent) {}
    void setUrl(const QString &url) override { calls << QStringLiteral("url ") + url; }
    void setCookie(const QString &cookie) override { calls << QStringLiteral("cookie ") + cookie; }
    void setCredentials(const QString &user, const QString &password, qint64 offset) override
    {
        calls << QStringLiteral("credentials %1 %2 %3").arg(user, password).arg(offset);
    }
    void setMetadataOnly(bool on) override { calls << QStringLiteral("metadataOnly %1").arg(on); }
    void stop() override { calls << QStringLiteral("stop"); }
    QStringList calls;
};

// A server context whose connection (made by the test) holds a device "Door" on camera 7.
struct DeviceServer
{
    // The maker is static and outlives this object. The destructor therefore resets it, together
    // with the V1DeviceCell maker, whose lambdas in the tests hold references to local variables.
    DeviceServer() { ViewerMap::setViewerMaker([](int, QWidget *parent) { return new FeedViewer(parent); }); }
    ~DeviceServer()
    {
        ViewerMap::setViewerMaker({});
        V1DeviceCell::setViewerMaker({});
    }

    // Adopts the connection with a device collection, holding the device unless told otherwise.
    template<class Connection>
    Connection *adopt(Connection *connection, bool withDevice = true)
    {
        // The collection goes into the connection before the context adopts it, so cells that
        // react to the new connection already find a device list, even if an empty one. The member
        // is overwritten at each call: after a second adopt(), addDevice() fills the list of the
        // newer connection.
        devices = new TestDevices(connection);
        connection->template setCollection<OmDevices>(devices);
        server.context->adoptConnection(connection);
        if (withDevice)
            addDevice();
        return connection;
    }
    void addDevice(TestDevices *into = nullptr, int cameraId = 7)
    {
        // Without a collection the device goes to the one adopted last. The cluster test passes
        // the list of a node instead, with another camera number to tell the two apart.
        TestDevices *collection = into ? into : devices;
        OmDevice device(collection->connection());
        device.setId(doorId);
        device.setName(QStringLiteral("Door"));
        device.setStreamUrl(QStringLiteral("/events/door"));
        device.setCameraId(cameraId);
        collection->add(device);
    }
    // Built from the server id and needs no connection, so a cell can be given a reference before
    // there is anything to resolve it.
    OmDeviceRef ref(int node = 0) const { return OmDeviceRef(server.context->server().id(), node, doorId); }

    TestServer server{QStringLiteral("Srv")};
    TestDevices *devices = nullptr;
};

// Shown without a window on the screen: the spinner and the splitter sizes need a visible
// cell, and nothing is painted.
void showHeadless(QWidget &widget)
{
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
}

int rowCount(DeviceCell &cell)
{
    // The list is brought up to date first, so events already pushed are in the table when its
    // rows are counted.
    cell.liveList()->refreshListEvent();
    return cell.liveList()->table()->rowCount();
}

} // namespace

class TestDeviceCells : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other tests. Cell::create() makes cells from a type number, so the
    // types have to be registered by then.
    void initTestCase() { DeviceCell::registerCellTypes(); }
    void cellTypeFollowsTheServer_data();
    void cellTypeFollowsTheServer();
    void bindingWaitsInTurn();
    void nodeOfACluster();
    void titleAndSourceId();
    void panelWidthPerDevice();
    void stateRoundTrip();
    void v1FeedUrl_data();
    void v1FeedUrl();
    void v1FeedFollowsTheNewConnection();
    void v1FeedTakesUpTheNewSession();
    void v1PacketsBecomeRows();
    void v2FeedOverWebSocket();
    void v2HandshakeIsNotInterrupted();
    void v2TlsTrustsTheAcceptedChainOnly_data();
    void v2TlsTrustsTheAcceptedChainOnly();
};

void TestDeviceCells::cellTypeFollowsTheServer_data()
{
    // Generation picks the connection: 0 is none, 1 a TestConnection, 2 a MetadataConnection with
    // the given version. Of the cases listed, version 2 alone leads to type 14; a version of -1
    // falls back to 13 like the older servers.
    QTest::addColumn<int>("generation");
    QTest::addColumn<int>("metadataVersion");
    QTest::addColumn<int>("type");
    QTest::newRow("no connection") << 0 << 0 << 13;
    QTest::newRow("older server") << 1 << 0 << 13;
    QTest::newRow("v1.2, first interface") << 2 << 1 << 13;
    QTest::newRow("v1.2, no version") << 2 << -1 << 13;
    QTest::newRow("v1.2, second interface") << 2 << 2 << 14;
}

void TestDeviceCells::cellTypeFollowsTheServer()
{
    QFETCH(int, generation);
    QFETCH(int, metadataVersion);
    QFETCH(int, type);
    DeviceServer f;
    if (generation == 1)
        f.adopt(new TestConnection(f.server.context->server()));
    else if (generation == 2)
        f.adopt(new MetadataConnection(f.server.context->server(), metadataVersion, ServiceEndpoint()));
    // Two ways to ask for the type, and they have to agree, or a dropped device and a created cell
    // would differ.
    QCOMPARE(DeviceCell::cellTypeFor(f.server.context), type);
    QCOMPARE(CellFactory::deviceType(f.server.context), type);
    std::unique_ptr<DeviceCell> cell(DeviceCell::create(f.server.context, nullptr));
    QCOMPARE(cell->type(), type);
    // A mosaic saved with the older number makes the first interface's cell.
    std::unique_ptr<Cell> old(Cell::create(6, f.server.context, nullptr));
    QVERIFY(qobject_cast<V1DeviceCell *>(old.get()));
    QCOMPARE(old->type(), 13);
    std::unique_ptr<Cell> made(Cell::create(type, f.server.context, nullptr));
    // The generic path: the factory gets a plain Cell and a QVariant and has to hand the reference
    // to the device cell. This works without a connection too, as the reference is stored before
    // it is resolved.
    QVERIFY(CellFactory::bind(made.get(), QVariant::fromValue(f.ref())));
    QCOMPARE(static_cast<DeviceCell *>(made.get())->deviceRef(), f.ref());
}

void TestDeviceCells::bindingWaitsInTurn()
{
    DeviceServer f;
    V1DeviceCell cell(f.server.context, nullptr);
    showHeadless(cell);
    // Set while the context has no connection. The cell has to keep the reference and go on by
    // itself at each later step; setDevice() is not called again until the null case at the end.
    cell.setDevice(f.ref());
    // No connection yet.
    QVERIFY(cell.isWaiting());
    QVERIFY(cell.isLoading());
    QVERIFY(cell.title().trimmed().isEmpty());

    auto *connection = f.adopt(new TestConnection(f.server.context->server()), false);
    // The connection is there; the device is not listed yet.
    QVERIFY(cell.isWaiting());
    QVERIFY(cell.isLoading());
    // No request may leave before the device is listed.
    QVERIFY(connection->requests.isEmpty());

    f.addDevice();
    QVERIFY(!cell.isWaiting());
    QVERIFY(!cell.isLoading());
    QCOMPARE(cell.title().trimmed(), QStringLiteral("Door"));
    QCOMPARE(cell.connection(), connection);
    // The camera comes from the device record, number 7 on node 0, since no camera was set on the
    // cell itself.
    QCOMPARE(cell.cameraRef(), OmCameraRef(f.server.context->server().id(), 0, 7));
    const QString source = QStringLiteral("12345678-1234-1234-1234-123456789abc");
    const QStringList wanted{QStringLiteral("/api/v1.1/devices/%1/proxy/events/labels").arg(source),
                             QStringLiteral("/api/v1.2/devices/events/categories"),
                             QStringLiteral("/api/v1.1/devices/%1/proxy/events/search/criteria").arg(source),
                             QStringLiteral("/api/v1.2/devices/%1/proxy/events").arg(source)};
    // filter() matches part of a string, so a query or other text around the path does not matter,
    // nor does the order of the requests.
    for (const QString &path : wanted)
        QVERIFY2(!connection->requests.filter(path).isEmpty(), qPrintable(path));

    // A null reference binds nothing and waits for nothing.
    cell.setDevice(OmDeviceRef());
    QVERIFY(!cell.isWaiting());
    QVERIFY(!cell.isLoading());
    QVERIFY(cell.title().trimmed().isEmpty());
}

void TestDeviceCells::nodeOfACluster()
{
    DeviceServer f;
    auto *master = f.adopt(new TestConnection(f.server.context->server()), false);
    V1DeviceCell cell(f.server.context, nullptr);
    // The reference names node 2. The master is already adopted, but the cell must not settle for
    // it and keeps waiting.
    cell.setDevice(f.ref(2));
    QVERIFY(cell.isWaiting());

    OmServer record = f.server.context->server();
    record.setName(QStringLiteral("Srv2"));
    record.setId(QUuid::createUuid());
    auto *node = new TestConnection(record, 2, master);
    auto *nodeDevices = new TestDevices(node);
    node->setCollection<OmDevices>(nodeDevices);
    // The device is in the node's list before the merge, so mergeNodes() is the last missing step
    // and the cell binds during that call. Camera 12 instead of 7 proves the node's own record is
    // used.
    f.addDevice(nodeDevices, 12);
    master->mergeNodes({node});
    QVERIFY(!cell.isWaiting());
    QCOMPARE(cell.connection(), node);
    QCOMPARE(cell.cameraRef().nodeId(), 2);
    QCOMPARE(cell.cameraRef().cameraId(), 12);
}

void TestDeviceCells::titleAndSourceId()
{
    DeviceServer f;
    f.adopt(new TestConnection(f.server.context->server()));
    V1DeviceCell cell(f.server.context, nullptr);
    // The device is listed before the cell gets its reference, so binding happens within this call
    // and there is no waiting phase.
    cell.setDevice(f.ref());
    QCOMPARE(cell.sourceId(), QStringLiteral("12345678-1234-1234-1234-123456789abc"));
    QCOMPARE(cell.server().name(), QStringLiteral("Srv"));
    QCOMPARE(cell.title().trimmed(), QStringLiteral("Door"));
}

void TestDeviceCells::panelWidthPerDevice()
{
    DeviceServer f;
    OmServer record = f.server.context->server();
    OmMetadataInfo info = record.metadataInfo(QStringLiteral("12345678-1234-1234-1234-123456789abc"));
    info.widthEventWidget = 300;
    record.setMetadataInfo(info);
    // The width is put into both the context and the profile, as the test later looks for the new
    // width in both places.
    f.server.context->setServer(record);
    ProfileSettings::current()->setValue(ProfileSettings::Servers, QVariant::fromValue(OmServerList{record}));
    f.adopt(new TestConnection(f.server.context->server()));

    V1DeviceCell cell(f.server.context, nullptr);
    cell.resize(1000, 600);
    cell.refresh();
    // The cell gets its size and is shown before it gets the device, because the stored panel
    // width can be applied just to a splitter that has a real width.
    showHeadless(cell);
    cell.setDevice(f.ref());
    // The splitter's own handles take their share from the video side.
    const QList<int> sizes = cell.horizontalSplitter()->sizes();
    // Of 1000 pixels, 10 go to the middle part and 300 to the panel. That leaves at most 690 for
    // the video, less the handles, so the first size is checked against a lower limit and not an
    // exact value.
    QCOMPARE(sizes.mid(1), (QList<int>{10, 300}));
    QVERIFY(sizes.at(0) > 600);
    QVERIFY(cell.eventPanel()->property("firstResizeDone").toBool());

    // Moving the splitter keeps the new width for the device, in the record and in the profile.
    cell.horizontalSplitter()->setSizes({600, 10, 390});
    QCoreApplication::processEvents();
    const QString source = cell.sourceId();
    QCOMPARE(f.server.context->server().metadataInfo(source).widthEventWidget, 390);
    // The context is read straight away, but the profile is polled, which allows its copy to be
    // written a little later.
    QTRY_COMPARE(ProfileSettings::current()
                     ->valueAs<OmServerList>(ProfileSettings::Servers)
                     .value(0)
                     .metadataInfo(source)
                     .widthEventWidget,
                 390);
    // The profile is shared, so the server list is emptied again for the tests that follow.
    ProfileSettings::current()->setValue(ProfileSettings::Servers, QVariant());
}

void TestDeviceCells::stateRoundTrip()
{
    DeviceServer f;
    f.adopt(new TestConnection(f.server.context->server()));
    V1DeviceCell cell(f.server.context, nullptr);
    cell.resize(900, 600);
    cell.setDevice(f.ref());
    // Camera 8 differs from the device's camera 7, so the check on the copy can tell a restored
    // camera from one looked up again.
    const OmCameraRef other(f.server.context->server().id(), 0, 8);
    cell.setCameraRef(other);
    cell.horizontalSplitter()->setSizes({500, 10, 390});
    const QJsonObject state = cell.saveState().toObject();
    QCOMPARE(state.value("deviceRef"), f.ref().toJson());
    QCOMPARE(state.value("cameraRef"), other.toJson());
    QVERIFY(!state.value("hSplitter").toString().isEmpty());
    QVERIFY(!state.value("vSplitter").toString().isEmpty());

    // The copy starts from the saved state, so this covers reading it back. It resolves the device
    // as well, and that step must not overwrite the camera.
    std::unique_ptr<Cell> copy(cell.clone(nullptr));
    auto *restored = qobject_cast<V1DeviceCell *>(copy.get());
    QVERIFY(restored);
    QCOMPARE(restored->deviceRef(), f.ref());
    // The saved camera wins over the device's own.
    QCOMPARE(restored->cameraRef(), other);
    QCOMPARE(restored->horizontalSplitter()->saveState(), cell.horizontalSplitter()->saveState());
    QCOMPARE(restored->saveState().toObject().value("type"), state.value("type"));
}

void TestDeviceCells::v1FeedUrl_data()
{
    // The calls are listed in the order the viewer must receive them: first the session or the
    // credentials, then metadata only, and the URL last, as the feed starts with it. The %password
    // mark is replaced in the test, once the cell has a connection to ask.
    QTest::addColumn<bool>("v12");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("older server")
        << false
        << QStringList{"cookie PHPSESSID=test", "metadataOnly 1", "url http://127.0.0.1:8001/events/door"};
    QTest::newRow("v1.2 server") << true
                                 << QStringList{"credentials u %password -1", "metadataOnly 1",
                                                "url https://127.0.0.1:8443/live/events/door"};
}

void TestDeviceCells::v1FeedUrl()
{
    QFETCH(bool, v12);
    QFETCH(QStringList, calls);
    DeviceServer f;
    QPointer<FeedViewer> viewer;
    // The lambda replaces the maker from DeviceServer for V1 cells, so the decoder number can be
    // logged too. The QPointer turns null if the cell deletes its viewer, so later checks do not
    // touch freed memory.
    V1DeviceCell::setViewerMaker([&](int decoder, QWidget *parent) {
        viewer = new FeedViewer(parent);
        viewer->calls << QStringLiteral("decoder %1").arg(decoder);
        return viewer;
    });
    if (v12) {
        OmServer record = f.server.context->server();
        // The server's port 9443 differs from the live service's 8443. The expected URL carries
        // 8443 and the /live base, so the test shows which of the two was used.
        record.setUrl(QUrl(QStringLiteral("https://u:p@127.0.0.1:9443/")));
        f.server.context->setServer(record);
        ServiceEndpoint live;
        live.scheme = QStringLiteral("https");
        live.port = 8443;
        live.base = QStringLiteral("/live");
        f.adopt(new MetadataConnection(record, 1, live));
    } else {
        f.adopt(new TestConnection(f.server.context->server()));
    }
    V1DeviceCell cell(f.server.context, nullptr);
    cell.setDevice(f.ref());
    QVERIFY(viewer);
    // The viewer is there just for its metadata and must not take space in the cell.
    QVERIFY(viewer->isHidden());
    // The connection hands the viewer its own form of the password.
    calls.replaceInStrings(QStringLiteral("%password"), cell.connection() ? cell.connection()->password() : QString());
    // Creation and one stop come before the feed's own calls in both cases, so the table does not
    // repeat them.
    const QStringList expected = QStringList{QStringLiteral("decoder 0"), QStringLiteral("stop")} + calls;
    QCOMPARE(viewer->calls, expected);
}

// The server's connection is replaced (new credentials saved): the feed stops, and once the new
// connection lists the device it plays again with the new session, not the old one's.
void TestDeviceCells::v1FeedFollowsTheNewConnection()
{
    DeviceServer f;
    QPointer<FeedViewer> viewer;
    V1DeviceCell::setViewerMaker([&](int, QWidget *parent) { return viewer = new FeedViewer(parent); });
    auto *first = f.adopt(new TestConnection(f.server.context->server()));
    // Set after adoption but before the cell exists. The cell reads the cookie when it starts the
    // feed, so this value is the one it must pass on.
    first->cookie = QStringLiteral("PHPSESSID=first");
    V1DeviceCell cell(f.server.context, nullptr);
    cell.setDevice(f.ref());
    QVERIFY(viewer);
    QVERIFY(viewer->calls.contains(QStringLiteral("cookie PHPSESSID=first")));
    viewer->calls.clear();

    auto *next = new TestConnection(f.server.context->server());
    next->cookie = QStringLiteral("PHPSESSID=next");
    // Adopted without the device to hold the cell between two states: the old feed has stopped,
    // and the new one cannot start until the device is listed.
    f.adopt(next, false);
    QCOMPARE(viewer->calls, QStringList{QStringLiteral("stop")});
    QVERIFY(cell.isWaiting());
    f.addDevice();
    QVERIFY(!cell.isWaiting());
    QCOMPARE(cell.connection(), next);
    // The log was cleared and begins with the stop, so the new cookie must come at a position
    // above 0. An index of -1, for a missing cookie, fails as well.
    QVERIFY2(viewer->calls.indexOf(QStringLiteral("cookie PHPSESSID=next")) > 0, qPrintable(viewer->calls.join(", ")));
    QCOMPARE(viewer->calls.last(), QStringLiteral("url http://127.0.0.1:8001/events/door"));
}

// The same connection logs in again (the server was away, or refused a password for a while):
// the feed starts again with the session of that login, which the server knows.
void TestDeviceCells::v1FeedTakesUpTheNewSession()
{
    DeviceServer f;
    QPointer<FeedViewer> viewer;
    V1DeviceCell::setViewerMaker([&](int, QWidget *parent) { return viewer = new FeedViewer(parent); });
    auto *connection = f.adopt(new TestConnection(f.server.context->server()));
    connection->cookie = QStringLiteral("PHPSESSID=first");
    V1DeviceCell cell(f.server.context, nullptr);
    cell.setDevice(f.ref());
    QVERIFY(viewer);
    viewer->calls.clear();

    connection->emitDisconnected();
    // Changed between the two signals, so a cell that kept the cookie from its first start would
    // log the old one.
    connection->cookie = QStringLiteral("PHPSESSID=again");
    connection->emitConnected();
    const QStringList expected{QStringLiteral("stop"), QStringLiteral("cookie PHPSESSID=again"),
                               QStringLiteral("metadataOnly 1"),
                               QStringLiteral("url http://127.0.0.1:8001/events/door")};
    QCOMPARE(viewer->calls, expected);
    // Once: the hook of the login before is not left behind.
    viewer->calls.clear();
    // A second login without a disconnect before it. Had each login added another hook, the four
    // expected calls would appear twice.
    connection->emitConnected();
    QCOMPARE(viewer->calls, expected);
}

void TestDeviceCells::v1PacketsBecomeRows()
{
    DeviceServer f;
    f.adopt(new TestConnection(f.server.context->server()));
    V1DeviceCell cell(f.server.context, nullptr);
    cell.setDevice(f.ref());
    // The label must be known before the packet arrives; its %1 is filled from the args of the
    // event, which gives Plate AB-12.
    cell.liveList()->setTypeLabel(QStringLiteral("lpr.plate"), QStringLiteral("Plate %1"));
    QSignalSpy pushed(&cell, &MetadataCell::pushEvent);
    // Three packets that must not become events: one of another kind, one that is not JSON, and
    // one that is valid JSON but an array and not an object.
    emit cell.viewer()->metadata(0, 1, 2, 'M', QStringLiteral(R"({"id":"m"})"));
    emit cell.viewer()->metadata(0, 1, 2, 'X', QStringLiteral("not an event"));
    emit cell.viewer()->metadata(0, 1, 2, 'X', QStringLiteral("[1,2]"));
    QCOMPARE(pushed.count(), 0);
    emit cell.viewer()->metadata(
        0, 1, 2, 'X', QStringLiteral(R"({"id":"e1","type":"lpr.plate","description":{"args":["AB-12"]}})"));
    // Every kind of event is listed here, actors too.
    emit cell.viewer()->metadata(0, 1, 2, 'X', QStringLiteral(R"({"id":"e2","type":"Actor.Box"})"));
    QCOMPARE(pushed.count(), 2);
    QCOMPARE(pushed.first().first().value<Event>().text(), QStringLiteral("Plate AB-12"));
    QCOMPARE(rowCount(cell), 2);
}

void TestDeviceCells::v2FeedOverWebSocket()
{
    DeviceServer f;
    FakeWsControlPeer peer;
    QVERIFY(peer.listen());
    ServiceEndpoint live;
    live.scheme = QStringLiteral("http");
    live.port = peer.port();
    live.base = QStringLiteral("/live");
    // The live service has to carry the peer's port, which is known after listen(). Metadata
    // version 2 makes DeviceCell::create() choose the V2 cell below.
    f.adopt(new MetadataConnection(f.server.context->server(), 2, live));
    std::unique_ptr<DeviceCell> made(DeviceCell::create(f.server.context, nullptr));
    auto *cell = qobject_cast<V2DeviceCell *>(made.get());
    QVERIFY(cell);
    // A short interval, in milliseconds, so that several ticks fit into the time the checks wait.
    cell->setKeepAliveInterval(100);
    cell->setDevice(f.ref());
    QTRY_COMPARE(peer.clientCount(), 1);
    // The path is the base of the live service followed by the device's stream URL.
    QCOMPARE(peer.handshakes().first().url.path(), QStringLiteral("/live/events/door"));
    QTRY_COMPARE(cell->socket()->state(), QAbstractSocket::ConnectedState);

    // A connected socket is pinged at every tick, not reopened.
    QSignalSpy pongs(cell->socket(), &QWebSocket::pong);
    // Two pongs mean at least two ticks have passed over the open socket. The connection count
    // must still be 1 after them.
    QTRY_VERIFY(pongs.count() >= 2);
    QCOMPARE(peer.connectionCount(), 1);

    peer.push(R"({"id":"e1","type":"lpr.plate","label":"Plate read"})");
    // An actor event, written in capitals so that the type is matched in any case. This cell
    // leaves it out, while the V1 cell lists such events.
    peer.push(R"({"id":"e2","type":"ACTOR.box"})");
    peer.push("not json");
    peer.push(R"({"id":"e3","type":"access.badge"})");
    // Four messages were pushed; the actor event and the broken text fall away, which leaves two
    // rows.
    QTRY_COMPARE(rowCount(*cell), 2);
    // The newest event is at position 0, so e1 has moved to 1. The event without a label gets the
    // text for unknown events.
    QCOMPARE(cell->liveList()->eventAt(1).text(), QStringLiteral("Plate read"));
    QCOMPARE(cell->liveList()->eventAt(0).text(), QStringLiteral("Unknown event"));

    // A dropped socket is opened again at the next tick.
    peer.drop();
    // The total of connections rises to 2 while the current clients return to 1: reopened once,
    // and the old socket is gone.
    QTRY_COMPARE(peer.connectionCount(), 2);
    QTRY_COMPARE(peer.clientCount(), 1);
}

void TestDeviceCells::v2HandshakeIsNotInterrupted()
{
    DeviceServer f;
    // A server that accepts the connection and never answers the opening handshake.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    int accepted = 0;
    connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        while (silent.hasPendingConnections()) {
            // The socket is taken but never read or closed. It belongs to the server object and so
            // stays open to the end of the test, which keeps the client in its handshake.
            silent.nextPendingConnection();
            ++accepted;
        }
    });
    ServiceEndpoint live;
    live.scheme = QStringLiteral("http");
    live.port = silent.serverPort();
    f.adopt(new MetadataConnection(f.server.context->server(), 2, live));
    V2DeviceCell cell(f.server.context, nullptr);
    cell.setKeepAliveInterval(50);
    cell.setDevice(f.ref());
    QTRY_COMPARE(accepted, 1);
    // At 50 milliseconds a tick, this leaves room for about ten of them. A cell that reopened any
    // socket not yet connected would raise the count of accepted connections each time.
    QTest::qWait(500);
    QCOMPARE(accepted, 1);
    // Connecting, not closed: the first attempt is still the one in progress.
    QCOMPARE(cell.socket()->state(), QAbstractSocket::ConnectingState);
}

void TestDeviceCells::v2TlsTrustsTheAcceptedChainOnly_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("accepted chain") << true;
    QTest::newRow("other chain") << false;
}

void TestDeviceCells::v2TlsTrustsTheAcceptedChainOnly()
{
    QFETCH(bool, trusted);
    DeviceServer f;
    // Two certificates generated separately. The peer serves the first, and the connection accepts
    // either that one or the second.
    const FakeCertificate served = FakeCertificate::generate();
    const FakeCertificate other = FakeCertificate::generate();
    FakeWsControlPeer peer;
    QVERIFY(peer.listen(served.certificate, served.key));
    ServiceEndpoint live;
    live.scheme = QStringLiteral("https");
    live.port = peer.port();
    auto *connection = f.adopt(new MetadataConnection(f.server.context->server(), 2, live));
    // Set before the cell gets its device, as the socket is opened from there and takes its
    // certificates from the connection.
    connection->setTrustedCertificates({trusted ? served.certificate : other.certificate},
                                       f.server.context->server().name());
    V2DeviceCell cell(f.server.context, nullptr);
    cell.setKeepAliveInterval(100);
    cell.setDevice(f.ref());
    if (trusted) {
        QTRY_COMPARE(cell.socket()->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(peer.clientCount(), 1);
    } else {
        // A refusal gives nothing to wait for, so the test lets about six ticks of 100
        // milliseconds go by. The retries must fail just as the first attempt does.
        QTest::qWait(600);
        QVERIFY(cell.socket()->state() != QAbstractSocket::ConnectedState);
        // The peer counts no WebSocket connection at all, so the attempt ended before the opening
        // handshake was complete.
        QCOMPARE(peer.connectionCount(), 0);
    }
}

EVENT_SUITE(TestDeviceCells);
#include "tst_devicecells.moc"
