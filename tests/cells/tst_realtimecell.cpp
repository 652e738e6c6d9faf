/*
 * Qt Test suite that drives alarm and replay cells against a fake server and checks what the user
 * sees and what is sent out. Most tests follow one path: cameras are added to a TestServer, a cell
 * is given an OmCameraRef to one of them, a shortcut, menu entry, joystick button or direct call
 * acts on it, and header widgets, recorded server calls or recorded viewer calls are compared.
 * Tests that need slots, group actions or cell replacement build a MosaicFixture; the others use a
 * cell without a parent. Slots ending in _data supply the rows for the slot of the same name.
 */
#include "cellsuites.h"
#include "mosaicfixture.h"
#include "standincells.h"
#include "viewercelltest.h"

#include "cells/alarmcell.h"
#include "cells/borderoverlay.h"
#include "cells/replaycell.h"
#include "cells/viewermap.h"
#include "model/celloption.h"
#include "model/omcameras.h"
#include "profiles/joysticksettingslist.h"
#include "session/context.h"
#include "windows/mainwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QJsonObject>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QVariantAnimation>
#include <QtTest>

namespace {

// An alarm cell whose header a test can read.
class OpenAlarmCell : public AlarmCell
{
    Q_OBJECT

public:
    using AlarmCell::AlarmCell;
    using RealTimeCell::alarmAction;
    using RealTimeCell::alarmButton;
    using RealTimeCell::metadataAction;
    using RealTimeCell::playerModeAction;
    using RealTimeCell::streamModeMenuAction;
    using RealTimeCell::autoSwitchButton;
    using RealTimeCell::hostCell;
    using RealTimeCell::metadataButton;
    using RealTimeCell::modeButton;
    using RealTimeCell::playAction;
    using RealTimeCell::playerModeButton;
    using RealTimeCell::recordAction;
    using RealTimeCell::recordButton;
    using RealTimeCell::recordErrorOverlay;
    using ViewerCell::aspectRatioGroup;
    using Cell::blinkAnimation;
};

// Answers the forced-recording question, and counts how often it was asked.
struct Answer
{
    // The handler is static on RealTimeCell, so one Answer at a time is in force and it serves
    // every cell. The lambda captures this, which means the object must stay where it was built
    // for as long as a question can come.
    explicit Answer(bool yes, std::function<void(QWidget *)> meanwhile = {})
    {
        RealTimeCell::setForcedRecordingQuestion([this, yes, meanwhile](QWidget *cell) {
            // Counted before meanwhile runs, so the question is recorded even if the callback
            // destroys the asking cell.
            ++asked;
            // The callback may delete the cell, so nothing after it touches the pointer; the reply
            // is a captured copy.
            if (meanwhile)
                meanwhile(cell);
            return yes;
        });
    }
    // Installs an empty function again, so no handler with a dangling this stays behind for the
    // next test.
    ~Answer() { RealTimeCell::setForcedRecordingQuestion({}); }
    int asked = 0;
};

// Builds a camera with the given states and the play right granted, so a row that needs it denied
// must take it away itself. The callers still have to hand the result to addCamera or setCameras
// before a cell can find it.
OmCamera camera(TestCameras *cameras, int id, const QString &name, int recording = 0, int alarm = 0)
{
    OmCamera made = cameras->camera(id, name);
    made.setRecordingState(recording);
    made.setAlarmState(alarm);
    made.setPlayRecordsAllowed(true);
    return made;
}

} // namespace

// The profile behind m_profile comes from the base class. Q_OBJECT inside a source file is why the
// generated moc file is included at the very end.
class TestRealTimeCell : public ViewerCellTest
{
    Q_OBJECT

private slots:
    void signs_data();
    void signs();
    void headerVisibility_data();
    void headerVisibility();
    void forcedRecordingOfTheCell_data();
    void forcedRecordingOfTheCell();
    void forcedRecordingOfTheMosaic_data();
    void forcedRecordingOfTheMosaic();
    void questionOutlivedByTheCell();
    void changeCamera_data();
    void changeCamera();
    void joystick_data();
    void joystick();
    void typeChange_data();
    void typeChange();
    void modeMenuReplacesTheCell();
    void groupToggles_data();
    void groupToggles();
    void groupOptions();
    void aspectRatioSurvivesTheState();
    void streamChoice_data();
    void streamChoice();
    void hiddenCellDoesNotPlay();
    void menuOrder();
    void newWindowShowsTheCopyAlone();
};

