/*
 * Exercises the timeline widget through synthetic mouse, wheel and key events as well as direct
 * calls, and checks its interval, cursor, signals and painted pixels. Most tests start from a
 * shown strip, where a pixel stands for the span divided by the width: 3.6 s by default, so
 * expected times follow from x positions. Accepted intervals go into a history that the timeline
 * can step back through, and the interval it was built with is the first entry. Bars turn stale
 * when the interval changes and fresh when a new bar is set. Several tests depend on that state.
 */
#include "records/timeline.h"
#include "recordsprofile.h"
#include "recordssuites.h"

#include <QMenu>
#include <QPointer>
#include <QVariantAnimation>
#include <QtTest>

namespace {

// Fixed and in UTC, so the expected times don't shift with the local time zone or daylight saving.
const QDateTime marchTenOClock = QDateTime(QDate(2024, 3, 14), QTime(10, 0), Qt::UTC);

// The painting tests compare pixels with these colours exactly, so a change to the timeline's
// colours has to be repeated here.
const QColor regularColour(0x7E, 0xD3, 0x21);
const QColor indexColour(0x00, 0xB7, 0xFF);
const QColor fullMarkColour(0xFF, 0x90, 0x00);
const QColor barsAreaColour(0x36, 0x36, 0x36);
const QColor marksColour(0x99, 0x00, 0xFF);

// A shown timeline of a fixed size over [10:00, 10:00 + span] with the cursor at cursorSecs.
struct Strip
{
    // By default an hour lies on 1000 px, 3.6 s to a pixel, with the cursor at 1800 s, which is x
    // = 500. Tests that press elsewhere rely on missing the cursor's grip there.
    explicit Strip(qint64 spanSecs = 3600, qint64 cursorSecs = 1800, int width = 1000)
    {
        timeline.resize(width, 100);
        timeline.setInterval(marchTenOClock, marchTenOClock.addSecs(spanSecs));
        timeline.setCursorTime(marchTenOClock.addSecs(cursorSecs));
        timeline.show();
        QVERIFY(QTest::qWaitForWindowExposed(&timeline));
        // The cursor's grip is placed by painting.
        timeline.grab();
    }

    QDateTime at(qint64 secs) const { return marchTenOClock.addSecs(secs); }

