/*
 * Checks how a live cell turns mouse, keys, wheel, joystick, sliders and preset panel into PTZ
 * commands, and how its controls follow the camera's capabilities and the stored choices.
 * PtzFixture puts a focused cell on camera 4 with a chosen set of capabilities, and TestCameras
 * records each operation as a line of text that the tests compare. Speeds are sent in ticks: the
 * first change goes out at once and later ones wait, so tests call sendPtzSpeeds() to stand in for
 * the timer. The last test uses an HTTP server instead, since it is about replies that arrive
 * late.
 */
#include "cellsuites.h"
#include "localserver/fakehttpserver.h"
#include "mosaicfixture.h"
#include "recordingviewer.h"

#include "cells/livecell.h"
#include "cells/presetguardlist.h"
#include "cells/presetlistviewwidget.h"
#include "cells/viewermap.h"
#include "model/celloption.h"
#include "profiles/servers/omserverlist.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

namespace {

// Each value is one bit, so that a test can combine them: Cptm | Czm is 4 + 8 = 12. Zero stands
// for a camera that cannot be steered.
enum Capability { Centre = 1, Area = 2, Cptm = 4, Czm = 8, Out = 16, Absolute = 32 };

// Makes camera 4, the number that follows the operation in the recorded calls. The result is not
// yet known to the server's cameras; the caller has to add it.
OmCamera ptzCamera(TestCameras *cameras, int capabilities)
{
    OmCamera camera = cameras->camera(4, QStringLiteral("Dome"));
    camera.setStreamUrl(0, QStringLiteral("/s0"));
    camera.setSupportsCenter(capabilities & Centre);
    camera.setSupportsArea(capabilities & Area);
    camera.setSupportsCptm(capabilities & Cptm);
    camera.setSupportsCzm(capabilities & Czm);
    camera.setSupportsOut(capabilities & Out);
    camera.setSupportsAbsoluteMove(capabilities & Absolute);
    return camera;
}

// A focused live cell of a 2x2 mosaic on a camera of those capabilities, its picture 640x480.
struct PtzFixture
{
    // Declared ahead of the mosaic, so it is in place when the cell creates its viewer and is
    // still there when the mosaic is destroyed.
    RecordingViewers viewers;
    MosaicFixture mosaic;
    LiveCell *cell = nullptr;
    TestCameras *cameras = nullptr;

    // Mode 1: the connection of a passive screen.
    explicit PtzFixture(int capabilities, int mode = 0)
    {
        mosaic.server.connect(mode);
        cameras = mosaic.server.cameras;
        const OmCamera camera = ptzCamera(cameras, capabilities);
        cameras->addCamera(camera);
        cell = new LiveCell(mosaic.server.context, &mosaic.group);
        // Stream 0 is the one ptzCamera() gives an address, and it is chosen before the cell
        // receives the camera.
        cell->setOptions({{CellOption::Stream, 0}});
        mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
        cell->setCamera(camera.ref());
        cell->setOmFocus(true);
        // The recording viewer decodes nothing, so both sizes are given by hand. They return as
        // 640 480 in the expected centring and area calls.
        RecordingViewers::of(cell->viewer())->videoSize_ = QSize(640, 480);
        RecordingViewers::of(cell->viewer())->imageSize = QSize(640, 480);
        // Drops what the setup itself has recorded, so that a test can compare the list from its
        // first entry.
        cameras->calls.clear();
    }
    // The pattern is tied to the start and ends with a space, so an operation does not match a
    // longer one: ptzZoom leaves out ptzZoomOut 4 0.
    QStringList calls(const QString &operation) const { return cameras->calls.filter(QRegularExpression("^" + operation + " ")); }
};

} // namespace

class TestLivePtz : public QObject
{
    Q_OBJECT

private slots:
    // Each test and each data row gets a new profile. A slider opened in one of them would
    // otherwise be remembered in the next.
    void init() { m_profile = std::make_unique<TestProfile>(); }
    void cleanup() { m_profile.reset(); }