// Each row pairs an alarm state with a recording state. In these rows alarm 1 and 3 ask for
// acknowledgement with ACK, 0 and 2 show ALM, and the button is disabled at 0 only. The record
// sign reads NOREC for 0 and -1 and REC for 1 and 2.
void TestRealTimeCell::signs_data()
{
    QTest::addColumn<int>("alarm");
    QTest::addColumn<int>("recording");
    QTest::addColumn<bool>("mayPlay");
    QTest::addColumn<QString>("alarmText");
    QTest::addColumn<bool>("alarmEnabled");
    QTest::addColumn<QString>("recordText");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("recordEnabled");
    QTest::addColumn<bool>("overlay");
    // "none", "alarm" (the button's colour) or "error" (#F4A427).
    QTest::addColumn<QString>("blink");
    QTest::newRow("quiet") << 0 << 0 << true << "ALM" << false << "NOREC" << "" << true << false << "none";
    QTest::newRow("to acknowledge") << 1 << 1 << true << "ACK" << true << "REC" << "alarm" << true << false << "alarm";
    QTest::newRow("acknowledged by itself") << 2 << 1 << true << "ALM" << true << "REC" << "alarm" << true << false << "alarm";
    // Recording 1 is coloured as an alarm recording for alarm 1 and 2, but alarm 3 leaves it
    // "regular" although the alarm button still blinks.
    QTest::newRow("alarm without recording") << 3 << 1 << true << "ACK" << true << "REC" << "regular" << true << false << "alarm";
    // A forced recording keeps its own state even while an alarm is waiting: alarm 1 with
    // recording 2 gives "forced", not "alarm".
    QTest::newRow("forced alarm recording") << 1 << 2 << true << "ACK" << true << "REC" << "forced" << true << false << "alarm";
    QTest::newRow("regular") << 0 << 1 << true << "ALM" << false << "REC" << "regular" << true << false << "none";
    QTest::newRow("recording error") << 0 << -1 << true << "ALM" << false << "NOREC" << "werror" << true << true << "error";
    // There is one blink per cell, so the two reasons compete: the error colour is expected here
    // while the alarm button still offers ACK.
    QTest::newRow("recording error wins over alarm") << 1 << -1 << true << "ACK" << true << "NOREC" << "werror" << true << true << "error";
    // Without the play right the recording error is kept from the user: no state, no overlay, no
    // blink, and a disabled button.
    QTest::newRow("error without play right") << 0 << -1 << false << "ALM" << false << "NOREC" << "" << false << false << "none";
}

void TestRealTimeCell::signs()
{
    QFETCH(int, alarm);
    QFETCH(int, recording);
    QFETCH(bool, mayPlay);
    QFETCH(QString, alarmText);
    QFETCH(bool, alarmEnabled);
    QFETCH(QString, recordText);
    QFETCH(QString, state);
    QFETCH(bool, recordEnabled);
    QFETCH(bool, overlay);
    QFETCH(QString, blink);
    // Blinking is a profile setting, so it is fixed here, before the cell exists, for the blink
    // column to have a defined meaning.
    m_profile->set(ProfileSettings::CellsBlinking, true);
    TestServer server;
    server.connect();
    OmCamera shown = camera(server.cameras, 7, QStringLiteral("Gate"), recording, alarm);
    // Overrides the right granted by the helper, and does so before the cell first looks at the
    // camera.
    shown.setPlayRecordsAllowed(mayPlay);
    server.cameras->addCamera(shown);
    OpenAlarmCell cell(server.context, nullptr);
    cell.setCamera(shown.ref());

    QCOMPARE(cell.alarmButton->text(), alarmText);
    QCOMPARE(cell.alarmButton->isEnabled(), alarmEnabled);
    QCOMPARE(cell.recordButton->text(), recordText);
    QCOMPARE(cell.recordAction->text(), recordText);
    QCOMPARE(cell.recordButton->property("state").toString(), state);
    QCOMPARE(cell.recordButton->isEnabled(), recordEnabled);
    // The cell is never shown, so isVisible() would be false in every row. isVisibleTo() tells
    // whether the overlay would appear once its cell does.
    QCOMPARE(cell.recordErrorOverlay->isVisibleTo(&cell), overlay);
    if (blink == QLatin1String("none")) {
        QVERIFY(!cell.blinkAnimation());
    } else {
        QVERIFY(cell.blinkAnimation());
        // The end value of the animation is the colour it blinks towards, which is how the two
        // reasons for blinking are told apart.
        const QColor colour = cell.blinkAnimation()->endValue().value<QColor>();
        if (blink == QLatin1String("error"))
            QCOMPARE(colour, QColor("#F4A427"));
        else
            QCOMPARE(colour, cell.alarmButton->palette().color(QPalette::Window));
    }

    // Back to quiet: the blink stops.
    server.cameras->ref(shown.ref()).setAlarmState(0);
    // Quiet does not mean unrecorded: alarm 0 with a regular recording must stop the blink as well
    // as alarm 0 with no recording.
    server.cameras->ref(shown.ref()).setRecordingState(1);
    // The camera was changed on the server side, so the cell is told to read the states again
    // before the checks.
    cell.updateStatus();
    QVERIFY(!cell.blinkAnimation());
    QVERIFY(!cell.recordErrorOverlay->isVisibleTo(&cell));
}

// A host type of 0 stands for a cell placed directly in the mosaic; 13 and 15 are the types of a
// cell that contains this one.
void TestRealTimeCell::headerVisibility_data()
{
    QTest::addColumn<bool>("hideMenu");
    QTest::addColumn<int>("hostType");
    QTest::addColumn<bool>("mode");
    QTest::addColumn<bool>("signs");
    QTest::addColumn<bool>("playerMode");
    QTest::addColumn<bool>("autoSwitch");
    QTest::newRow("in a mosaic") << false << 0 << true << true << true << false;
    QTest::newRow("menus hidden") << true << 0 << false << false << false << false;
    QTest::newRow("in a device cell") << false << 13 << true << true << false << true;
    QTest::newRow("in a metadata camera cell") << false << 15 << true << true << false << false;
}

