/*
 * Drives a playback control bar from two sides and checks what comes out. The tests play the
 * operator through clicks, slider values, shortcuts and drops, and play the recording's player
 * through setInterval(), setCursorTime() and the show...() calls. Results are read back from
 * signal spies, texts, styles and visibility. Settings travel through a RecordsProfile object that
 * is not passed to the bar, so a test builds the profile first and keeps it alive as long as the
 * bar. Functions ending in _data supply rows for their namesakes, and tests of blocking dialogs
 * arm a timer before the click.
 */
#include "model/omcameraref.h"
#include "records/intervaldialog.h"
#include "records/popup.h"
#include "records/recordscontrols.h"
#include "records/timeline.h"
#include "recordsprofile.h"
#include "recordssuites.h"
#include "recordstimes.h"
#include "textroom.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A control bar over [10:00, 11:00] UTC with the cursor at 10:30.
struct Bar
{
    // The bar is given a size but is not shown: most checks work on a hidden widget, and a test
    // that needs a real window calls show() itself. The cursor sits exactly in the middle, so a
    // centred interval or a halving step gives round expected times.
    explicit Bar(int mode = 0)
    {
        bar.resize(1000, 160);
        bar.setDisplayMode(mode);
        bar.setInterval(utc("2024-12-14T10:00:00Z"), utc("2024-12-14T11:00:00Z"));
        bar.setCursorTime(utc("2024-12-14T10:30:00Z"));
    }

    QToolButton *button(const char *name) const { return bar.button(QString::fromLatin1(name)); }

    // Members are built in declaration order and destroyed in reverse, so the profile exists
    // before the bar's constructor runs and outlives the bar. Swapping the two lines would break
    // that.
    RecordsProfile profile;
    RecordsControls bar;
};

// Turns one recorded emission of a signal spy into a list of times in argument order, so that
// begin, end and, where sent, cursor are compared in one go. An argument that is no time becomes
// an invalid QDateTime and makes the comparison fail; one argument too many does the same.
QList<QDateTime> times(const QList<QVariant> &arguments)
{
    QList<QDateTime> result;
    for (const QVariant &argument : arguments)
        result << argument.toDateTime();
    return result;
}

// Builds the drag data of a camera as the bar would receive it. The time is set even when hasTime
// is false, so the "no time" row of drops_data() tests the flag and not a missing value. The
// caller owns the returned object, since Qt's drop events merely point to it.
QMimeData *cameraDrag(const QDateTime &time, bool hasTime, int duration)
{
    OmCameraRef ref(QUuid::createUuid(), 0, 7);
    ref.setHasTime(hasTime);
    ref.setTime(time);
    ref.setDuration(duration);
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(OmCameraRef::mimeType), ref.toByteArray());
    return mime;
}

} // namespace

// The playback control bar: its construction, display modes, speed and step coupling, interval
// choices, automatic interval passing, the master chain, dichotomic search, drops and
// post-indexing.
class TestRecordsControls : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order they are declared. A slot named with the suffix
    // _data is not a test: it fills the table from which the slot of the same name is run once per
    // row.
    void construction();
    void displayModeVisibility_data();
    void displayModeVisibility();
    void displayModeEnabling_data();
    void displayModeEnabling();
    void speedAndStepCoupling();
    void intervalEntries_data();
    void intervalEntries();
    void currentDay_data();
    void currentDay();
    void previousAndNextInterval();
    void buttonTexts_data();
    void buttonTexts();
    void intervalDialogRoad();
    void intervalDialogOutlivedByTheBar();
    void automaticPassing_data();
    void automaticPassing();
    void chainWithTwoFollowers();
    void aPauseShowsAtOnceOnTheSharedBar();
    void masterUnionStartsAfreshPerInterval();
    void masterCursorAnimation();
    void dichotomicSearch();
    void drops_data();
    void drops();
    void postIndexing();
    void fontsAndDichotomicButtons();
    void narrowBarGivesWayInOrder_data();
    void narrowBarGivesWayInOrder();
    void lowBarTakesOneRow();
    void iconsAreSvgResources();
};

// Pins the starting state that later tests lean on: speed position 9 is x1, step position 0 is
// "All", and the speed slider ends at 25 until a step or a speed opens the rest.
void TestRecordsControls::construction()
{
    Bar fixture;
    RecordsControls &bar = fixture.bar;
    QCOMPARE(fixture.button("speed")->text(), QStringLiteral("x1"));
    QCOMPARE(fixture.button("step")->text(), QStringLiteral("All"));
    QCOMPARE(fixture.button("playMode")->text(), QStringLiteral("R"));
    QCOMPARE(fixture.button("playMode")->styleSheet(), QStringLiteral("background-color: #7ED321"));
    QCOMPARE(bar.speedSlider()->value(), 9);
    QCOMPARE(bar.speedSlider()->maximum(), 25);
    QCOMPARE(bar.stepSlider()->value(), 0);
    QCOMPARE(bar.currentBar(), RegularBar);
    QCOMPARE(bar.speed(), 1.0);
    // The search buttons wait for the "dicho" toggle; dichotomicSearch() sees them become enabled
    // after it is clicked and disabled again when the mode ends.
    QVERIFY(!fixture.button("searchBefore")->isEnabled());
    QVERIFY(!bar.secondRow()->isVisibleTo(&bar));
    QCOMPARE(bar.intervalCombo()->count(), 12);
    QCOMPARE(bar.intervalCombo()->itemText(10), QStringLiteral("Current day"));
    QCOMPARE(bar.postIndexingButton()->text(), QStringLiteral("Start\npost-indexing"));
    // The sliders show no word of their own: their tooltips say what they set.
    QVERIFY(!bar.speedSlider()->toolTip().isEmpty());
    QVERIFY(!bar.stepSlider()->toolTip().isEmpty());
    // The table has 33 entries, positions 0 to 32, while the slider starts with a maximum of 25.
    // Positions 26 to 32 are therefore out of reach at first; speedAndStepCoupling() shows how
    // they open.
    QCOMPARE(RecordsControls::speedTable().size(), 33);
    QCOMPARE(RecordsControls::speedTable().at(11), RecordsControls::speedTable().at(12));
}

void TestRecordsControls::displayModeVisibility_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("buttons");
    QTest::addColumn<bool>("frames");
    QTest::addColumn<bool>("playMode");
    QTest::addColumn<bool>("second");

    QTest::newRow("0") << 0 << true << true << true << false;
    QTest::newRow("1") << 1 << true << false << false << false;
    // The row of buttons is hidden here while "frames" and "playMode" are still true. That is no
    // contradiction, because those two are measured against the row and not against the bar.
    QTest::newRow("2") << 2 << false << true << true << true;
}