    void mouseSpeed_data();
    void mouseSpeed();
    void releaseCentresOrStops();
    void areaOrClick_data();
    void areaOrClick();
    void keyMoves();
    void heldArrowKeyMovesTheSlider_data();
    void heldArrowKeyMovesTheSlider();
    void keyAndWheelZoom();
    void zoomSpeedWithoutContinuousZoom();
    void tickCoalescesAndKeepsAPendingStop();
    void capabilities_data();
    void capabilities();
    void settingsFollowTheCamera();
    void panelSignalsBecomeCommandsAndSettings();
    void hiddenMenuHidesPtz();
    void passiveScreenShowsNoControls_data();
    void passiveScreenShowsNoControls();
    void positionReplyForTheCameraThatAsked();

private:
    std::unique_ptr<TestProfile> m_profile;
};

void TestLivePtz::mouseSpeed_data()
{
    QTest::addColumn<QSize>("video");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("sent");
    // Speeds run from -100 to 100 with zero in the middle of the picture, and up is positive. At x
    // 320 of 640 the pan is 0, and at y 0 the tilt is 100.
    QTest::newRow("top edge") << QSize(640, 480) << QPoint(320, 0) << "ptzContinuousMove 4 0 100 0";
    // The last pixel falls a little short of the full speed: y 479 of 480 gives -98, while x 0
    // gives the full -100.
    QTest::newRow("bottom left") << QSize(640, 480) << QPoint(0, 479) << "ptzContinuousMove 4 -100 -98 0";
    QTest::newRow("right edge rounds") << QSize(100, 100) << QPoint(99, 50) << "ptzContinuousMove 4 98 0 0";
    // The columns of a picture 100 wide run from 0 to 99, so x 100 is the first one outside.
    QTest::newRow("outside sends nothing") << QSize(100, 100) << QPoint(100, 50) << "";
}

void TestLivePtz::mouseSpeed()
{
    QFETCH(QSize, video);
    QFETCH(QPoint, at);
    QFETCH(QString, sent);
    PtzFixture ptz(Cptm | Centre);
    RecordingViewers::of(ptz.cell->viewer())->videoSize_ = video;
    QVERIFY(ptz.cell->continuousMove()->isChecked());
    QVERIFY(RecordingViewers::of(ptz.cell->viewer())->isMouseTrackingEnabled());
    ptz.cell->onMouseMoved(0, at.x(), at.y());
    // An empty text in the row means that no call is expected, which is an empty list and not a
    // list with one empty entry.
    QCOMPARE(ptz.calls(QStringLiteral("ptzContinuousMove")), sent.isEmpty() ? QStringList() : QStringList{sent});
}

// A release means two things: after a plain press it centres the picture, after a drag it stops
// the movement. The camera needs both capabilities for the two to be told apart.
void TestLivePtz::releaseCentresOrStops()
{
    PtzFixture ptz(Cptm | Centre);
    // Pressed and released without moving: the camera is centred on the point.
    ptz.cell->onMouseUp(0, 100, 50);
    QCOMPARE(ptz.calls(QStringLiteral("ptzCenter")), QStringList{"ptzCenter 4 100 50 640 480 0"});
    // A drag ends with a stop.
    ptz.cell->onMouseMoved(0, 0, 240);
    ptz.cell->onMouseUp(0, 0, 240);
    QCOMPARE(ptz.calls(QStringLiteral("ptzContinuousMove")).size(), 1);
    // The release only leaves a stop pending, because the move has just gone out and the next
    // command waits for the tick. This call stands for that tick.
    ptz.cell->sendPtzSpeeds();
    QCOMPARE(ptz.calls(QStringLiteral("ptzContinuousMove")).last(), QStringLiteral("ptzContinuousMove 4 0 0 0"));
    // A cell without the focus takes it and does nothing else.
    ptz.mosaic.put(1)->setOmFocus(true);
    // Clears what was recorded so far, so that the empty list below proves the click without focus
    // sent nothing.
    ptz.cameras->calls.clear();
    ptz.cell->centreOn(0, 10, 10);
    QVERIFY(ptz.cameras->calls.isEmpty());
    QVERIFY(ptz.cell->omFocus());
}