void TestRealTimeCell::headerVisibility()
{
    QFETCH(bool, hideMenu);
    QFETCH(int, hostType);
    QFETCH(bool, mode);
    QFETCH(bool, signs);
    QFETCH(bool, playerMode);
    QFETCH(bool, autoSwitch);
    MosaicFixture mosaic;
    mosaic.server.connect();
    mosaic.server.connection->permissionBits = 4;
    mosaic.server.cameras->addCamera(camera(mosaic.server.cameras, 7, QStringLiteral("Gate")));
    auto *cell = new OpenAlarmCell(mosaic.server.context, &mosaic.group);
    StandInObjectCell host(mosaic.server.context, nullptr, hostType);
    // The host is always built but attached for a nonzero type only, so the first two rows run
    // with hostCell unset.
    if (hostType)
        cell->hostCell = &host;
    cell->setOption(CellOption::HideMenu, hideMenu);
    cell->setCamera(OmCameraRef(mosaic.server.context->server().id(), 0, 7));
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    // Comes last so that the header is worked out with host, option, camera and slot all in place.
    cell->refresh();

    // The header shows its buttons by the room it has; the menu entries follow the rules alone.
    QCOMPARE(cell->streamModeMenuAction->isVisible(), mode);
    // The "visibled" property holds what the rules want, apart from whether the button found room.
    // A button can therefore be wanted and still be hidden.
    QCOMPARE(cell->modeButton->property("visibled").toBool(), mode);
    QCOMPARE(cell->alarmAction->isVisible(), signs);
    QCOMPARE(cell->recordAction->isVisible(), signs);
    // Hidden buttons can be checked in this row alone: in the others a button may also be hidden
    // for lack of room, so isHidden() would prove nothing.
    if (hideMenu) {
        QVERIFY(cell->alarmButton->isHidden());
        QVERIFY(cell->modeButton->isHidden());
    }
    QCOMPARE(cell->playerModeAction->isVisible(), playerMode);
    // The button follows the host only, while the menu entry also follows HideMenu. In the row
    // "menus hidden" the entry is invisible, yet the property is still true because the host type
    // is 0.
    QCOMPARE(cell->playerModeButton->property("visibled").toBool(), hostType == 0);
    QVERIFY(cell->playerModeButton->isEnabled());
    QCOMPARE(!cell->autoSwitchButton->isHidden(), autoSwitch);
    // The test connection has no metadata interface.
    QVERIFY(!cell->metadataAction->isVisible());
    QVERIFY(cell->metadataButton->isHidden());
}

// Stopping is immediate, starting needs consent. Recording 2 is already forced, so it goes off
// with 0 questions; 0 and 1 count as not forced and ask once.
void TestRealTimeCell::forcedRecordingOfTheCell_data()
{
    QTest::addColumn<int>("recording");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("forced stops at once") << 2 << false << 0 << QStringList{"forceRecording 7 off"};
    QTest::newRow("start after yes") << 1 << true << 1 << QStringList{"forceRecording 7 on"};
    QTest::newRow("no sends nothing") << 0 << false << 1 << QStringList{};
}

void TestRealTimeCell::forcedRecordingOfTheCell()
{
    QFETCH(int, recording);
    QFETCH(bool, yes);
    QFETCH(int, asked);
    QFETCH(QStringList, sent);
    TestServer server;
    server.connect();
    server.cameras->addCamera(camera(server.cameras, 7, QStringLiteral("Gate"), recording));
    OpenAlarmCell cell(server.context, nullptr);
    cell.setCamera(OmCameraRef(server.context->server().id(), 0, 7));
    // Must exist before the key is handled, because the question is put and answered inside
    // handleShortcut().
    Answer answer(yes);
    cell.handleShortcut(QKeySequence(Qt::Key_R));
    QCOMPARE(answer.asked, asked);
    // The whole list is compared, so a doubled or additional command fails the row as surely as a
    // missing one.
    QCOMPARE(server.cameras->calls, sent);
}

// The group makes one decision for all its cells by majority. With 2 of 5 forced the other 3 are
// started after a single question; with 3 of 5 forced those 3 are stopped. Cells already in the
// wanted state get no command.
void TestRealTimeCell::forcedRecordingOfTheMosaic_data()
{
    QTest::addColumn<int>("forcedCount");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("two of five: start the three others")
        << 2 << 1 << QStringList{"forceRecording 3 on", "forceRecording 4 on", "forceRecording 5 on"};
    QTest::newRow("three of five: stop them without asking")
        << 3 << 0 << QStringList{"forceRecording 1 off", "forceRecording 2 off", "forceRecording 3 off"};
}

