// The pictures of a synchronized cell against the mosaic's bar, played out on a simulated server
// player and a simulated display that paints each picture at a render step once its hold has
// passed, as the viewer's display does: a cell ahead of the bar is held onto it, one further off
// than its display takes up is sent back rarely (never while a seek of it is on its way, at most
// once in ten seconds), and the distance is read on the pictures painted.
#include "records/recordscontrols.h"
#include "records/syncdrift.h"
#include "recordssuites.h"

#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <optional>

namespace {

// 25 pictures a second, painted at render steps of 16 ms.
constexpr qint64 PictureMs = 40;
constexpr qint64 RenderStepMs = 16;
// What the display holds a picture without a hold set, and at least.
constexpr qint64 InputDelayMs = 200;
constexpr qint64 MinDelayMs = 40;

struct Scenario
{
    // Recorded ms the server player shows per recorded ms of the bar.
    double rate = 1.0;
    double speed = 1.0;
    int direction = 1;
    // The first picture of the play, and of each seek, comes this long after it was sent (or
    // after the next of `swings`, in turn).
    qint64 latencyMs = 300;
    QList<qint64> swings;
    // The play's first picture stands this far ahead of the bar's time.
    qint64 aheadMs = 0;
    // A busy GUI thread: each report is handled, and each render step runs, up to this late.
    qint64 busyMs = 0;
    int seconds = 120;
    // From then on the distance of the painted pictures counts.
    qint64 fromMs = 15000;
};

struct Run
{
    int corrections = 0;
    // Corrections sent while the one before had not come yet, or within 10 s of it.
    int inFlight = 0;
    int tooSoon = 0;
    // Of the pictures painted from `fromMs` on: the largest distance to the bar, and how long
    // they stood further than the tolerance from it.
    qint64 worst = 0;
    qint64 offMs = 0;
};

struct Picture
{
    qint64 cameAt = 0;
    qint64 recorded = 0;
};

// A pseudo-random delay of up to `most` ms, the same for the same moment.
qint64 busyDelay(qint64 at, qint64 most)
{
    return most > 0 ? (at * 7919 + 13) % (most + 1) : 0;
}

Run play(const Scenario &scenario)
{
    constexpr qint64 Start = 1700000000000;
    const int direction = scenario.direction;
    // The bar's clock waits for the first picture, as the mosaic's does.
    const qint64 clockAt = std::min(scenario.latencyMs, qint64(RecordsControls::StartWaitMs));
    const auto barAt = [&](qint64 now) { return Start + direction * qint64(std::max(now - clockAt, qint64(0)) * scenario.speed); };
    SyncDrift drift;
    drift.started(0);
    Run run;
    // The segment the player shows: its first picture's recorded time, and when it comes.
    qint64 origin = Start + direction * scenario.aheadMs;
    qint64 segmentAt = scenario.latencyMs;
    bool pending = false;
    qint64 pendingTarget = 0;
    qint64 pendingAt = 0;
    qint64 lastSentAt = -1;
    std::deque<Picture> queue;
    qint64 paintedLag = -1;
    qint64 nextPicture = segmentAt;
    qint64 nextStep = 0;
    for (qint64 now = 0; now < scenario.seconds * 1000; ++now) {
        if (pending && now >= pendingAt) {
            origin = pendingTarget;
            segmentAt = nextPicture = now;
            pending = false;
        }
        if (now == nextPicture) {
            // The picture comes with its report; a busy GUI thread handles the report later.
            const qint64 recorded = origin + direction * qint64((now - segmentAt) * scenario.rate * scenario.speed);
            queue.push_back({now, recorded});
            nextPicture += PictureMs;
            const qint64 handled = now + busyDelay(now, scenario.busyMs);
            const qint64 target = drift.correction(recorded, barAt(handled), direction, scenario.speed, handled, paintedLag);
            if (target >= 0) {
                ++run.corrections;
                run.inFlight += pending ? 1 : 0;
                run.tooSoon += lastSentAt >= 0 && handled - lastSentAt < SyncDrift::SeekIntervalMs ? 1 : 0;
                lastSentAt = handled;
                const qint64 latency = scenario.swings.isEmpty() ? scenario.latencyMs
                                                                  : scenario.swings.at((run.corrections - 1) % scenario.swings.size());
                pending = true;
                pendingTarget = target;
                pendingAt = handled + latency;
            }
        }
        if (now == nextStep) {
            // A render step shows the newest picture whose hold has passed, as it stands now.
            const qint64 held = drift.hold() < 0 ? InputDelayMs : std::max(drift.hold(), MinDelayMs);
            std::optional<Picture> shown;
            while (!queue.empty() && queue.front().cameAt + held <= now) {
                shown = queue.front();
                queue.pop_front();
            }
            if (shown) {
                paintedLag = now - shown->cameAt;
                const qint64 off = std::abs(shown->recorded - barAt(now));
                if (now >= scenario.fromMs) {
                    run.worst = std::max(run.worst, off);
                    run.offMs += off > SyncDrift::ToleranceMs ? PictureMs : 0;
                }
            }
            nextStep = now + RenderStepMs + busyDelay(now, scenario.busyMs);
        }
    }
    return run;
}

} // namespace

