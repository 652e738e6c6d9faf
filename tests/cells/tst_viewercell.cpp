/*
 * Checks the viewer cell without a real server or video: TestServer stands in for the connection
 * and its cameras, and a RecordingViewer notes the calls and the overlay texts it receives. Tests
 * push data in from both ends, by emitting status lines or connection signals and by setting
 * options, profile settings or camera fields. They then read the camera list, the cell's options
 * or the viewer's record. Most start from bound(), which connects the server, adds camera 7 and
 * binds a cell to it; others put the cell into a mosaic or test the wrapper that stacks a map view
 * with the viewer.
 */
#include "cellsuites.h"
#include "mosaicfixture.h"
#include "viewercelltest.h"

#include "cells/cameraobjects.h"
#include "cells/viewercell.h"
#include "cells/viewermap.h"
#include "maps/mapoverlay.h"
#include "maps/mapview.h"
#include "model/celloption.h"
#include "model/omcameras.h"
#include "session/context.h"

#include <QActionGroup>
#include <QJsonObject>
#include <QScopeGuard>
#include <QToolButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A video cell of no particular stream: what the live, alarm and recordings cells add to it is
// left out, so that only the viewer cell's own work shows.
class PlainViewerCell : public ViewerCell
{
    Q_OBJECT

public:
    PlainViewerCell(const QSharedPointer<Context> &context, QWidget *parent, bool follows = false)
        : ViewerCell(context, parent), m_follows(follows)
    {
    }
    // A type number with no cell class behind it; the last test relies on that.
    int type() const override { return 93; }
    // Counts each header update before passing it on, which lets the tests see whether a status
    // line was taken as valid even if it changed no value.
    void updateHeader() override
    {
        ++headerUpdates;
        ViewerCell::updateHeader();
    }

    int headerUpdates = 0;
    using ViewerCell::aspectRatioGroup;
    using ViewerCell::magnifierAction;
    using ViewerCell::snapshotButton;

protected:
    // Decides whether a status line naming another camera may move the cell to it.
    bool followsStreamCamera() const override { return m_follows; }

private:
    bool m_follows;
};

// Stream ids and stream indexes differ by one here: id 1 is index 0 and id 2 is index 1. A line
// with "7.2" must therefore store 1 as the stream option, which shows that the id was looked up.
OmCamera streamingCamera(TestCameras *cameras, int id)
{
    OmCamera camera = cameras->camera(id, QStringLiteral("Gate"));
    camera.setStreamUrl(0, QStringLiteral("/s0"));
    camera.setStreamId(0, 1);
    camera.setStreamUrl(1, QStringLiteral("/s1"));
    camera.setStreamId(1, 2);
    return camera;
}

} // namespace

class TestViewerCell : public ViewerCellTest
{
    Q_OBJECT

private slots:
    void statusLines_data();
    void statusLines();
    void streamWithoutCameraKeepsTheConfiguredCamera();
    void streamOfAMosaicPositionMovesTheCell();
    void linesWithoutCameraChangeNothing();
    void reconnectionHandsTheNewCookieBeforeTheStart();
    void cellWithoutConnectionBindsNothing();
    void informationOverlay_data();
    void informationOverlay();
    void helpOverlayOwnsTheLines();
    void largeTitle_data();
    void largeTitle();
    void recordingWarning_data();
    void recordingWarning();
    void focusCornersFollowTheMovingFocus();
    void configurationFromOptions();
    void aspectRatioChoice_data();
    void aspectRatioChoice();
    void doubleClickEnlarges_data();
    void doubleClickEnlarges();
    void wrapperStacksTheMapViewAndRelaysIt();
    void newWindowOfAnUncloneableCellDoesNothing();

private:
    // The order of the members matters: the cell is destroyed before the server it uses. The
    // viewer pointer is borrowed from the cell and ends with it.
    struct Bound
    {
        TestServer server;
        std::unique_ptr<PlainViewerCell> cell;
        RecordingViewer *viewer = nullptr;
    };
    std::unique_ptr<Bound> bound(bool follows = false);
};