void TestRealTimeCell::forcedRecordingOfTheMosaic()
{
    QFETCH(int, forcedCount);
    QFETCH(int, asked);
    QFETCH(QStringList, sent);
    // Two rows of three slots: five for the cells under test and one for the odd cell out.
    MosaicFixture mosaic({{0, 1, 2}, {3, 4, 5}});
    mosaic.server.connect();
    const QUuid root = mosaic.server.context->server().id();
    // Cameras 1 up to forcedCount start in state 2, the rest in state 1. For forcedCount 2 that
    // leaves 3, 4 and 5 to be started, which are the ids in the first row.
    for (int id = 1; id <= 5; ++id)
        mosaic.server.cameras->addCamera(camera(mosaic.server.cameras, id, QString::number(id), id <= forcedCount ? 2 : 1));
    QList<OpenAlarmCell *> cells;
    for (int slot = 0; slot < 5; ++slot) {
        auto *cell = new OpenAlarmCell(mosaic.server.context, &mosaic.group);
        // Slot numbers start at 0 and camera ids at 1, hence the offset.
        cell->setCamera(OmCameraRef(root, 0, slot + 1));
        mosaic.group.groupLayout()->item(slot)->setWidget(cell, true);
        cells << cell;
    }
    // The sixth slot holds a cell of another kind, which does not count.
    mosaic.put(5);
    Answer answer(true);
    // One cell receives the key and acts for the whole group; Shift separates this from the plain
    // R that concerns the cell alone.
    cells.first()->handleShortcut(QKeySequence(Qt::SHIFT | Qt::Key_R));
    QCOMPARE(answer.asked, asked);
    QCOMPARE(mosaic.server.cameras->calls, sent);
}

// Guards the time between question and answer. The code that asked must notice that its cell is
// gone and drop the action, even though the answer is yes.
void TestRealTimeCell::questionOutlivedByTheCell()
{
    MosaicFixture mosaic;
    mosaic.server.connect();
    mosaic.server.cameras->addCamera(camera(mosaic.server.cameras, 7, QStringLiteral("Gate")));
    auto *cell = new OpenAlarmCell(mosaic.server.context, &mosaic.group);
    cell->setCamera(OmCameraRef(mosaic.server.context->server().id(), 0, 7));
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    // While the question is open the operator changes the cell's stream mode: it is replaced
    // and deleted before the answer comes.
    Answer answer(true, [](QWidget *asking) {
        auto *cell = static_cast<RealTimeCell *>(asking);
        // Types 2 and 3 are the alarm and the replay cell, so each question flips the slot to the
        // other kind. The first round leaves a replay cell, the second an alarm cell again.
        cell->switchType(cell->type() == 2 ? 3 : 2);
        // Carries out the pending deletion while the question is still open; otherwise the old
        // cell would outlive the answer and the case would not be tested.
        MosaicFixture::processDeferredDeletes();
    });
    // QPointer becomes null when its object is destroyed, so it can be tested after the raw
    // pointer has gone stale.
    QPointer<OpenAlarmCell> watched(cell);
    cell->toggleForcedRecording();
    QVERIFY(!watched);
    QVERIFY(mosaic.server.cameras->calls.isEmpty());

    QPointer<RealTimeCell> replay = qobject_cast<ReplayCell *>(mosaic.at(0));
    QVERIFY(replay);
    // Second round through the group variant, which also has to survive the loss of the cell it
    // was called on. The count of 2 below covers both rounds.
    replay->toggleForcedRecordingOfGroup();
    QCOMPARE(answer.asked, 2);
    QVERIFY(!replay);
    QVERIFY(qobject_cast<AlarmCell *>(mosaic.at(0)));
    QVERIFY(mosaic.server.cameras->calls.isEmpty());
}

void TestRealTimeCell::changeCamera_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("dir");
    QTest::addColumn<int>("to");
    // Cameras 1 "b", 2 "A", 3 "c", 4 "bb" (ignored), 5 "B" (ignored): sorted A, B, b, bb, c.
    QTest::newRow("next from c wraps to A") << 3 << 1 << 2;
    QTest::newRow("previous from A wraps to c") << 2 << -1 << 3;
    QTest::newRow("next from b skips bb") << 1 << 1 << 3;
    QTest::newRow("next from A skips B") << 2 << 1 << 1;
    QTest::newRow("previous from c skips bb") << 3 << -1 << 1;
}

// The cameras are handed over in id order, which differs from name order. Going on from "c" (id 3)
// by id would reach 1; by name it wraps to "A" (id 2).
void TestRealTimeCell::changeCamera()
{
    QFETCH(int, from);
    QFETCH(int, dir);
    QFETCH(int, to);
    TestServer server;
    server.connect();
    OmCamera ignoredLower = camera(server.cameras, 4, QStringLiteral("bb"));
    ignoredLower.setIgnored(true);
    OmCamera ignoredUpper = camera(server.cameras, 5, QStringLiteral("B"));
    ignoredUpper.setIgnored(true);
    server.cameras->setCameras({camera(server.cameras, 1, QStringLiteral("b")), camera(server.cameras, 2, QStringLiteral("A")),
                                camera(server.cameras, 3, QStringLiteral("c")), ignoredLower, ignoredUpper});
    OpenAlarmCell cell(server.context, nullptr);
    cell.setCamera(OmCameraRef(server.context->server().id(), 0, from));
    // A direction of 1 goes forward and -1 back; ignored cameras are stepped over, not landed on,
    // so one call may pass several names.
    cell.changeCamera(dir);
    QCOMPARE(cell.cameraRef().cameraId(), to);
}

