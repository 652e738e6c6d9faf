/*
 * Checks geometry and time arithmetic against literal values. The placement cases depend on the
 * two screens that main() configures before the application starts, so initTestCase() checks those
 * first. The dialog cases feed UTC times in through the setters, edit the fields or calendars as a
 * user would, and read begin() and end() back. Most checks come in pairs: a _data() function fills
 * the rows, and the function of the same name runs once for each of them.
 */
#include "records/intervaldialog.h"
#include "records/popup.h"
#include "recordssuites.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimeEdit>
#include <QtTest>

namespace {

QDateTime isoTime(const char *text)
{
    // Qt::ISODate turns a trailing Z into a UTC time, so the expected values do not depend on the
    // machine's own zone.
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

} // namespace

// The pop-up's placement on two screens side by side (1920 x 1080 at the left, 1280 x 1024 at
// the right), its closing, and the interval dialog read back in UTC and in a zone.
class TestPopup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void placement_data();
    void placement();
    void anchoredToAButton();
    void releaseOutsideRejects();
    void intervalReadBack_data();
    void intervalReadBack();
    void calendarsAreCoupled();
    void endMustFollowTheBeginning();
};

void TestPopup::initTestCase()
{
    // A failure here makes Qt Test skip the rest of the class, which is wanted: every expected
    // position below is computed from these two screens.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QCOMPARE(QGuiApplication::screens().at(1)->geometry(), QRect(1920, 0, 1280, 1024));
}