std::unique_ptr<TestViewerCell::Bound> TestViewerCell::bound(bool follows)
{
    auto fixture = std::make_unique<Bound>();
    fixture->server.connect();
    fixture->server.cameras->addCamera(streamingCamera(fixture->server.cameras, 7));
    fixture->cell = std::make_unique<PlainViewerCell>(fixture->server.context, nullptr, follows);
    // Node 0 is the server itself; other nodes have their own connection and cameras.
    fixture->cell->setCamera(OmCameraRef(fixture->server.context->server().id(), 0, 7));
    fixture->viewer = RecordingViewers::of(fixture->cell->viewer());
    return fixture;
}

// The read column tells whether the line counts as understood, which shows as one header update.
// Expected values equal to the starting ones, 0, 1 and 3, mean that the line left the camera
// alone.
void TestViewerCell::statusLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("recording");
    QTest::addColumn<int>("alarm");
    QTest::addColumn<int>("stream");
    QTest::addColumn<bool>("read");
    // The camera starts disconnected, recording, in alarm without recording; stream unset (-1).
    QTest::newRow("status: bits 1 and 4, forced wins; alarm 2 waits for acknowledgement")
        << "12:00:00 status 7.2 connect 5 2" << 1 << 2 << 1 << 1 << true;
    // 15 sets all four bits, and the error bit beats the others, giving -1. Alarm 1 in the line
    // becomes state 2, and stream id 1 becomes index 0.
    QTest::newRow("status: all bits, recording error last") << "t status 7.1 onerror 15 1" << -1 << -1 << 2 << 0 << true;
    // 3 is bits 1 and 2: the alarm recording wins over the plain one and gives 3.
    QTest::newRow("status: bit 2 is an alarm recording") << "t status 7.2 disconn 3 0" << 0 << 3 << 0 << 1 << true;
    QTest::newRow("status: unknown state word keeps the status") << "t status 7.2 paused 0 7" << 0 << 0 << 3 << 1 << true;
    // Only the connection status survives a short line; recording and alarm fall from 1 and 3 to
    // 0.
    QTest::newRow("status: words missing read as 0") << "t status 7.2" << 0 << 0 << 0 << 1 << true;
    // The camera has no stream with id 9. The rest of the line still applies, but no stream option
    // is written.
    QTest::newRow("status: unknown stream keeps the option") << "t status 7.9 connect 1 0" << 1 << 1 << 0 << -1 << true;
    // Lines whose second number is not of the form camera.stream are accepted and refresh the
    // header, but change nothing in the camera.
    QTest::newRow("status: the viewer's own report") << "0 status 0 connect 0 0" << 0 << 1 << 3 << -1 << true;
    QTest::newRow("status: three parts") << "t status 7.2.1 connect 1 0" << 0 << 1 << 3 << -1 << true;
    QTest::newRow("status: no camera number") << "t status x.2 connect 1 0" << 0 << 1 << 3 << -1 << true;
    QTest::newRow("camera: readonly") << "t camera 7 readonly" << 1 << -1 << 0 << -1 << true;
    QTest::newRow("camera: five words read the alarm as none") << "t camera 7 on forced" << 0 << 2 << 0 << -1 << true;
    // The recording word alone would give 0; an alarm that records raises it to 3.
    QTest::newRow("camera: acknowledgement alarm records") << "t camera 7 on none acquit" << 0 << 3 << 1 << -1 << true;
    // A recording error is kept at -1, so an alarm cannot hide it.
    QTest::newRow("camera: alarm keeps a recording error") << "t camera 7 on werror delay" << 0 << -1 << 2 << -1 << true;
    QTest::newRow("camera: alarm without recording") << "t camera 7 on record norec" << 0 << 1 << 3 << -1 << true;
    QTest::newRow("camera: unknown words") << "t camera 7 on what else" << 0 << 0 << 0 << -1 << true;
    // Camera lines need a word before "camera"; an audio report, by contrast, must start the line,
    // so a leading space spoils it.
    QTest::newRow("camera word at the start is no camera line") << "camera 7 on forced acquit" << 0 << 1 << 3 << -1 << false;
    QTest::newRow("audio report") << "audiodec true" << 0 << 1 << 3 << -1 << true;
    QTest::newRow("audio report after a space") << " audiodec true" << 0 << 1 << 3 << -1 << false;
}