// The numbers are action codes bound to a button. The cell starts on camera 2, so a row with
// cameraAfter 2 means the camera must not change.
void TestRealTimeCell::joystick_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<bool>("ownBinding");
    QTest::addColumn<int>("cameraAfter");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("playing");
    const QStringList none;
    QTest::newRow("2 previous camera") << 2 << QVariant() << true << 1 << none << true;
    QTest::newRow("3 next camera, default binding") << 3 << QVariant() << false << 3 << none << true;
    QTest::newRow("7 play off") << 7 << QVariant() << true << 2 << none << false;
    QTest::newRow("8 forced recording") << 8 << QVariant() << true << 2 << QStringList{"forceRecording 2 off"} << true;
    // The empty reference is a placeholder: the server id is unknown while the table is built, so
    // the test swaps in camera 3 later.
    QTest::newRow("11 show a known camera") << 11 << QVariant::fromValue(OmCameraRef()) << true << 3 << none << true;
    // The bound index counts from 0 and the command sends it negated and shifted by one: 0 becomes
    // -1 and 2 becomes -3.
    QTest::newRow("13 first option") << 13 << QVariant(0) << true << 2 << QStringList{"triggerOption 2 -1"} << true;
    QTest::newRow("13 third option") << 13 << QVariant(2) << false << 2 << QStringList{"triggerOption 2 -3"} << true;
    QTest::newRow("unbound") << 0 << QVariant() << true << 2 << none << true;
}

void TestRealTimeCell::joystick()
{
    QFETCH(int, action);
    QFETCH(QVariant, data);
    QFETCH(bool, ownBinding);
    QFETCH(int, cameraAfter);
    QFETCH(QStringList, sent);
    QFETCH(bool, playing);
    TestServer server;
    server.connect();
    const QUuid root = server.context->server().id();
    // Camera 2 starts out forced, so action 8 switches it off without a question; no Answer is
    // installed in this test.
    server.cameras->setCameras({camera(server.cameras, 1, QStringLiteral("a")), camera(server.cameras, 2, QStringLiteral("b"), 2),
                                camera(server.cameras, 3, QStringLiteral("c"))});
    // Compares the type held by the variant, so rows with a number or with no data keep their
    // value.
    if (data.metaType() == QMetaType::fromType<OmCameraRef>())
        data = QVariant::fromValue(OmCameraRef(root, 0, 3));

    // An entry without a serverId acts as the default for servers; the one carrying root belongs
    // to this server. The row decides which of them gets button 6.
    JoystickSettings defaults;
    JoystickSettings own;
    own.serverId = root;
    (ownBinding ? own : defaults).setAction(6, action, data);
    // A binding of another button on the server's own entry does not hide the default.
    own.setAction(9, 14);
    m_profile->set(ProfileSettings::Joystick, QVariant::fromValue(JoystickSettingsList{defaults, own}));

    OpenAlarmCell cell(server.context, nullptr);
    cell.setCamera(OmCameraRef(root, 0, 2));
    cell.joystickButtonPressed(6);
    QCOMPARE(cell.cameraRef().cameraId(), cameraAfter);
    QCOMPARE(server.cameras->calls, sent);
    QCOMPARE(cell.isPlaybackEnabled(), playing);
}

// The last three rows must be refused: the cell already has the type, the target is type 4, or
// there is no slot in which to put a new cell.
void TestRealTimeCell::typeChange_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("inSlot");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("replay") << 3 << true << true;
    QTest::newRow("live") << 1 << true << true;
    QTest::newRow("recordings") << 5 << true << true;
    QTest::newRow("recordings with metadata") << 18 << true << true;
    QTest::newRow("metadata camera") << 15 << true << true;
    QTest::newRow("own type") << 2 << true << false;
    QTest::newRow("screens") << 4 << true << false;
    QTest::newRow("without a slot") << 3 << false << false;
}