    // Declared before the timeline so that it is constructed first and destroyed last.
    RecordsProfile profile;
    Timeline timeline;
};

// Sends one vertical wheel step; a delta of 120 is a notch of an ordinary wheel. The event is
// delivered before the function returns, so a caller can step the zoom animation straight away.
void wheel(QWidget *widget, int delta, const QPoint &pos = QPoint(10, 50))
{
    QWheelEvent event(QPointF(pos), QPointF(widget->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Runs the context menu with a right click and reads the enabled state of its three actions.
QList<bool> menuState(Timeline &timeline)
{
    QList<bool> state;
    // Armed before the click, because the menu runs its own event loop inside the click and
    // nothing after it executes until the menu closes. The list is in menu order: the first entry
    // is enabled by a selection, the second by a history to go back to, but not while something is
    // selected.
    QTimer::singleShot(50, [&state] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // With no menu open the list stays empty and fails the comparison with three expected
        // values.
        if (!menu)
            return;
        for (QAction *action : menu->actions())
            state << action->isEnabled();
        menu->close();
    });
    QTest::mouseClick(&timeline, Qt::RightButton, Qt::NoModifier, QPoint(300, 50));
    return state;
}

} // namespace

// The records timeline's interval rules, its mouse and wheel handling and its painting.
class TestTimeline : public QObject
{
    Q_OBJECT

private slots:
    void intervalRules_data();
    void intervalRules();
    void historyIsBounded();
    void backConsumesThePair();
    void clickMovesTheCursor_data();
    void clickMovesTheCursor();
    void dragTheCursorHoldsThePlayer();
    void panSignalsOnceAtRelease();
    void panUnderASecondMovesOnlyTheDrawing();
    void wheelZoomsAroundTheCursor_data();
    void wheelZoomsAroundTheCursor();
    void wheelEndsOnItsTarget_data();
    void wheelEndsOnItsTarget();
    void wheelOnLongIntervals();
    void wheelIgnoredInModes2And6();
    void tripleIsBounded();
    void contextMenuAndSelection();
    void menuOutlivedByTheTimeline();
    void displayModes_data();
    void displayModes();
    void utcSwitchLetsTheSameIntervalThrough();
    void pointerLeavesWithTheMouse();
    void noWidthNoDivision();
    void barRunsAndStrips();
    void staleBarsFadeUntilNewOnes();
    void marksAndPointer();
};

void TestTimeline::intervalRules_data()
{
    // The moves are milliseconds added to the strip's begin at 10:00 and its end at 11:00.
    QTest::addColumn<qint64>("beginMove");
    QTest::addColumn<qint64>("endMove");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("recorded");

    // Ignored as too small a change: neither end moves by a full second.
    QTest::newRow("both under a second") << qint64(999) << qint64(-999) << false << false;
    QTest::newRow("exactly a second: applied, not kept") << qint64(1000) << qint64(1000) << true << false;
    QTest::newRow("more than a second") << qint64(1001) << qint64(0) << true << true;
    // The end moves to 10:00:00.999, which leaves 999 ms, one short of the minimum. The next row
    // leaves exactly 1000 ms and passes.
    QTest::newRow("shorter than a second") << qint64(0) << qint64(-3599001) << false << false;
    QTest::newRow("exactly one second long") << qint64(0) << qint64(-3599000) << true << true;
    QTest::newRow("end before begin") << qint64(7200000) << qint64(0) << false << false;
    // The begin goes back by the whole maximum while the hour stays, so the span is an hour too
    // long.
    QTest::newRow("longer than the maximum") << -Timeline::MaximumSpanMs << qint64(0) << false << false;
}

void TestTimeline::intervalRules()
{
    QFETCH(qint64, beginMove);
    QFETCH(qint64, endMove);
    QFETCH(bool, accepted);
    QFETCH(bool, recorded);

    Strip strip;
    Timeline &timeline = strip.timeline;
    QSignalSpy userChanges(&timeline, &Timeline::intervalChangedByUser);
    const QDateTime begin = marchTenOClock.addMSecs(beginMove);
    const QDateTime end = strip.at(3600).addMSecs(endMove);
    timeline.setInterval(begin, end);

    QCOMPARE(timeline.begTime(), accepted ? begin : marchTenOClock);
    QCOMPARE(timeline.endTime(), accepted ? end : strip.at(3600));
    // An interval set by the program is not reported as the user's.
    QVERIFY(userChanges.isEmpty());
    // The cursor was at 1800 s. In the row that leaves one second it would lie outside, so it has
    // to be pulled into the new interval.
    QVERIFY(timeline.cursorTime() >= timeline.begTime() && timeline.cursorTime() <= timeline.endTime());

    // Going back returns to the first interval only when the change was kept (otherwise to the
    // one the timeline was built with).
    timeline.backToPreviousInterval();
    QCOMPARE(timeline.begTime() == marchTenOClock, recorded);
}

void TestTimeline::historyIsBounded()
{
    Strip strip;
    Timeline &timeline = strip.timeline;
    // The calls put the intervals beginning at 0, 10, ... 1000 s into the history, on top of the
    // one from construction. The newest hundred begin at 10 to 1000 s, so a hundred steps back end
    // at 10 s.
    for (int i = 1; i <= 101; ++i)
        timeline.setInterval(strip.at(i * 10), strip.at(3600 + i * 10));
    for (int i = 0; i < 100; ++i)
        timeline.backToPreviousInterval();
    // The oldest of the 101 earlier intervals was dropped.
    QCOMPARE(timeline.begTime(), strip.at(10));
    // On an empty history going back does nothing, and the menu's second entry is disabled.
    timeline.backToPreviousInterval();
    QCOMPARE(timeline.begTime(), strip.at(10));
    QCOMPARE(menuState(timeline), (QList<bool>{false, false, true}));
}

void TestTimeline::backConsumesThePair()
{
    Strip strip;
    Timeline &timeline = strip.timeline;
    QSignalSpy userChanges(&timeline, &Timeline::intervalChangedByUser);
    timeline.setInterval(strip.at(600), strip.at(4200));
    timeline.setInterval(strip.at(1200), strip.at(4800));
    timeline.backToPreviousInterval();
    QCOMPARE(timeline.begTime(), strip.at(600));
    // The second step reaches 10:00 and not the interval at 1200 s that was left before: going
    // back records nothing, so two steps don't swing between the same two intervals.
    timeline.backToPreviousInterval();
    QCOMPARE(timeline.begTime(), marchTenOClock);
    // Going back counts as the user's change, one signal for each step; the two setInterval()
    // calls add none.
    QCOMPARE(userChanges.size(), 2);
}

void TestTimeline::clickMovesTheCursor_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<qint64>("cursorSecs");

    // 250 px at 3.6 s each are 900 s. A press beyond the widget's 1000 px is held at the end of
    // the interval, 3600 s.
    QTest::newRow("inside") << 250 << qint64(900);
    QTest::newRow("beyond the end") << 1200 << qint64(3600);
}

void TestTimeline::clickMovesTheCursor()
{
    QFETCH(int, x);
    QFETCH(qint64, cursorSecs);

    Strip strip;
    QSignalSpy moves(&strip.timeline, &Timeline::cursorMovedByUser);
    QTest::mouseClick(&strip.timeline, Qt::LeftButton, Qt::NoModifier, QPoint(x, 50));
    QCOMPARE(strip.timeline.cursorTime(), strip.at(cursorSecs));
    // Press and release together give one signal.
    QCOMPARE(moves.size(), 1);
    QCOMPARE(moves.first().first().toDateTime(), strip.at(cursorSecs));

    // A compact timeline ignores presses.
    strip.timeline.setDisplayMode(2);
    QTest::mouseClick(&strip.timeline, Qt::LeftButton, Qt::NoModifier, QPoint(100, 20));
    QCOMPARE(strip.timeline.cursorTime(), strip.at(cursorSecs));
    QCOMPARE(moves.size(), 1);
}

void TestTimeline::dragTheCursorHoldsThePlayer()
{
    Strip strip;
    Timeline &timeline = strip.timeline;
    QSignalSpy pointer(&timeline, &Timeline::pointerMovedByUser);
    QSignalSpy moves(&timeline, &Timeline::cursorMovedByUser);

    QTest::mouseMove(&timeline, QPoint(500, 50));
    QCOMPARE(timeline.cursor().shape(), Qt::OpenHandCursor);
    QVERIFY(!pointer.isEmpty());
    // Over the cursor's grip no time is pointed at, and the signal says so with an invalid time.
    QVERIFY(!pointer.last().first().toDateTime().isValid());

    QTest::mousePress(&timeline, Qt::LeftButton, Qt::NoModifier, QPoint(500, 50));
    QCOMPARE(timeline.cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseMove(&timeline, QPoint(600, 50));
    // 600 px at 3.6 s each are 2160 s.
    QCOMPARE(timeline.cursorTime(), strip.at(2160));
    QCOMPARE(moves.size(), 1);
    // The player's position during the drag waits for the release.
    timeline.setCursorTime(strip.at(2700));
    QCOMPARE(timeline.cursorTime(), strip.at(2160));
    QTest::mouseRelease(&timeline, Qt::LeftButton, Qt::NoModifier, QPoint(600, 50));
    QCOMPARE(timeline.cursorTime(), strip.at(2700));
    // Applying the held position at release is not the user's move, so the count stays at one.
    QCOMPARE(moves.size(), 1);
    // The cursor has jumped to 2700 s, x = 750, away from the mouse at 600, so the hand gives way
    // to the arrow.
    QCOMPARE(timeline.cursor().shape(), Qt::ArrowCursor);
}

void TestTimeline::panSignalsOnceAtRelease()
{
    // A day on 1000 px is 86.4 s to a pixel, so dragging 50 px to the left moves the interval 4320
    // s later. The cursor at 1800 s lies near x = 21, well away from the press at 200.
    Strip strip(86400);
    Timeline &timeline = strip.timeline;
    PlayerBar bar(4);
    bar.update(0, "QQQQ");
    timeline.setBar(0, bar);
    QSignalSpy moving(&timeline, &Timeline::timeLineIsMoving);
    QSignalSpy changes(&timeline, &Timeline::intervalChangedByUser);

    QTest::mousePress(&timeline, Qt::LeftButton, Qt::NoModifier, QPoint(200, 50));
    QTest::mouseMove(&timeline, QPoint(150, 50));
    QCOMPARE(timeline.begTime(), strip.at(4320));
    QCOMPARE(timeline.endTime(), strip.at(86400 + 4320));
    QCOMPARE(moving.size(), 1);
    QCOMPARE(changes.size(), 0);
    // During the drag the bar keeps its old letters and is drawn shifted by the pan offset; the
    // bars are marked stale but not yet emptied.
    QVERIFY(timeline.barsStale());
    QCOMPARE(timeline.panOffset(), -50);
    QCOMPARE(timeline.bar(0).letters(), QByteArray("QQQQ"));

    QTest::mouseRelease(&timeline, Qt::LeftButton, Qt::NoModifier, QPoint(150, 50));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().at(0).toDateTime(), strip.at(4320));
    // The operator's change empties the bars before anyone else hears of it.
    QCOMPARE(timeline.bar(0).letters(), QByteArray("AAAA"));
    // A pan does not move the cursor by itself.
    QCOMPARE(timeline.cursorTime(), strip.at(4320));
}

void TestTimeline::panUnderASecondMovesOnlyTheDrawing()
{
    Strip strip(60, 30);
    Timeline &timeline = strip.timeline;
    timeline.grab();
    const QList<ScaleEntry> ticks = timeline.ticks();
    QVERIFY(!ticks.isEmpty());
    QSignalSpy changes(&timeline, &Timeline::intervalChangedByUser);

    // 60 s on 1000 px: 10 px are 600 ms.
    QTest::mousePress(&timeline, Qt::LeftButton, Qt::NoModifier, QPoint(700, 50));
    QTest::mouseMove(&timeline, QPoint(690, 50));
    // 600 ms is under the second that setInterval() asks for, so the interval stays while ticks
    // and offset follow the mouse.
    QCOMPARE(timeline.begTime(), marchTenOClock);
    QCOMPARE(timeline.panOffset(), -10);
    QCOMPARE(timeline.ticks().first().x, ticks.first().x - 10);
    QTest::mouseRelease(&timeline, Qt::LeftButton, Qt::NoModifier, QPoint(690, 50));
    // The release still reports a change, though the interval is the same as before.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(timeline.begTime(), marchTenOClock);
}

void TestTimeline::wheelZoomsAroundTheCursor_data()
{
    QTest::addColumn<qint64>("span");
    QTest::addColumn<qint64>("cursorSecs");
    QTest::addColumn<int>("delta");
    QTest::addColumn<qint64>("beginMs");
    QTest::addColumn<qint64>("endMs");

    // A notch forward takes away a tenth, 360 s, divided by the cursor's place: a quarter of it,
    // 90 s, before the cursor and 270 s after it, which gives 90 s to 3330 s. Backward adds the
    // same shares outside.
    QTest::newRow("forward at a quarter") << qint64(3600) << qint64(900) << 120 << qint64(90000) << qint64(3330000);
    QTest::newRow("backward at a quarter") << qint64(3600) << qint64(900) << -120 << qint64(-90000) << qint64(3870000);
    // On a short interval the nearer end moves a full second, the other in proportion.
    QTest::newRow("forward on 30 s") << qint64(30) << qint64(3) << 120 << qint64(1000) << qint64(21000);
    // With the cursor on an end only the other end moves, by a second at least.
    QTest::newRow("forward on 5 s, cursor at the start") << qint64(5) << qint64(0) << 120 << qint64(0) << qint64(4000);
}

void TestTimeline::wheelZoomsAroundTheCursor()
{
    QFETCH(qint64, span);
    QFETCH(qint64, cursorSecs);
    QFETCH(int, delta);
    QFETCH(qint64, beginMs);
    QFETCH(qint64, endMs);

    Strip strip(span, cursorSecs);
    QSignalSpy changes(&strip.timeline, &Timeline::intervalChangedByUser);
    QSignalSpy pointer(&strip.timeline, &Timeline::pointerMovedByUser);
    wheel(&strip.timeline, delta);
    // Both ends: with the cursor on an end, that end stands where it was from the start.
    QTRY_COMPARE_WITH_TIMEOUT(strip.timeline.begTime(), marchTenOClock.addMSecs(beginMs), 2000);
    QTRY_COMPARE_WITH_TIMEOUT(strip.timeline.endTime(), marchTenOClock.addMSecs(endMs), 2000);
    // Waits on after the target is reached, to catch a late animation step that would carry the
    // interval past it.
    QTest::qWait(300);
    QCOMPARE(strip.timeline.begTime(), marchTenOClock.addMSecs(beginMs));
    QCOMPARE(strip.timeline.endTime(), marchTenOClock.addMSecs(endMs));
    QVERIFY(!changes.isEmpty());
    QCOMPARE(changes.last().at(1).toDateTime(), marchTenOClock.addMSecs(endMs));
    QVERIFY(!pointer.isEmpty());
    // Zooming changes the time under the mouse, so the pointer is withdrawn.
    QVERIFY(!pointer.last().first().toDateTime().isValid());
}

void TestTimeline::wheelEndsOnItsTarget_data()
{
    QTest::addColumn<QList<int>>("ticks");
    QTest::addColumn<qint64>("span");
    QTest::addColumn<qint64>("cursorSecs");
    QTest::addColumn<qint64>("beginMs");
    QTest::addColumn<qint64>("endMs");

    // A tenth of an hour with the cursor in the middle is 180 s on each side. The ticks are
    // milliseconds into the animation, which ends at 250.
    QTest::newRow("one late tick") << QList<int>{250} << qint64(3600) << qint64(1800) << qint64(180000)
                                   << qint64(3420000);
    QTest::newRow("steady ticks") << QList<int>{16, 80, 160, 240, 250} << qint64(3600) << qint64(1800)
                                  << qint64(180000) << qint64(3420000);
    // The step before the last lands less than a second short of the target on both ends.
    QTest::newRow("a tick just before the end") << QList<int>{100, 249, 250} << qint64(3600) << qint64(1800)
                                                << qint64(180000) << qint64(3420000);
    // A tenth is 6 s, split into 1.5 s and 4.5 s. The step from 249 to 250 is far below a second,
    // which setInterval() would ignore as in intervalRules, yet the zoom has to end exactly on its
    // target.
    QTest::newRow("just before the end, a minute, cursor at a quarter")
        << QList<int>{100, 249, 250} << qint64(60) << qint64(15) << qint64(1500) << qint64(55500);
    QTest::newRow("short interval") << QList<int>{120, 249, 250} << qint64(30) << qint64(3) << qint64(1000)
                                    << qint64(21000);
}

void TestTimeline::wheelEndsOnItsTarget()
{
    QFETCH(QList<int>, ticks);
    QFETCH(qint64, span);
    QFETCH(qint64, cursorSecs);
    QFETCH(qint64, beginMs);
    QFETCH(qint64, endMs);

    Strip strip(span, cursorSecs);
    wheel(&strip.timeline, 120);
    // The wheel's animation stepped by hand: its ticks land where the row puts them, not where a
    // busy machine lets them.
    auto *animation = strip.timeline.findChild<QVariantAnimation *>();
    QVERIFY(animation);
    // setCurrentTime() delivers each value at once and no event loop runs in between, so the real
    // clock adds no steps of its own and the result can be compared without waiting.
    for (int tick : ticks)
        animation->setCurrentTime(tick);
    QCOMPARE(strip.timeline.begTime(), marchTenOClock.addMSecs(beginMs));
    QCOMPARE(strip.timeline.endTime(), marchTenOClock.addMSecs(endMs));
}

void TestTimeline::wheelOnLongIntervals()
{
    // A tenth of 1000 days is more than a 32-bit millisecond count holds.
    Strip strip(1000LL * 86400, 500LL * 86400);
    wheel(&strip.timeline, 120);
    QTRY_COMPARE_WITH_TIMEOUT(strip.timeline.spanSeconds(), 900LL * 86400, 2000);
    QCOMPARE(strip.timeline.begTime(), strip.at(50LL * 86400));
    wheel(&strip.timeline, -120);
    // A notch back adds a tenth of the present 900 days, which gives 990 and not the former 1000.
    QTRY_COMPARE_WITH_TIMEOUT(strip.timeline.spanSeconds(), 990LL * 86400, 2000);
}

void TestTimeline::wheelIgnoredInModes2And6()
{
    for (int mode : {2, 6}) {
        Strip strip;
        strip.timeline.setDisplayMode(mode);
        wheel(&strip.timeline, 120);
        // Longer than the 250 ms animation, so a zoom that had started would have shown by now.
        QTest::qWait(350);
        QCOMPARE(strip.timeline.begTime(), marchTenOClock);
        QCOMPARE(strip.timeline.endTime(), strip.at(3600));
    }
}

void TestTimeline::tripleIsBounded()
{
    Strip strip(30 * 86400, 0);
    QSignalSpy changes(&strip.timeline, &Timeline::intervalChangedByUser);
    strip.timeline.tripleInterval();
    // The span is added once on each side: 30 days before the old begin and 30 after the old end.
    QCOMPARE(strip.timeline.begTime(), strip.at(-30 * 86400));
    QCOMPARE(strip.timeline.endTime(), strip.at(60 * 86400));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(strip.timeline.cursorTime(), marchTenOClock);

    // Forty triplings multiply the span by more than a 64-bit count can hold, so the limit has to
    // stop them long before that.
    for (int i = 0; i < 40; ++i)
        strip.timeline.tripleInterval();
    QVERIFY(strip.timeline.spanMsecs() <= Timeline::MaximumSpanMs);
    // The span has grown as far as tripling can take it: it is within the maximum, but one more
    // step would pass it.
    QVERIFY(strip.timeline.spanMsecs() * 3 > Timeline::MaximumSpanMs);
    QVERIFY(strip.timeline.begTime().isValid() && strip.timeline.endTime().isValid());
}

void TestTimeline::contextMenuAndSelection()
{
    Strip strip;
    Timeline &timeline = strip.timeline;
    // The interval the timeline was built with is in the history.
    QCOMPARE(menuState(timeline), (QList<bool>{false, true, true}));

    // Shift with the pointer on the strip selects from the cursor to the pointer.
    QTest::mouseMove(&timeline, QPoint(700, 50));
    QVERIFY(timeline.pointerTime().isValid());
    // A Shift press reports Shift among its modifiers.
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QCOMPARE(shift.modifiers(), Qt::ShiftModifier);
    timeline.handleShiftPress(&shift);
    // The cursor at 1800 s is x = 500 and the pointer is at 700, hence a selection 200 px wide.
    QCOMPARE(timeline.selection().left(), 500);
    QCOMPARE(timeline.selection().width(), 200);
    // A selection enables the first entry and disables going back, although the history still has
    // an interval.
    QCOMPARE(menuState(timeline), (QList<bool>{true, false, true}));

    QSignalSpy changes(&timeline, &Timeline::intervalChangedByUser);
    timeline.zoomToSelection();
    // 500 px and 700 px at 3.6 s each are 1800 s and 2520 s. Zooming also uses up the selection.
    QCOMPARE(timeline.begTime(), strip.at(1800));
    QCOMPARE(timeline.endTime(), strip.at(2520));
    QCOMPARE(changes.size(), 1);
    QVERIFY(!timeline.selection().isValid());
}

// The cell may be replaced while the context menu is open (a mosaic changing level): nothing of
// the timeline is touched after the menu.
void TestTimeline::menuOutlivedByTheTimeline()
{
    RecordsProfile profile;
    // On the heap and not in a Strip, because it has to be deleted in the middle of the test; the
    // QPointer turns null when that happens.
    QPointer<Timeline> timeline(new Timeline);
    timeline->resize(1000, 100);
    timeline->setInterval(marchTenOClock, marchTenOClock.addSecs(3600));
    timeline->show();
    QVERIFY(QTest::qWaitForWindowExposed(timeline.data()));
    bool shown = false;
    QTimer::singleShot(50, [&] {
        // Records that the menu really was open when the timeline was told to go; without it the
        // test could pass with no menu at all.
        shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        timeline->deleteLater();
    });
    // The press opens the menu; its release goes elsewhere, the timeline being gone.
    QWidget elsewhere;
    QTest::mousePress(timeline.data(), Qt::RightButton, Qt::NoModifier, QPoint(300, 50));
    QTest::mouseRelease(&elsewhere, Qt::RightButton);
    QVERIFY(shown);
    QVERIFY(!timeline);
    // The focus the menu hands back a second later would land on the freed timeline.
    QTest::qWait(1200);
}

void TestTimeline::displayModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("fullSize");
    QTest::addColumn<bool>("bands");
    QTest::addColumn<bool>("cursor");
    QTest::addColumn<bool>("pointer");
    QTest::addColumn<int>("height");