void TestViewerCell::statusLines()
{
    QFETCH(QString, line);
    QFETCH(int, status);
    QFETCH(int, recording);
    QFETCH(int, alarm);
    QFETCH(int, stream);
    QFETCH(bool, read);
    auto fixture = bound();
    const OmCameraRef ref = fixture->cell->cameraRef();
    OmCamera &entry = fixture->server.cameras->ref(ref);
    // Known values, each different from what most rows expect, so that a line that is ignored can
    // be told from one that is applied.
    entry.setStatus(0);
    entry.setRecordingState(1);
    entry.setAlarmState(3);
    const int headersBefore = fixture->cell->headerUpdates;

    emit fixture->viewer->status(0, line);

    const OmCamera seen = fixture->server.cameras->get(ref);
    QCOMPARE(seen.status(), status);
    QCOMPARE(seen.recordingState(), recording);
    QCOMPARE(seen.alarmState(), alarm);
    // -1 stands for a missing option, since 0 is a real stream index.
    QCOMPARE(fixture->cell->hasOption(CellOption::Stream) ? fixture->cell->option(CellOption::Stream).toInt() : -1, stream);
    QCOMPARE(fixture->cell->headerUpdates, headersBefore + (read ? 1 : 0));
    QCOMPARE(fixture->cell->cameraRef(), ref);
}

// The line may name no camera (0) or one the server does not list (9). This cell does not follow
// the stream, so its camera, title and saved state stay with camera 7.
void TestViewerCell::streamWithoutCameraKeepsTheConfiguredCamera()
{
    auto fixture = bound();
    const OmCameraRef ref = fixture->cell->cameraRef();
    emit fixture->viewer->status(0, QStringLiteral("t status 0.0 connect 1 0"));
    emit fixture->viewer->status(0, QStringLiteral("t status 9.1 connect 1 0"));
    QCOMPARE(fixture->cell->cameraRef(), ref);
    QCOMPARE(fixture->cell->title(), QStringLiteral(" Gate"));
    QCOMPARE(fixture->cell->saveState().toObject().value("cameraRef").toObject().value("cameraId").toInt(), 7);
    QVERIFY(!fixture->cell->hasOption(CellOption::Stream));
}

void TestViewerCell::streamOfAMosaicPositionMovesTheCell()
{
    auto fixture = bound(true);
    OmCamera other = streamingCamera(fixture->server.cameras, 9);
    // The helper names each camera "Gate"; another name makes the move visible in the title.
    other.setName(QStringLiteral("Dock"));
    fixture->server.cameras->addCamera(other);

    // Camera 9 exists and the cell follows the stream, so one line moves the cell and is then
    // applied to the new camera: stream id 2 gives index 1, alarm 2 gives state 1.
    emit fixture->viewer->status(0, QStringLiteral("t status 9.2 connect 1 2"));
    QCOMPARE(fixture->cell->cameraRef().cameraId(), 9);
    QCOMPARE(fixture->cell->title(), QStringLiteral(" Dock"));
    QCOMPARE(fixture->cell->option(CellOption::Stream).toInt(), 1);
    QCOMPARE(fixture->server.cameras->get(fixture->cell->cameraRef()).alarmState(), 1);

    // Camera 0 means that the position shows nothing, and a following cell gives up its camera.
    emit fixture->viewer->status(0, QStringLiteral("t status 0.0 connect 1 2"));
    QCOMPARE(fixture->cell->cameraRef().cameraId(), 0);
    fixture->cell->refresh();
    QCOMPARE(fixture->cell->title(), QStringLiteral(" <no-camera>"));
}