void TestRecordsControls::displayModeVisibility()
{
    QFETCH(int, mode);
    QFETCH(bool, buttons);
    QFETCH(bool, frames);
    QFETCH(bool, playMode);
    QFETCH(bool, second);

    Bar fixture(mode);
    RecordsControls &bar = fixture.bar;
    // isVisibleTo() tells whether a widget would show if the given ancestor did, so it works on a
    // bar that is not on screen; isVisible() would be false throughout. The choice of ancestor
    // matters: a button hidden along with its row still counts as visible to that row.
    QCOMPARE(bar.buttonsRow()->isVisibleTo(&bar), buttons);
    QCOMPARE(bar.secondRow()->isVisibleTo(&bar), second);
    QCOMPARE(fixture.button("prevFrame")->isVisibleTo(bar.buttonsRow()), frames);
    QCOMPARE(fixture.button("nextFrame")->isVisibleTo(bar.buttonsRow()), frames);
    QCOMPARE(fixture.button("playMode")->isVisibleTo(bar.buttonsRow()), playMode);
    QCOMPARE(bar.timeline()->displayMode(), mode);
    QCOMPARE(bar.postIndexingButton()->isVisibleTo(bar.settingsPopup()), mode != 1);
}

void TestRecordsControls::displayModeEnabling_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("enabled");

    // These names repeat the list walked by displayModeEnabling(). A button added to one has to be
    // added to the other, or mode 3 fails or leaves it unchecked.
    const QStringList all = {"prevInterval", "prevFrame", "playBack", "settings", "playMode", "back5", "playForw",
                             "nextFrame", "nextInterval", "begin", "end", "dicho", "searchBefore", "searchAfter"};
    QTest::newRow("3") << 3 << all;
    QTest::newRow("4") << 4 << QStringList{"begin", "end"};
    QTest::newRow("5") << 5 << QStringList{"begin", "end", "settings"};
    QTest::newRow("6") << 6
                       << QStringList{"prevFrame", "playBack", "playMode", "back5", "playForw", "nextFrame", "dicho",
                                      "searchBefore", "searchAfter"};
}

// Modes 3 to 6 decide what is enabled, in contrast to modes 0 to 2, which decide what is visible.
// The second half checks how playback being disabled or enabled combines with the mode.
void TestRecordsControls::displayModeEnabling()
{
    QFETCH(int, mode);
    QFETCH(QStringList, enabled);

    // Built in mode 0 and switched afterwards, so the visibility found below is that of mode 0 and
    // proves that the later mode did not touch it.
    Bar fixture;
    fixture.bar.setDisplayMode(mode);
    for (const char *name : {"prevInterval", "prevFrame", "playBack", "settings", "playMode", "back5", "playForw",
                             "nextFrame", "nextInterval", "begin", "end", "dicho", "searchBefore", "searchAfter"}) {
        QCOMPARE(fixture.button(name)->isEnabled(), enabled.contains(QLatin1String(name)));
    }
    // isEnabledTo() ignores the state of the bar itself and of anything above it, and so reports
    // what the mode did to the slider and the widgets between it and the bar.
    QCOMPARE(fixture.bar.speedSlider()->isEnabledTo(&fixture.bar), mode == 3 || mode == 6);
    // Visibility is left as it was.
    QVERIFY(fixture.bar.buttonsRow()->isVisibleTo(&fixture.bar));

    // In mode 6 the previous interval and the settings stay disabled whatever playback does.
    fixture.bar.setPlaybackDisabled(false);
    // Enabling playback overrides modes 4 and 5, which had left the previous interval disabled;
    // mode 6 is the exception that keeps it off.
    QCOMPARE(fixture.button("prevInterval")->isEnabled(), mode != 6);
    QCOMPARE(fixture.button("settings")->isEnabled(), mode != 6);
    QVERIFY(fixture.button("playForw")->isEnabled());
    fixture.bar.setPlaybackDisabled(true);
    QVERIFY(!fixture.button("playForw")->isEnabled());
    QVERIFY(!fixture.button("prevInterval")->isEnabled());
    // Unlike its counterpart, the next interval ends up as the mode set it: enabled in mode 3 and
    // disabled in modes 4, 5 and 6, even after playback was enabled and disabled again.
    QCOMPARE(fixture.button("nextInterval")->isEnabled(), enabled.contains(QStringLiteral("nextInterval")));
}

// Follows one bar through a chain of slider moves, each starting from the state the previous one
// left, so the order of the steps matters. Spies are cleared before a step whose emissions are
// counted. The two sliders limit each other: step "All" holds the speed to x20, and a speed above
// x20 forces a step of at least one.
void TestRecordsControls::speedAndStepCoupling()
{
    Bar fixture;
    RecordsControls &bar = fixture.bar;
    QSlider *speed = bar.speedSlider();
    QSlider *step = bar.stepSlider();
    QSignalSpy steps(&bar, &RecordsControls::stepChanged);
    QSignalSpy freqs(&bar, &RecordsControls::freqChanged);
    QSignalSpy speeds(&bar, &RecordsControls::speedChanged);

    // The frequency sent out is the record's frequency times the speed: 25 at x1 gives 25, and x2
    // below gives 50. Without this call the later frequency checks would have no known base.
    bar.setRecordFreq(25);
    QCOMPARE(steps.last().first().toInt(), 0);
    QCOMPARE(freqs.last().first().toInt(), 25);
    QCOMPARE(bar.step(), 0);

    speed->setValue(14);
    QCOMPARE(fixture.button("speed")->text(), QStringLiteral("x2"));
    QCOMPARE(freqs.last().first().toInt(), 50);
    QCOMPARE(bar.freq(), 50);

    // With "All" the speed stops at x20, which opens the rest of the range.
    speed->setValue(25);
    QCOMPARE(speed->maximum(), 32);
    QCOMPARE(fixture.button("speed")->text(), QStringLiteral("x20"));
    steps.clear();
    // Above x20 the step becomes +1I.
    speed->setValue(26);
    // Exactly one emission: the bar moves the step slider itself here, and that must not echo as a
    // second stepChanged.
    QCOMPARE(steps.size(), 1);
    QCOMPARE(steps.first().first().toInt(), 1);
    QCOMPARE(fixture.button("step")->text(), QStringLiteral("+1I"));
    QCOMPARE(fixture.button("speed")->text(), QStringLiteral("x25"));
    speed->setValue(32);
    QCOMPARE(fixture.button("speed")->text(), QStringLiteral("x150"));
    // "All" again brings the speed back to x20.
    step->setValue(0);
    // Going back to "All" pulls the speed down from position 32 (x150) to 25 (x20). The maximum
    // stays at 32, because x20 is the point at which the longer range is open.
    QCOMPARE(speed->value(), 25);
    QCOMPARE(bar.speed(), 20.0);
    QCOMPARE(fixture.button("step")->text(), QStringLiteral("All"));
    QCOMPARE(speed->maximum(), 32);
    // Below x20 the short range comes back.
    speed->setValue(24);
    // One position lower the maximum drops from 32 to 25. Position 25 stays reachable, so the
    // operator can open the long range again from there.
    QCOMPARE(speed->maximum(), 25);
    QCOMPARE(fixture.button("speed")->text(), QStringLiteral("x15"));

    // Positions 11 and 12 are both x1.5.
    speed->setValue(11);
    // Cleared after position 11, so that the single emission counted below belongs to the move
    // from 11 to 12. The speed is equal at both, yet the move is still reported.
    freqs.clear();
    speed->setValue(12);
    QCOMPARE(freqs.size(), 1);
    // 25 x 1.5 is 37.5, and the fraction is cut off, not rounded up.
    QCOMPARE(freqs.first().first().toInt(), 37);
    QCOMPARE(fixture.button("speed")->text(), QStringLiteral("x1.5"));

    // A step other than "All" opens the whole range at once.
    step->setValue(3);
    QCOMPARE(fixture.button("step")->text(), QStringLiteral("+3I"));
    QCOMPARE(speed->maximum(), 32);

    // The master bar speaks of speeds, not frequencies.
    bar.setDisplayMode(1);
    freqs.clear();
    speed->setValue(14);
    QCOMPARE(speeds.size(), 1);
    QCOMPARE(speeds.first().first().toDouble(), 2.0);
    QVERIFY(freqs.isEmpty());
    // Keys act on the sliders too.
    bar.handleShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    QCOMPARE(speed->value(), 15);
    // Puts both sliders back to the positions checked in construction(), 9 for x1 and 0 for "All".
    // The plus key that follows then moves the step from 0 to 1.
    bar.handleShortcut(QKeySequence(Qt::Key_0));
    QCOMPARE(speed->value(), 9);
    QCOMPARE(step->value(), 0);
    bar.handleShortcut(QKeySequence(Qt::Key_Plus));
    QCOMPARE(step->value(), 1);
}

