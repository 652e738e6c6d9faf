/*
 * Checks where tick marks and day labels fall, in pixels, for an interval drawn on a strip of a
 * given width. A test builds a Frame with frameOf(), passes it to computeTicks(), shiftTicks() or
 * computeDayLabels(), and reads the entries back from the same TimelineScale. shiftTicks() moves
 * the ticks that an earlier call left in the scale, so computeTicks() comes first. The expected
 * pixels are the seconds from the left edge divided by the seconds per pixel, with the fraction
 * dropped.
 */
#include "records/timelinescale.h"
#include "recordssuites.h"
#include "recordstimes.h"

#include <QtTest>

namespace {

// An empty zone name means UTC. Zone and isUtc are independent: a frame can carry Paris and still
// ask for UTC labels. Named zones have to exist in the system's time zone data.
TimelineScale::Frame frameOf(const QDateTime &begin, qint64 spanSecs, int width, const QByteArray &zone, bool isUtc)
{
    TimelineScale::Frame frame;
    frame.begin = begin;
    frame.end = begin.addSecs(spanSecs);
    frame.width = width;
    frame.zone = zone.isEmpty() ? QTimeZone::utc() : QTimeZone(zone);
    frame.utc = isUtc;
    return frame;
}

} // namespace

// The tick band and the day band computed as data, without painting.
class TestTimelineScale : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs ticks() once for each row that ticks_data() adds and pairs the two by the _data
    // suffix, so they have to be renamed together.
    void ticks_data();
    void ticks();
    void narrowStripsGetNoTicks_data();
    void narrowStripsGetNoTicks();
    void ticksSlideWithAPan();
    void dayLabels_data();
    void dayLabels();
    void dayBlocksOfALongInterval();
    void dayBlocksNarrowerThanAPixel();
};

void TestTimelineScale::ticks_data()
{
    // Rows stream their values in the order of these columns and with exactly these types, hence
    // qint64(3600): a plain int does not match a qint64 column.
    QTest::addColumn<QDateTime>("begin");
    QTest::addColumn<qint64>("span");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<bool>("isUtc");
    QTest::addColumn<int>("group");
    QTest::addColumn<qint64>("minor");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<QDateTime>("firstTick");
    QTest::addColumn<int>("firstX");
    QTest::addColumn<QString>("firstLabel");

    const QDateTime begin = utc("2024-03-14T10:07:30Z");
    // 3600 s on 1200 px is 3 s per pixel, so a minute takes 20 px and a group of five 100 px. The
    // scale starts at 10:05, 150 s before the left edge, hence -50.
    QTest::newRow("1 h on 1200 px") << begin << qint64(3600) << 1200 << QByteArray() << false << 5
                                    << qint64(60000) << 20 << utc("2024-03-14T10:05:00Z") << -50
                                    << QStringLiteral("10:05");
    QTest::newRow("10 min on 1200 px") << begin << qint64(600) << 1200 << QByteArray() << false << 4
                                       << qint64(15000) << 30 << utc("2024-03-14T10:07:00Z") << -60
                                       << QStringLiteral("10:07");
    // At 0.2 s per pixel a step of 15 s takes 75 px. A group of one makes every tick major, and
    // such labels show seconds. The first tick is 30 s before the edge, at -150.
    QTest::newRow("4 min on 1200 px") << begin << qint64(240) << 1200 << QByteArray() << false << 1
                                      << qint64(15000) << 75 << utc("2024-03-14T10:07:00Z") << -150
                                      << QStringLiteral("10:07:00");
    QTest::newRow("1 h in Paris") << begin << qint64(3600) << 1200 << QByteArray("Europe/Paris") << false << 5
                                  << qint64(60000) << 20 << utc("2024-03-14T10:05:00Z") << -50
                                  << QStringLiteral("11:05");
    // Same ticks as in the row above, with another label: the UTC flag overrides the zone, so
    // 11:05 in Paris reads 10:05 again, with a suffix.
    QTest::newRow("1 h in Paris shown in UTC") << begin << qint64(3600) << 1200 << QByteArray("Europe/Paris")
                                               << true << 5 << qint64(60000) << 20 << utc("2024-03-14T10:05:00Z")
                                               << -50 << QStringLiteral("10:05 UTC");
    // At 86.4 s per pixel an hour is 41.67 px, cut to 41. 09:00 is 4050 s before the edge, 46.9
    // px, cut to -46.
    QTest::newRow("24 h on 1000 px") << begin << qint64(86400) << 1000 << QByteArray() << false << 3
                                     << qint64(3600000) << 41 << utc("2024-03-14T09:00:00Z") << -46
                                     << QStringLiteral("09:00");
    // A zone whose offset is not a whole number of hours shifts the aligned hours.
    QTest::newRow("24 h in Kolkata") << begin << qint64(86400) << 1000 << QByteArray("Asia/Kolkata") << false << 3
                                     << qint64(3600000) << 41 << utc("2024-03-14T09:30:00Z") << -26
                                     << QStringLiteral("15:00");
    // At 864 s per pixel a step of 6 h takes 25 px. This scale starts inside the strip: midnight
    // is 49950 s after the left edge, 57.8 px, cut to 57.
    QTest::newRow("72 h on 300 px") << begin << qint64(259200) << 300 << QByteArray() << false << 4
                                    << qint64(21600000) << 25 << utc("2024-03-15T00:00:00Z") << 57
                                    << QStringLiteral("00:00");
}