void TestLivePtz::areaOrClick_data()
{
    QTest::addColumn<QRect>("band");
    QTest::addColumn<QString>("sent");
    // The limit applies to the distance between the corners: 14 - 10 = 4 on both sides still
    // counts as a click, and the first corner is the point that gets centred.
    QTest::newRow("4 by 4 is a click") << QRect(QPoint(10, 10), QPoint(14, 14)) << "ptzCenter 4 10 10 640 480 0";
    // One side over the limit is enough: 15 - 10 = 5 makes it an area although the height is still
    // 4.
    QTest::newRow("5 by 4 is an area") << QRect(QPoint(10, 10), QPoint(15, 14)) << "ptzArea 4 10 10 15 14 640 480 0";
}

void TestLivePtz::areaOrClick()
{
    QFETCH(QRect, band);
    QFETCH(QString, sent);
    PtzFixture ptz(Area | Centre);
    QVERIFY(RecordingViewers::of(ptz.cell->viewer())->isSelectionEnabled());
    // The rows build the band from two corner points, so right() and bottom() give back the second
    // point unchanged, without an extra pixel.
    ptz.cell->onAreaSelected(0, band.left(), band.top(), band.right(), band.bottom());
    QCOMPARE(ptz.cameras->calls, QStringList{sent});
}

// The same digit keys act in three ways, depending on the camera: as a speed with continuous
// movement, as single steps without it, and as points in the picture where the camera can centre.
void TestLivePtz::keyMoves()
{
    {
        // A camera without centring, with continuous movements: a held key pans at 20 at once and
        // stops about 500 ms after the last repeat.
        PtzFixture ptz(Cptm);
        // Started before the first key so that the time until the stop can be measured from there.
        QElapsedTimer clock;
        clock.start();
        for (int repeat = 0; repeat < 3; ++repeat) {
            ptz.cell->handleShortcut(QKeySequence(Qt::Key_6));
            QTest::qWait(100);
        }
        QCOMPARE(ptz.calls(QStringLiteral("ptzContinuousMove")).first(), QStringLiteral("ptzContinuousMove 4 20 0 0"));
        QTRY_COMPARE_WITH_TIMEOUT(ptz.calls(QStringLiteral("ptzContinuousMove")).last(),
                                  QStringLiteral("ptzContinuousMove 4 0 0 0"), 2000);
        // The last repeat came at 200 ms.
        QVERIFY(clock.elapsed() >= 200 + LiveCell::PtzStopMs - 50);
        // Three key events make two commands, the start and the stop. A repeat at an unchanged
        // speed sends nothing and just puts off the stop.
        QCOMPARE(ptz.calls(QStringLiteral("ptzContinuousMove")).size(), 2);
    }
    {
        // Without continuous movements every repeat is one step.
        PtzFixture ptz(Out);
        ptz.cell->handleShortcut(QKeySequence(Qt::Key_6));
        ptz.cell->handleShortcut(QKeySequence(Qt::Key_6));
        ptz.cell->handleShortcut(QKeySequence(Qt::Key_8));
        ptz.cell->handleShortcut(QKeySequence(Qt::Key_5));
        ptz.cell->handleShortcut(QKeySequence(Qt::Key_0));
        // Five keys make four calls: 6 twice and 8 once are steps, 0 zooms out, and 5 in the
        // middle of the keypad sends nothing.
        QCOMPARE(ptz.cameras->calls, QStringList({"ptzMove 4 2", "ptzMove 4 2", "ptzMove 4 1", "ptzZoomOut 4 0"}));
    }
    {
        // A camera that centres: the keys are a keypad over the picture.
        PtzFixture ptz(Centre);
        ptz.cell->handleShortcut(QKeySequence(Qt::Key_9));
        ptz.cell->handleShortcut(QKeySequence(Qt::Key_1));
        // The points are quarters of the 640x480 picture. Key 9 is at three quarters across and
        // one quarter down, 480 and 120; key 1 is at 160 and 360.
        QCOMPARE(ptz.cameras->calls, QStringList({"ptzCenter 4 480 120 640 480 0", "ptzCenter 4 160 360 640 480 0"}));
    }
}