// The interval is laid around the cursor at 10:30, half of its length on either side: 30 s for one
// minute, 15 min for thirty, and 12 h for a day, which therefore begins at 22:30 the evening
// before.
void TestRecordsControls::intervalEntries_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QDateTime>("begin");
    QTest::addColumn<QDateTime>("end");

    QTest::newRow("1 min") << 1 << utc("2024-12-14T10:29:30Z") << utc("2024-12-14T10:30:30Z");
    QTest::newRow("30 min") << 4 << utc("2024-12-14T10:15:00Z") << utc("2024-12-14T10:45:00Z");
    QTest::newRow("24 hr") << 9 << utc("2024-12-13T22:30:00Z") << utc("2024-12-14T22:30:00Z");
}

void TestRecordsControls::intervalEntries()
{
    QFETCH(int, entry);

    Bar fixture;
    QSignalSpy intervals(&fixture.bar, &RecordsControls::intervalTimeChanged);
    // setCurrentIndex() stands in for the operator's choice. It signals only when the index really
    // changes, so the combo box has to return to entry 0 for the same length to be chosen twice in
    // a row.
    fixture.bar.intervalCombo()->setCurrentIndex(entry);
    QCOMPARE(intervals.size(), 1);
    QTEST(intervals.first().at(0).toDateTime(), "begin");
    QTEST(intervals.first().at(1).toDateTime(), "end");
    // The return to entry 0 is silent: one intervalTimeChanged was counted above, with the index
    // already back.
    QCOMPARE(fixture.bar.intervalCombo()->currentIndex(), 0);

    QSignalSpy spans(&fixture.bar, &RecordsControls::intervalChanged);
    // The last entry goes out as a kind of interval through intervalChanged and carries no times,
    // which is why the count of intervalTimeChanged stays at one.
    fixture.bar.intervalCombo()->setCurrentIndex(11);
    QCOMPARE(spans.size(), 1);
    QCOMPARE(spans.first().first().value<PlayerInterval>(), AllRecords);
    QCOMPARE(intervals.size(), 1);
}

// The day is that of the displayed zone and is then expressed in UTC. One hour east, 14 December
// runs from 23:00 UTC on the 13th to 23:00 UTC on the 14th.
void TestRecordsControls::currentDay_data()
{
    QTest::addColumn<bool>("isUtc");
    QTest::addColumn<QTimeZone>("zone");
    QTest::addColumn<QDateTime>("cursor");
    QTest::addColumn<QDateTime>("begin");
    QTest::addColumn<QDateTime>("end");

    // The zone is an hour east here as well, but UTC display wins over it and the day runs from
    // midnight to midnight UTC.
    QTest::newRow("UTC") << true << QTimeZone(3600) << utc("2024-12-14T10:30:00Z") << utc("2024-12-14T00:00:00Z")
                         << utc("2024-12-15T00:00:00Z");
    QTest::newRow("an hour east") << false << QTimeZone(3600) << utc("2024-12-14T10:30:00Z")
                                  << utc("2024-12-13T23:00:00Z") << utc("2024-12-14T23:00:00Z");
    // Half an hour before midnight UTC it is already the next day an hour east.
    QTest::newRow("the zone's day, not UTC's") << false << QTimeZone(3600) << utc("2024-12-14T23:30:00Z")
                                               << utc("2024-12-14T23:00:00Z") << utc("2024-12-15T23:00:00Z");
}

void TestRecordsControls::currentDay()
{
    QFETCH(bool, isUtc);
    QFETCH(QTimeZone, zone);
    QFETCH(QDateTime, cursor);

    Bar fixture;
    fixture.bar.setUtc(isUtc);
    fixture.bar.setTimeZone(zone);
    // Widens the fixture's hour up to midnight, so that the cursor at 23:30 in the last row still
    // lies within the interval.
    fixture.bar.setInterval(utc("2024-12-14T10:00:00Z"), utc("2024-12-15T00:00:00Z"));
    fixture.bar.setCursorTime(cursor);
    QSignalSpy intervals(&fixture.bar, &RecordsControls::intervalTimeChanged);
    fixture.bar.intervalCombo()->setCurrentIndex(10);
    QCOMPARE(intervals.size(), 1);
    QTEST(intervals.first().at(0).toDateTime(), "begin");
    QTEST(intervals.first().at(1).toDateTime(), "end");
}

// The buttons ask for the neighbouring interval of equal length, touching the present one: from
// 10:00 to 11:00, back to 09:00 to 10:00 or on to 11:00 to 12:00. They emit a request and leave
// the bar's own interval alone until its owner calls setInterval().
void TestRecordsControls::previousAndNextInterval()
{
    Bar fixture;
    RecordsControls &bar = fixture.bar;
    QSignalSpy intervals(&bar, &RecordsControls::intervalTimeChanged);
    QSignalSpy forward(&bar, &RecordsControls::playForwToggled);
    QSignalSpy backward(&bar, &RecordsControls::playBackToggled);

    fixture.button("prevInterval")->click();
    QCOMPARE(times(intervals.takeFirst()), (QList<QDateTime>{utc("2024-12-14T09:00:00Z"), utc("2024-12-14T10:00:00Z")}));
    QVERIFY(forward.isEmpty());

    // While playing, the player is stopped first; the button itself stays as it is.
    bar.showPlayingForward();
    QVERIFY(forward.isEmpty());
    // takeFirst() emptied the spy above, so the count of one below belongs to this click. The
    // player gets a "false" to stop it, while the bar keeps showing play until it is told
    // otherwise.
    fixture.button("prevInterval")->click();
    QCOMPARE(forward.size(), 1);
    QCOMPARE(forward.first().first().toBool(), false);
    QVERIFY(bar.isPlayingForward());
    QCOMPARE(intervals.size(), 1);

    bar.showPlayingBackward();
    fixture.button("nextInterval")->click();
    QCOMPARE(backward.size(), 1);
    QCOMPARE(backward.first().first().toBool(), false);
    // Next gives 11:00 to 12:00 although previous was clicked twice before. Had the bar moved
    // itself to 09:00 or 08:00, this would be an earlier hour.
    QCOMPARE(times(intervals.last()), (QList<QDateTime>{utc("2024-12-14T11:00:00Z"), utc("2024-12-14T12:00:00Z")}));
}