void TestTimelineScale::ticks()
{
    QFETCH(QDateTime, begin);
    QFETCH(qint64, span);
    QFETCH(int, width);
    QFETCH(QByteArray, zone);
    QFETCH(bool, isUtc);

    TimelineScale scale;
    const TimelineScale::Frame frame = frameOf(begin, span, width, zone, isUtc);
    scale.computeTicks(frame);

    QTEST(scale.ticksPerMajor(), "group");
    QTEST(scale.minorStepMs(), "minor");
    QTEST(scale.minorSpacing(), "spacing");
    const QList<ScaleEntry> &ticks = scale.ticks();
    QVERIFY(!ticks.isEmpty());
    QTEST(ticks.first().time, "firstTick");
    QTEST(ticks.first().x, "firstX");
    QTEST(ticks.first().label, "firstLabel");

    // Whole groups, a labelled major tick first, from the aligned tick to the first at or past
    // the right edge, in increasing x.
    const int group = scale.ticksPerMajor();
    QCOMPARE(ticks.size() % group, 0);
    QVERIFY(ticks.last().x >= width);
    // The tick one group before the last is still short of the edge, so no spare group is made:
    // 1130 and 1230 around 1200 in the first row. With a single group the index would be -1, so a
    // row has to give at least two.
    QVERIFY(ticks.at(ticks.size() - 1 - group).x < width);
    for (int i = 0; i < ticks.size(); ++i) {
        const bool major = i % group == 0;
        QCOMPARE(ticks.at(i).extent, major ? 8 : 4);
        QCOMPARE(ticks.at(i).label.isEmpty(), !major);
        QCOMPARE(ticks.at(i).time, ticks.first().time.addMSecs(scale.minorStepMs() * i));
        if (i > 0)
            QVERIFY(ticks.at(i).x > ticks.at(i - 1).x);
    }
}

void TestTimelineScale::narrowStripsGetNoTicks_data()
{
    QTest::addColumn<qint64>("span");
    QTest::addColumn<int>("width");

    QTest::newRow("longer than 72 h") << qint64(259201) << 1000;
    QTest::newRow("no width") << qint64(3600) << 0;
    QTest::newRow("a major step wider than the strip") << qint64(3600) << 2;
    // One major step rounds to no pixel: it used to divide by zero.
    QTest::newRow("a major step under one pixel") << qint64(259200) << 2;
    QTest::newRow("an empty interval") << qint64(0) << 1000;
}

