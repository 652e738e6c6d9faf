// The roads' reader of the records cell's strip on the client's own timeline, painted into a
// larger screen: it finds the strip whatever share of it is recorded, reads its ends on the bars'
// ground, its recorded columns and the cursor's handle, and picks recorded columns to click; a
// strip without recorded time beside a green button is not found.
#include "timelinestrip.h"

#include "connection/playerbar.h"
#include "records/timeline.h"
#include "omtest.h"

#include <QApplication>
#include <QPainter>
#include <QtTest>

namespace {

const QDateTime Begin(QDate(2026, 12, 16), QTime(20, 0), QTimeZone::utc());
constexpr qint64 SpanSecs = 3600;
constexpr int Width = 800;
const QPoint Offset(60, 300);

} // namespace

class TestTimelineStrip : public QObject
{
    Q_OBJECT

private slots:
    void readsTheStrip_data();
    void readsTheStrip();
    void findsNoStripWithoutRecordedTime_data();
    void findsNoStripWithoutRecordedTime();
};

void TestTimelineStrip::readsTheStrip_data()
{
    QTest::addColumn<QByteArray>("pattern"); // 'Q' recorded, 'A' not, a slot per 40 px
    QTest::addColumn<qint64>("cursorSecs");

    QTest::newRow("all recorded") << QByteArray("QQQQQQQQQQQQQQQQQQQQ") << qint64(900);
    QTest::newRow("a gap in the middle") << QByteArray("QQQQQQQQAAAAQQQQQQQQ") << qint64(900);
    QTest::newRow("a tenth recorded, at the start") << QByteArray("QQAAAAAAAAAAAAAAAAAA") << qint64(60);
    QTest::newRow("a tenth recorded, at the end") << QByteArray("AAAAAAAAAAAAAAAAAAQQ") << qint64(3500);
    QTest::newRow("the cursor in the recorded middle")
        << QByteArray("AAAAAAAAAQQQAAAAAAAA") << qint64(SpanSecs / 2);
}

void TestTimelineStrip::readsTheStrip()
{
    QFETCH(QByteArray, pattern);
    QFETCH(qint64, cursorSecs);

    Timeline timeline;
    timeline.resize(Width, 100);
    timeline.setInterval(Begin, Begin.addSecs(SpanSecs));
    timeline.setCursorTime(Begin.addSecs(cursorSecs));
    timeline.setPointerVisible(false);
    PlayerBar bar(int(pattern.size()));
    bar.update(0, pattern);
    timeline.setBar(0, bar);
    timeline.show();
    QVERIFY(QTest::qWaitForWindowExposed(&timeline));

    // The screen around it: a window's ground, and a green button below the strip.
    QImage screen(1200, 600, QImage::Format_RGB32);
    screen.fill(QColor(0x2B, 0x2B, 0x2B));
    {
        QPainter painter(&screen);
        painter.drawImage(Offset, timeline.grab().toImage());
        painter.fillRect(QRect(Offset + QPoint(Width / 2, 140), QSize(30, 20)), QColor(0x7E, 0xD3, 0x21));
    }

    const TimelineStrip strip = TimelineStrip::read(screen, screen.rect());
    QVERIFY2(strip.isValid(), "No strip found");
    QVERIFY(strip.y > Offset.y() && strip.y < Offset.y() + 100);
    QCOMPARE(strip.left, Offset.x());
    QCOMPARE(strip.right, Offset.x() + Width - 1);
    QCOMPARE(strip.recorded.size(), Width);
    const int slotWidth = Width / int(pattern.size());
    for (int column = 0; column < Width; ++column) {
        // The handle covers the bar where it stands.
        const int x = Offset.x() + column;
        if (std::abs(x - strip.cursor) <= 6)
            continue;
        QCOMPARE(strip.recorded.at(column), pattern.at(column / slotWidth) == 'Q');
    }
    const int cursorX = Offset.x() + int(cursorSecs * Width / SpanSecs);
    QVERIFY2(std::abs(strip.cursor - cursorX) <= 2, qPrintable(QString::number(strip.cursor)));

    // A click asked for the middle lands on recorded time clear of the handle.
    const int margin = 4;
    const int chosen = strip.recordedNear(Offset.x() + Width / 2, margin);
    QVERIFY(chosen >= 0);
    QVERIFY(std::abs(chosen - strip.cursor) > 10);
    for (int x = chosen - margin; x <= chosen + margin; ++x)
        QCOMPARE(pattern.at((x - Offset.x()) / slotWidth), 'Q');
}

void TestTimelineStrip::findsNoStripWithoutRecordedTime_data()
{
    QTest::addColumn<QByteArray>("pattern"); // empty: the bars have not come yet

    QTest::newRow("the bars not come yet") << QByteArray();
    QTest::newRow("nothing recorded") << QByteArray("AAAAAAAAAAAAAAAAAAAA");
}

// A cell of a mosaic whose strip shows no recorded time, with the cell's green button of the bar
// kind beside its end, on the controls' ground, as a mosaic's row of cells shows them: no strip
// is read there, though the button is as green as recorded time.
void TestTimelineStrip::findsNoStripWithoutRecordedTime()
{
    QFETCH(QByteArray, pattern);

    Timeline timeline;
    timeline.resize(Width, 100);
    timeline.setInterval(Begin, Begin.addSecs(SpanSecs));
    timeline.setCursorTime(Begin.addSecs(SpanSecs / 2));
    timeline.setPointerVisible(false);
    if (!pattern.isEmpty()) {
        PlayerBar bar(int(pattern.size()));
        bar.update(0, pattern);
        timeline.setBar(0, bar);
    }
    timeline.show();
    QVERIFY(QTest::qWaitForWindowExposed(&timeline));

    QImage screen(1200, 600, QImage::Format_RGB32);
    screen.fill(QColor(0x2B, 0x2B, 0x2B));
    {
        QPainter painter(&screen);
        painter.drawImage(Offset, timeline.grab().toImage());
        const QRect button(Offset + QPoint(Width + 4, 0), QSize(30, 100));
        painter.fillRect(button.adjusted(-4, 0, 4, 0), QColor(0x47, 0x47, 0x47));
        painter.fillRect(button, QColor(0x7E, 0xD3, 0x21));
    }

    const TimelineStrip strip = TimelineStrip::read(screen, screen.rect());
    QVERIFY2(!strip.isValid(),
             qPrintable(QStringLiteral("A strip read at %1 from %2 to %3").arg(strip.y).arg(strip.left).arg(strip.right)));
}

OM_TEST_MAIN(TestTimelineStrip)
#include "tst_timelinestrip.moc"