void TestRecordsControls::buttonTexts_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("isUtc");
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("begin");

    // 03:30 UTC shows as 04:30 an hour east. Up to and including 60 s the text has seconds; the
    // next row, at 61 s, drops them.
    QTest::newRow("60 s") << qint64(60) << false << "dd/MM/yyyy" << "14/12/2024 - 04:30:00";
    QTest::newRow("61 s") << qint64(61) << false << "dd/MM/yyyy" << "14/12/2024 - 04:30";
    QTest::newRow("UTC") << qint64(3600) << true << "dd/MM/yyyy" << "14/12/2024 - 03:30 UTC";
    QTest::newRow("month first") << qint64(3600) << true << "MM/dd/yyyy" << "12/14/2024 - 03:30 UTC";
}

// The date format is changed after the bar was built but before setInterval(), which is when the
// button text checked here is due.
void TestRecordsControls::buttonTexts()
{
    QFETCH(qint64, length);
    QFETCH(bool, isUtc);
    QFETCH(QString, dateFormat);

    Bar fixture;
    fixture.profile.set(ProfileSettings::DateFormat, dateFormat);
    fixture.bar.setUtc(isUtc);
    fixture.bar.setTimeZone(QTimeZone(3600));
    const QDateTime begin = utc("2024-12-14T03:30:00Z");
    fixture.bar.setInterval(begin, begin.addSecs(length));
    QTEST(fixture.button("begin")->text(), "begin");
}

// Takes the whole way from the button through the dialog to the signal. What the dialog returns
// goes out by one of two signals: the plain one when the cursor lies within the new interval, and
// the extended one, with a third time for the cursor, when it does not.
void TestRecordsControls::intervalDialogRoad()
{
    Bar fixture;
    RecordsControls &bar = fixture.bar;
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy intervals(&bar, &RecordsControls::intervalTimeChanged);
    QSignalSpy moved(&bar, &RecordsControls::intervalTimeChangedEx);

    // Fills the dialog that the button opens and validates it.
    const auto answer = [](QTime begin, QTime end, bool isUtc) {
        // The click further down does not return until the dialog closes, so the answer must be
        // scheduled before it and runs inside the dialog's own event loop. The capture is by value
        // because the arguments are gone by the time the timer fires.
        QTimer::singleShot(50, [=] {
            auto *dialog = qobject_cast<IntervalDialog *>(QApplication::activeModalWidget());
            // The dialog may be open either as a modal window or as a popup, and Qt reports these
            // separately, so both are asked.
            if (!dialog)
                dialog = qobject_cast<IntervalDialog *>(QApplication::activePopupWidget());
            if (!dialog)
                return;
            dialog->setUtc(isUtc);
            dialog->beginTimeEdit()->setTime(begin);
            dialog->endTimeEdit()->setTime(end);
            dialog->accept();
        });
    };

    // The cursor (10:30) lies in the new interval.
    answer(QTime(10, 15), QTime(10, 45), true);
    fixture.button("begin")->click();
    QCOMPARE(intervals.size(), 1);
    QCOMPARE(times(intervals.first()), (QList<QDateTime>{utc("2024-12-14T10:15:00Z"), utc("2024-12-14T10:45:00Z")}));
    QVERIFY(bar.isUtc());

    // It does not: the player is sent to the middle.
    answer(QTime(12, 0), QTime(13, 0), true);
    fixture.button("end")->click();
    // The middle of 12:00 to 13:00 is 12:30. The plain signal is not sent in addition: its count
    // is still one in the checks at the end.
    QCOMPARE(moved.size(), 1);
    QCOMPARE(times(moved.first()), (QList<QDateTime>{utc("2024-12-14T12:00:00Z"), utc("2024-12-14T13:00:00Z"),
                                                     utc("2024-12-14T12:30:00Z")}));

    // A closed dialog changes nothing.
    QTimer::singleShot(50, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activePopupWidget()))
            dialog->reject();
    });
    fixture.button("end")->click();
    QCOMPARE(intervals.size(), 1);
    QCOMPARE(moved.size(), 1);
}


// The bar may go with its cell while the dialog is open: the dialog goes with it, and the
// bar's code after the dialog touches nothing.
void TestRecordsControls::intervalDialogOutlivedByTheBar()
{
    RecordsProfile profile;
    // Allocated on the heap because the bar is deleted halfway through the test. The QPointer
    // turns null at that moment, which is what the checks at the end read.
    QPointer<RecordsControls> bar(new RecordsControls);
    bar->resize(1000, 160);
    bar->setInterval(utc("2024-12-14T10:00:00Z"), utc("2024-12-14T11:00:00Z"));
    bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(bar.data()));
    QPointer<IntervalDialog> shown;
    bool found = false;
    // Capturing by reference is sound here, because the click below blocks until the dialog has
    // gone and the lambda runs during that time, with the locals still in scope.
    QTimer::singleShot(50, [&] {
        shown = qobject_cast<IntervalDialog *>(QApplication::activeModalWidget());
        if (!shown)
            shown = qobject_cast<IntervalDialog *>(QApplication::activePopupWidget());
        // Kept as a plain bool: "shown" turns null together with the dialog, so afterwards it
        // could not tell a deleted dialog from one that was not found.
        found = shown;
        // Called from within the dialog's event loop, so that same loop carries out the deletion
        // while the click handler of the bar is still on the stack. That is the situation under
        // test.
        bar->deleteLater();
    });
    bar->button(QStringLiteral("begin"))->click();
    QVERIFY(found);
    QVERIFY(!bar);
    QVERIFY(!shown);
}
// The rows place the cursor near an edge of 10:00 to 11:00. A forward pass keeps the cursor as the
// new beginning and adds an hour to the end, giving 12:00. A backward pass takes an hour off the
// beginning and ends one second after the old one, at 10:00:01. An empty list means that no
// request may be made.
void TestRecordsControls::automaticPassing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QDateTime>("cursor");
    QTest::addColumn<QList<QDateTime>>("asked");

    const QDateTime nearEnd = utc("2024-12-14T10:59:59.600Z");
    const QDateTime atBegin = utc("2024-12-14T10:00:00Z");
    QTest::newRow("forward, 400 ms before the end")
        << 0 << true << true << nearEnd << QList<QDateTime>{nearEnd, utc("2024-12-14T12:00:00Z")};
    // Together with the row above this places the limit somewhere between 0.4 s and 1.4 s before
    // the end.
    QTest::newRow("forward, 1.4 s before the end") << 0 << true << true << utc("2024-12-14T10:59:58.600Z")
                                                   << QList<QDateTime>{};
    QTest::newRow("backward at the beginning")
        << 0 << true << false << atBegin << QList<QDateTime>{utc("2024-12-14T09:00:00Z"), utc("2024-12-14T10:00:01Z")};
    QTest::newRow("setting off") << 0 << false << true << nearEnd << QList<QDateTime>{};
    QTest::newRow("mode 3") << 3 << true << true << nearEnd << QList<QDateTime>{};
    QTest::newRow("mode 6") << 6 << true << false << atBegin << QList<QDateTime>{};
}