// An arrow key moves a shown slider by 1 for a press, the fine aim; held, each repeat moves a
// fortieth of the range. A second's hold at the X server's usual 660 ms delay and 25 repeats a
// second (a press and 9 repeats) takes the pan from 0 to 46 of its -100..100.
void TestLivePtz::heldArrowKeyMovesTheSlider_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("horizontal");
    // The sign turns one expectation into two: right and up raise the value, left and down lower
    // it by the same amount.
    QTest::addColumn<int>("sign");
    QTest::newRow("right") << int(Qt::Key_Right) << true << 1;
    QTest::newRow("left") << int(Qt::Key_Left) << true << -1;
    QTest::newRow("up") << int(Qt::Key_Up) << false << 1;
    QTest::newRow("down") << int(Qt::Key_Down) << false << -1;
}

void TestLivePtz::heldArrowKeyMovesTheSlider()
{
    QFETCH(int, key);
    QFETCH(bool, horizontal);
    QFETCH(int, sign);
    PtzFixture ptz(Absolute | Out);
    (horizontal ? ptz.cell->showHorizontal() : ptz.cell->showVertical())->trigger();
    QSlider *slider = horizontal ? ptz.cell->horizontalControl() : ptz.cell->verticalControl();
    QCOMPARE(slider->minimum(), -100);
    QCOMPARE(slider->maximum(), 100);
    const int start = slider->value();
    // The last argument marks the event as an auto-repeat, which is what separates a held key from
    // several presses. sendEvent() delivers it before returning, so the slider can be read
    // straight away.
    const auto press = [&](bool repeat) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(ptz.cell, &event);
    };
    ptz.cameras->calls.clear();
    press(false);
    QCOMPARE(slider->value(), start + sign);
    for (int repeat = 0; repeat < 9; ++repeat)
        press(true);
    // A fortieth of the range of 200 is 5, so the press and nine repeats add up to 1 + 9 * 5 = 46.
    QCOMPARE(slider->value(), start + sign * 46);
    // Every step goes out as an absolute position.
    QCOMPARE(ptz.calls(QStringLiteral("ptzAbsoluteMove")).size(), 10);
}

void TestLivePtz::keyAndWheelZoom()
{
    PtzFixture ptz(Cptm | Czm);
    QVERIFY(ptz.cell->continuousZoom()->isChecked());
    QList<int> speeds;
    for (int press = 0; press < 6; ++press) {
        ptz.cell->handleShortcut(QKeySequence(Qt::Key_Plus));
        speeds << ptz.cell->currentZoomSpeed();
    }
    // Each press adds 20 up to the limit of 100, which the sixth press does not exceed.
    QCOMPARE(speeds, QList<int>({20, 40, 60, 80, 100, 100}));
    ptz.cell->stopPtzMovements();
    QCOMPARE(ptz.calls(QStringLiteral("ptzContinuousZoom")).last(), QStringLiteral("ptzContinuousZoom 4 0 0"));
    // The wheel steps below have to start from zero, and the speed may be cleared a moment after
    // the stop has been sent.
    QTRY_VERIFY(!ptz.cell->currentZoomSpeed());

    // Wheel steps of +1 come as zoom(2).
    speeds.clear();
    for (int step = 0; step < 3; ++step) {
        ptz.cell->zoom(2);
        speeds << ptz.cell->currentZoomSpeed();
    }
    // A wheel step adds 40, twice as much as a key press, and the third stops at the limit instead
    // of reaching 120.
    QCOMPARE(speeds, QList<int>({40, 80, 100}));
    // The first step went out at once. The speeds 80 and 100 are still waiting for the tick, so
    // the last recorded call has 40.
    QCOMPARE(ptz.calls(QStringLiteral("ptzContinuousZoom")).last(), QStringLiteral("ptzContinuousZoom 4 40 0"));
}