void TestRealTimeCell::typeChange()
{
    QFETCH(int, target);
    QFETCH(bool, inSlot);
    QFETCH(bool, replaced);
    StandIns standIns({1, 5, 15, 18});
    MosaicFixture mosaic;
    mosaic.server.connect();
    mosaic.server.cameras->addCamera(camera(mosaic.server.cameras, 7, QStringLiteral("Gate")));
    const OmCameraRef ref(mosaic.server.context->server().id(), 0, 7);
    auto *cell = new OpenAlarmCell(mosaic.server.context, &mosaic.group);
    cell->setCamera(ref);
    // Set on the old cell only so that its absence on the new one can be checked.
    cell->setOption(CellOption::Magnifier, true);
    if (inSlot) {
        mosaic.group.groupLayout()->item(1)->setWidget(cell, true);
        cell->setOmFocus(true);
        QCOMPARE(mosaic.group.focusedCell(), cell);
    }

    QCOMPARE(cell->switchType(target), replaced);
    // There is no slot to inspect afterwards, so the cell is deleted by hand and the remaining
    // checks are skipped.
    if (!inSlot) {
        delete cell;
        return;
    }
    auto *now = qobject_cast<Cell *>(mosaic.at(1));
    QVERIFY(now);
    // A refused change must leave the same object in its slot, with the focus untouched.
    if (!replaced) {
        QCOMPARE(now, cell);
        QVERIFY(cell->omFocus());
        return;
    }
    QVERIFY(now != cell);
    QCOMPARE(now->type(), target);
    QVERIFY(now->omFocus());
    // The replaced cell may still be read here because its deletion is deferred and no pending
    // deletes have been processed since.
    QVERIFY(!cell->omFocus());
    QCOMPARE(mosaic.group.focusedCell(), now);
    // The new cell starts without the old one's options.
    QVERIFY(!now->hasOption(CellOption::Magnifier));
    if (auto *cameraCell = qobject_cast<CameraCell *>(now))
        QCOMPARE(cameraCell->cameraRef(), ref);
    else
        QCOMPARE(static_cast<StandInObjectCell *>(now)->objects, QVariantList{QVariant::fromValue(ref)});
}

void TestRealTimeCell::modeMenuReplacesTheCell()
{
    MosaicFixture mosaic;
    mosaic.server.connect();
    mosaic.server.cameras->addCamera(camera(mosaic.server.cameras, 7, QStringLiteral("Gate")));
    auto *cell = qobject_cast<OpenAlarmCell *>(new OpenAlarmCell(mosaic.server.context, &mosaic.group));
    cell->setCamera(OmCameraRef(mosaic.server.context->server().id(), 0, 7));
    mosaic.group.groupLayout()->item(2)->setWidget(cell, true);
    QCOMPARE(cell->modeButton->text(), QStringLiteral("Live stream if alarm"));
    const QList<QAction *> modes = cell->modeButton->menu()->actions();
    QCOMPARE(modes.size(), 3);
    // The menu order is fixed: index 1 is the alarm mode and index 2 the replay mode, so
    // triggering entry 2 replaces the cell.
    QVERIFY(modes.at(1)->isChecked());
    modes.at(2)->trigger();

    auto *replay = qobject_cast<ReplayCell *>(mosaic.at(2));
    QVERIFY(replay);
    QCOMPARE(replay->cameraRef(), cell->cameraRef());
    // A plain ReplayCell does not expose its header members, so the button is looked up by object
    // name.
    auto *modeButton = replay->findChild<QToolButton *>(QStringLiteral("mode"));
    QCOMPARE(modeButton->text(), QStringLiteral("Replay latest alarm"));
    QVERIFY(modeButton->menu()->actions().at(2)->isChecked());
}

// A group toggle switches all cells off once at least half are on, otherwise all on. Of four
// cells, 1 gives on and 2, exactly half, gives off; of three cells, 1 gives on and 2 gives off.
void TestRealTimeCell::groupToggles_data()
{
    QTest::addColumn<int>("cells");
    QTest::addColumn<int>("on");
    QTest::addColumn<bool>("target");
    QTest::newRow("one of four: all on") << 4 << 1 << true;
    QTest::newRow("two of four: all off") << 4 << 2 << false;
    QTest::newRow("one of three: all on") << 3 << 1 << true;
    QTest::newRow("two of three: all off") << 3 << 2 << false;
}

void TestRealTimeCell::groupToggles()
{
    QFETCH(int, cells);
    QFETCH(int, on);
    QFETCH(bool, target);
    MosaicFixture mosaic;
    mosaic.server.connect();
    mosaic.server.cameras->addCamera(camera(mosaic.server.cameras, 7, QStringLiteral("Gate")));
    QList<OpenAlarmCell *> all;
    for (int slot = 0; slot < cells; ++slot) {
        auto *cell = new OpenAlarmCell(mosaic.server.context, &mosaic.group);
        cell->setCamera(OmCameraRef(mosaic.server.context->server().id(), 0, 7));
        mosaic.group.groupLayout()->item(slot)->setWidget(cell, true);
        // The first cells up to the count start with both the infos and the magnifier on, so one
        // table serves both shortcuts.
        if (slot < on) {
            cell->setInfosVisible(true);
            cell->toggleMagnifier();
        }
        all << cell;
    }
    // The zoom is set after the preparation above, because toggling a magnifier would put it back
    // to 1.0.
    for (OpenAlarmCell *cell : all)
        RecordingViewers::of(cell->viewer())->zoomFactor = 3.0;
    // Taken after the preparation, so that only saves requested by the shortcuts count.
    const int savesBefore = m_profile->saveRequests();

    // The last cell is off in every row. With two of four on, toggling by its own state would
    // switch the group on, while the expected result is off: the count decides, not the cell that
    // got the key.
    all.last()->handleShortcut(QKeySequence(Qt::SHIFT | Qt::Key_I));
    all.last()->handleShortcut(QKeySequence(Qt::SHIFT | Qt::Key_M));
    for (int i = 0; i < cells; ++i) {
        OpenAlarmCell *cell = all.at(i);
        QCOMPARE(cell->infosVisible(), target);
        QCOMPARE(cell->isMagnifierChecked(), target);
        QCOMPARE(cell->option(CellOption::Magnifier).toBool(), target);
        RecordingViewer *viewer = RecordingViewers::of(cell->viewer());
        QCOMPARE(viewer->magnifier, target);
        // A magnifier changed this way resets the digital zoom.
        const bool changed = (i < on) != target;
        // Unchanged cells keep their zoom. With one of four on and target true, cell 0 stays at
        // 3.0 and cells 1 to 3 drop to 1.0.
        QCOMPARE(viewer->zoomFactor, changed ? 1.0 : 3.0);
    }
    QVERIFY(m_profile->saveRequests() > savesBefore);
}