void TestViewerCell::linesWithoutCameraChangeNothing()
{
    TestServer server;
    server.connect();
    PlainViewerCell cell(server.context, nullptr);
    cell.refresh();
    const int before = cell.headerUpdates;
    // A line that is read in full when camera 7 is bound; without a camera not even the header may
    // be updated.
    emit RecordingViewers::of(cell.viewer())->status(0, QStringLiteral("t status 7.2 connect 5 2"));
    QCOMPARE(cell.headerUpdates, before);
    QVERIFY(!cell.hasOption(CellOption::Stream));
}

void TestViewerCell::reconnectionHandsTheNewCookieBeforeTheStart()
{
    auto fixture = bound();
    TestConnection *connection = fixture->server.connection;
    // Drops the calls made while binding, so that the list compared below holds only the
    // reconnection.
    fixture->viewer->calls.clear();
    connection->emitDisconnected();
    // The session changes while disconnected; a viewer started with the old cookie would show up
    // in the list.
    connection->cookie = QStringLiteral("PHPSESSID=second");
    connection->emitConnected();
    // The order is the point: the viewer must hold the new cookie before it starts.
    QCOMPARE(fixture->viewer->calls, (QStringList{"stop", "cookie PHPSESSID=second", "start"}));

    // Another camera of another node: the first connection no longer drives the viewer.
    TestConnection *node = fixture->server.addNode(3);
    auto *nodeCameras = static_cast<TestCameras *>(node->cameras());
    nodeCameras->addCamera(nodeCameras->camera(4, QStringLiteral("Far")));
    fixture->cell->setCamera(OmCameraRef(fixture->server.context->server().id(), 3, 4));
    // Cleared after the change of camera, because binding to the new node makes calls of its own.
    fixture->viewer->calls.clear();
    connection->emitDisconnected();
    connection->emitConnected();
    QVERIFY(fixture->viewer->calls.isEmpty());
    node->cookie = QStringLiteral("PHPSESSID=node");
    // The node was not disconnected first, so this time there is no stop before the cookie.
    node->emitConnected();
    QCOMPARE(fixture->viewer->calls, (QStringList{"cookie PHPSESSID=node", "start"}));
}

void TestViewerCell::cellWithoutConnectionBindsNothing()
{
    TestServer server;
    PlainViewerCell cell(server.context, nullptr);
    cell.setCamera(OmCameraRef(server.context->server().id(), 0, 7));
    cell.refresh();
    // Unconnected: no stream is started and no snapshot offered.
    QVERIFY(!RecordingViewers::of(cell.viewer())->calls.contains(QStringLiteral("start")));
    // The cell itself is not on the screen, so isVisible() would be false in any case;
    // isVisibleTo() tells whether the button would appear with the cell.
    QVERIFY(!cell.snapshotButton->isVisibleTo(&cell));
    server.connect();
    server.cameras->addCamera(server.cameras->camera(7, QStringLiteral("Gate")));
    RecordingViewer *viewer = RecordingViewers::of(cell.viewer());
    // Cleared after connecting and adding the camera, so that only the effect of the signal below
    // is compared. The cell was bound before the connection existed and must still react to it.
    viewer->calls.clear();
    server.connection->emitConnected();
    QCOMPARE(viewer->calls, (QStringList{"cookie PHPSESSID=test", "start"}));
}

// The third line stands at 2 * 13 * scale and the font is 12 * scale, both cut to whole pixels at
// the end: 26 * 2.3 = 59.8 gives 59. Cutting the line height first would give 2 * 29 = 58.
void TestViewerCell::informationOverlay_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("thirdLineY");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("1.0") << 1.0 << 26 << 12;
    QTest::newRow("1.5") << 1.5 << 39 << 18;
    QTest::newRow("2.3 truncated") << 2.3 << 59 << 27;
}

