/*
 * Checks the bar badge and the cursor time text that a records cell shows over its video. Each
 * test makes a profile first, so the overlay is built after it and destroyed before it. The badge
 * and format tests take their rows from the matching _data slots; the last test changes a setting
 * under a living overlay and watches which of its outputs follow.
 */
#include "records/statusoverlay.h"
#include "recordsprofile.h"
#include "recordssuites.h"

#include <QLabel>
#include <QtTest>

// The bar badge and the cursor time shown over a records cell's video.
class TestStatusOverlay : public QObject
{
    Q_OBJECT

private slots:
    void badge_data();
    void badge();
    void format_data();
    void format();
    void settingsChangeWaitsForTheNextTime();
};

void TestStatusOverlay::badge_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour");

    QTest::newRow("regular") << 0 << " R " << "rgba(126,211,33,153)";
    QTest::newRow("alarm") << 1 << " A " << "rgba(208,1,18,153)";
    QTest::newRow("index") << 2 << " I " << "rgba(0,241,252,153)";
    // A type outside 0 to 2 falls back to the look of a regular bar.
    QTest::newRow("other") << 7 << " R " << "rgba(126,211,33,153)";
}

void TestStatusOverlay::badge()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, colour);

    RecordsProfile profile;
    profile.set(ProfileSettings::InterfaceFontSize, 1.5);
    StatusOverlay overlay;
    overlay.setBarType(type);
    QCOMPARE(overlay.badge()->text(), text);
    QCOMPARE(overlay.badge()->styleSheet(), QStringLiteral("background: %1;color: #FFFFFF;").arg(colour));
    // The factor 1.5 set above gives 24 pixels, on the badge and the date label alike.
    QCOMPARE(overlay.badge()->font().pixelSize(), 24);
    QCOMPARE(overlay.dateLabel()->font().pixelSize(), 24);
    // Mouse events pass through to the widget underneath, so the overlay doesn't take clicks meant
    // for it.
    QVERIFY(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
}

void TestStatusOverlay::format_data()
{
    QTest::addColumn<bool>("showDate");
    QTest::addColumn<bool>("hideMs");
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<bool>("isUtc");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");

    // The date format loses its year: dd/MM/yyyy becomes dd/MM, behind the weekday.
    QTest::newRow("defaults, in the zone") << true << true << "dd/MM/yyyy" << false << "ddd, dd/MM hh:mm:ss"
                                           << "Mon, 14/03 11:25:31";
    QTest::newRow("defaults, UTC") << true << true << "dd/MM/yyyy" << true << "ddd, dd/MM hh:mm:ss"
                                   << "Mon, 14/03 10:25:31 UTC";
    QTest::newRow("time with ms") << false << false << "dd/MM/yyyy" << false << "hh:mm:ss.zzz" << "11:25:31.042";
    QTest::newRow("time only") << false << true << "dd/MM/yyyy" << false << "hh:mm:ss" << "11:25:31";
    // The day and month follow the order of the profile's date format, and " UTC" is added to the
    // text only, not to the format.
    QTest::newRow("month first, ms") << true << false << "MM/dd/yyyy" << true << "ddd, MM/dd hh:mm:ss.zzz"
                                     << "Mon, 03/14 10:25:31.042 UTC";
}

void TestStatusOverlay::format()
{
    QFETCH(bool, showDate);
    QFETCH(bool, hideMs);
    QFETCH(QString, dateFormat);
    QFETCH(bool, isUtc);

    RecordsProfile profile;
    profile.set(ProfileSettings::ExistDateInCursorTimeLine, showDate);
    profile.set(ProfileSettings::HideMsInCursorTimeLine, hideMs);
    profile.set(ProfileSettings::DateFormat, dateFormat);
    StatusOverlay overlay;
    QTEST(overlay.format(), "format");

    // 42 ms must be padded to .042 where milliseconds are shown.
    const QDateTime time(QDate(2022, 3, 14), QTime(10, 25, 31, 42), Qt::UTC);
    // The zone is 3600 s ahead of UTC, so 10:25:31 reads 11:25:31 unless isUtc is set, which
    // leaves the zone unused.
    overlay.setDateTime(time, isUtc, QTimeZone(3600));
    QTEST(overlay.dateLabel()->text(), "text");
}

void TestStatusOverlay::settingsChangeWaitsForTheNextTime()
{
    RecordsProfile profile;
    // Nothing is set in the profile yet, so the first text is that of the defaults.
    StatusOverlay overlay;
    const QDateTime time(QDate(2022, 3, 14), QTime(10, 25, 31, 42), Qt::UTC);
    overlay.setDateTime(time, true, QTimeZone::utc());
    QCOMPARE(overlay.dateLabel()->text(), QStringLiteral("Mon, 14/03 10:25:31 UTC"));

    profile.set(ProfileSettings::ExistDateInCursorTimeLine, false);
    // The format follows the setting at once, while the label keeps its old text until a time is
    // set.
    QCOMPARE(overlay.format(), QStringLiteral("hh:mm:ss"));
    QCOMPARE(overlay.dateLabel()->text(), QStringLiteral("Mon, 14/03 10:25:31 UTC"));
    // The same time is given again on purpose: skipping an unchanged time in setDateTime would
    // leave the old format on the label.
    overlay.setDateTime(time, true, QTimeZone::utc());
    QCOMPARE(overlay.dateLabel()->text(), QStringLiteral("10:25:31 UTC"));
}

RECORDS_SUITE(TestStatusOverlay);

#include "tst_statusoverlay.moc"