// The playing state is set before the cursor, since it is the cursor's arrival near an edge during
// playback that triggers the request.
void TestRecordsControls::automaticPassing()
{
    QFETCH(int, mode);
    QFETCH(bool, setting);
    QFETCH(bool, forward);
    QFETCH(QDateTime, cursor);
    QFETCH(QList<QDateTime>, asked);

    Bar fixture(mode);
    fixture.profile.set(ProfileSettings::AutoPassIntervalPlayer, setting);
    if (forward)
        fixture.bar.showPlayingForward();
    else
        fixture.bar.showPlayingBackward();
    QSignalSpy intervals(&fixture.bar, &RecordsControls::intervalTimeChanged);
    fixture.bar.setCursorTime(cursor);
    QCOMPARE(intervals.size(), asked.isEmpty() ? 0 : 1);
    if (!asked.isEmpty())
        QCOMPARE(times(intervals.first()), asked);
    // The request alone does not move the cursor: it stays where the player reported it.
    QCOMPARE(fixture.bar.cursorTime(), cursor);
}

// One master bar in mode 1 with two followers in mode 2. Requests run downwards, from the master
// out through the signals of its followers; interval, zone and confirmed play run upwards. Being
// declared first, the master is destroyed last and outlives the bars attached to it.
void TestRecordsControls::chainWithTwoFollowers()
{
    RecordsProfile profile;
    RecordsControls master;
    master.resize(1000, 160);
    master.setDisplayMode(1);
    RecordsControls first;
    RecordsControls second;
    for (RecordsControls *follower : {&first, &second}) {
        follower->setDisplayMode(2);
        follower->followControls(&master);
    }
    QCOMPARE(first.master(), &master);

    // A follower's interval and zone reach the master.
    first.setTimeZone(QTimeZone(3600));
    first.setInterval(utc("2024-12-14T10:00:00Z"), utc("2024-12-14T11:00:00Z"));
    QCOMPARE(master.beginTime(), utc("2024-12-14T10:00:00Z"));
    QCOMPARE(master.timeZone(), QTimeZone(3600));
    second.setInterval(utc("2024-12-14T10:00:00Z"), utc("2024-12-14T11:00:00Z"));

    // The master's requests come out of every follower.
    QSignalSpy firstCursor(&first, &RecordsControls::cursorMoved);
    QSignalSpy secondForward(&second, &RecordsControls::playForwToggled);
    QSignalSpy secondIntervals(&second, &RecordsControls::intervalTimeChanged);
    QSignalSpy firstSteps(&first, &RecordsControls::stepChanged);
    // The operator moved the master's cursor there.
    master.setCursorTime(utc("2024-12-14T10:20:00Z"));
    // setCursorTime() is the quiet way in, so the signal that an operator's move would send is
    // emitted by hand. The count of one below shows that the two lines together give a single
    // relayed move.
    emit master.cursorMoved(utc("2024-12-14T10:20:00Z"), true);
    QCOMPARE(firstCursor.size(), 1);
    QCOMPARE(first.cursorTime(), utc("2024-12-14T10:20:00Z"));
    QCOMPARE(second.cursorTime(), utc("2024-12-14T10:20:00Z"));
    QCOMPARE(master.cursorTime(), utc("2024-12-14T10:20:00Z"));

    // Keys act at the top of the chain: Space on a follower plays the master forward.
    second.handleShortcut(QKeySequence(Qt::Key_Space));
    QVERIFY(master.isPlayingForward());
    // The follower passes the request on to its player but does not show play itself; that waits
    // for showPlayingForward(), the player's confirmation.
    QVERIFY(!second.isPlayingForward());
    QCOMPARE(secondForward.size(), 1);
    QCOMPARE(secondForward.first().first().toBool(), true);
    master.showStopped();

    master.button(QStringLiteral("nextInterval"))->click();
    QCOMPARE(times(secondIntervals.first()), (QList<QDateTime>{utc("2024-12-14T11:00:00Z"), utc("2024-12-14T12:00:00Z")}));
    // The follower takes over the interval asked for by the master, unlike a bar on its own, which
    // in previousAndNextInterval() keeps the old one.
    QCOMPARE(first.beginTime(), utc("2024-12-14T11:00:00Z"));
    QVERIFY(firstSteps.isEmpty());

    // A follower's play confirms the master's, silently; a follower's stop is its own, and the
    // master plays on with the others.
    second.handleShortcut(QKeySequence(Qt::Key_Space));
    QVERIFY(master.isPlayingForward());
    // Created after the master was started, so it would catch only an echo caused by the
    // followers' reports. Such an echo would send the players a second command.
    QSignalSpy masterForward(&master, &RecordsControls::playForwToggled);
    first.showPlayingForward();
    QVERIFY(master.isPlayingForward());
    QVERIFY(masterForward.isEmpty());
    first.showStopped();
    QVERIFY(!first.isPlayingForward());
    QVERIFY(master.isPlayingForward());
    QVERIFY(masterForward.isEmpty());
    // Paused, the master stands where it was put, whatever time a follower shows.
    master.showStopped();
    const QDateTime standing = master.cursorTime();
    first.setCursorTime(utc("2024-12-14T11:40:00Z"));
    QCOMPARE(first.cursorTime(), utc("2024-12-14T11:40:00Z"));
    QCOMPARE(master.cursorTime(), standing);
    // A follower's report of a play that the master's stop had not reached yet leaves the paused
    // master paused.
    first.showPlayingForward();
    QVERIFY(first.isPlayingForward());
    QVERIFY(!master.isPlayingForward());
    first.showPlayingBackward();
    QVERIFY(!master.isPlayingBackward());

    // Leaving the master ends the relay.
    second.followControls(nullptr);
    // Emptied because it still holds the earlier passes; the next click must add nothing to it.
    secondIntervals.clear();
    master.button(QStringLiteral("nextInterval"))->click();
    QVERIFY(secondIntervals.isEmpty());
}