// Without continuous zoom a speed becomes a number of single zoom steps. 15 is too little for one
// step and sends nothing, while -45 becomes -2.
void TestLivePtz::zoomSpeedWithoutContinuousZoom()
{
    PtzFixture ptz(Cptm);
    QVERIFY(!ptz.cell->continuousZoom()->isChecked());
    ptz.cell->setZoomSpeed(15);
    QVERIFY(ptz.cameras->calls.isEmpty());
    ptz.cell->setZoomSpeed(-45);
    QCOMPARE(ptz.cameras->calls, QStringList{"ptzZoom 4 -2 0"});
}

void TestLivePtz::tickCoalescesAndKeepsAPendingStop()
{
    PtzFixture ptz(Cptm | Czm);
    // The stick moves: sent at once, then the timer runs.
    ptz.cell->joystickAxesMoved(50, 0, 0);
    QCOMPARE(ptz.cameras->calls, QStringList{"ptzContinuousMove 4 50 0 0"});
    // Several reports within one tick: one command at the tick, with the last speed.
    ptz.cell->joystickAxesMoved(60, 0, 30);
    ptz.cell->joystickAxesMoved(70, -10, 30);
    // Still the one call from the first report: the two that followed have only changed the speeds
    // to be sent.
    QCOMPARE(ptz.cameras->calls.size(), 1);
    ptz.cell->sendPtzSpeeds();
    // The vertical axis is reversed on its way to the camera, so a report of -10 becomes a tilt of
    // 10. Movement and zoom leave as two calls.
    QCOMPARE(ptz.cameras->calls.mid(1), QStringList({"ptzContinuousMove 4 70 10 0", "ptzContinuousZoom 4 30 0"}));
    // The zoom stops while the pan goes on; the stick repeats the same report before the tick.
    ptz.cell->joystickAxesMoved(70, -10, 0);
    ptz.cell->joystickAxesMoved(70, -10, 0);
    ptz.cell->sendPtzSpeeds();
    // One call at the start and two at the first tick make three, so mid(3) holds what the second
    // tick sent. The repeated report must not wipe out the pending stop, or the camera would go on
    // zooming.
    QCOMPARE(ptz.cameras->calls.mid(3), QStringList({"ptzContinuousZoom 4 0 0"}));
    // Nothing changed: nothing sent.
    ptz.cell->joystickAxesMoved(70, -10, 0);
    ptz.cell->sendPtzSpeeds();
    QCOMPARE(ptz.cameras->calls.size(), 4);
}

// The ptz column expects the button and submenu to work as soon as the camera has one capability.
// The columns after it each belong to one entry: zoom back, continuous movement, continuous zoom,
// and the sliders for absolute positions.
void TestLivePtz::capabilities_data()
{
    QTest::addColumn<int>("capabilities");
    QTest::addColumn<bool>("ptz");
    QTest::addColumn<bool>("zoomOut");
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("zoom");
    QTest::addColumn<bool>("controls");
    QTest::newRow("centre only") << int(Centre) << true << false << false << false << false;
    QTest::newRow("continuous pan tilt and zoom") << int(Cptm | Czm) << true << false << true << true << false;
    QTest::newRow("absolute and zoom back") << int(Out | Absolute) << true << true << false << false << true;
    QTest::newRow("fixed camera") << 0 << false << false << false << false << false;
}