    QTest::newRow("0") << 0 << true << true << true << true << 100;
    QTest::newRow("1") << 1 << true << true << true << true << 100;
    QTest::newRow("2") << 2 << false << false << true << true << 44;
    QTest::newRow("3") << 3 << true << true << true << true << 100;
    QTest::newRow("4") << 4 << false << true << false << false << 89;
    QTest::newRow("5") << 5 << true << true << false << true << 100;
    QTest::newRow("6") << 6 << false << true << true << true << 89;
}

void TestTimeline::displayModes()
{
    QFETCH(int, mode);

    // Built without a Strip, so the mode acts on a timeline in its initial state and the height
    // comes from the size hint, not from a resize.
    RecordsProfile profile;
    Timeline timeline;
    timeline.setDisplayMode(mode);
    QCOMPARE(timeline.displayMode(), mode);
    QTEST(timeline.isFullSize(), "fullSize");
    QTEST(timeline.bandsVisible(), "bands");
    QTEST(timeline.isCursorVisible(), "cursor");
    QTEST(timeline.isPointerVisible(), "pointer");
    QTEST(timeline.sizeHint().height(), "height");

    // The sizes follow the interface font scale.
    profile.set(ProfileSettings::InterfaceFontSize, 1.5);
    if (mode == 0)
        QCOMPARE(timeline.sizeHint().height(), 15 + 30 + 37 + 54 + 4);
}