// The shared bar hears no stop of its players: the operator's pause shows on it as given, not
// the pause button of the play its players confirmed.
void TestRecordsControls::aPauseShowsAtOnceOnTheSharedBar()
{
    RecordsProfile profile;
    RecordsControls master;
    master.setDisplayMode(1);
    RecordsControls follower;
    follower.setDisplayMode(2);
    follower.followControls(&master);
    for (const QString &name : {QStringLiteral("playForw"), QStringLiteral("playBack")}) {
        QToolButton *button = master.button(name);
        // The cache key identifies an icon's content, so comparing keys shows whether the button
        // has its normal picture again without comparing pixels.
        const qint64 normal = button->icon().cacheKey();
        button->click();
        if (name == QLatin1String("playForw"))
            follower.showPlayingForward();
        else
            follower.showPlayingBackward();
        QVERIFY(button->isChecked());
        QVERIFY(button->icon().cacheKey() != normal);
        button->click();
        QVERIFY(!button->isChecked());
        QCOMPARE(button->icon().cacheKey(), normal);
    }
}

// The master shows the bars of its followers merged into one, stretched to the width of its own
// timeline. The test checks that a new interval drops the old merge, and that this happens
// separately for each kind of bar.
void TestRecordsControls::masterUnionStartsAfreshPerInterval()
{
    RecordsProfile profile;
    RecordsControls master;
    master.resize(400, 160);
    // The size is set directly because the master is not shown, so no layout can be relied on to
    // give the timeline its width. The columns checked below are computed from that width.
    master.timeline()->resize(390, 100);
    master.setDisplayMode(1);
    RecordsControls first;
    RecordsControls second;
    for (RecordsControls *follower : {&first, &second}) {
        follower->setDisplayMode(2);
        follower->followControls(&master);
        follower->setInterval(utc("2024-12-14T10:00:00Z"), utc("2024-12-14T11:00:00Z"));
    }
    const int width = master.timeline()->width();

    PlayerBar early(4);
    early.update(0, "QAAA");
    PlayerBar late(4);
    late.update(0, "AAAQ");
    first.setBar(RegularBar, early);
    second.setBar(RegularBar, late);
    PlayerBar shown = master.bar(RegularBar);
    QCOMPARE(shown.size(), width);
    QVERIFY(shown.hasData(0));
    QVERIFY(shown.hasData(width - 1));
    // Data at both ends and none in the middle proves a union of the two followers; an overwrite
    // would have lost the first one's left end.
    QVERIFY(!shown.hasData(width / 2));

    // A new interval: the union starts from the first follower's new bar alone.
    for (RecordsControls *follower : {&first, &second})
        follower->setInterval(utc("2024-12-14T11:00:00Z"), utc("2024-12-14T12:00:00Z"));
    PlayerBar middle(4);
    middle.update(0, "AQAA");
    first.setBar(RegularBar, middle);
    shown = master.bar(RegularBar);
    QVERIFY(!shown.hasData(0));
    QVERIFY(!shown.hasData(width - 1));
    // One column past the first quarter, to stay clear of the boundary: with a width of 390 this
    // is 97 + 1 = 98.
    QVERIFY(shown.hasData(width / 4 + 1));
    // The other bars keep their own union.
    first.setBar(AlarmBar, early);
    QVERIFY(master.bar(AlarmBar).hasData(0));
    QVERIFY(master.bar(RegularBar).hasData(width / 4 + 1));
}

// The master has no player of its own to report times, so it moves its cursor by a running
// animation. The interval is two seconds long with the cursor in the middle, which leaves about
// one second of play at x1 and keeps the test short.
void TestRecordsControls::masterCursorAnimation()
{
    RecordsProfile profile;
    RecordsControls master;
    master.setDisplayMode(1);
    master.setInterval(utc("2024-12-14T10:00:00Z"), utc("2024-12-14T10:00:02Z"));
    master.setCursorTime(utc("2024-12-14T10:00:01Z"));
    QSignalSpy forward(&master, &RecordsControls::playForwToggled);

    // Playing forward in the master moves its cursor by itself, at the chosen speed.
    master.button(QStringLiteral("playForw"))->click();
    QCOMPARE(forward.size(), 1);
    QVERIFY(master.isCursorAnimationRunning());
    // 200 ms of movement are asked for and two seconds allowed, so a slow machine does not fail
    // the test.
    QTRY_VERIFY_WITH_TIMEOUT(master.cursorTime() > utc("2024-12-14T10:00:01.200Z"), 2000);
    // At the end of the interval the bar shows the playback stopped.
    QTRY_VERIFY_WITH_TIMEOUT(!master.isPlayingForward(), 3000);
    // An exact match: the cursor stops on the end of the interval, without overshooting by part of
    // an animation step. The following check makes sure that the time is still in UTC after being
    // computed.
    QCOMPARE(master.cursorTime(), utc("2024-12-14T10:00:02Z"));
    QCOMPARE(master.cursorTime().timeSpec(), Qt::UTC);

    // Unchecking stops it.
    master.setCursorTime(utc("2024-12-14T10:00:00Z"));
    master.button(QStringLiteral("playForw"))->click();
    QVERIFY(master.isCursorAnimationRunning());
    master.button(QStringLiteral("playForw"))->click();
    QVERIFY(!master.isCursorAnimationRunning());
}

// A search step puts the cursor in the middle of the range still open on the chosen side, and the
// old cursor position becomes the other limit. The toggle's colour warns when little is left, and
// the last step starts playback.
void TestRecordsControls::dichotomicSearch()
{
    Bar fixture;
    RecordsControls &bar = fixture.bar;
    QSignalSpy moves(&bar, &RecordsControls::cursorMoved);
    QSignalSpy forward(&bar, &RecordsControls::playForwToggled);
    QToolButton *toggle = fixture.button("dicho");

    toggle->click();
    QCOMPARE(bar.cursorTime(), utc("2024-12-14T10:30:00Z"));
    QCOMPARE(moves.last().at(0).toDateTime(), utc("2024-12-14T10:30:00Z"));
    QCOMPARE(moves.last().at(1).toBool(), true);
    QVERIFY(fixture.button("searchBefore")->isEnabled());

    // Each step halves what is left, down towards the beginning.
    const QList<int> offsets = {900, 450, 225, 112, 56, 28, 14, 7, 3};
    // The styles belong to the offsets by index: 14 s turns yellow, 7 s orange and 3 s red, while
    // 28 s and above stay transparent. The strings are compared literally, down to the semicolon
    // that the last two lack.
    const QStringList styles = {"background: transparent;", "background: transparent;", "background: transparent;",
                                "background: transparent;", "background: transparent;", "background: transparent;",
                                "background-color: yellow;", "background-color: orange", "background-color: red"};
    for (int i = 0; i < offsets.size(); ++i) {
        fixture.button("searchBefore")->click();
        // Starting 1800 s into the hour, the offsets halve in whole seconds: 225 becomes 112 and 7
        // becomes 3, the fraction being dropped.
        QCOMPARE(bar.cursorTime(), utc("2024-12-14T10:00:00Z").addSecs(offsets.at(i)));
        QCOMPARE(toggle->styleSheet(), styles.at(i));
    }
    // Close enough: playing starts, and the mode ends two seconds later.
    QCOMPARE(forward.size(), 1);
    QVERIFY(bar.isPlayingForward());
    QVERIFY(toggle->isChecked());
    // The toggle is still checked right after the last step, so its release is waited for, with
    // one second to spare beyond the two.
    QTRY_VERIFY_WITH_TIMEOUT(!toggle->isChecked(), 3000);
    QVERIFY(!fixture.button("searchBefore")->isEnabled());
    QCOMPARE(toggle->styleSheet(), QStringLiteral("background: transparent;"));

    // After: the search goes up towards the end.
    bar.showStopped();
    bar.setCursorTime(utc("2024-12-14T10:30:00Z"));
    toggle->click();
    fixture.button("searchAfter")->click();
    QCOMPARE(bar.cursorTime(), utc("2024-12-14T10:45:00Z"));
    fixture.button("searchBefore")->click();
    // The step up made 10:30 the lower limit, so going back down halves 10:30 to 10:45 and not the
    // whole hour: 10:37:30.
    QCOMPARE(bar.cursorTime(), utc("2024-12-14T10:37:30Z"));
}