void TestViewerCell::informationOverlay()
{
    QFETCH(double, scale);
    QFETCH(int, thirdLineY);
    QFETCH(int, pixelSize);
    // Set before the cell is built, so the scale holds from its first drawing.
    m_profile->set(ProfileSettings::InterfaceFontSize, scale);
    auto fixture = bound();
    RecordingViewer *viewer = fixture->viewer;
    viewer->videoSize_ = QSize(1280, 720);
    // Half the video size in both directions, which gives the 0.5/0.5 of the ratio line.
    viewer->imageSize = QSize(640, 360);
    // The empty line in the middle counts as a line of the overlay too.
    viewer->report = QStringLiteral("first\n\nthird");
    const QString warning = QStringLiteral(" ! ");
    // An error state with permission to play records puts up the warning text, which shares the
    // viewer with the information lines and must survive their removal.
    fixture->server.cameras->ref(fixture->cell->cameraRef()).setRecordingState(-1);
    fixture->server.cameras->ref(fixture->cell->cameraRef()).setPlayRecordsAllowed(true);
    fixture->cell->refresh();

    fixture->cell->setInfosVisible(true);
    const auto size = viewer->textsReading(QStringLiteral(" Size: 1280x720 : 0x0"));
    QCOMPARE(size.size(), 1);
    QCOMPARE(size.first().y, thirdLineY);
    QCOMPARE(size.first().size, pixelSize);
    QCOMPARE(size.first().pos, -1);
    QCOMPARE(size.first().fg, QColor("#95c3c2"));
    QCOMPARE(viewer->textsReading(QStringLiteral(" Server: Site")).size(), 1);
    QCOMPARE(viewer->textsReading(QStringLiteral(" Internal Id: 7")).size(), 1);
    QCOMPARE(viewer->textsReading(QStringLiteral(" Ratio: 0.5/0.5 (640x360)")).size(), 1);
    QCOMPARE(viewer->textsReading(QStringLiteral(" Weight: 20 KB")).size(), 1);
    QCOMPARE(viewer->textsReading(QStringLiteral(" Bandwidth: 500 KBps")).size(), 1);
    QCOMPARE(viewer->textsReading(QStringLiteral(" third")).size(), 1);
    // 2 + 6 + the line break + 3 lines of the report, and the warning stays.
    QCOMPARE(viewer->texts.size(), 12 + 1);

    // Only the overlay's own 12 lines go; the one text left is the warning.
    fixture->cell->setInfosVisible(false);
    QCOMPARE(viewer->texts.size(), 1);
    QCOMPARE(viewer->textsReading(warning).size(), 1);
}

void TestViewerCell::helpOverlayOwnsTheLines()
{
    auto fixture = bound();
    RecordingViewer *viewer = fixture->viewer;
    fixture->cell->setInfosVisible(true);
    // Switched on over the visible information lines: the 10 help lines replace them and are not
    // added to them.
    fixture->cell->setHelpVisible(true);
    QCOMPARE(viewer->texts.size(), 10);
    const auto last = viewer->textsReading(QStringLiteral(" 2,4,6,8: Move (PTZ)"));
    QCOMPARE(last.size(), 1);
    // Ten lines, 18 pixels apart, starting at 0: the last has index 9 and stands at 162.
    QCOMPARE(last.first().y, 18 * 9);
    QCOMPARE(last.first().size, 16);
    // The information timer does not take the lines back while the help is shown.
    fixture->cell->updateInfos();
    QCOMPARE(viewer->texts.size(), 10);
    // The information lines do not come back in this call either; the viewer is left without
    // texts.
    fixture->cell->setHelpVisible(false);
    QVERIFY(viewer->texts.isEmpty());
}

// The title takes the first size tried whose text covers 70 % of the width. For 1000 that is 700:
// at 4.2 per pixel, 160 gives 672 and 170 gives 714. Exactly 700 counts as reached. Size 0 marks a
// title that is not drawn, as no size tried is wide enough.
void TestViewerCell::largeTitle_data()
{
    QTest::addColumn<int>("viewerWidth");
    QTest::addColumn<double>("widthPerPixel");
    QTest::addColumn<int>("size");
    QTest::newRow("reaches 70 % at 170") << 1000 << 4.2 << 170;
    QTest::newRow("reaches it at once") << 100 << 4.0 << 20;
    QTest::newRow("exactly 70 % at 490") << 1000 << 700.0 / 490 << 490;
    QTest::newRow("never reaches it") << 1000 << 1.0 << 0;
}