void TestTimelineScale::narrowStripsGetNoTicks()
{
    QFETCH(qint64, span);
    QFETCH(int, width);

    TimelineScale scale;
    scale.computeTicks(frameOf(utc("2024-03-14T10:07:30Z"), span, width, QByteArray(), false));
    QVERIFY(scale.ticks().isEmpty());
    QCOMPARE(scale.ticksPerMajor(), 0);
    QCOMPARE(scale.minorStepMs(), qint64(0));
    QCOMPARE(scale.minorSpacing(), 0);
    // A pan over an empty scale keeps it empty.
    scale.shiftTicks(frameOf(utc("2024-03-14T10:07:30Z"), span, width, QByteArray(), false), 30);
    QVERIFY(scale.ticks().isEmpty());
}

void TestTimelineScale::ticksSlideWithAPan()
{
    const TimelineScale::Frame frame = frameOf(utc("2024-03-14T10:07:30Z"), 3600, 1200, QByteArray(), false);
    TimelineScale scale;
    scale.computeTicks(frame);
    // A copy, since shiftTicks() changes the entries in the scale and the comparison needs the old
    // positions.
    const QList<ScaleEntry> before = scale.ticks();
    // Thirteen groups of five: the majors run from -50 to 1150 and the last tick is at 1230.
    QCOMPARE(before.size(), 65);

    // 30 px to the left: every tick keeps its time and label, and a group appears on the right.
    scale.shiftTicks(frame, 30);
    QList<ScaleEntry> after = scale.ticks();
    QCOMPARE(after.size(), 70);
    for (int i = 0; i < before.size(); ++i) {
        QCOMPARE(after.at(i).x, before.at(i).x - 30);
        QCOMPARE(after.at(i).time, before.at(i).time);
        QCOMPARE(after.at(i).label, before.at(i).label);
    }
    // Tick 65 is 65 minutes after 10:05. The old last tick went from 1230 to 1200, so the new
    // group runs from 1220 to 1300.
    QCOMPARE(after.at(65).label, QStringLiteral("11:10"));
    QCOMPARE(after.at(65).x, 1220);
    QCOMPARE(after.last().x, 1300);

    // Far to the right: groups come in on the left and those past the right edge go.
    scale.shiftTicks(frame, -600);
    // The first tick stood at -80 and this pan alone would put it at 520, so groups have to be
    // added before it until the left edge is covered again.
    after = scale.ticks();
    QVERIFY(after.first().x <= 0);
    QVERIFY(after.last().x <= 1200 + 5 * 20);
    QCOMPARE(after.first().label.isEmpty(), false);
    QCOMPARE(after.size() % 5, 0);
    for (int i = 1; i < after.size(); ++i) {
        QVERIFY(after.at(i).x > after.at(i - 1).x);
        QCOMPARE(after.at(i).time, after.at(i - 1).time.addSecs(60));
    }
    // A group added on the left gets its label from its own time. The frame's zone is UTC, so
    // formatting that time directly gives the same text.
    QCOMPARE(after.first().label, after.first().time.toString(QStringLiteral("hh:mm")));
}

void TestTimelineScale::dayLabels_data()
{
    QTest::addColumn<QDateTime>("begin");
    QTest::addColumn<qint64>("span");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<bool>("isUtc");
    QTest::addColumn<QString>("dayMonth");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<int>>("xs");

    const QDateTime begin = utc("2024-03-14T10:00:00Z");
    // An interval within one date gets a single label with the date written out, and the dayMonth
    // pattern decides whether day or month comes first.
    QTest::newRow("one date") << begin << qint64(3600) << QByteArray() << false << QStringLiteral("dd/MM")
                              << QStringList{QStringLiteral("14 March 2024")} << QList<int>{0};
    QTest::newRow("one date, month first") << begin << qint64(3600) << QByteArray() << false << QStringLiteral("MM/dd")
                                           << QStringList{QStringLiteral("March 14, 2024")} << QList<int>{0};
    // At 172.8 s per pixel the first midnight, 14 h away, is at 291.7 px, cut to 291. A day adds
    // 500 px.
    QTest::newRow("two days") << begin << qint64(2 * 86400) << QByteArray() << true << QStringLiteral("dd/MM")
                              << QStringList{"14/03", "15/03", "16/03"} << QList<int>{0, 291, 791};
    // In Paris the first midnight comes an hour earlier.
    QTest::newRow("two days in Paris") << begin << qint64(2 * 86400) << QByteArray("Europe/Paris") << false
                                       << QStringLiteral("dd/MM") << QStringList{"14/03", "15/03", "16/03"}
                                       << QList<int>{0, 270, 770};
}

