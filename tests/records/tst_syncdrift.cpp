// The drift of a synchronized cell's player from the mosaic's bar, played out on a simulated
// server player: one that shows its pictures slower or faster than the bar's clock and takes a
// moment to show the first picture of a seek stays within half a second of the bar without a
// storm of seeks, and one that can never come back (a gap it jumps over) is left alone longer
// each time.
#include "records/syncdrift.h"
#include "recordssuites.h"

#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

// 15 pictures a second, each with its report.
constexpr qint64 PictureMs = 66;

struct Run
{
    int corrections = 0;
    // Corrections sent while the one before had not shown yet.
    int inFlight = 0;
    // The largest distance to the bar of a report once the first corrections are done.
    qint64 worstAfterStart = 0;
    // From then on, how long the pictures stood further than `offBeyondMs` from the bar.
    qint64 offMs = 0;
};

struct Scenario
{
    double rate = 1.0;
    qint64 latencyMs = 300;
    int direction = 1;
    qint64 gapMs = 0;
    int seconds = 300;
    bool told = false;
    qint64 fromMs = 20000;
    qint64 lagMs = 0;
    // The first pictures of the successive seeks show after these latencies, in turn; none: all
    // after latencyMs.
    QList<qint64> swings;
    // The cell's display holds its pictures back, or shows them sooner, as the drift asks.
    bool trimmed = false;
    // The player's first picture stands this far ahead of the bar.
    qint64 aheadMs = 0;
    qint64 offBeyondMs = SyncDrift::ToleranceMs;
};

// The bar plays from a moment of the recordings at x1 in the scenario's direction for its
// seconds; the player shows its pictures at `rate` recorded ms per ms, the first picture of a
// seek `latencyMs` after it was sent (or after the next of `swings`), and jumps `gapMs` on from
// any time it is sent to. With `told`, the cell tells the drift that the player was asked to
// play with the bar, whose first picture shows `latencyMs` after the bar started; `fromMs` is
// when the worst distance starts to count. The cell's viewer shows each picture `lagMs` after
// its report came, and later still by the drift's trim when `trimmed`: the worst distance is
// that of the pictures.
Run play(const Scenario &scenario)
{
    constexpr qint64 Start = 1700000000000;
    const int direction = scenario.direction;
    SyncDrift drift;
    if (scenario.trimmed)
        drift.setTrimRange(-SyncDrift::TakeMs, SyncDrift::HoldMs);
    if (scenario.told)
        drift.started(Start, 0);
    Run run;
    qint64 origin = Start + direction * scenario.aheadMs; // recorded time of the segment's first picture
    qint64 segmentAt = scenario.latencyMs;                // when it shows
    bool pending = false;
    qint64 pendingTarget = 0;
    qint64 pendingAt = 0;
    for (qint64 now = 0; now < scenario.seconds * 1000; now += PictureMs) {
        if (pending && now >= pendingAt) {
            origin = pendingTarget + direction * scenario.gapMs;
            segmentAt = pendingAt;
            pending = false;
        }
        if (now < segmentAt)
            continue;
        const qint64 reported = origin + direction * qint64((now - segmentAt) * scenario.rate);
        const qint64 bar = Start + direction * now;
        // The display holds the picture by the trim the cell set on its report.
        // The cell's viewer measures the lag of its pictures with the trim.
        const qint64 target = drift.correction(reported, bar, direction, now, scenario.lagMs + drift.trim());
        const qint64 shown = reported - direction * (scenario.lagMs + drift.trim());
        if (now >= scenario.fromMs) {
            run.worstAfterStart = std::max(run.worstAfterStart, std::abs(shown - bar));
            run.offMs += std::abs(shown - bar) > scenario.offBeyondMs ? PictureMs : 0;
        }
        if (target >= 0) {
            const qint64 latency = scenario.swings.isEmpty() ? scenario.latencyMs
                                                              : scenario.swings.at(run.corrections % scenario.swings.size());
            ++run.corrections;
            run.inFlight += pending ? 1 : 0;
            pending = true;
            pendingTarget = target;
            pendingAt = now + latency;
        }
    }
    return run;
}