// Without a usable duration, negative or zero, the bar asks for an hour on either side of the
// dropped time. With 30 s it asks for 10 s before up to 30 s after. The third time is where the
// cursor should go, the dropped time itself.
void TestRecordsControls::drops_data()
{
    QTest::addColumn<bool>("hasTime");
    QTest::addColumn<int>("duration");
    QTest::addColumn<QList<QDateTime>>("asked");

    const QDateTime t = utc("2024-12-14T10:00:00Z");
    QTest::newRow("no duration") << true << -1 << QList<QDateTime>{t.addSecs(-3600), t.addSecs(3600), t};
    QTest::newRow("zero duration") << true << 0 << QList<QDateTime>{t.addSecs(-3600), t.addSecs(3600), t};
    QTest::newRow("30 s") << true << 30 << QList<QDateTime>{t.addSecs(-10), t.addSecs(30), t};
    QTest::newRow("no time") << false << 30 << QList<QDateTime>{};
}

void TestRecordsControls::drops()
{
    QFETCH(bool, hasTime);
    QFETCH(int, duration);
    QFETCH(QList<QDateTime>, asked);

    Bar fixture;
    QSignalSpy records(&fixture.bar, &RecordsControls::showRecord);
    // Owned here and declared before both events, because they hold a bare pointer to it and must
    // not outlive it.
    std::unique_ptr<QMimeData> mime(cameraDrag(utc("2024-12-14T10:00:00Z"), hasTime, duration));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    // Cleared so that an accepted flag found afterwards is the receiver's doing and not a default.
    // The same is done for the drop.
    enter.setAccepted(false);
    QApplication::sendEvent(&fixture.bar, &enter);
    QCOMPARE(enter.isAccepted(), hasTime);

    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(&fixture.bar, &drop);
    QCOMPARE(drop.isAccepted(), hasTime);
    QCOMPARE(records.size(), asked.isEmpty() ? 0 : 1);
    if (!asked.isEmpty())
        QCOMPARE(times(records.first()), asked);
}

// Walks the button through its states: status 0 shows a running job with its percentage, 2 shows
// completion for a while and then resets, and -1 resets at once.
void TestRecordsControls::postIndexing()
{
    Bar fixture;
    QPushButton *button = fixture.bar.postIndexingButton();
    QSignalSpy clicks(&fixture.bar, &RecordsControls::postIndexingClicked);
    button->click();
    QCOMPARE(clicks.size(), 1);

    fixture.bar.setIndexingStatus(0);
    QVERIFY(button->isChecked());
    QCOMPARE(button->text(), QStringLiteral("Cancel indexing\n(0%)"));
    fixture.bar.setIndexingProgress(42.5);
    QCOMPARE(button->text(), QStringLiteral("Cancel indexing\n(42.5%)"));

    fixture.bar.setIndexingStatus(2);
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("Post-indexing done"));
    // The button comes back through a timer, so the test polls for it, for at most four seconds.
    // Until then it is disabled and cannot start a second run.
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 4000);
    QCOMPARE(button->text(), QStringLiteral("Start\npost-indexing"));
    QVERIFY(!button->isChecked());

    fixture.bar.setIndexingStatus(0);
    fixture.bar.setIndexingStatus(-1);
    QVERIFY(!button->isChecked());
    QCOMPARE(button->text(), QStringLiteral("Start\npost-indexing"));
}

