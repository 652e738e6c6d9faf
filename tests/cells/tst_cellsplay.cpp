// A viewer cell playing a stream of a media server on 127.0.0.1 through the real viewer
// (software decoding, under an X server): the stream's status text reaches the camera's states.
#include "testprofile.h"
#include "testserver.h"

#include "cells/viewercell.h"
#include "cells/viewermap.h"
#include "httpmediaserver.h"
#include "localserver/mediapacketwriter.h"
#include "model/omcameras.h"
#include "omtest.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QtTest>

namespace {

// Adds only a type number; everything else is ViewerCell's own behaviour, which is what the test
// is after.
class PlayingCell : public ViewerCell
{
    Q_OBJECT

public:
    using ViewerCell::ViewerCell;
    int type() const override { return 94; }
};

// The width of 160 is what the test later expects from the viewer as proof that a picture was
// decoded.
QByteArray jpegOf(const QColor &colour)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

} // namespace

class TestCellsPlay : public QObject
{
    Q_OBJECT

private slots:
    void statusOfThePlayedStreamReachesTheCamera();
};

void TestCellsPlay::statusOfThePlayedStreamReachesTheCamera()
{
    TestProfile profile;
    const QByteArray picture = MediaPacketWriter::jpeg(jpegOf(Qt::darkGreen));
    QList<HttpMediaServer::Step> script{{HttpMediaServer::okHeader(), 0}};
    for (int i = 0; i < 5; ++i)
        script.append({picture, 40});
    // Connected, forced recording, an alarm waiting for its acknowledgement.
    script.append({MediaPacketWriter::control("12:00:00 status 7.2 connect 5 2"), 40});
    // Pictures go on after the status text, so the stream does not end with the message under
    // test.
    for (int i = 0; i < 200; ++i)
        script.append({picture, 40});
    HttpMediaServer media;
    QVERIFY(media.isListening());
    media.setScript(script, false);

    TestServer server;
    server.connect();
    OmCamera camera = server.cameras->camera(7, QStringLiteral("Gate"));
    // Starting from 0 makes the status of 1 seen later a change brought by the stream. Camera 7
    // with stream id 2 matches the 7.2 in the scripted text.
    camera.setStatus(0);
    camera.setStreamUrl(1, QStringLiteral("/live/7"));
    camera.setStreamId(1, 2);
    server.cameras->addCamera(camera);
    PlayingCell cell(server.context, nullptr);
    cell.resize(320, 260);
    cell.setCamera(camera.ref());
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    // The port is known only once the server listens, so the address is given to the viewer
    // directly, before it starts.
    cell.viewer()->setUrl(QStringLiteral("http://127.0.0.1:%1/live/7").arg(media.port()));
    cell.viewer()->start();

    // The status arrives while the event loop runs, so this polls for up to ten seconds. The other
    // states are then read from a single copy.
    QTRY_VERIFY_WITH_TIMEOUT(server.cameras->get(camera.ref()).alarmState() == 1, 10000);
    const OmCamera seen = server.cameras->get(camera.ref());
    QCOMPARE(seen.status(), 1);
    QCOMPARE(seen.recordingState(), 2);
    QCOMPARE(cell.option(1).toInt(), 1);
    // Decoding is independent of the status text and may finish later, hence its own wait.
    QTRY_VERIFY_WITH_TIMEOUT(cell.viewer()->videoWidth() == 160, 5000);
    // Ends playback while the media server and the camera list still exist.
    cell.stop();
}

// This test has its own main and does not go through cellSuites(), so OM_CELL_SUITE has no effect
// on it.
int main(int argc, char **argv)
{
    OmTest::useTemporaryHome();
    QApplication app(argc, argv);
    TestCellsPlay test;
    return OmTest::exitCode(OmTest::exec(&test, argc, argv));
}

#include "tst_cellsplay.moc"