class TestSyncDrift : public QObject
{
    Q_OBJECT

private slots:
    void picturesAreHeldOntoTheBar_data();
    void picturesAreHeldOntoTheBar();
    void aDriftIsCorrectedRarely_data();
    void aDriftIsCorrectedRarely();
    void aHeldPictureReadsAsOnTheBar();
    void aPlayerPastAGapIsLeftUntilTheBarReachesIt();
};

void TestSyncDrift::picturesAreHeldOntoTheBar_data()
{
    QTest::addColumn<qint64>("aheadMs");
    QTest::addColumn<int>("direction");
    QTest::addColumn<double>("speed");
    QTest::addColumn<qint64>("busyMs");
    QTest::addColumn<int>("corrections");
    // As a play starts when the bar's clock waited for the first pictures: early, and held.
    QTest::newRow("0.7 s ahead") << qint64(700) << 1 << 1.0 << qint64(0) << 0;
    QTest::newRow("2.5 s ahead, backward") << qint64(2500) << -1 << 1.0 << qint64(0) << 0;
    QTest::newRow("0.8 s ahead at x2") << qint64(800) << 1 << 2.0 << qint64(0) << 0;
    QTest::newRow("1 s ahead, busy GUI thread") << qint64(1000) << 1 << 1.0 << qint64(120) << 0;
    // A little behind: the display shows its pictures as soon as it can, and that is near enough.
    QTest::newRow("0.2 s behind") << qint64(-200) << 1 << 1.0 << qint64(0) << 0;
    // Further off than the display takes up: sent once, and held from there.
    QTest::newRow("1 s behind") << qint64(-1000) << 1 << 1.0 << qint64(0) << 1;
    QTest::newRow("4 s ahead") << qint64(4000) << 1 << 1.0 << qint64(0) << 1;
    QTest::newRow("1 s behind, backward, busy GUI thread") << qint64(-1000) << -1 << 1.0 << qint64(120) << 1;
}

// A player that stands off the bar by less than the display holds (ahead) or a little behind it
// is kept on the bar by the display alone, without a seek that would stop its pictures; one
// further off is sent once, and its pictures are held onto the bar from there.
void TestSyncDrift::picturesAreHeldOntoTheBar()
{
    QFETCH(qint64, aheadMs);
    QFETCH(int, direction);
    QFETCH(double, speed);
    QFETCH(qint64, busyMs);
    QFETCH(int, corrections);
    Scenario scenario;
    scenario.aheadMs = aheadMs;
    scenario.direction = direction;
    scenario.speed = speed;
    scenario.busyMs = busyMs;
    scenario.latencyMs = 0;
    scenario.seconds = 60;
    // Once the first pictures have been held as long as the display holds, and a seek has come.
    scenario.fromMs = SyncDrift::HoldMs + SyncDrift::SustainMs + 3000;
    const Run run = play(scenario);
    QCOMPARE(run.corrections, corrections);
    const qint64 bound = (aheadMs < 0 && corrections == 0 ? -aheadMs + MinDelayMs : 0) + qint64((RenderStepMs + busyMs + PictureMs) * speed);
    QVERIFY2(run.worst <= bound, qPrintable(QStringLiteral("%1 ms off, %2 allowed").arg(run.worst).arg(bound)));
}

void TestSyncDrift::aDriftIsCorrectedRarely_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("direction");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QList<qint64>>("swings");
    QTest::addColumn<qint64>("busyMs");
    QTest::addColumn<int>("maxCorrections");
    const QList<qint64> quick{300};
    const QList<qint64> busy{600, 2600, 900, 1800, 700, 2400, 1100};
    QTest::newRow("in step, seeks of 0.3 s") << 1.0 << 1 << 1.0 << quick << qint64(0) << 0;
    QTest::newRow("in step, seeks of 0.6 to 2.6 s, busy GUI thread") << 1.0 << 1 << 1.0 << busy << qint64(120) << 0;
    QTest::newRow("3 % slow, seeks of 1.2 s") << 0.97 << 1 << 1.0 << QList<qint64>{1200} << qint64(0) << 6;
    QTest::newRow("3 % fast, seeks of 0.8 s") << 1.03 << 1 << 1.0 << QList<qint64>{800} << qint64(0) << 2;
    QTest::newRow("2 % slow, backward at x2, seeks of 1.5 s") << 0.98 << -1 << 2.0 << QList<qint64>{1500} << qint64(0) << 5;
    QTest::newRow("3 % slow, seeks of 0.6 to 2.6 s, busy GUI thread") << 0.97 << 1 << 1.0 << busy << qint64(120) << 5;
    QTest::newRow("10 % slow, seeks of 6 s") << 0.9 << 1 << 1.0 << QList<qint64>{6000} << qint64(0) << 8;
}

