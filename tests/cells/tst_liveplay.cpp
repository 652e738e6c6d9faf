/*
 * Plays a stream through the real viewer, with a local HTTP media server sending red JPEG
 * pictures. StreamedCameras directs a camera's stream to that server, MosaicFixture supplies the
 * group and the context, and showsRed() reads the decoded picture back from the screen widget. The
 * media script and the connection have to be in place before a cell gets its camera, and the cell
 * is stopped before the media server is destroyed. The cases cover a lost and restored connection
 * and a cell added to a window that is already shown.
 */
#include "mosaicfixture.h"

#include "cells/livecell.h"
#include "cells/viewermap.h"
#include "httpmediaserver.h"
#include "hwdecoder/widget/hwdecoderwidget.h"
#include "hwdecoder/omviewer.h"
#include "localserver/mediapacketwriter.h"
#include "omtest.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QtTest>

namespace {

// The cameras of a server whose live streams a media server on 127.0.0.1 sends.
class StreamedCameras : public TestCameras
{
public:
    StreamedCameras(OmConnection *connection, quint16 port) : TestCameras(connection), m_port(port) {}
    // Puts the camera, mode and quality into the address so that a test can tell from the request
    // what the cell asked for. Camera 6 in mode 1 with quality 0 requests /live/6?mode=1&q=0.
    QString streamUrl(const OmCameraRef &ref, int mode, int quality) const override
    {
        return QStringLiteral("http://127.0.0.1:%1/live/%2?mode=%3&q=%4").arg(m_port).arg(ref.cameraId()).arg(mode).arg(quality);
    }

private:
    quint16 m_port;
};

// One flat colour survives lossy JPEG compression almost unchanged, so a single pixel is enough to
// recognise the picture.
QByteArray redJpeg()
{
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    return jpeg;
}

// Samples the centre, where a margin around the picture cannot reach, and leaves some room for
// colour conversion. An empty grab counts as not red, so the function can be polled before the
// first frame.
bool showsRed(ViewerMap *viewer)
{
    const QImage frame = viewer->omViewer()->view()->grabFramebuffer();
    if (frame.isNull())
        return false;
    const QRgb centre = frame.pixel(frame.width() / 2, frame.height() / 2);
    return qRed(centre) > 200 && qBlue(centre) < 60 && qGreen(centre) < 60;
}

} // namespace

// A live cell with the real viewer on a camera streamed from 127.0.0.1; run under the suite's X
// server.
class TestLivePlay : public QObject
{
    Q_OBJECT

private slots:
    void playsStopsAndPlaysAgainWithTheConnection();
    void cellAddedToAShownWindowPlays();
};

void TestLivePlay::playsStopsAndPlaysAgainWithTheConnection()
{
    TestProfile profile;
    HttpMediaServer media;
    QVERIFY(media.isListening());
    QList<HttpMediaServer::Step> script{{HttpMediaServer::okHeader(), 0}};
    const QByteArray red = MediaPacketWriter::jpeg(redJpeg());
    // The same packet is repeated so that frames keep coming for as long as the picture is polled.
    for (int i = 0; i < 1500; ++i)
        script.append({red, 40});
    media.setScript(script, false);

    MosaicFixture mosaic(QList<QList<int>>{{0}});
    TestServer &server = mosaic.server;
    server.connection = new TestConnection(server.context->server());
    server.cameras = new StreamedCameras(server.connection, media.port());
    // The cameras are attached before the context adopts the connection, so anything that reads
    // them on adoption already gets the local stream addresses.
    server.connection->setCameras(server.cameras);
    server.context->adoptConnection(server.connection);
    OmCamera camera = server.cameras->camera(6, QStringLiteral("Yard"));
    camera.setStreamUrl(0, QStringLiteral("/s0"));
    server.cameras->addCamera(camera);

    auto *cell = new LiveCell(server.context, &mosaic.group);
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    mosaic.group.resize(480, 360);
    mosaic.group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mosaic.group));
    cell->setCamera(camera.ref());
    // The server counts a connection when it takes it, and its request once it has read it all.
    QTRY_VERIFY_WITH_TIMEOUT(!media.requests().isEmpty(), 10000);
    QVERIFY(media.requests().first().startsWith("GET /live/6?mode=1&q=0"));
    QTRY_VERIFY_WITH_TIMEOUT(showsRed(cell->viewer()), 10000);

    // The server goes: the viewer stops; it comes back: the viewer plays again.
    server.connection->emitDisconnected();
    QTRY_VERIFY_WITH_TIMEOUT(!cell->viewer()->omViewer()->view()->isConnected(), 10000);
    // Counted once the viewer has let go, so that a higher number later has to come from a new
    // connection and not from the first one.
    const int before = media.connections();
    server.connection->emitConnected();
    QTRY_VERIFY_WITH_TIMEOUT(media.connections() > before, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(cell->viewer()->omViewer()->view()->isConnected(), 10000);
    // An open connection is not enough: the decoder has to deliver a picture again as well.
    QTRY_VERIFY_WITH_TIMEOUT(showsRed(cell->viewer()), 10000);
    // The viewer's threads end before the media server goes.
    cell->stop();
    QTest::qWait(200);
}

// The operator drops a camera on a mosaic that is already on the screen.
void TestLivePlay::cellAddedToAShownWindowPlays()
{
    TestProfile profile;
    HttpMediaServer media;
    QList<HttpMediaServer::Step> script{{HttpMediaServer::okHeader(), 0}};
    const QByteArray red = MediaPacketWriter::jpeg(redJpeg());
    for (int i = 0; i < 500; ++i)
        script.append({red, 40});
    media.setScript(script, false);
    MosaicFixture mosaic(QList<QList<int>>{{0, 1}});
    TestServer &server = mosaic.server;
    server.connection = new TestConnection(server.context->server());
    server.cameras = new StreamedCameras(server.connection, media.port());
    server.connection->setCameras(server.cameras);
    server.context->adoptConnection(server.connection);
    OmCamera camera = server.cameras->camera(6, QStringLiteral("Yard"));
    camera.setStreamUrl(1, QStringLiteral("/s1"));
    server.cameras->addCamera(camera);
    // Both slots are filled and the window exposed before the camera is opened. The order matters,
    // since this case is about a video widget joining a window that is already on the screen.
    mosaic.put(0);
    mosaic.put(1);
    mosaic.group.resize(480, 240);
    mosaic.group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mosaic.group));
    // Opening a camera can replace the cell in the slot, so the test goes on with the returned
    // cell and not with the one it asked.
    Cell *cell = qobject_cast<Cell *>(mosaic.at(0))->openCamera(camera.ref());
    QVERIFY(qobject_cast<LiveCell *>(cell));
    QTRY_VERIFY_WITH_TIMEOUT(showsRed(static_cast<LiveCell *>(cell)->viewer()), 10000);
    cell->stop();
    QTest::qWait(200);
}

int main(int argc, char **argv)
{
    // Runs before the application and the test profile exist, so that neither can touch the files
    // of the user's real home.
    OmTest::useTemporaryHome();
    // As the client starts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Qt honours the attribute for shared OpenGL contexts only if it is set before the application
    // object is created.
    QApplication app(argc, argv);
    TestLivePlay test;
    return OmTest::exitCode(OmTest::exec(&test, argc, argv));
}

#include "tst_liveplay.moc"