Run play(double rate, qint64 latencyMs, int direction, qint64 gapMs, int seconds, bool told = false,
         qint64 fromMs = 20000, qint64 lagMs = 0)
{
    Scenario scenario;
    scenario.rate = rate;
    scenario.latencyMs = latencyMs;
    scenario.direction = direction;
    scenario.gapMs = gapMs;
    scenario.seconds = seconds;
    scenario.told = told;
    scenario.fromMs = fromMs;
    scenario.lagMs = lagMs;
    return play(scenario);
}

} // namespace

class TestSyncDrift : public QObject
{
    Q_OBJECT

private slots:
    void staysWithinHalfASecond_data();
    void staysWithinHalfASecond();
    void aCellThatCannotComeBackIsLeftAlone();
    void aSeekSettlesBeforeItIsJudged();
    void aCorrectionLeadsByWhatAStartTook_data();
    void aCorrectionLeadsByWhatAStartTook();
    void noCorrectionWhileOneIsInFlight_data();
    void noCorrectionWhileOneIsInFlight();
    void aDriftIsHeldWithFewSeeks_data();
    void aDriftIsHeldWithFewSeeks();
    void seeksThatLandOffAreHeldOntoTheBar_data();
    void seeksThatLandOffAreHeldOntoTheBar();
};

void TestSyncDrift::staysWithinHalfASecond_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<qint64>("latencyMs");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("maxCorrections");
    QTest::newRow("in step, quick seeks") << 1.0 << qint64(300) << 1 << 0;
    QTest::newRow("in step, slow first picture") << 1.0 << qint64(2500) << 1 << 3;
    QTest::newRow("3 % slow, seeks of 1.2 s") << 0.97 << qint64(1200) << 1 << 20;
    QTest::newRow("3 % fast, seeks of 0.8 s") << 1.03 << qint64(800) << 1 << 20;
    QTest::newRow("backward, 2 % slow, seeks of 1.5 s") << 0.98 << qint64(1500) << -1 << 15;
    QTest::newRow("10 % slow, seeks of 2 s") << 0.9 << qint64(2000) << 1 << 40;
}

// After the first corrections the cell stays within the tolerance, but for what it drifts
// while a correction takes to show; each correction buys a stretch of in-step play.
void TestSyncDrift::staysWithinHalfASecond()
{
    QFETCH(double, rate);
    QFETCH(qint64, latencyMs);
    QFETCH(int, direction);
    QFETCH(int, maxCorrections);
    const Run run = play(rate, latencyMs, direction, 0, 300);
    const qint64 bound = SyncDrift::ToleranceMs + qint64(std::abs(1 - rate) * latencyMs) + PictureMs;
    QVERIFY2(run.worstAfterStart <= bound,
             qPrintable(QStringLiteral("%1 ms off, %2 allowed").arg(run.worstAfterStart).arg(bound)));
    QVERIFY2(run.corrections <= maxCorrections, qPrintable(QStringLiteral("%1 corrections").arg(run.corrections)));
}

// A player that jumps 30 s on from every time it is sent to: the waits between corrections
// grow, to a few in five minutes where a seek on every report would be thousands.
void TestSyncDrift::aCellThatCannotComeBackIsLeftAlone()
{
    const Run run = play(1.0, 700, 1, 30000, 300);
    QVERIFY2(run.corrections >= 1 && run.corrections <= 15, qPrintable(QStringLiteral("%1 corrections").arg(run.corrections)));
}

// Reports that still come from before a seek showed, or from before the player was sent
// elsewhere, never bring a second seek; once the seek has shown and settled, what is left of
// the drift is judged, and the next correction leads by it.
void TestSyncDrift::aSeekSettlesBeforeItIsJudged()
{
    constexpr qint64 T = 1700000000000;
    SyncDrift drift;
    drift.settle(0);
    QCOMPARE(drift.correction(T - 3000, T, 1, 100), -1);
    QCOMPARE(drift.correction(T + 7000, T + 10000, 1, 2100), T + 10000);
    for (qint64 now = 2200; now < 3000; now += 100)
        QCOMPARE(drift.correction(T + 7000 + now - 2100, T + now + 7900, 1, now), -1);
    // The seek shows a second late: the bar stands at 11000 when its first picture, 10000, shows.
    QCOMPARE(drift.correction(T + 10000, T + 11000, 1, 3000), -1);
    QCOMPARE(drift.correction(T + 10500, T + 11500, 1, 4000), -1);
    QCOMPARE(drift.correction(T + 11600, T + 12600, 1, 5100), T + 12600 + 1000);
    QCOMPARE(drift.lead(), 1000);
}