void TestPopup::placement_data()
{
    QTest::addColumn<QPoint>("anchor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("topLeft");

    // The anchor is the middle of the pop-up's bottom row: 500 - 99 = 401 and 400 - 99 = 301, so
    // 200 x 100 pixels end exactly at y 400.
    QTest::newRow("centred above the anchor") << QPoint(500, 400) << QSize(200, 100) << QPoint(401, 301);
    // Centring would give x 1801 and run past the screen, so x becomes 1920 - 200 = 1720.
    QTest::newRow("pulled back from the right edge") << QPoint(1900, 400) << QSize(200, 100) << QPoint(1720, 301);
    QTest::newRow("pushed down from the top") << QPoint(500, 50) << QSize(200, 100) << QPoint(401, 0);
    // When the height does not fit, the bottom edge wins and the top is cut off: 1080 - 1200 =
    // -120.
    QTest::newRow("taller than the screen") << QPoint(500, 1000) << QSize(200, 1200) << QPoint(401, -120);
    QTest::newRow("on the right screen") << QPoint(2500, 1000) << QSize(300, 200) << QPoint(2351, 801);
    QTest::newRow("right edge of the right screen") << QPoint(3190, 500) << QSize(300, 200) << QPoint(2900, 301);
    // When the width does not fit, the left edge wins instead, so x is the screen's own 1920 and
    // the right part is cut off.
    QTest::newRow("wider than the screen") << QPoint(2500, 500) << QSize(1400, 100) << QPoint(1920, 401);
    // An anchor on no screen is still brought onto the right one: 3200 - 200 = 3000, while y
    // follows the usual rule.
    QTest::newRow("off every screen") << QPoint(5000, 500) << QSize(200, 100) << QPoint(3000, 401);
}

void TestPopup::placement()
{
    QFETCH(QPoint, anchor);
    QFETCH(QSize, size);
    QFETCH(QPoint, topLeft);

    Popup popup;
    popup.setFixedSize(size);
    popup.setAnchor(anchor);
    QCOMPARE(popup.anchor(), anchor);
    QCOMPARE(popup.geometry().topLeft(), topLeft);

    // Shown, it keeps its place.
    popup.show();
    QCOMPARE(popup.geometry().topLeft(), topLeft);
}

void TestPopup::anchoredToAButton()
{
    QWidget window;
    window.setGeometry(100, 200, 400, 300);
    auto *button = new QPushButton(QStringLiteral("Settings"), &window);
    button->setGeometry(150, 100, 61, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    Popup popup(&window);
    popup.setFixedSize(200, 100);
    popup.anchorTo(button);
    // The button is 61 x 30, so its middle column is 30 and its last row 29, counted from 0.
    const QPoint bottomCentre = button->mapToGlobal(QPoint(30, 29));
    QCOMPARE(popup.anchor(), bottomCentre);
    // The popup covers the button and the space above it.
    QCOMPARE(popup.geometry().bottom(), bottomCentre.y());
    QCOMPARE(popup.geometry().left(), bottomCentre.x() - 99);
    QVERIFY(popup.geometry().contains(button->mapToGlobal(QPoint(0, 0))));
}

void TestPopup::releaseOutsideRejects()
{
    Popup popup;
    popup.setFixedSize(200, 100);
    popup.setAnchor(QPoint(500, 400));
    popup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    QSignalSpy rejected(&popup, &QDialog::rejected);
    // The last pixel inside a 200 x 100 pop-up is (199, 99). The second release, at x 200, is the
    // first column outside.
    QTest::mouseRelease(&popup, Qt::LeftButton, Qt::NoModifier, QPoint(199, 99));
    QCOMPARE(rejected.size(), 0);
    QVERIFY(popup.isVisible());
    QTest::mouseRelease(&popup, Qt::LeftButton, Qt::NoModifier, QPoint(200, 50));
    QCOMPARE(rejected.size(), 1);
    QVERIFY(!popup.isVisible());
}

void TestPopup::intervalReadBack_data()
{
    QTest::addColumn<bool>("isUtc");
    QTest::addColumn<QTimeZone>("zone");
    QTest::addColumn<QString>("shownBegin");
    QTest::addColumn<QDateTime>("begin");
    QTest::addColumn<QDateTime>("end");

    QTest::newRow("UTC") << true << QTimeZone(3600) << "10:37" << isoTime("2024-12-14T10:37:00Z")
                         << isoTime("2024-12-14T11:37:00Z");
    QTest::newRow("an hour east") << false << QTimeZone(3600) << "11:37" << isoTime("2024-12-14T10:37:00Z")
                                  << isoTime("2024-12-14T11:37:00Z");
    // 10:37 UTC is 00:37 on the 15th at UTC+14, so the date fields have to move along with the
    // time for the values to read back unchanged.
    QTest::newRow("a zone across midnight") << false << QTimeZone(14 * 3600) << "00:37"
                                            << isoTime("2024-12-14T10:37:00Z") << isoTime("2024-12-14T11:37:00Z");
    // An unknown name gives an invalid QTimeZone, and the dialog then shows the time as in UTC.
    QTest::newRow("a zone this machine lacks") << false << QTimeZone("Nowhere/Else") << "10:37"
                                               << isoTime("2024-12-14T10:37:00Z") << isoTime("2024-12-14T11:37:00Z");
}

void TestPopup::intervalReadBack()
{
    QFETCH(bool, isUtc);
    QFETCH(QTimeZone, zone);
    QFETCH(QString, shownBegin);

    IntervalDialog dialog;
    dialog.setTimeZone(zone);
    dialog.setUtc(isUtc);
    // The seconds, 25 and 40, are there to be dropped: the expected values in the rows end on
    // whole minutes.
    dialog.setBegin(isoTime("2024-12-14T10:37:25Z"));
    dialog.setEnd(isoTime("2024-12-14T11:37:40Z"));
    QCOMPARE(dialog.beginTimeEdit()->text(), shownBegin);
    QVERIFY(dialog.validateButton()->isEnabled());

    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QTEST(dialog.begin(), "begin");
    QTEST(dialog.end(), "end");
    QCOMPARE(dialog.begin().timeSpec(), Qt::UTC);
}

void TestPopup::calendarsAreCoupled()
{
    IntervalDialog dialog;
    dialog.setUtc(true);
    dialog.setBegin(isoTime("2024-12-14T10:00:00Z"));
    dialog.setEnd(isoTime("2024-12-17T10:00:00Z"));
    QCOMPARE(dialog.endCalendar()->minimumDate(), QDate(2024, 12, 14));
    QCOMPARE(dialog.beginCalendar()->maximumDate(), QDate(2024, 12, 17));
    // The 20th lies past the maximum, so the calendar settles on the 17th. That in turn raises the
    // end's minimum to the 17th, which is why the 1st asked for below also ends up there.
    dialog.beginCalendar()->setSelectedDate(QDate(2024, 12, 20));
    QCOMPARE(dialog.beginCalendar()->selectedDate(), QDate(2024, 12, 17));
    dialog.endCalendar()->setSelectedDate(QDate(2024, 12, 1));
    QCOMPARE(dialog.endCalendar()->selectedDate(), QDate(2024, 12, 17));
}

void TestPopup::endMustFollowTheBeginning()
{
    IntervalDialog dialog;
    dialog.setUtc(true);
    dialog.setBegin(isoTime("2024-12-14T10:37:00Z"));
    dialog.setEnd(isoTime("2024-12-14T11:37:00Z"));
    QVERIFY(dialog.validateButton()->isEnabled());

    // An end on the beginning's minute, or before it, cannot be validated.
    dialog.endTimeEdit()->setTime(QTime(10, 37));
    QVERIFY(!dialog.validateButton()->isEnabled());
    dialog.endTimeEdit()->setTime(QTime(9, 0));
    QVERIFY(!dialog.validateButton()->isEnabled());
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // A refused accept() leaves the stored end alone: end() still gives the value set before the
    // fields were edited.
    QCOMPARE(dialog.end(), isoTime("2024-12-14T11:37:00Z"));

    dialog.endTimeEdit()->setTime(QTime(10, 38));
    QVERIFY(dialog.validateButton()->isEnabled());
    // Read in a zone, the same fields give another pair that still holds.
    dialog.setUtc(false);
    QVERIFY(dialog.validateButton()->isEnabled());
}

RECORDS_SUITE(TestPopup);

#include "tst_popup.moc"