// A player that drifts (a server that shows its pictures slower or faster than the bar), whose
// seeks take from a moment to seconds to show and whose GUI thread is busy: its pictures stay on
// the bar but for the moments a correction takes to come, and the corrections are few, never
// two within ten seconds, never one while the last is on its way.
void TestSyncDrift::aDriftIsCorrectedRarely()
{
    QFETCH(double, rate);
    QFETCH(int, direction);
    QFETCH(double, speed);
    QFETCH(QList<qint64>, swings);
    QFETCH(qint64, busyMs);
    QFETCH(int, maxCorrections);
    Scenario scenario;
    scenario.rate = rate;
    scenario.direction = direction;
    scenario.speed = speed;
    scenario.swings = swings;
    scenario.busyMs = busyMs;
    scenario.latencyMs = swings.first();
    const Run run = play(scenario);
    const QString text = QStringLiteral("%1 corrections, %2 ms off the bar, %3 at worst").arg(run.corrections).arg(run.offMs).arg(run.worst);
    QVERIFY2(run.corrections <= maxCorrections, qPrintable(text));
    QCOMPARE(run.inFlight, 0);
    QCOMPARE(run.tooSoon, 0);
    // Each correction: the moment it stands off before it is sent, and what the seek takes.
    const qint64 longest = *std::max_element(swings.cbegin(), swings.cend());
    QVERIFY2(run.offMs <= run.corrections * (SyncDrift::SustainMs + longest + 500), qPrintable(text));
}

// The distance is read on the picture painted: a picture held onto the bar by as much as its
// player runs ahead reads as on it, and sends no seek, however long the player stays ahead; the
// same player with its pictures painted at once stands off, and is sent once.
void TestSyncDrift::aHeldPictureReadsAsOnTheBar()
{
    constexpr qint64 T = 1700000000000;
    SyncDrift held;
    SyncDrift shownAtOnce;
    int heldSeeks = 0;
    int shownSeeks = 0;
    for (qint64 now = 0; now < 30000; now += PictureMs) {
        const qint64 bar = T + now;
        heldSeeks += held.correction(bar + 1200, bar, 1, 1.0, now, held.hold()) >= 0 ? 1 : 0;
        shownSeeks += shownAtOnce.correction(bar + 1200, bar, 1, 1.0, now, MinDelayMs) >= 0 ? 1 : 0;
    }
    QCOMPARE(held.hold(), 1200);
    QCOMPARE(heldSeeks, 0);
    QCOMPARE(shownSeeks, 3);
}

// A player that landed six minutes ahead has jumped a span its camera recorded nothing in: no
// seek would bring it nearer, so none is sent, however long it stays there; the cell is told where
// the recordings go on. Once the bar is near there, it is judged again.
void TestSyncDrift::aPlayerPastAGapIsLeftUntilTheBarReachesIt()
{
    constexpr qint64 T = 1700000000000;
    constexpr qint64 Resumes = T + 360000;
    SyncDrift drift;
    drift.started(0);
    for (qint64 now = 0; now < 120000; now += PictureMs) {
        QCOMPARE(drift.correction(Resumes + now, T + now, 1, 1.0, now, MinDelayMs), -1);
        QCOMPARE(drift.recordedFrom(), Resumes + now);
    }
    // Backward, the recordings go on before the bar's time.
    drift.settle();
    QCOMPARE(drift.correction(T - 360000, T, -1, 1.0, 120000, MinDelayMs), -1);
    QCOMPARE(drift.recordedFrom(), T - 360000);
    // Joined near the bar, it is an ordinary cell again.
    drift.started(121000);
    QCOMPARE(drift.correction(T + 200, T, 1, 1.0, 121500, MinDelayMs), -1);
    QCOMPARE(drift.recordedFrom(), -1);
}

RECORDS_SUITE(TestSyncDrift);
#include "tst_syncdrift.moc"