void TestSyncDrift::aCorrectionLeadsByWhatAStartTook_data()
{
    QTest::addColumn<qint64>("latencyMs");
    QTest::addColumn<qint64>("lagMs");
    QTest::addColumn<int>("direction");
    QTest::newRow("pictures start 0.35 s late") << qint64(350) << qint64(0) << 1;
    QTest::newRow("pictures start 0.8 s late") << qint64(800) << qint64(0) << 1;
    QTest::newRow("pictures start 1.5 s late") << qint64(1500) << qint64(0) << 1;
    QTest::newRow("pictures start 3 s late") << qint64(3000) << qint64(0) << 1;
    // The viewer shows a picture a moment after its report: 0.2 s with the software display.
    QTest::newRow("0.35 s late, shown 0.2 s after the reports") << qint64(350) << qint64(200) << 1;
    QTest::newRow("1.5 s late, shown 0.45 s after the reports") << qint64(1500) << qint64(450) << 1;
    QTest::newRow("backward, 0.8 s late, shown 0.3 s after the reports") << qint64(800) << qint64(300) << -1;
}

// Told to play, a player whose pictures start late behind the bar (even within the tolerance:
// its pictures show later still), and whose seeks take as long to show, is brought onto the bar
// by its first correction: it leads by what the start took and by how far its pictures trail its
// reports, and from then on the pictures of the cell stay within a picture or two of the bar.
void TestSyncDrift::aCorrectionLeadsByWhatAStartTook()
{
    QFETCH(qint64, latencyMs);
    QFETCH(qint64, lagMs);
    QFETCH(int, direction);
    const qint64 landed = SyncDrift::SettleMs + latencyMs + SyncDrift::SettleMs;
    const Run run = play(1.0, latencyMs, direction, 0, 60, true, landed, lagMs);
    QVERIFY2(run.worstAfterStart <= 2 * PictureMs,
             qPrintable(QStringLiteral("%1 ms off after the first correction").arg(run.worstAfterStart)));
    QCOMPARE(run.corrections, 1);
}

void TestSyncDrift::noCorrectionWhileOneIsInFlight_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<qint64>("latencyMs");
    QTest::newRow("10 % slow, seeks of 6 s") << 0.9 << qint64(6000);
    QTest::newRow("20 % slow, seeks of 8 s") << 0.8 << qint64(8000);
}

// On a busy machine a seek takes longer to show than the drift takes to grow: while one is on its
// way, and the old pictures still play, no second one is sent, which would start the wait again
// before the first could show.
void TestSyncDrift::noCorrectionWhileOneIsInFlight()
{
    QFETCH(double, rate);
    QFETCH(qint64, latencyMs);
    const Run run = play(rate, latencyMs, 1, 0, 300, true);
    QVERIFY(run.corrections > 0);
    QCOMPARE(run.inFlight, 0);
}

void TestSyncDrift::aDriftIsHeldWithFewSeeks_data()
{
    QTest::addColumn<qint64>("aheadMs");
    QTest::addColumn<int>("direction");
    QTest::addColumn<qint64>("worstMs");
    QTest::addColumn<int>("corrections");
    QTest::newRow("1.2 s ahead") << qint64(1200) << 1 << qint64(0) << 0;
    QTest::newRow("0.3 s ahead, backward") << qint64(300) << -1 << qint64(0) << 0;
    QTest::newRow("0.12 s behind") << qint64(-120) << 1 << qint64(0) << 0;
    // The display shows its pictures at most TakeMs sooner: the rest stays within the tolerance.
    QTest::newRow("0.35 s behind") << qint64(-350) << 1 << qint64(350 - SyncDrift::TakeMs) << 0;
    // Further behind, a seek aimed ahead brings it, and the display holds it on the bar.
    QTest::newRow("0.45 s behind") << qint64(-450) << 1 << qint64(0) << 1;
    QTest::newRow("2 s ahead") << qint64(2000) << 1 << qint64(0) << 1;
}

