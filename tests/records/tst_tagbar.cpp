/*
 * Tests TagBar, a strip that draws timed tags within an interval and finds the tag before, at and
 * after a given time. Most cases build a TagStrip, which sizes the bar, sets its interval and
 * fills it from tagsAt(), then compare indices or tag times as offsets from tenOClock. The
 * searches leave their result in the bar's previous, current and next index, so a later call can
 * start from what an earlier one found. A message handler counts the searches that log a line, and
 * the painting cases read pixels from a grabbed image.
 */
#include "records/tagbar.h"
#include "recordssuites.h"
#include "recordstimes.h"

#include <QtTest>

namespace {

// Types alternate by position, starting with an alarm, and the text is the position: three offsets
// give Alarm "0", Snapshot "1" and Alarm "2". The order of the offsets is kept.
QList<TagModel> tagsAt(const QList<qint64> &offsetsMs)
{
    QList<TagModel> tags;
    for (int i = 0; i < offsetsMs.size(); ++i) {
        TagModel tag;
        tag.type = i % 2 == 0 ? TagModel::Alarm : TagModel::Snapshot;
        tag.time = tenOClock.addMSecs(offsetsMs.at(i));
        tag.text = QString::number(i);
        tags << tag;
    }
    return tags;
}

// Nine tags a minute apart, from 10:01 to 10:09, on a 10-minute strip of 900 px: each window is
// 4000 ms wide (from 2 s before the tag to 2 s after).
QList<qint64> everyMinute()
{
    QList<qint64> offsets;
    for (int i = 1; i <= 9; ++i)
        offsets << i * 60000;
    return offsets;
}

struct TagStrip
{
    explicit TagStrip(const QList<qint64> &offsets = everyMinute(), qint64 spanMs = 600000)
    {
        bar.resize(900, 30);
        bar.setInterval(tenOClock, tenOClock.addMSecs(spanMs));
        bar.setTags(tagsAt(offsets));
    }
    TagBar bar;
};

// Counts the full searches, which each log their result.
int fullSearches = 0;
QtMessageHandler previousHandler = nullptr;

// Counts a message by its prefix and swallows it. Other debug messages are dropped too, while the
// remaining levels go on to the earlier handler. If the logged prefix changed, the counter would
// stay at zero and a check for no searches would prove nothing.
void countSearches(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("previous=")))
        ++fullSearches;
    else if (previousHandler && type != QtDebugMsg)
        previousHandler(type, context, message);
}

QColor pixel(const QImage &image, int x)
{
    return image.pixelColor(x, 15);
}

} // namespace

// The tag strip: capture windows, the three searches, the type filter and the painting.
class TestTagBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void valueRecords();
    void captureWindow_data();
    void captureWindow();
    void locate_data();
    void locate();
    void currentTagFollowsTheCursorCheaply();
    void previousAndNext();
    void stepsThroughAllTags();
    void filterMasks();
    void paintsWindows();
    void paintsCounts();
    void hoverAnnouncesTheTag();
    void noWidth();
};

void TestTagBar::initTestCase()
{
    // The counter now runs through all tests, so a test has to reset it or take a difference
    // before relying on it.
    previousHandler = qInstallMessageHandler(countSearches);
}

void TestTagBar::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
}

void TestTagBar::valueRecords()
{
    TagCount count;
    QVERIFY(!count.hasCounts());
    count.counts = {{1, 0}, {2, 0}};
    QVERIFY(!count.hasCounts());
    count.counts[2] = 1;
    QVERIFY(count.hasCounts());

    const TagModel empty;
    QVERIFY(!empty.connection());
    QVERIFY(!empty.time.isValid());
    QVERIFY(empty.url.isEmpty() && empty.text.isEmpty());
    TagModel copy = tagsAt({60000}).first();
    const TagModel other = copy;
    QCOMPARE(other.time, copy.time);
    QCOMPARE(other.text, copy.text);
    QCOMPARE(other.type, int(TagModel::Alarm));
}

void TestTagBar::captureWindow_data()
{
    QTest::addColumn<qint64>("span");
    QTest::addColumn<int>("window");
    QTest::addColumn<qint64>("drawn");

    // The expected window is the larger of 4 px and 4 s. One hour on 900 px is 4000 ms per pixel,
    // so 4 px make 16000 ms. Ten minutes are about 667 ms per pixel, where 4 px would be 2667 ms,
    // so 4000 ms wins and covers 6 px.
    QTest::newRow("1 h: 4 px") << qint64(3600000) << 16000 << qint64(4);
    QTest::newRow("10 min: 4 s") << qint64(600000) << 4000 << qint64(6);
    QTest::newRow("3 min: 4 s") << qint64(180000) << 4000 << qint64(20);
    QTest::newRow("no interval") << qint64(0) << 0 << qint64(0);
}