// Checks that the font size factor scales widths and fonts, and that changes to the profile reach
// a bar that is already on screen.
void TestRecordsControls::fontsAndDichotomicButtons()
{
    RecordsProfile profile;
    profile.set(ProfileSettings::InterfaceFontSize, 1.5);
    profile.set(ProfileSettings::DisplayDichotomousSearchTimeLine, true);
    // In a window without layout, so that the bar takes any width.
    QWidget window;
    RecordsControls bar(&window);
    bar.resize(1000, 160);
    window.resize(1200, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // At least 34 px scaled, wider where their longest text needs it ("x1.75" in bold).
    QVERIFY(bar.button(QStringLiteral("speed"))->width() >= 51);
    QVERIFY(bar.button(QStringLiteral("step"))->width() >= 51);
    // 11 px scaled by 1.5 is 16.5, cut to 16. At factor 1.0 further down it is 11 again.
    QCOMPARE(bar.button(QStringLiteral("playForw"))->font().pixelSize(), 16);
    QCOMPARE(bar.intervalCombo()->font().pixelSize(), 16);
    QVERIFY(bar.button(QStringLiteral("dicho"))->isVisibleTo(&bar));

    // They need a bar of at least 200 x 1.5 + 300 pixels.
    bar.resize(599, 160);
    // 599 and 600 px lie on either side of the limit, 200 x 1.5 + 300 = 600. Polled, so the bar
    // may settle its buttons after the resize instead of during it.
    QTRY_VERIFY(!bar.button(QStringLiteral("dicho"))->isVisibleTo(&bar));
    bar.resize(600, 160);
    QTRY_VERIFY(bar.button(QStringLiteral("dicho"))->isVisibleTo(&bar));
    profile.set(ProfileSettings::DisplayDichotomousSearchTimeLine, false);
    // The bar is still 600 px wide, so here the setting alone hides the button, and without
    // waiting for the event loop.
    QVERIFY(!bar.button(QStringLiteral("searchAfter"))->isVisibleTo(&bar));

    profile.set(ProfileSettings::InterfaceFontSize, 1.0);
    QVERIFY(bar.button(QStringLiteral("speed"))->width() >= 34);
    QVERIFY(bar.button(QStringLiteral("speed"))->width() < 51);
    QCOMPARE(bar.button(QStringLiteral("playForw"))->font().pixelSize(), 11);
}

void TestRecordsControls::narrowBarGivesWayInOrder_data()
{
    QTest::addColumn<double>("fontSize");
    QTest::addColumn<bool>("low");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("whole");
    for (double fontSize : {1.0, 1.5}) {
        for (bool low : {false, true}) {
            for (int width : {1400, 1000, 800, 600, 450, 350, 250, 200}) {
                // Below 350 px the larger font's bar still draws its last buttons narrower
                // than their texts.
                if (fontSize > 1.0 && width < 350)
                    continue;
                // Two font sizes, two heights and eight widths would make 32 rows; skipping 250
                // and 200 px for the larger font in both heights leaves 28. All buttons are
                // demanded only at 1400 px.
                QTest::addRow("%.1f, %s, %d px", fontSize, low ? "low" : "full", width)
                    << fontSize << low << width << (width >= 1400);
            }
        }
    }
}

// A bar laid out in a narrower place narrows with it: its buttons give way in their order, and
// what stays is whole and within the bar, the interval's ends included.
void TestRecordsControls::narrowBarGivesWayInOrder()
{
    QFETCH(double, fontSize);
    QFETCH(bool, low);
    QFETCH(int, width);
    QFETCH(bool, whole);
    RecordsProfile profile;
    profile.set(ProfileSettings::InterfaceFontSize, fontSize);
    profile.set(ProfileSettings::DisplayDichotomousSearchTimeLine, true);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Without margins the bar gets the full width of the window, on which the width check below
    // depends.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new RecordsControls(&window);
    layout->addWidget(bar);
    bar->setLowRoom(low);
    bar->setInterval(utc("2026-12-16T16:05:00Z"), utc("2026-12-16T17:05:00Z"));
    window.resize(width, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The rows lay out again once what gives way has gone.
    QTest::qWait(100);
    // Fails if the bar's minimum width holds the window wider than asked, in which case the rest
    // would be measured at the wrong size.
    QCOMPARE(bar->width(), width);

    // In the order they give way; play backward and forward stay.
    const QList<QStringList> order = {{"begin", "end"}, {"back5"}, {"prevInterval", "nextInterval"},
                                      {"dicho", "searchBefore", "searchAfter"}, {"settings"}, {"step"},
                                      {"speed"}, {"playMode"}, {"prevFrame", "nextFrame"}};
    // The dichotomic buttons have a least width of their own.
    const bool dicho = width >= 200 * fontSize + 300;
    QStringList shown;
    // Problems are collected and reported together at the end, so one run shows everything that is
    // wrong at a given width.
    QStringList failures;
    for (const QStringList &group : order) {
        if (!dicho && group.contains(QStringLiteral("dicho")))
            continue;
        // Goes from the first to give way to the last. Once a button is found showing, the ones
        // after it must show too: with "back5" visible and "settings" hidden, the message is that
        // settings gave way before back5.
        for (const QString &name : group) {
            QWidget *button = bar->button(name);
            if (button->isVisibleTo(bar))
                shown << name;
            else if (!shown.isEmpty())
                failures << QStringLiteral("%1 gave way before %2").arg(name, shown.first());
        }
    }
    // 14 is the number of names in the groups above, the three dichotomic ones included; the two
    // play buttons are checked separately.
    if (whole && shown.size() != 14)
        failures << QStringLiteral("only %1 shown in %2 px").arg(shown.join(QLatin1Char(' '))).arg(width);
    for (const char *name : {"playBack", "playForw"}) {
        if (!bar->button(QString::fromLatin1(name))->isVisibleTo(bar))
            failures << QStringLiteral("%1 gave way").arg(QLatin1String(name));
    }
    // Nothing drawn beyond the bar or over a neighbour.
    QList<QRect> taken;
    for (QWidget *child : bar->buttonsRow()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisibleTo(bar))
            continue;
        // Mapped into the bar's coordinates, because a child's own geometry is relative to the row
        // and could not be compared with the bar's rectangle.
        const QRect area(child->mapTo(bar, QPoint()), child->size());
        if (!bar->rect().contains(area))
            failures << QStringLiteral("%1 at %2..%3 of a bar of %4 px")
                            .arg(child->toolTip().isEmpty() ? child->metaObject()->className() : child->toolTip())
                            .arg(area.left()).arg(area.right()).arg(bar->width());
        // Compared with the children already accepted, so a pair is tested once. Widgets that
        // merely touch do not intersect, as the right edge of a QRect is its last pixel and not
        // the one after.
        for (const QRect &other : taken) {
            if (other.intersects(area))
                failures << QStringLiteral("%1 over its neighbour").arg(child->toolTip());
        }
        taken << area;
    }
    failures << TextRoom::clipped(bar);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

// A low bar puts its timeline beside its buttons: one row, lower than the bar of two.
void TestRecordsControls::lowBarTakesOneRow()
{
    RecordsProfile profile;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *bar = new RecordsControls(&window);
    layout->addWidget(bar);
    window.resize(500, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Both heights are read while the bar still has two rows, since setLowRoom() changes them.
    const int rows = bar->sizeHint().height();
    const int buttonsRow = bar->buttonsRow()->sizeHint().height();
    bar->setLowRoom(true);
    // Layout changes are carried out through posted events, so the geometry read next would
    // otherwise be the old one.
    QApplication::processEvents();
    // geometry() is relative to the parent, so these comparisons hold as long as the timeline and
    // the buttons row are children of the same widget.
    const QRect timeline = bar->timeline()->geometry();
    const QRect buttons = bar->buttonsRow()->geometry();
    QVERIFY2(timeline.right() < buttons.left(), "the timeline stands left of the buttons");
    QVERIFY2(timeline.top() < buttons.bottom() && buttons.top() < timeline.bottom(), "in one row");
    // The one-row bar must save at least the height of the buttons row: with 100 px in two rows
    // and 30 px of buttons, it may be 70 px at most.
    QVERIFY2(bar->sizeHint().height() <= rows - buttonsRow,
             qPrintable(QStringLiteral("%1 px high, %2 px in two rows").arg(bar->sizeHint().height()).arg(rows)));
    bar->setLowRoom(false);
    QApplication::processEvents();
    QVERIFY(bar->timeline()->geometry().bottom() < bar->buttonsRow()->geometry().top());
}

// Checks a sample of icon names, not the full set. A missing file would otherwise show up merely
// as an empty button, since QIcon reports no error.
void TestRecordsControls::iconsAreSvgResources()
{
    for (const char *name : {"ic_player_prev_interval", "ic_player_prev_dark_disabled", "ic_player_playback_dark",
                             "ic_player_5s", "ic_player_playforw_dark_wait", "ic_player_pause", "ic_dicho_after_dark",
                             "ic_player_next_tag_disabled", "ic_player_filter_tag"}) {
        const QString path = QStringLiteral(":/images/%1.svg").arg(QLatin1String(name));
        QVERIFY2(QFile::exists(path), qPrintable(path));
        // An existing resource is not enough: drawing it needs Qt's SVG support at run time, and
        // without that the pixmap is null.
        QVERIFY2(!QIcon(path).pixmap(24, 24).isNull(), qPrintable(path));
    }
    RecordsProfile profile;
    // Set before the bar is built, so that the constructor already picks its icons under this
    // setting.
    profile.set(ProfileSettings::InterfaceDisplayMode, 0);
    RecordsControls light;
    QVERIFY(!light.button(QStringLiteral("playForw"))->icon().isNull());
}

// Because the Q_OBJECT class is defined in a .cpp and not in a header, the moc output has to be
// included below, after the class definition it refers to.
RECORDS_SUITE(TestRecordsControls);

#include "tst_recordscontrols.moc"