void TestTimeline::utcSwitchLetsTheSameIntervalThrough()
{
    Strip strip;
    Timeline &timeline = strip.timeline;
    timeline.setBar(0, PlayerBar(10));
    // The same interval again is ignored, so the bar just set stays fresh.
    timeline.setInterval(marchTenOClock, strip.at(3600));
    QVERIFY(!timeline.barsStale());
    // After a switch to UTC the same interval has to pass once more and make the bars stale, since
    // they need fetching anew.
    timeline.setUtc(true);
    timeline.setInterval(marchTenOClock, strip.at(3600));
    QVERIFY(timeline.barsStale());

    timeline.setBar(0, PlayerBar(10));
    // UTC is already on, so this changes nothing and the repeated interval is ignored again.
    timeline.setUtc(true);
    timeline.setInterval(marchTenOClock, strip.at(3600));
    QVERIFY(!timeline.barsStale());
}

void TestTimeline::pointerLeavesWithTheMouse()
{
    Strip strip;
    QSignalSpy pointer(&strip.timeline, &Timeline::pointerMovedByUser);
    // The system's cursor is placed along with the synthetic event, because the timeline must
    // later notice it leaving. The second move goes 300 px below the strip without an event sent
    // by the test.
    QCursor::setPos(strip.timeline.mapToGlobal(QPoint(300, 50)));
    QTest::mouseMove(&strip.timeline, QPoint(300, 50));
    QVERIFY(strip.timeline.pointerTime().isValid());
    // 300 px at 3.6 s each are 1080 s.
    QCOMPARE(strip.timeline.pointerTime(), strip.at(1080));
    QCursor::setPos(strip.timeline.mapToGlobal(QPoint(300, 400)));
    QTRY_VERIFY_WITH_TIMEOUT(!strip.timeline.pointerTime().isValid(), 1000);
    QVERIFY(!pointer.last().first().toDateTime().isValid());
}