void TestRealTimeCell::groupOptions()
{
    TestServer server;
    server.connect();
    server.cameras->addCamera(camera(server.cameras, 7, QStringLiteral("Gate")));
    OpenAlarmCell cell(server.context, nullptr);
    // A hidden cell does not play, so the stream addresses checked below need a shown one.
    cell.show();
    cell.setCamera(OmCameraRef(server.context->server().id(), 0, 7));
    RecordingViewer *viewer = RecordingViewers::of(cell.viewer());

    // The first argument picks the option: 0 is the aspect ratio, 2 the magnifier, 3 playback. The
    // second is its new value, here the index of the "2:1" entry.
    cell.applyGroupOption(0, 4);
    QCOMPARE(cell.aspectRatioGroup->checkedAction()->text(), QStringLiteral("2:1"));
    QCOMPARE(cell.option(CellOption::AspectRatio).toInt(), 4);
    cell.applyGroupOption(2, true);
    QVERIFY(cell.isMagnifierChecked());
    QVERIFY(viewer->magnifier);
    cell.applyGroupOption(3, false);
    QVERIFY(!cell.isPlaybackEnabled());
    QCOMPARE(viewer->url(), QStringLiteral("fake://still"));
    cell.applyGroupOption(3, true);
    // Switching playback on again brings back the alarm stream: camera 7, cell type 2.
    QCOMPARE(viewer->url(), QStringLiteral("fake://cam/7/2/0"));
}

void TestRealTimeCell::aspectRatioSurvivesTheState()
{
    TestServer server;
    server.connect();
    server.cameras->addCamera(camera(server.cameras, 7, QStringLiteral("Gate")));
    OpenAlarmCell cell(server.context, nullptr);
    cell.setCamera(OmCameraRef(server.context->server().id(), 0, 7));
    const QList<QAction *> entries = cell.aspectRatioGroup->actions();
    QCOMPARE(entries.at(3)->text(), QStringLiteral("16:9"));
    // Triggering the entry stores its index as the option, so "16:9" at position 3 is saved as 3.
    entries.at(3)->trigger();
    QCOMPARE(cell.option(CellOption::AspectRatio).toInt(), 3);

    OpenAlarmCell restored(server.context, nullptr);
    // The second cell gets no camera of its own through setCamera(); the saved state is its only
    // source.
    restored.restoreState(cell.saveState());
    restored.refresh();
    QCOMPARE(restored.aspectRatioGroup->checkedAction()->text(), QStringLiteral("16:9"));
}

// The third part of the address follows the cell type, 2 for alarm and 3 for replay. With playback
// off both types show the same still.
void TestRealTimeCell::streamChoice_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("play");
    QTest::addColumn<QString>("url");
    QTest::newRow("alarm stream") << 2 << true << "fake://cam/7/2/0";
    QTest::newRow("replay stream") << 3 << true << "fake://cam/7/3/0";
    QTest::newRow("alarm cell without play") << 2 << false << "fake://still";
    QTest::newRow("replay cell without play") << 3 << false << "fake://still";
}

void TestRealTimeCell::streamChoice()
{
    QFETCH(int, type);
    QFETCH(bool, play);
    QFETCH(QString, url);
    TestServer server;
    TestConnection *connection = server.connect();
    // Filled in before the cell exists, since these values must reach the viewer ahead of the
    // stream address.
    connection->cookie = QStringLiteral("PHPSESSID=abc");
    connection->user = QStringLiteral("op");
    connection->pass = QStringLiteral("pw");
    connection->timeOffset = 250;
    server.cameras->addCamera(camera(server.cameras, 7, QStringLiteral("Gate")));
    // Goes through the factory, so the test also proves that types 2 and 3 yield a RealTimeCell.
    // Nothing parents the cell, hence the unique_ptr.
    std::unique_ptr<Cell> made(Cell::create(type, server.context, nullptr));
    auto *cell = qobject_cast<RealTimeCell *>(made.get());
    QVERIFY(cell);
    QCOMPARE(cell->type(), type);
    cell->show();
    cell->setCamera(OmCameraRef(server.context->server().id(), 0, 7));
    if (!play)
        cell->togglePlayback();
    RecordingViewer *viewer = RecordingViewers::of(cell->viewer());
    QCOMPARE(viewer->url(), url);
    // A copy, because the recorded list is cleared further down.
    const QStringList calls = viewer->calls;
    const int cookie = int(calls.lastIndexOf(QStringLiteral("cookie PHPSESSID=abc")));
    const int credentials = int(calls.lastIndexOf(QStringLiteral("credentials op pw 250")));
    QVERIFY(cookie >= 0);
    QVERIFY(cookie < credentials);
    // The last credentials must precede the first request for the stream, so that it is not opened
    // without them. The order is not demanded of rows without play, where the address is only the
    // still.
    QVERIFY(credentials < calls.indexOf(QStringLiteral("url ") + url) || !play);

    // The camera goes from the server: the viewer stops.
    viewer->calls.clear();
    server.cameras->removeCamera(7);
    cell->refresh();
    QVERIFY(viewer->calls.contains(QStringLiteral("stop")));
    // The list is joined because contains() on a string list matches whole entries, while any call
    // beginning with "url " has to be found.
    QVERIFY(!viewer->calls.join(' ').contains(QStringLiteral("url ")));
}