// A player that stands off the bar by less than the display can hold its pictures back (or
// bring them sooner) is held onto the bar by the display alone: no seek stops its pictures. One
// further off is sent once, and held from there.
void TestSyncDrift::aDriftIsHeldWithFewSeeks()
{
    QFETCH(qint64, aheadMs);
    QFETCH(int, direction);
    QFETCH(qint64, worstMs);
    QFETCH(int, corrections);
    Scenario scenario;
    scenario.latencyMs = 0;
    scenario.aheadMs = aheadMs;
    scenario.direction = direction;
    scenario.trimmed = true;
    scenario.seconds = 60;
    // Once the trim has shown and a seek, if any, has landed.
    scenario.fromMs = SyncDrift::TrimSettleMs + 2000;
    const Run run = play(scenario);
    QCOMPARE(run.corrections, corrections);
    QVERIFY2(run.worstAfterStart <= worstMs + PictureMs,
             qPrintable(QStringLiteral("%1 ms off, %2 allowed").arg(run.worstAfterStart).arg(worstMs + PictureMs)));
}

void TestSyncDrift::seeksThatLandOffAreHeldOntoTheBar_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("direction");
    QTest::addColumn<qint64>("startMs");
    QTest::addColumn<QList<qint64>>("swings");
    const QList<qint64> busy{600, 2600, 900, 1800, 700, 2400, 1100};
    QTest::newRow("in step, seeks of 0.6 to 2.6 s") << 1.0 << 1 << qint64(1500) << busy;
    QTest::newRow("3 % slow, seeks of 0.6 to 2.6 s") << 0.97 << 1 << qint64(1500) << busy;
    QTest::newRow("2 % fast, backward, seeks of 0.6 to 2.6 s") << 1.02 << -1 << qint64(900) << busy;
}

// On a busy machine a seek shows after 0.6 to 2.6 s, so a correction lands up to a second or two
// off where it aimed: it aims ahead, by the middle of what the last restarts needed, and the
// display holds the pictures of a cell that landed ahead onto the bar (or shows those of one a
// little behind sooner), so that the cell's pictures stay within half a second of the bar but for
// a landing after a latency it had not met yet. Without the display's trim the cells of these
// runs stood off for 15 to 135 s of the five minutes.
void TestSyncDrift::seeksThatLandOffAreHeldOntoTheBar()
{
    QFETCH(double, rate);
    QFETCH(int, direction);
    QFETCH(qint64, startMs);
    QFETCH(QList<qint64>, swings);
    Scenario scenario;
    scenario.rate = rate;
    scenario.direction = direction;
    scenario.latencyMs = startMs;
    scenario.swings = swings;
    scenario.told = true;
    scenario.trimmed = true;
    scenario.fromMs = startMs + SyncDrift::SettleMs + swings.first() + SyncDrift::TrimStepMs;
    // What the cell drifts while the correction that brings it back is on its way.
    scenario.offBeyondMs = SyncDrift::ToleranceMs + qint64(std::abs(1 - rate) * *std::max_element(swings.cbegin(), swings.cend())) + PictureMs;
    const Run run = play(scenario);
    // A seek that first meets a longer or shorter latency than those seen lands off, for as long
    // as it settles and the next one takes to show.
    QVERIFY2(run.offMs <= SyncDrift::SettleMs + 2 * *std::max_element(swings.cbegin(), swings.cend()),
             qPrintable(QStringLiteral("%1 ms off the bar, %2 ms at worst, after %3 corrections").arg(run.offMs).arg(run.worstAfterStart).arg(run.corrections)));
    QVERIFY2(run.corrections <= 10, qPrintable(QStringLiteral("%1 corrections").arg(run.corrections)));
}

RECORDS_SUITE(TestSyncDrift);
#include "tst_syncdrift.moc"