void TestTagBar::captureWindow()
{
    QFETCH(qint64, span);
    TagStrip strip({}, span);
    QTEST(strip.bar.captureWindow(), "window");
    QTEST(strip.bar.toPixels(strip.bar.captureWindow()), "drawn");
}

void TestTagBar::locate_data()
{
    QTest::addColumn<QList<qint64>>("tags");
    QTest::addColumn<qint64>("time");
    // The indices are previous, current and next, with -1 for none. Beside a current tag, the
    // other two are its neighbours; otherwise they are the tags on either side of the time.
    QTest::addColumn<QList<int>>("found");

    const QList<qint64> nine = everyMinute();
    QTest::newRow("before the first") << nine << qint64(0) << QList<int>{-1, -1, 0};
    QTest::newRow("on the first window's start") << nine << qint64(58000) << QList<int>{-1, 0, 1};
    QTest::newRow("on the first window's end") << nine << qint64(62000) << QList<int>{-1, 0, 1};
    QTest::newRow("just after the first window") << nine << qint64(62001) << QList<int>{0, -1, 1};
    QTest::newRow("in tag 4") << nine << qint64(301500) << QList<int>{3, 4, 5};
    QTest::newRow("between 6 and 7") << nine << qint64(450000) << QList<int>{6, -1, 7};
    QTest::newRow("in the last") << nine << qint64(542000) << QList<int>{7, 8, -1};
    QTest::newRow("after the last") << nine << qint64(542001) << QList<int>{8, -1, -1};
    QTest::newRow("one tag, before") << QList<qint64>{60000} << qint64(0) << QList<int>{-1, -1, 0};
    QTest::newRow("one tag, in") << QList<qint64>{60000} << qint64(60000) << QList<int>{-1, 0, -1};
    QTest::newRow("one tag, after") << QList<qint64>{60000} << qint64(70000) << QList<int>{0, -1, -1};
    QTest::newRow("two tags, between") << QList<qint64>{60000, 120000} << qint64(90000) << QList<int>{0, -1, 1};
    QTest::newRow("two tags, in the second") << QList<qint64>{60000, 120000} << qint64(120000)
                                             << QList<int>{0, 1, -1};
    // Overlapping windows: the time is at the first one met.
    QTest::newRow("overlapping") << QList<qint64>{60000, 61000} << qint64(60500) << QList<int>{-1, 0, 1};
    QTest::newRow("no tags") << QList<qint64>{} << qint64(60000) << QList<int>{-1, -1, -1};
}

void TestTagBar::locate()
{
    QFETCH(QList<qint64>, tags);
    QFETCH(qint64, time);
    QFETCH(QList<int>, found);

    TagStrip strip(tags);
    // Starting from 7 instead of -1 keeps an output that locate() leaves unwritten from passing
    // for "none".
    int previous = 7;
    int current = 7;
    int next = 7;
    strip.bar.locate(tenOClock.addMSecs(time), previous, current, next);
    QCOMPARE((QList<int>{previous, current, next}), found);

    // The searches agree with it.
    const TagModel at = strip.bar.currentTag(tenOClock.addMSecs(time));
    QCOMPARE(at.time.isValid(), found.at(1) >= 0);
    QCOMPARE((QList<int>{strip.bar.previousIndex(), strip.bar.currentIndex(), strip.bar.nextIndex()}), found);
    if (found.at(1) >= 0)
        QCOMPARE(at.time, tenOClock.addMSecs(tags.at(found.at(1))));
}

void TestTagBar::currentTagFollowsTheCursorCheaply()
{
    TagStrip strip;
    TagBar &bar = strip.bar;
    // Second after second through the whole interval: always the tag a full search finds, and
    // between the first tag and the last without searching again.
    int searchesBetween = 0;
    for (qint64 t = 0; t <= 600000; t += 1000) {
        const QDateTime time = tenOClock.addMSecs(t);
        const int before = fullSearches;
        const TagModel tag = bar.currentTag(time);
        // The first window ends at 62000 and the last one starts at 538000. In between, the bar
        // must move along from the indices it holds; nearer the ends a search is allowed and not
        // counted.
        if (t >= 64000 && t <= 537000)
            searchesBetween += fullSearches - before;
        // The indices are saved before locate() runs as the yardstick. The counter was read
        // earlier too, so nothing locate() logs is charged to currentTag().
        const QList<int> kept = {bar.previousIndex(), bar.currentIndex(), bar.nextIndex()};
        int previous, current, next;
        bar.locate(time, previous, current, next);
        QCOMPARE(kept, (QList<int>{previous, current, next}));
        QCOMPARE(tag.time.isValid(), current >= 0);
    }
    QCOMPARE(searchesBetween, 0);

    // A jump past the next tag's window takes one full search.
    bar.currentTag(tenOClock.addSecs(100));
    // Reset after the call for 100 s, because going back from the end of the interval may itself
    // need a search. The next tag is then at 120 s, well short of 300 s.
    fullSearches = 0;
    QCOMPARE(bar.currentTag(tenOClock.addSecs(300)).time, tenOClock.addSecs(300));
    QCOMPARE(fullSearches, 1);
}