void TestLivePtz::capabilities()
{
    QFETCH(int, capabilities);
    QFETCH(bool, ptz);
    QFETCH(bool, zoomOut);
    QFETCH(bool, move);
    QFETCH(bool, zoom);
    QFETCH(bool, controls);
    PtzFixture fixture(capabilities);
    LiveCell *cell = fixture.cell;
    QCOMPARE(cell->ptzButtonWidget()->isEnabled(), ptz);
    QCOMPARE(cell->ptzSubmenu()->isEnabled(), ptz);
    QCOMPARE(cell->ptzButtonWidget()->property("isCameraPtz").toBool(), ptz);
    // For a fixed camera the whole menu is disabled, so its entries are not compared.
    if (!ptz)
        return;
    QCOMPARE(cell->zoomOut()->isEnabled(), zoomOut);
    QCOMPARE(cell->continuousMove()->isEnabled(), move);
    // The continuous modes are on by default wherever the camera has them, hence the same expected
    // value for enabled and checked.
    QCOMPARE(cell->continuousMove()->isChecked(), move);
    QCOMPARE(cell->continuousZoom()->isEnabled(), zoom);
    QCOMPARE(cell->continuousZoom()->isChecked(), zoom);
    QCOMPARE(cell->ptzControls()->isEnabled(), controls);
    // No slider panel on first use.
    QVERIFY(cell->verticalControls()->isHidden() && cell->horizontalControls()->isHidden()
            && cell->zoomControls()->isHidden());
}

void TestLivePtz::settingsFollowTheCamera()
{
    PtzFixture ptz(Cptm | Czm | Absolute);
    // The choices are read back from the saved server list further down, so the server has to be
    // in that list before any choice is made.
    m_profile->set(ProfileSettings::Servers, QVariant::fromValue(OmServerList{ptz.mosaic.server.context->server()}));
    ptz.cell->showVertical()->trigger();
    QVERIFY(!ptz.cell->verticalControls()->isHidden());
    // The entry starts checked on a camera with continuous zoom, so this turns it off.
    ptz.cell->continuousZoom()->trigger();
    const OmCameraInfo info = ptz.mosaic.server.context->server().cameraInfo(0, 4);
    QVERIFY(info.showPtzVControl);
    QVERIFY(!info.continuousZoom);
    // Kept in the profile's saved servers.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_profile->settings()->valueAs<OmServerList>(ProfileSettings::Servers).value(0).cameraInfo(0, 4).showPtzVControl, 3000);

    // The same camera in another cell opens with these choices.
    auto *other = new LiveCell(ptz.mosaic.server.context, &ptz.mosaic.group);
    ptz.mosaic.group.groupLayout()->item(1)->setWidget(other, true);
    other->setCamera(ptz.cell->cameraRef());
    QVERIFY(other->showVertical()->isChecked());
    QVERIFY(!other->verticalControls()->isHidden());
    QVERIFY(!other->continuousZoom()->isChecked());
    // A slider step is an absolute move.
    ptz.cameras->calls.clear();
    // A slider set to the value it already has emits no signal, so the test moves it by one.
    other->verticalControl()->setValue(other->verticalControl()->value() + 1);
    QCOMPARE(ptz.calls(QStringLiteral("ptzAbsoluteMove")).size(), 1);
}