void TestViewerCell::largeTitle()
{
    QFETCH(int, viewerWidth);
    QFETCH(double, widthPerPixel);
    QFETCH(int, size);
    auto fixture = bound();
    RecordingViewer *viewer = fixture->viewer;
    // The tiny addition keeps the exact case exact: 490 * (700.0 / 490) may come out just below
    // 700 and would be cut to 699.
    viewer->textWidth = [widthPerPixel](const QString &, int pixels) { return int(pixels * widthPerPixel + 1e-9); };
    fixture->cell->resize(viewerWidth, 400);
    fixture->cell->refresh();
    // Resized after the refresh and before the title is drawn, as size and place depend on the
    // viewer; a height of 300 puts the centre at 150.
    fixture->cell->viewer()->resize(viewerWidth, 300);
    fixture->cell->setTitleOverlayShown(true);

    const auto drawn = viewer->textsReading(fixture->cell->title());
    if (size == 0) {
        QVERIFY(drawn.isEmpty());
        return;
    }
    QCOMPARE(drawn.size(), 1);
    QCOMPARE(drawn.first().size, size);
    QCOMPARE(drawn.first().x, viewerWidth / 2);
    QCOMPARE(drawn.first().y, 150);
    QCOMPARE(drawn.first().pos, -6);
}

// The warning needs both an error state and the right to play records; either one alone shows
// nothing.
void TestViewerCell::recordingWarning_data()
{
    QTest::addColumn<int>("recording");
    QTest::addColumn<bool>("mayPlay");
    QTest::addColumn<bool>("shown");
    QTest::newRow("error, may play") << -1 << true << true;
    QTest::newRow("error, may not play") << -1 << false << false;
    QTest::newRow("recording") << 1 << true << false;
}

void TestViewerCell::recordingWarning()
{
    QFETCH(int, recording);
    QFETCH(bool, mayPlay);
    QFETCH(bool, shown);
    auto fixture = bound();
    OmCamera &entry = fixture->server.cameras->ref(fixture->cell->cameraRef());
    entry.setRecordingState(recording);
    entry.setPlayRecordsAllowed(mayPlay);
    fixture->cell->viewer()->resize(300, 200);
    fixture->cell->updateViewer();
    const auto warning = fixture->viewer->textsReading(QStringLiteral(" ! "));
    QCOMPARE(warning.size(), shown ? 1 : 0);
    if (shown) {
        // 10 pixels above the lower edge of a viewer 200 high.
        QCOMPARE(warning.first().y, 190);
        QCOMPARE(warning.first().bg, QColor("#F4A427"));
    }
}

void TestViewerCell::focusCornersFollowTheMovingFocus()
{
    MosaicFixture mosaic;
    mosaic.server.connect();
    mosaic.server.cameras->addCamera(mosaic.server.cameras->camera(7, QStringLiteral("Gate")));
    // The mosaic's group is the parent and deletes the cell.
    auto *cell = new PlainViewerCell(mosaic.server.context, &mosaic.group);
    cell->setCamera(OmCameraRef(mosaic.server.context->server().id(), 0, 7));
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    RecordingViewer *viewer = RecordingViewers::of(cell->viewer());
    cell->setMovingGroupFocus(true);
    QVERIFY(cell->hasMovingGroupFocus());
    // Read from the viewer, because the mosaic's layout decides the width.
    const int w = cell->viewer()->width();
    // The box-drawing character for the lower right corner, expected 10 pixels from the right
    // edge.
    const auto corner = viewer->textsReading(QString(QChar(0x2518)));
    QCOMPARE(corner.size(), 1);
    QCOMPARE(corner.first().x, w - 10);
    QCOMPARE(corner.first().pos, -3);
    QCOMPARE(corner.first().fg, QColor(0, 255, 0));
    // An invalid colour means no background, so the video stays visible around the corner.
    QVERIFY(!corner.first().bg.isValid());
    cell->setMovingGroupFocus(false);
    // Looks for the upper left corner this time.
    QVERIFY(viewer->textsReading(QString(QChar(0x250C))).isEmpty());
}