void TestTagBar::previousAndNext()
{
    TagStrip strip;
    const QDateTime inFive = tenOClock.addMSecs(360500);
    // 360500 is inside the window of the tag at 360 s, index 5, so both directions skip that tag.
    // Asking again gives the same answer: the calls look around the time passed and do not step a
    // position along.
    QCOMPARE(strip.bar.previousTag(inFive).time, tenOClock.addSecs(300));
    QCOMPARE(strip.bar.currentIndex(), 5);
    QCOMPARE(strip.bar.nextTag(inFive).time, tenOClock.addSecs(420));
    QCOMPARE(strip.bar.previousTag(inFive).time, tenOClock.addSecs(300));

    // A time on a window's edge belongs to that tag: it is neither before nor after it.
    QCOMPARE(strip.bar.previousTag(tenOClock.addMSecs(362000)).time, tenOClock.addSecs(300));
    QCOMPARE(strip.bar.nextTag(tenOClock.addMSecs(358000)).time, tenOClock.addSecs(420));
    QCOMPARE(strip.bar.nextTag(tenOClock.addMSecs(362001)).time, tenOClock.addSecs(420));
    QCOMPARE(strip.bar.previousTag(tenOClock.addMSecs(362001)).time, tenOClock.addSecs(360));
}

void TestTagBar::stepsThroughAllTags()
{
    TagStrip strip;
    QList<qint64> backwards;
    QDateTime time = tenOClock.addSecs(590);
    // The found tag's own time becomes the next starting point. It lies inside that tag's window,
    // so the tag counts as current and the search gives its neighbour. The walk goes 540, 480 and
    // so on down to 60 s, and the invalid time returned after that ends the loop.
    for (TagModel tag = strip.bar.previousTag(time); tag.time.isValid(); tag = strip.bar.previousTag(time)) {
        backwards << tenOClock.msecsTo(tag.time);
        time = tag.time;
    }
    QList<qint64> expected = everyMinute();
    std::reverse(expected.begin(), expected.end());
    QCOMPARE(backwards, expected);

    QList<qint64> forwards;
    time = tenOClock;
    for (TagModel tag = strip.bar.nextTag(time); tag.time.isValid(); tag = strip.bar.nextTag(time)) {
        forwards << tenOClock.msecsTo(tag.time);
        time = tag.time;
    }
    QCOMPARE(forwards, everyMinute());
}

void TestTagBar::filterMasks()
{
    TagStrip strip;
    TagBar &bar = strip.bar;
    QCOMPARE(bar.filter(), 3);
    // Makes index 0 current first, so that the -1 after setFilter() shows the old index being
    // dropped. Four of the nine tags are snapshots, those at odd positions.
    bar.currentTag(tenOClock.addSecs(60));
    bar.setFilter(TagModel::Snapshot);
    QCOMPARE(bar.tags().size(), 4);
    QCOMPARE(bar.currentIndex(), -1);
    for (const TagModel &tag : bar.tags())
        QCOMPARE(tag.type, int(TagModel::Snapshot));
    // An alarm's window holds no snapshot.
    QVERIFY(!bar.currentTag(tenOClock.addSecs(60)).time.isValid());
    QCOMPARE(bar.nextTag(tenOClock.addSecs(60)).time, tenOClock.addSecs(120));

    bar.setFilter(0);
    QVERIFY(bar.tags().isEmpty());
    QVERIFY(!bar.currentTag(tenOClock.addSecs(60)).time.isValid());
    QVERIFY(!bar.previousTag(tenOClock.addSecs(300)).time.isValid());
    QVERIFY(!bar.nextTag(tenOClock).time.isValid());
    QCOMPARE((QList<int>{bar.previousIndex(), bar.currentIndex(), bar.nextIndex()}), (QList<int>{-1, -1, -1}));

    // All nine come back without another setTags(), so the bar has to keep the tags that a filter
    // hides.
    bar.setFilter(TagModel::Alarm | TagModel::Snapshot);
    QCOMPARE(bar.tags().size(), 9);
}