void TestTimeline::noWidthNoDivision()
{
    RecordsProfile profile;
    Timeline timeline;
    timeline.resize(0, 100);
    timeline.setInterval(marchTenOClock, marchTenOClock.addSecs(3600));
    timeline.setCursorTime(marchTenOClock.addSecs(1800));
    // Makes sure that no minimum size has widened the widget, or the conversions below would not
    // be tried at zero width.
    QCOMPARE(timeline.width(), 0);
    QCOMPARE(timeline.toMsecs(5), qint64(0));
    QCOMPARE(timeline.toPixels(5000), qint64(0));
    wheel(&timeline, 120);
    // The zoom works from the cursor's place in time and not from pixels, so a tenth still comes
    // off the hour: 3240 s.
    QTRY_COMPARE_WITH_TIMEOUT(timeline.spanSeconds(), qint64(3240), 2000);
}

void TestTimeline::barRunsAndStrips()
{
    // Eight slots of 100 px: the regular bar fills rows 81-91, its lower-case strip rows 94-97,
    // the full mark rows 88-91.
    Strip strip(3600, 1800, 800);
    Timeline &timeline = strip.timeline;
    // The cursor would be drawn at x = 400, inside the run under test, so both overlays are off
    // before pixels are read.
    timeline.setCursorVisible(false);
    timeline.setPointerVisible(false);
    PlayerBar bar(8);
    // One letter fills a slot: 'A' leaves it empty, 'Q' draws the regular bar, a lower-case 'q'
    // adds the strip below it and 'R' adds the full mark. The three upper-case Qs form one run
    // from x = 200 to 499, checked at its first and last pixel.
    bar.update(0, "AAQQQqBR");
    timeline.setBar(0, bar);

    QImage image = timeline.grab().toImage();
    QCOMPARE(image.pixelColor(150, 85), barsAreaColour);
    QCOMPARE(image.pixelColor(200, 81), regularColour);
    QCOMPARE(image.pixelColor(499, 91), regularColour);
    QCOMPARE(image.pixelColor(350, 80), barsAreaColour);
    QCOMPARE(image.pixelColor(350, 95), barsAreaColour);
    QCOMPARE(image.pixelColor(550, 95), indexColour);
    QCOMPARE(image.pixelColor(650, 85), regularColour);
    QCOMPARE(image.pixelColor(750, 83), regularColour);
    QCOMPARE(image.pixelColor(750, 90), fullMarkColour);

    timeline.setMetadataMode(true);
    image = timeline.grab().toImage();
    // In metadata mode the strip under the lower-case slot is no longer drawn.
    QCOMPARE(image.pixelColor(550, 95), barsAreaColour);

    // The index bar is drawn by level: 'P' is 15 sixteenths of 56 rows, 'B' one sixteenth.
    PlayerBar index(8);
    index.update(0, "AAAAAAPB");
    timeline.setBar(2, index);
    image = timeline.grab().toImage();
    // 15 sixteenths of 56 rows are 52.5, measured up from the bottom, so row 46 is filled and row
    // 44 shows the background. One sixteenth is 3.5 rows, so row 95 is filled and row 93 is not.
    QCOMPARE(image.pixelColor(630, 46), indexColour);
    QCOMPARE(image.pixelColor(630, 44), QColor(0x47, 0x47, 0x47));
    QCOMPARE(image.pixelColor(750, 95), indexColour);
    QCOMPARE(image.pixelColor(750, 93), barsAreaColour);
}