// Emits the panel's signals directly and follows them two ways: triggers become camera calls,
// edits become entries in the server's information about camera 4.
void TestLivePtz::panelSignalsBecomeCommandsAndSettings()
{
    PtzFixture ptz(Centre);
    OmCamera camera = ptz.cameras->get(ptz.cell->cameraRef());
    camera.setPresets({Preset(QStringLiteral("p1"), QStringLiteral("Door"))});
    camera.setTours({GuardTour(QStringLiteral("t1"), QStringLiteral("Round"))});
    ptz.cameras->addCamera(camera);
    // The panel is filled from the camera during a header update, so the presets and tours added
    // above appear only after this call.
    ptz.cell->updateHeader();
    PresetGuardList *panel = ptz.cell->presets();
    QVERIFY(!panel->isHidden());
    ptz.cameras->calls.clear();
    emit panel->triggeredPreset(QStringLiteral("p1"));
    emit panel->triggeredPreset(QString());
    emit panel->triggeredGuardTour(QString());
    // Three signals make two calls. An empty preset has no place to go to and is dropped, while an
    // empty tour is passed on.
    QCOMPARE(ptz.cameras->calls, QStringList({"ptzGotoPreset 4 p1 0", "setActiveTour 4 "}));
    emit panel->editFavorisPreset(QStringLiteral("p1"), true);
    // Emitted twice so that the list below, with its single p1, shows that a favourite is not
    // stored a second time.
    emit panel->editFavorisPreset(QStringLiteral("p1"), true);
    emit panel->addShortcutGuardTour(QStringLiteral("t1"), QStringLiteral("Ctrl+2"));
    OmCameraInfo info = ptz.mosaic.server.context->server().cameraInfo(0, 4);
    QCOMPARE(info.presetFavoris, QStringList{"p1"});
    QCOMPARE(info.guardToursShortcuts.value(QStringLiteral("t1")), QStringLiteral("Ctrl+2"));
    emit panel->editFavorisPreset(QStringLiteral("p1"), false);
    // An empty shortcut removes the entry; the map must not keep t1 with an empty text.
    emit panel->addShortcutGuardTour(QStringLiteral("t1"), QString());
    info = ptz.mosaic.server.context->server().cameraInfo(0, 4);
    QVERIFY(info.presetFavoris.isEmpty());
    QVERIFY(info.guardToursShortcuts.isEmpty());

    // Header updates with the same content do not refill the panel: an open dialog keeps its entry.
    panel->presetList()->addEditShortcut(QStringLiteral("p1"));
    QPointer<QDialog> dialog = panel->presetList()->findChild<QDialog *>();
    QVERIFY(dialog);
    const QString shown = panel->presetList()->shownTexts().join(QLatin1Char(','));
    ptz.cell->updateHeader();
    QCOMPARE(panel->presetList()->shownTexts().join(QLatin1Char(',')), shown);

    // With HidePTZPreset the lists stay closed and closing them is not stored.
    m_profile->set(ProfileSettings::HidePTZPreset, true);
    // Setting the same camera again makes the cell apply the changed profile setting.
    ptz.cell->setCamera(ptz.cell->cameraRef());
    QVERIFY(panel->content()->isHidden());
    emit panel->showContent(true);
    QVERIFY(ptz.mosaic.server.context->server().cameraInfo(0, 4).showPtzPresetGuardContent);
    emit panel->showContent(false);
    // Opening was stored just before, so the value has to remain true after the panel is closed.
    QVERIFY(ptz.mosaic.server.context->server().cameraInfo(0, 4).showPtzPresetGuardContent);
}

void TestLivePtz::hiddenMenuHidesPtz()
{
    PtzFixture ptz(Cptm | Czm);
    // The camera can pan and zoom, so the option is the one reason left for the controls to be
    // hidden.
    ptz.cell->setOption(CellOption::HideMenu, true);
    ptz.cell->updateHeader();
    QVERIFY(ptz.cell->ptzButtonWidget()->isHidden());
    QVERIFY(!ptz.cell->ptzSubmenu()->menuAction()->isVisible());
}

// The operator's choice of the horizontal slider, kept in the profile, and the camera's presets
// show in an operator's cell; a passive screen's cell of that camera shows neither, and neither
// its menu nor a click in its picture steers the camera.
void TestLivePtz::passiveScreenShowsNoControls_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("operator") << 0;
    QTest::newRow("passive screen") << 1;
}