void TestTagBar::paintsWindows()
{
    // 3 minutes on 900 px: a window is 20 px, with a white line at the tag's time.
    TagStrip wide({90000}, 180000);
    QImage image = wide.bar.grab().toImage();
    const QColor red(0xD0, 0x01, 0x1B);
    // At 200 ms per pixel the tag at 90000 is at x = 450, and its window from 88000 to 92000
    // covers 440 up to, but not including, 460.
    QCOMPARE(pixel(image, 440), red);
    QCOMPARE(pixel(image, 448), red);
    QCOMPARE(pixel(image, 449), QColor(Qt::white));
    QCOMPARE(pixel(image, 450), QColor(Qt::white));
    QCOMPARE(pixel(image, 459), red);
    QVERIFY(pixel(image, 439) != red);
    QVERIFY(pixel(image, 460) != red);

    // 10 minutes: 6 px, too narrow for the line.
    TagStrip narrow({90000, 120000});
    image = narrow.bar.grab().toImage();
    // Here 90000 falls on x = 135 and the window runs from 132 up to 138. The second tag is
    // centred on 180 and is a snapshot by position, hence the other colour at 177.
    for (int x = 132; x < 138; ++x)
        QCOMPARE(pixel(image, x), red);
    QVERIFY(pixel(image, 138) != red);
    QCOMPARE(pixel(image, 177), QColor(0x9A, 0x16, 0xC1));
}

void TestTagBar::paintsCounts()
{
    // Three days on 900 px: the first day shows its alarms over the left half of its 300 px and
    // its snapshots over the right half; a day without any draws nothing.
    TagStrip strip({}, 3 * 86400000LL);
    TagCount first;
    first.from = tenOClock;
    first.to = tenOClock.addDays(1);
    first.counts = {{1, 12}, {2, 3}};
    TagCount second;
    second.from = first.to;
    second.to = tenOClock.addDays(2);
    second.counts = {{1, 0}, {2, 0}};
    strip.bar.setTagCounts({first, second});
    QVERIFY(strip.bar.tags().isEmpty());

    const QImage image = strip.bar.grab().toImage();
    const auto has = [&](int from, int to, const std::function<bool(const QColor &)> &test) {
        for (int x = from; x < to; ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (test(image.pixelColor(x, y)))
                    return true;
            }
        }
        return false;
    };
    // No pixel can pass both tests: one wants blue below 90, the other above 120.
    const auto reddish = [](const QColor &c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; };
    const auto purplish = [](const QColor &c) { return c.blue() > 120 && c.green() < 90 && c.red() > 90; };
    QVERIFY(has(0, 150, reddish));
    QVERIFY(!has(150, 300, reddish));
    QVERIFY(has(150, 300, purplish));
    QVERIFY(!has(300, 900, reddish));
    QVERIFY(!has(300, 900, purplish));

    // Tags replace the counts.
    strip.bar.setTags(tagsAt({60000}));
    QVERIFY(strip.bar.counts().isEmpty());
}

void TestTagBar::hoverAnnouncesTheTag()
{
    TagStrip strip({90000, 120000}, 180000);
    strip.bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip.bar));
    QSignalSpy shown(&strip.bar, &TagBar::tagToShow);

    // The cursor and the mouse event get the same position, so they agree whichever of them the
    // bar reads. x = 452 is 90400 ms, inside the window of the tag at 90 s.
    QCursor::setPos(strip.bar.mapToGlobal(QPoint(452, 10)));
    QTest::mouseMove(&strip.bar, QPoint(452, 10));
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown.first().first().value<TagModel>().time, tenOClock.addSecs(90));

    QCursor::setPos(strip.bar.mapToGlobal(QPoint(300, 10)));
    QTest::mouseMove(&strip.bar, QPoint(300, 10));
    // x = 300 is 60 s, where there is no tag. With no signal to wait for, the pause gives a late
    // announcement time to appear.
    QTest::qWait(300);
    QCOMPARE(shown.size(), 1);
}

void TestTagBar::noWidth()
{
    TagBar bar;
    bar.resize(0, 30);
    bar.setInterval(tenOClock, tenOClock.addSecs(600));
    // Without any width there is no scale, so both conversions give 0. A tag is then met at its
    // exact time and no longer one millisecond later.
    QCOMPARE(bar.toMsecs(4), qint64(0));
    QCOMPARE(bar.toPixels(4000), qint64(0));
    bar.setTags(tagsAt({60000, 120000}));
    QCOMPARE(bar.currentTag(tenOClock.addSecs(60)).time, tenOClock.addSecs(60));
    QVERIFY(!bar.currentTag(tenOClock.addMSecs(60001)).time.isValid());
}

RECORDS_SUITE(TestTagBar);

#include "tst_tagbar.moc"