void TestViewerCell::configurationFromOptions()
{
    // With this setting off, the viewer gets the configured background; switched on further down,
    // it gets black.
    m_profile->set(ProfileSettings::CellWithoutBgColor, false);
    auto fixture = bound();
    fixture->cell->setOption(CellOption::KeepRatio, true);
    fixture->cell->setOption(CellOption::Magnifier, true);
    // Turning the picture is a property of the camera, while ratio and magnifier are options of
    // the cell; one refresh must hand on all three.
    fixture->server.cameras->ref(fixture->cell->cameraRef()).setUpsideDown(true);
    fixture->cell->refresh();
    RecordingViewer *viewer = fixture->viewer;
    QVERIFY(viewer->keep_);
    QVERIFY(viewer->magnifier);
    QVERIFY(viewer->upsideDown);
    QVERIFY(fixture->cell->magnifierAction->isChecked());
    // Only the beginning is fixed; the rest of the text is left open.
    QVERIFY(viewer->userAgentText.startsWith(QStringLiteral("OrmelianViewer Omcl/")));
    QCOMPARE(viewer->background, QStringLiteral("#123456"));
    m_profile->set(ProfileSettings::CellWithoutBgColor, true);
    fixture->cell->updateBackground();
    QCOMPARE(viewer->background, QStringLiteral("#000000"));
}

// The sources are asked in this order: the cell's aspect option, its keep-ratio option (true gives
// entry 0, false entry 1), the profile's default, and last entry 0. An invalid QVariant means that
// the source is not set.
void TestViewerCell::aspectRatioChoice_data()
{
    QTest::addColumn<QVariant>("aspectOption");
    QTest::addColumn<QVariant>("keepRatio");
    QTest::addColumn<QVariant>("defaultSetting");
    QTest::addColumn<int>("checked");
    QTest::newRow("option wins") << QVariant(3) << QVariant(true) << QVariant(4) << 3;
    QTest::newRow("keep ratio") << QVariant() << QVariant(true) << QVariant(4) << 0;
    QTest::newRow("no keep ratio") << QVariant() << QVariant(false) << QVariant(4) << 1;
    QTest::newRow("profile default") << QVariant() << QVariant() << QVariant(5) << 5;
    QTest::newRow("nothing set") << QVariant() << QVariant() << QVariant() << 0;
}

void TestViewerCell::aspectRatioChoice()
{
    QFETCH(QVariant, aspectOption);
    QFETCH(QVariant, keepRatio);
    QFETCH(QVariant, defaultSetting);
    QFETCH(int, checked);
    // An unset source is skipped and not stored as an invalid value, so the cell meets a key that
    // is really missing.
    if (defaultSetting.isValid())
        m_profile->set(ProfileSettings::DefaultAspectRatio, defaultSetting);
    auto fixture = bound();
    if (aspectOption.isValid())
        fixture->cell->setOption(CellOption::AspectRatio, aspectOption);
    if (keepRatio.isValid())
        fixture->cell->setOption(CellOption::KeepRatio, keepRatio);
    fixture->cell->refresh();
    QCOMPARE(fixture->cell->aspectRatioGroup->checkedAction()->data().toInt(), checked);

    // A value of no entry keeps the one checked before.
    fixture->cell->setOption(CellOption::AspectRatio, 42);
    fixture->cell->refresh();
    QCOMPARE(fixture->cell->aspectRatioGroup->checkedAction()->data().toInt(), checked);
}

void TestViewerCell::doubleClickEnlarges_data()
{
    QTest::addColumn<bool>("blocked");
    QTest::newRow("enlarges") << false;
    QTest::newRow("blocked by the setting") << true;
}