void TestTimelineScale::dayLabels()
{
    QFETCH(QDateTime, begin);
    QFETCH(qint64, span);
    QFETCH(QByteArray, zone);
    QFETCH(bool, isUtc);
    QFETCH(QString, dayMonth);
    QFETCH(QStringList, labels);
    QFETCH(QList<int>, xs);

    TimelineScale scale;
    scale.computeDayLabels(frameOf(begin, span, 1000, zone, isUtc), dayMonth);
    QStringList texts;
    QList<int> positions;
    int covered = 0;
    for (const ScaleEntry &entry : scale.dayLabels()) {
        texts << entry.label;
        positions << entry.x;
        covered += entry.extent;
    }
    QCOMPARE(texts, labels);
    QCOMPARE(positions, xs);
    // The extents have to add up to the strip's width despite the rounding: 291 + 500 + 209 for
    // the two days in UTC.
    QCOMPARE(covered, 1000);
}

void TestTimelineScale::dayBlocksOfALongInterval()
{
    // 30 days on 1000 px: a day is 33 px, so blocks of 3 days (99 px) after the first midnight.
    TimelineScale scale;
    scale.computeDayLabels(frameOf(utc("2024-03-01T12:00:00Z"), 30 * 86400, 1000, QByteArray(), true),
                           QStringLiteral("dd/MM"));
    const QList<ScaleEntry> &labels = scale.dayLabels();
    QCOMPARE(labels.size(), 11);
    QCOMPARE(labels.at(0).x, 0);
    QCOMPARE(labels.at(0).extent, 16);
    QCOMPARE(labels.at(0).label, QStringLiteral("01/03"));
    QCOMPARE(labels.at(1).x, 16);
    QCOMPARE(labels.at(1).extent, 99);
    // This block starts at the midnight that begins 2 March and spans the 2nd to the 4th, so it
    // carries the date of its last day.
    QCOMPARE(labels.at(1).label, QStringLiteral("04/03"));
    QCOMPARE(labels.at(2).label, QStringLiteral("07/03"));
    // The tenth block starts at 16 + 9 * 99 = 907. A full 99 px would end at 1006, so it is cut to
    // the 93 px left.
    QCOMPARE(labels.last().x, 907);
    QCOMPARE(labels.last().extent, 93);
}

void TestTimelineScale::dayBlocksNarrowerThanAPixel()
{
    // 3000 days on 100 px: a day rounds to no pixel (the plain rule divides by zero and never
    // ends); blocks of about 100 px are made instead. No width gives one label.
    TimelineScale scale;
    const TimelineScale::Frame frame = frameOf(utc("2020-01-01T12:00:00Z"), 3000LL * 86400, 100, QByteArray(), true);
    scale.computeDayLabels(frame, QStringLiteral("dd/MM"));
    QVERIFY(!scale.dayLabels().isEmpty());
    QVERIFY(scale.dayLabels().size() <= 3);
    int covered = 0;
    for (const ScaleEntry &entry : scale.dayLabels())
        covered += entry.extent;
    QCOMPARE(covered, 100);

    // The same scale is used again, so the labels of the former frame have to be replaced, not
    // added to.
    scale.computeDayLabels(frameOf(utc("2020-01-01T12:00:00Z"), 3 * 86400, 0, QByteArray(), true),
                           QStringLiteral("dd/MM"));
    QCOMPARE(scale.dayLabels().size(), 1);
    QCOMPARE(scale.dayLabels().first().extent, 0);
}

RECORDS_SUITE(TestTimelineScale);

#include "tst_timelinescale.moc"
