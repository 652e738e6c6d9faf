// A device cell of an older server playing the device's metadata stream of a media server on
// 127.0.0.1 through the real, hidden viewer (under an X server): each event packet becomes a row
// of the live list.
#include "testprofile.h"
#include "testserver.h"

#include "events/detailsview.h"
#include "events/livelistwidget.h"
#include "events/v1devicecell.h"
#include "httpmediaserver.h"
#include "localserver/mediapacketwriter.h"
#include "model/modelmetatypes.h"
#include "model/omdevices.h"
#include "omtest.h"

#include <QApplication>
#include <QTableWidget>
#include <QtTest>

namespace {

class StreamDevices : public OmDevices
{
public:
    explicit StreamDevices(OmConnection *connection) : OmDevices(connection, connection) {}
    void fetch() override {}
    void add(const OmDevice &device)
    {
        OmDeviceMap fresh = held;
        fresh.insert(device.id(), device);
        replaceList(fresh);
    }
};

// An older server whose live port is the media server's.
class StreamConnection : public TestConnection
{
public:
    StreamConnection(const OmServer &server, int port) : TestConnection(server), m_port(port) {}
    int livePort() const override { return m_port; }

private:
    int m_port;
};

} // namespace

class TestEventsPlay : public QObject
{
    Q_OBJECT

private slots:
    void metadataPacketsBecomeRows();
};

void TestEventsPlay::metadataPacketsBecomeRows()
{
    TestProfile profile;
    QList<HttpMediaServer::Step> script{{HttpMediaServer::okHeader(), 0}};
    for (int i = 0; i < 3; ++i) {
        const QByteArray event = QStringLiteral(R"({"id":"e%1","type":"lpr.plate","label":"Plate %1"})").arg(i).toUtf8();
        script.append({MediaPacketWriter::metadata('X', 1700000000 + i, 0, event), 100});
    }
    // A packet of another kind is no event of the list.
    script.append({MediaPacketWriter::metadata('M', 1700000010, 0, "{\"motion\":1}"), 100});
    HttpMediaServer media;
    QVERIFY(media.isListening());
    media.setScript(script, false);

    TestServer server;
    auto *connection = new StreamConnection(server.context->server(), media.port());
    auto *devices = new StreamDevices(connection);
    connection->setCollection<OmDevices>(devices);
    server.context->adoptConnection(connection);
    OmDevice device(connection);
    device.setId(QUuid::createUuid());
    device.setName(QStringLiteral("Gate reader"));
    device.setStreamUrl(QStringLiteral("/meta/gate"));
    devices->add(device);

    V1DeviceCell cell(server.context, nullptr);
    cell.resize(800, 500);
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    cell.setDevice(device.ref());
    QTRY_VERIFY_WITH_TIMEOUT(!media.requests().isEmpty(), 20000);
    QVERIFY(media.requests().first().contains("GET /meta/gate"));
    // The events are sent once: a viewer that reconnects on a busy machine gets a quiet stream,
    // not the same three events again.
    media.setScript({{HttpMediaServer::okHeader(), 0}}, false);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            cell.liveList()->refreshListEvent();
            return cell.liveList()->table()->rowCount() == 3;
        }(),
        10000);
    QCOMPARE(cell.liveList()->eventAt(0).text(), QStringLiteral("Plate 2"));
    QTest::qWait(300);
    cell.liveList()->refreshListEvent();
    QCOMPARE(cell.liveList()->table()->rowCount(), 3);
    cell.stop();
}

int main(int argc, char **argv)
{
    OmTest::useTemporaryHome();
    QApplication app(argc, argv);
    registerModelMetaTypes();
    // The pages of the selected events are only recorded: no web engine runs here.
    DetailsView::setWebEngineEnabled(false);
    TestEventsPlay test;
    return OmTest::exitCode(OmTest::exec(&test, argc, argv));
}

#include "tst_eventsplay.moc"