void TestViewerCell::doubleClickEnlarges()
{
    QFETCH(bool, blocked);
    m_profile->set(ProfileSettings::CellBlockEnlargeCell, blocked);
    MosaicFixture mosaic;
    mosaic.server.connect();
    auto *cell = new PlainViewerCell(mosaic.server.context, &mosaic.group);
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    mosaic.group.show();
    // The double click comes as a signal of the viewer, as it lies over the cell and takes the
    // mouse.
    emit RecordingViewers::of(cell->viewer())->doubleClicked(0, 5, 5);
    QCOMPARE(mosaic.group.groupLayout()->zoomedItem() != nullptr, !blocked);
}

void TestViewerCell::wrapperStacksTheMapViewAndRelaysIt()
{
    // The viewers show a camera's objects once the maps draw them.
    MapOverlay::registerForViewers();
    // The maker is shared by all viewers of the program. The guard takes it back even when a check
    // below ends the test early, so later tests are not affected.
    const auto unregister = qScopeGuard([] { CameraObjects::setMaker({}); });
    TestServer server;
    server.connect();
    QWidget holder;
    // The holder is the parent and deletes the wrapper with both its views.
    ViewerMap *wrapper = ViewerMap::create(server.context, 0, nullptr, &holder);
    RecordingViewer *viewer = m_viewers->last;
    QVERIFY(viewer);
    QCOMPARE(wrapper->omViewer(), viewer);
    auto *view = qobject_cast<MapView *>(wrapper->mapView());
    QVERIFY(view);
    // The objects lie below the video until they are shown.
    const QObjectList children = wrapper->children();
    // Qt keeps sibling widgets in stacking order within children(), the last one on top, so the
    // indexes tell which view covers the other.
    QVERIFY(children.indexOf(view) < children.indexOf(viewer));
    wrapper->setMapVisible(true);
    QVERIFY(wrapper->children().indexOf(view) > wrapper->children().indexOf(viewer));
    wrapper->setMapVisible(false);
    QVERIFY(view->isHidden());

    QSignalSpy opened(wrapper, &ViewerMap::openRequested);
    QSignalSpy status(wrapper, &ViewerMap::status);
    QSignalSpy rect(wrapper, &ViewerMap::imageRectChanged);
    // Each signal is emitted by an inner view and must come out of the wrapper with its arguments.
    emit view->openRequested(GroupContent(), true);
    emit viewer->status(2, QStringLiteral("audiodec true"));
    emit viewer->imageRectChanged(QRect(10, 20, 400, 300));
    // A negative width makes this rectangle invalid. The signal is passed on all the same, hence
    // two in the spy, but imageRect() keeps the last valid one.
    emit viewer->imageRectChanged(QRect(5, 5, -3, 10));
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.first().at(1).toBool(), true);
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.first().at(1).toString(), QStringLiteral("audiodec true"));
    QCOMPARE(rect.count(), 2);
    QCOMPARE(wrapper->imageRect(), QRectF(10, 20, 400, 300));

    // A camera without a map: no map, no object.
    wrapper->setCamera(OmCameraRef(server.context->server().id(), 0, 7));
    QVERIFY(wrapper->mapRef().mapId().isEmpty());
    QCOMPARE(wrapper->cameraRef().cameraId(), 7);
}

void TestViewerCell::newWindowOfAnUncloneableCellDoesNothing()
{
    MosaicFixture mosaic;
    mosaic.server.connect();
    // No class stands behind the plain cell's type number: it cannot be made again.
    auto *cell = new PlainViewerCell(mosaic.server.context, &mosaic.group);
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    // The test shell lists the windows opened through it; an unchanged count means that no empty
    // window was opened for a cell that could not be copied.
    const auto before = m_profile->shell().windows.size();
    cell->onNewWindowTriggered();
    QCOMPARE(m_profile->shell().windows.size(), before);
}

CELL_SUITE(TestViewerCell);

#include "tst_viewercell.moc"