void TestTimeline::staleBarsFadeUntilNewOnes()
{
    Strip strip(3600, 1800, 800);
    Timeline &timeline = strip.timeline;
    timeline.setCursorVisible(false);
    PlayerBar bar(8);
    bar.update(0, "QQQQQQQQ");
    timeline.setBar(0, bar);
    QCOMPARE(timeline.grab().toImage().pixelColor(100, 85), regularColour);

    timeline.setInterval(strip.at(600), strip.at(4200));
    const QColor faded = timeline.grab().toImage().pixelColor(100, 85);
    QVERIFY(faded != regularColour);
    // The background's green is 0x47 (71) and the bar's 0xD3 (211), so a faded green has to be
    // below the middle, 141. The old bar stays visible, but nearer to the background than to its
    // own colour.
    QVERIFY(qAbs(faded.green() - 0x47) < qAbs(faded.green() - regularColour.green()));

    // Setting a bar ends the stale state, and the same letters are drawn in full colour again.
    timeline.setBar(0, bar);
    QCOMPARE(timeline.grab().toImage().pixelColor(100, 85), regularColour);
}

void TestTimeline::marksAndPointer()
{
    Strip strip(3600, 0, 1000);
    Timeline &timeline = strip.timeline;
    // A bar without slots draws no run, so the pixels between the marks keep the colour of the
    // bars' area.
    timeline.setBar(0, PlayerBar(0));
    timeline.setMarks({strip.at(1800), strip.at(2700)});
    QImage image = timeline.grab().toImage();
    // A strip under the regular bar from the first mark to the last, and a line at each mark.
    QCOMPARE(image.pixelColor(600, 95), marksColour);
    QCOMPARE(image.pixelColor(500, 85), marksColour);
    // The marks at 1800 s and 2700 s fall on x = 500 and x = 750; the line of the last one is read
    // one pixel inside, at 749.
    QCOMPARE(image.pixelColor(749, 85), marksColour);
    QCOMPARE(image.pixelColor(600, 85), barsAreaColour);

    // The pointer's label flips to the left near the right edge.
    timeline.setPointerTime(strip.at(3564));
    image = timeline.grab().toImage();
    const QColor pointerLine = image.pixelColor(990, 60);
    QVERIFY(pointerLine.red() > pointerLine.blue());
    QVERIFY(image.pixelColor(980, 5) != image.pixelColor(980, 40));
    QCOMPARE(timeline.pointerFormat(), QStringLiteral("ddd, dd/MM hh:mm:ss"));
}

RECORDS_SUITE(TestTimeline);

#include "tst_timeline.moc"