void TestRealTimeCell::hiddenCellDoesNotPlay()
{
    TestServer server;
    server.connect();
    server.cameras->addCamera(camera(server.cameras, 7, QStringLiteral("Gate")));
    AlarmCell cell(server.context, nullptr);
    cell.show();
    cell.setCamera(OmCameraRef(server.context->server().id(), 0, 7));
    RecordingViewer *viewer = RecordingViewers::of(cell.viewer());
    QCOMPARE(viewer->url(), QStringLiteral("fake://cam/7/2/0"));
    // Cleared so that the first call recorded afterwards is the one caused by hiding.
    viewer->calls.clear();
    cell.hide();
    QCOMPARE(viewer->calls.first(), QStringLiteral("stop"));
    cell.refresh();
    // A refresh while hidden must not start the stream again: whatever it records, the last call
    // is still a stop.
    QCOMPARE(viewer->calls.last(), QStringLiteral("stop"));
    viewer->calls.clear();
    cell.show();
    QVERIFY(viewer->calls.contains(QStringLiteral("start")));
}

void TestRealTimeCell::menuOrder()
{
    TestServer server;
    server.connect();
    server.cameras->addCamera(camera(server.cameras, 7, QStringLiteral("Gate")));
    ReplayCell cell(server.context, nullptr);
    cell.setCamera(OmCameraRef(server.context->server().id(), 0, 7));
    QMenu *menu = nullptr;
    // The menu button is found by its tooltip, as ReplayCell does not make it public.
    for (QToolButton *button : cell.findChildren<QToolButton *>()) {
        if (button->toolTip() == QLatin1String("Cell Menu"))
            menu = button->menu();
    }
    QVERIFY(menu);
    QStringList texts;
    // actions() also returns entries that are currently invisible, so the list below is the full
    // order and not what a user sees at one moment.
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(texts, (QStringList{"Close Cell", "New Window", "Aspect Ratio", "Play", "-", "Stream Mode", "-", "ALM", "NOREC",
                                 "Metadata Connector", "Player Mode", "Take Snapshot", "-", "Magnifier", "Pixel Counter",
                                 "Options"}));
}

// The copy keeps the options of the original, here aspect ratio 5, unlike a change of type, which
// starts without them.
void TestRealTimeCell::newWindowShowsTheCopyAlone()
{
    MosaicFixture mosaic;
    mosaic.server.connect();
    mosaic.server.cameras->addCamera(camera(mosaic.server.cameras, 7, QStringLiteral("Gate")));
    auto *cell = new OpenAlarmCell(mosaic.server.context, &mosaic.group);
    cell->setCamera(OmCameraRef(mosaic.server.context->server().id(), 0, 7));
    cell->setOption(CellOption::AspectRatio, 5);
    mosaic.group.groupLayout()->item(0)->setWidget(cell, true);
    const int windowsBefore = int(m_profile->shell().windows.size());
    TestServer::connectSharedContext(mosaic.server.context->server());
    cell->onNewWindowTriggered();
    QCOMPARE(m_profile->shell().windows.size(), windowsBefore + 1);
    MainWindow *window = m_profile->shell().windows.last();
    // Takes ownership at once, so the window is destroyed even when a later check fails and
    // returns early.
    std::unique_ptr<MainWindow> owner(window);
    QCOMPARE(window->size(), QSize(640, 360));
    QCOMPARE(window->geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
    auto *group = window->findChild<GroupWidget *>();
    QVERIFY(group);
    // The new window holds a group with a single slot, whatever the size of the mosaic the cell
    // came from.
    QCOMPARE(group->groupLayout()->count(), 1);
    auto *copy = qobject_cast<AlarmCell *>(group->groupLayout()->widgetAt(0));
    QVERIFY(copy);
    QVERIFY(copy != cell);
    QCOMPARE(copy->cameraRef(), cell->cameraRef());
    QCOMPARE(copy->option(CellOption::AspectRatio).toInt(), 5);
}

CELL_SUITE(TestRealTimeCell);

#include "tst_realtimecell.moc"