void TestLivePtz::passiveScreenShowsNoControls()
{
    QFETCH(int, mode);
    // One value serves each check below, because the operator is to see exactly what the passive
    // screen is not.
    const bool controls = mode == 0;
    PtzFixture ptz(Centre | Cptm | Absolute, mode);
    m_profile->set(ProfileSettings::Servers, QVariant::fromValue(OmServerList{ptz.mosaic.server.context->server()}));
    OmCamera camera = ptz.cameras->get(ptz.cell->cameraRef());
    camera.setPresets({Preset(QStringLiteral("p1"), QStringLiteral("Door"))});
    ptz.cameras->addCamera(camera);
    // The action is triggered in both modes so that the stored choice asks for the slider either
    // way. The second cell then has to leave it hidden because of the mode.
    ptz.cell->showHorizontal()->trigger();
    QVERIFY(ptz.mosaic.server.context->server().cameraInfo(0, 4).showPtzHControl);

    auto *wall = new LiveCell(ptz.mosaic.server.context, &ptz.mosaic.group);
    ptz.mosaic.group.groupLayout()->item(1)->setWidget(wall, true);
    wall->setCamera(ptz.cell->cameraRef());
    wall->updateHeader();
    QCOMPARE(!wall->presets()->isHidden(), controls);
    QCOMPARE(!wall->horizontalControls()->isHidden(), controls);
    QCOMPARE(wall->ptzButtonWidget()->isEnabled(), controls);
    QCOMPARE(wall->ptzSubmenu()->menuAction()->isVisible(), controls);
    ViewerMap *viewer = wall->viewer();
    // One mouse mode that is on would be enough to let a click steer, so the three are taken
    // together.
    QCOMPARE(viewer->isMouseTrackingEnabled() || viewer->isClickEnabled() || viewer->isSelectionEnabled(), controls);
}

void TestLivePtz::positionReplyForTheCameraThatAsked()
{
    FakeHttpServer http;
    QVERIFY(http.listen());
    FakeReply slow;
    // Covers three kinds of value. 12.9 is cut to 12 and not rounded up, the text for y is ignored
    // so that the 7 set below remains, and 3 is taken as it is.
    slow.body = R"({"x": 12.9, "y": "a", "z": 3})";
    slow.delayMs = 200;
    http.route("GET", QStringLiteral("/api/v1.2/cameras/4/ptz/position"), slow);
    http.route("GET", QStringLiteral("/api/v1.2/cameras/5/ptz/position"), FakeReply{200, R"({"x": -7})", {}, 400});

    RecordingViewers viewers;
    MosaicFixture mosaic;
    TestConnection *connection = mosaic.server.connect();
    // Sends the connection's requests to the local server, where the two routes above answer for
    // cameras 4 and 5.
    connection->forwardTo(http.url());
    OmCamera four = ptzCamera(mosaic.server.cameras, Absolute | Out);
    four.setPositionY(7);
    mosaic.server.cameras->addCamera(four);
    auto *cell = new LiveCell(mosaic.server.context, &mosaic.group);
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    cell->setCamera(four.ref());
    QTRY_COMPARE_WITH_TIMEOUT(mosaic.server.cameras->get(four.ref()).positionX(), 12, 5000);
    QCOMPARE(mosaic.server.cameras->get(four.ref()).positionY(), 7);
    QCOMPARE(mosaic.server.cameras->get(four.ref()).positionZ(), 3);
    QCOMPARE(cell->horizontalControl()->value(), 12);
    QCOMPARE(cell->zoomControl()->value(), 3);

    // The cell moves to another camera before the answer: the answer is dropped.
    OmCamera five = ptzCamera(mosaic.server.cameras, Absolute);
    // ptzCamera() makes camera 4 each time, so the second one needs a number of its own before it
    // is added.
    five.setId(5);
    mosaic.server.cameras->addCamera(five);
    cell->setCamera(four.ref());
    // Follows at once, while the position of camera 4 is still on its way.
    cell->setCamera(five.ref());
    QTRY_COMPARE_WITH_TIMEOUT(mosaic.server.cameras->get(five.ref()).positionX(), -7, 5000);
    // Camera 4 answers after 200 ms, so 300 ms leave time for the late reply to arrive and do
    // harm. The slider has to stay at -7 and not jump to 12.
    QTest::qWait(300);
    QCOMPARE(cell->horizontalControl()->value(), -7);
    // A cell gone before its answer is never reached.
    cell->setCamera(four.ref());
    delete cell;
    // Twice the delay of the reply, so that it comes in while the test still runs and a use of the
    // deleted cell would show here.
    QTest::qWait(400);
}

CELL_SUITE(TestLivePtz);

#include "tst_liveptz.moc"
