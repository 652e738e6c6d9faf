/*
 * Checks the image, clock and video cells, the web zoom steps and the address of a camera's
 * administration page. The image and clock tests feed a cell from two sides: the profile holds an
 * entry's name and its file or format, while a fake collection on the connection lists the entry
 * and announces changes. The profile is therefore written before the collection announces, because
 * the cell reacts within that call. The other rules are static functions checked directly against
 * tables of input and expected result, with no server.
 */
#include "cellsuites.h"
#include "fakeentries.h"
#include "mosaicfixture.h"

#include "cells/datetimecell.h"
#include "cells/filecell.h"
#include "cells/videocell.h"
#include "cells/websiteeditcamcell.h"
#include "cells/webzoom.h"

#include <QFontMetrics>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrlQuery>
#include <QtTest>

namespace {

// A cell whose frame a test can look at.
template<class C>
class Looked : public C
{
public:
    using C::C;
    using Cell::contentWidget;
    using Cell::headerWidget;
};

// The tests also call this with an empty name and address to build a reference. Whatever title or
// path the cell then shows must come from the stored entry found by its id, not from the
// reference.
OmImage image(int id, const QString &name, const QString &url)
{
    OmImage entry;
    entry.id = id;
    entry.name = name;
    entry.url = url;
    return entry;
}

OmDateTime clockEntry(int id, const QString &name, const QString &format)
{
    OmDateTime entry;
    entry.id = id;
    entry.name = name;
    entry.format = format;
    return entry;
}

// Gives an empty path when the picture cannot be written. The file lives only as long as the
// caller's temporary directory, so that directory must outlast the cell's use of it.
QString picture(const QTemporaryDir &dir, const QString &name, const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::red);
    const QString path = dir.filePath(name);
    return pixmap.save(path, "PNG") ? path : QString();
}

// The empty name matches a label of any name, and the search stays on the content's direct
// children, so labels nested deeper are not found. The result is null when there is no such label.
const QLabel *imageLabel(const Looked<FileCell> &cell)
{
    return cell.contentWidget()->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
}

// Measures the text as one line in the Times font at a pixel size, apart from the cell's own code,
// so that the fitted sizes can be judged from outside. It does not split the format at line
// breaks.
int textWidth(const QString &format, int pixelSize, const QDateTime &now)
{
    QFont font(QStringLiteral("Times"));
    font.setPixelSize(pixelSize);
    return QFontMetrics(font).horizontalAdvance(now.toString(format, QCalendar()));
}

} // namespace

class TestAuxCells : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so every row starts with a new profile. Servers and
    // cells are locals of the test function and are gone before cleanup() drops the profile.
    void init() { m_profile = std::make_unique<TestProfile>(); }
    void cleanup() { m_profile.reset(); }

    void imageScaledIntoTheContent_data();
    void imageScaledIntoTheContent();
    void imageWaitsForConnectionThenListing();
    void imageFollowsEditsWithOneSubscription();
    void imageWithoutCollectionOrEntry();

    void zoomShortcuts_data();
    void zoomShortcuts();
    void zoomWheel_data();
    void zoomWheel();
    void zoomStoredWithoutDrift();
    void administrationUrl_data();
    void administrationUrl();

    void clockText_data();
    void clockText();
    void fittedSizeSteps_data();
    void fittedSizeSteps();
    void fittedToLongestFormatLine();
    void clockWaitsAndFollowsItsEntry();
    void clockWithoutCollectionStaysEmpty();

    void videoExtensionRule_data();
    void videoExtensionRule();
    void videoErrorEscapesTheName();

private:
    std::unique_ptr<TestProfile> m_profile;
};

void TestAuxCells::imageScaledIntoTheContent_data()
{
    QTest::addColumn<QSize>("file");
    QTest::addColumn<QSize>("shown");
    // The content is 200 by 200 and the ratio is kept, so the longer side becomes 200: 400x100 is
    // halved to 200x50, and 20x10 grows tenfold to 200x100.
    QTest::newRow("wide") << QSize(400, 100) << QSize(200, 50);
    QTest::newRow("tall") << QSize(100, 400) << QSize(50, 200);
    QTest::newRow("small grows") << QSize(20, 10) << QSize(200, 100);
}

void TestAuxCells::imageScaledIntoTheContent()
{
    QFETCH(QSize, file);
    QFETCH(QSize, shown);
    QTemporaryDir dir;
    const QString path = picture(dir, QStringLiteral("plan.png"), file);
    QVERIFY(!path.isEmpty());
    m_profile->set(ProfileSettings::Images, QVariant::fromValue(OmImageList{image(3, QStringLiteral("Plan"), path)}));
    // Without a header the content is the whole cell.
    m_profile->set(ProfileSettings::CellHeadersEnabled, false);
    TestServer server;
    server.connect();
    auto *images = new FakeImages;
    // Filled before it is registered, so the cell finds the image listed as soon as it is bound
    // and has no announcement to wait for.
    images->set({{3, image(3, QStringLiteral("Plan"), path)}});
    server.connection->setCollection<OmImages>(images);

    Looked<FileCell> cell(server.context, nullptr);
    cell.resize(200, 200);
    cell.show();
    cell.setImage(OmImageRef(image(3, QString(), QString())));
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    // The picture is scaled to the content's size. The layout is settled first and the size
    // checked, then refresh() scales the picture again for the final 200 by 200.
    cell.layout()->activate();
    QCOMPARE(cell.contentWidget()->size(), QSize(200, 200));
    cell.refresh();
    QCOMPARE(imageLabel(cell)->pixmap().size(), shown);
    QCOMPARE(cell.title(), QStringLiteral(" Plan"));
    // Centred in the content.
    QTRY_COMPARE(imageLabel(cell)->geometry().center(), cell.contentWidget()->rect().center());
}

void TestAuxCells::imageWaitsForConnectionThenListing()
{
    QTemporaryDir dir;
    const QString path = picture(dir, QStringLiteral("three.png"), QSize(40, 40));
    m_profile->set(ProfileSettings::Images, QVariant::fromValue(OmImageList{image(3, QStringLiteral("Three"), path)}));
    TestServer server;
    FileCell cell(server.context, nullptr);
    cell.resize(100, 100);
    // Restoring without a connection keeps the reference and leaves the cell waiting. The profile
    // already has the path, yet the cell must not show it until a collection lists the image.
    cell.restoreState(QJsonObject{{QStringLiteral("imageRef"), QJsonObject{{QStringLiteral("imageId"), 3}}}});
    QCOMPARE(cell.imageRef().imageId, 3);
    QVERIFY(cell.isWaiting());
    QVERIFY(cell.imagePath().isEmpty());

    // The connection comes with a collection that does not list the image yet.
    auto *images = new FakeImages;
    OmServer record = server.context->server();
    // The connection is built by hand so that its collection is in place before the context adopts
    // it. The cell then meets a collection that is there but empty, which must leave it waiting.
    auto *connection = new TestConnection(record);
    connection->setCollection<OmImages>(images);
    server.context->adoptConnection(connection);
    QVERIFY(cell.isWaiting());
    QVERIFY(cell.imagePath().isEmpty());

    // Image 3 is new to the collection, so this announces it as added. The cell binds within this
    // call, which is why the checks follow without an event loop.
    images->set({{3, image(3, QStringLiteral("Three"), path)}});
    QVERIFY(!cell.isWaiting());
    QCOMPARE(cell.imagePath(), path);
    QCOMPARE(cell.title(), QStringLiteral(" Three"));
    QCOMPARE(cell.saveState().toObject().value(QStringLiteral("imageRef")).toObject().value(QStringLiteral("imageId")).toInt(), 3);

    // A state without the member restores an unbound cell.
    FileCell unbound(server.context, nullptr);
    unbound.restoreState(QJsonObject());
    QVERIFY(unbound.imageRef().isNull());
    QVERIFY(!unbound.isWaiting());
}

void TestAuxCells::imageFollowsEditsWithOneSubscription()
{
    QTemporaryDir dir;
    const QString first = picture(dir, QStringLiteral("a.png"), QSize(40, 40));
    const QString second = picture(dir, QStringLiteral("b.png"), QSize(80, 20));
    m_profile->set(ProfileSettings::Images, QVariant::fromValue(OmImageList{image(5, QStringLiteral("Door"), first)}));
    TestServer server;
    server.connect();
    auto *images = new FakeImages;
    images->set({{5, image(5, QStringLiteral("Door"), first)}});
    server.connection->setCollection<OmImages>(images);

    FileCell cell(server.context, nullptr);
    cell.setImage(OmImageRef(image(5, QString(), QString())));
    // Binding the same image twice must replace the subscription rather than add to it. A second
    // one would make the count below 2 and load the picture twice for each edit.
    cell.setImage(OmImageRef(image(5, QString(), QString())));
    QCOMPARE(images->followers(), 1);

    // The operator edits the entry: name and file follow.
    m_profile->set(ProfileSettings::Images, QVariant::fromValue(OmImageList{image(5, QStringLiteral("Back door"), second)}));
    // The collection announces the edit during this call, and the profile must already hold the
    // new name and file for the cell to pick them up.
    images->set({{5, image(5, QStringLiteral("Back door"), second)}});
    QCOMPARE(cell.title(), QStringLiteral(" Back door"));
    QCOMPARE(cell.imagePath(), second);

    // Removed from the list: the cell keeps what it shows.
    m_profile->set(ProfileSettings::Images, QVariant::fromValue(OmImageList()));
    // The entry is now gone from both the profile and the collection, so the cell has nothing to
    // load and its last path stays.
    images->set({});
    QCOMPARE(cell.imagePath(), second);

    // Another reference replaces the subscription.
    cell.setImage(OmImageRef());
    QCOMPARE(images->followers(), 0);
}

void TestAuxCells::imageWithoutCollectionOrEntry()
{
    TestServer server;
    server.connect();
    // A server before API v1.2 registers no image collection.
    QVERIFY(!server.connection->images());
    Looked<FileCell> cell(server.context, nullptr);
    cell.setImage(OmImageRef(image(2, QString(), QString())));
    // A connection without an image collection is a final answer, so the cell neither waits nor
    // loads. That differs from a cell with no connection, which keeps waiting.
    QVERIFY(!cell.isWaiting());
    QVERIFY(cell.imagePath().isEmpty());
    QVERIFY(!cell.isLoading());

    // Listed by the collection but missing from the profile: nothing changes; an unreadable
    // file gives an empty picture under the image's name.
    auto *images = new FakeImages;
    images->set({{2, image(2, QStringLiteral("Gone"), QStringLiteral("/nonexistent/x.png"))},
                 {4, image(4, QStringLiteral("Lost"), QStringLiteral("/nonexistent/x.png"))}});
    server.connection->setCollection<OmImages>(images);
    m_profile->set(ProfileSettings::Images,
                   QVariant::fromValue(OmImageList{image(4, QStringLiteral("Lost"), QStringLiteral("/nonexistent/x.png"))}));
    cell.setImage(OmImageRef(image(2, QString(), QString())));
    QVERIFY(cell.imagePath().isEmpty());
    // The same cell is bound again, this time to an entry the profile does have. The name is
    // applied even though its file cannot be read.
    cell.setImage(OmImageRef(image(4, QString(), QString())));
    QCOMPARE(cell.title(), QStringLiteral(" Lost"));
    QVERIFY(imageLabel(cell)->pixmap().isNull());
}

void TestAuxCells::zoomShortcuts_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("step");
    QTest::newRow("ctrl minus") << QKeySequence(Qt::CTRL | Qt::Key_Minus) << -1;
    QTest::newRow("ctrl plus") << QKeySequence(Qt::CTRL | Qt::Key_Plus) << 1;
    // In the text form the last plus is the key itself, so this is the same sequence as the row
    // above.
    QTest::newRow("from text") << QKeySequence(QStringLiteral("Ctrl++")) << 1;
    QTest::newRow("plain plus") << QKeySequence(Qt::Key_Plus) << 0;
    // The modifiers must be Ctrl and nothing else: an added Shift gives 0, just as a missing Ctrl
    // does in the row above.
    QTest::newRow("ctrl shift plus") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus) << 0;
    QTest::newRow("ctrl 0") << QKeySequence(Qt::CTRL | Qt::Key_0) << 0;
}

void TestAuxCells::zoomShortcuts()
{
    QFETCH(QKeySequence, keys);
    QFETCH(int, step);
    QCOMPARE(WebZoom::shortcutStep(keys), step);
}

void TestAuxCells::zoomWheel_data()
{
    // Carried as a plain int and turned back into keyboard modifiers in zoomWheel().
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<int>("step");
    // Qt reports a wheel turned away from the user as a positive vertical delta, so the sign is
    // reversed here: +120 gives -1 and -120 gives 1. A purely horizontal delta has no vertical
    // part and gives 0.
    QTest::newRow("away from the user zooms out") << int(Qt::ControlModifier) << QPoint(0, 120) << -1;
    QTest::newRow("towards the user zooms in") << int(Qt::ControlModifier) << QPoint(0, -120) << 1;
    QTest::newRow("sideways scroll") << int(Qt::ControlModifier) << QPoint(120, 0) << 0;
    QTest::newRow("ctrl shift") << int(Qt::ControlModifier | Qt::ShiftModifier) << QPoint(0, 120) << 0;
    QTest::newRow("plain wheel") << int(Qt::NoModifier) << QPoint(0, -120) << 0;
}

void TestAuxCells::zoomWheel()
{
    QFETCH(int, modifiers);
    QFETCH(QPoint, delta);
    QFETCH(int, step);
    QCOMPARE(WebZoom::wheelStep(Qt::KeyboardModifiers(modifiers), delta), step);
}

void TestAuxCells::zoomStoredWithoutDrift()
{
    // Every stored percent reads back as itself, and a step and its opposite come back to it.
    for (int stored = 25; stored <= 500; ++stored) {
        // Most percents have no exact binary fraction, so percent() has to round. For 29 the
        // factor times 100 comes out just under 29, and cutting it off would store 28; saved again
        // and again, the zoom would creep down.
        const double factor = stored / 100.0;
        QCOMPARE(WebZoom::percent(factor), stored);
        QCOMPARE(WebZoom::percent(factor + WebZoom::Step - WebZoom::Step), stored);
    }
    // One step is ten percent points: 125 becomes 135. The loop below takes ten steps from 100,
    // letting the small errors of each addition pile up, and must still read exactly 200.
    QCOMPARE(WebZoom::percent(1.25 + WebZoom::Step), 135);
    double factor = 1.0;
    for (int step = 0; step < 10; ++step)
        factor += WebZoom::Step;
    QCOMPARE(WebZoom::percent(factor), 200);
}

void TestAuxCells::administrationUrl_data()
{
    QTest::addColumn<QUrl>("server");
    QTest::addColumn<int>("camera");
    QTest::addColumn<QString>("page");
    // The port is written out even when it is the scheme's default, 80 for http and 443 for https.
    // An explicit port is kept, while the server's own path and query give way to those of the
    // page.
    QTest::newRow("http without port")
        << QUrl("http://vms.lan") << 12 << "http://vms.lan:80/admin/cameras/modify.php?id_cam=12";
    QTest::newRow("https without port")
        << QUrl("https://vms.lan/") << 3 << "https://vms.lan:443/admin/cameras/modify.php?id_cam=3";
    QTest::newRow("explicit port, path and query dropped")
        << QUrl("https://10.0.0.2:8443/ui/?x=1") << 7 << "https://10.0.0.2:8443/admin/cameras/modify.php?id_cam=7";
}

void TestAuxCells::administrationUrl()
{
    QFETCH(QUrl, server);
    QFETCH(int, camera);
    QFETCH(QString, page);
    const QUrl url = WebsiteEditCamCell::pageUrl(server, camera);
    QCOMPARE(url.toString(), page);
    QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("id_cam")), QString::number(camera));
}

void TestAuxCells::clockText_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("zoneSeconds");
    QTest::addColumn<qint64>("offsetMs");
    // How far the local clock is ahead of the server's, in milliseconds. It is taken away from the
    // UTC time before the zone is added.
    QTest::addColumn<QString>("text");
    // 2026-12-15 16:00:00 UTC, a Tuesday.
    QTest::newRow("announced zone, clock 2 s behind") << "HH:mm:ss" << 3600 << qint64(2000) << "16:59:58";
    // A negative offset adds time: 16:00:00 plus 1.5 s is 16:00:01.5, shown as 16:00:01 since the
    // format has no milliseconds. In the row above, 16:00:00 plus one hour less 2 s gives
    // 16:59:58.
    QTest::newRow("utc, clock ahead") << "HH:mm:ss" << 0 << qint64(-1500) << "16:00:01";
    QTest::newRow("two lines") << "dd/MM/yyyy\nHH:mm" << -7200 << qint64(0) << "15/12/2026\n14:00";
    QTest::newRow("english names") << "dddd d MMMM" << 0 << qint64(0) << "Tuesday 15 December";
}

void TestAuxCells::clockText()
{
    QFETCH(QString, format);
    QFETCH(int, zoneSeconds);
    QFETCH(qint64, offsetMs);
    QFETCH(QString, text);
    const QLocale before;
    // French is made the default so that the row with day and month names proves they stay English
    // whatever the user's locale is.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QDateTime now(QDate(2026, 12, 15), QTime(16, 0), Qt::UTC);
    const QString shown = DateTimeCell::clockText(format, now, QTimeZone(zoneSeconds), offsetMs);
    // Put back before the comparison, because a failing QCOMPARE leaves the function at once and
    // the French default would leak into the tests that follow.
    QLocale::setDefault(before);
    QCOMPARE(shown, text);
}

void TestAuxCells::fittedSizeSteps_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("width");
    QTest::newRow("fits at the height") << 100 << 2000;
    QTest::newRow("shrinks by tens") << 100 << 150;
    // Nothing fits in one pixel, so the size goes 100, 90 and so on down to 10 and stops there.
    // The next two rows stop as soon as they are at 10 or less: 15 gives 5 and 11 gives 1, so the
    // size stays above zero.
    QTest::newRow("never fits") << 100 << 1;
    QTest::newRow("15 ends at 5") << 15 << 1;
    QTest::newRow("11 ends at 1") << 11 << 1;
}

void TestAuxCells::fittedSizeSteps()
{
    QFETCH(int, height);
    QFETCH(int, width);
    const QString format = QStringLiteral("HH:mm:ss");
    const QDateTime now(QDate(2026, 12, 15), QTime(12, 34, 56));
    const int size = DateTimeCell::fittedPixelSize(format, height, width, now);
    QVERIFY(size > 0 && size <= height);
    // The size moves in steps of ten from the full height, so the distance from the height is a
    // multiple of ten, and 0 when the text fits at once.
    QCOMPARE((height - size) % 10, 0);
    // The size is the first step that fits, or the first at 10 or less.
    QVERIFY(textWidth(format, size, now) <= width || size <= 10);
    // A smaller size is right only if the step before it was too wide. For a height of 15 and a
    // result of 5, the text at 15 must exceed the width.
    if (size < height)
        QVERIFY(textWidth(format, size + 10, now) > width && size + 10 > 10);
    // A cell of 10 pixels or less keeps its font.
    QCOMPARE(DateTimeCell::fittedPixelSize(format, 10, width, now), 0);
}

void TestAuxCells::fittedToLongestFormatLine()
{
    const QDateTime wednesday(QDate(2026, 12, 16), QTime(12, 34, 56));
    // Just wide enough for the time at 100 pixels, with one pixel to spare. Any line measured in
    // its place that is wider than the time would push the size below 100.
    const int width = textWidth(QStringLiteral("HH:mm:ss"), 100, wednesday) + 1;
    // The day's name is wider than the time, but its format line is the shorter one.
    QVERIFY(DateTimeCell::fittedPixelSize(QStringLiteral("dddd"), 100, width, wednesday) < 100);
    // The line to measure is chosen by the length of its format, not of its output: "HH:mm:ss" has
    // 8 characters and "dddd" has 4, so the time decides although "Wednesday" is wider. The order
    // of the lines makes no difference.
    QCOMPARE(DateTimeCell::fittedPixelSize(QStringLiteral("dddd\nHH:mm:ss"), 100, width, wednesday), 100);
    QCOMPARE(DateTimeCell::fittedPixelSize(QStringLiteral("HH:mm:ss\ndddd"), 100, width, wednesday), 100);
}

void TestAuxCells::clockWaitsAndFollowsItsEntry()
{
    m_profile->set(ProfileSettings::DateTimes, QVariant::fromValue(OmDateTimeList{clockEntry(2, QStringLiteral("Year"), QStringLiteral("yyyy"))}));
    TestServer server;
    Looked<DateTimeCell> cell(server.context, nullptr);
    // Sized before it is bound, since the font is fitted to these measures when the entry loads.
    cell.resize(200, 60);
    cell.setDateTime(OmDateTimeRef(clockEntry(2, QString(), QString())));
    QVERIFY(cell.isWaiting());
    QVERIFY(cell.text().isEmpty());

    auto *connection = new TestConnection(server.context->server());
    auto *dateTimes = new FakeDateTimes;
    connection->setCollection<OmDateTimes>(dateTimes);
    server.context->adoptConnection(connection);
    QVERIFY(cell.isWaiting());
    // The year of the moment the cell was bound: either one when a new year came meanwhile.
    const QString yearBefore = QString::number(QDateTime::currentDateTimeUtc().date().year());
    dateTimes->set({{2, clockEntry(2, QStringLiteral("Year"), QStringLiteral("yyyy"))}});
    const QString yearAfter = QString::number(QDateTime::currentDateTimeUtc().date().year());
    QVERIFY(!cell.isWaiting());
    QCOMPARE(cell.title(), QStringLiteral(" Year"));
    QVERIFY2(cell.text() == yearBefore || cell.text() == yearAfter, qPrintable(cell.text()));
    QCOMPARE(cell.textFont().family(), QStringLiteral("Times"));
    // The height comes before the width in this call: the font was fitted to the cell's full 60 by
    // 200 pixels. The time passed in matters only for its year.
    QCOMPARE(cell.textFont().pixelSize(), DateTimeCell::fittedPixelSize(QStringLiteral("yyyy"), 60, 200, QDateTime::currentDateTime()));
    // The header comes back as the settings ask once the cell is bound.
    QVERIFY(!cell.headerWidget()->isHidden());

    // An edit of the entry loads it again; two bindings leave one follower.
    m_profile->set(ProfileSettings::DateTimes, QVariant::fromValue(OmDateTimeList{clockEntry(2, QStringLiteral("Era"), QStringLiteral("'AD' yyyy"))}));
    // Binds the cell to the reference it already has, which must leave a single follower, as with
    // the image cell.
    cell.setDateTime(cell.dateTimeRef());
    QCOMPARE(dateTimes->followers(), 1);
    // The collection still holds the old name and format, and touch() only announces the entry.
    // The new values expected below can therefore come only from the profile.
    dateTimes->touch(2);
    QCOMPARE(cell.title(), QStringLiteral(" Era"));
    QCOMPARE(cell.format(), QStringLiteral("'AD' yyyy"));
    // Quoted text in a Qt date format is copied without its quotes, so the clock reads AD, a space
    // and the year.
    QVERIFY(cell.text().startsWith(QLatin1String("AD ")));

    const QJsonObject saved = cell.saveState().toObject();
    QCOMPARE(saved.value(QStringLiteral("dateTimeRef")).toObject().value(QStringLiteral("dateTimeId")).toInt(), 2);
    DateTimeCell restored(server.context, nullptr);
    // The connection and its collection are already there, so the restored cell loads its entry at
    // once from the saved id.
    restored.restoreState(saved);
    QCOMPARE(restored.format(), QStringLiteral("'AD' yyyy"));
}

void TestAuxCells::clockWithoutCollectionStaysEmpty()
{
    m_profile->set(ProfileSettings::DateTimes, QVariant::fromValue(OmDateTimeList{clockEntry(2, QStringLiteral("Year"), QStringLiteral("yyyy"))}));
    TestServer server;
    server.connect();
    DateTimeCell cell(server.context, nullptr);
    cell.setDateTime(OmDateTimeRef(clockEntry(2, QString(), QString())));
    // The entry is in the profile, but without a date-time collection on the connection the cell
    // neither waits nor shows it, and a refresh() does not change that.
    QVERIFY(!cell.isWaiting());
    cell.refresh();
    QVERIFY(cell.text().isEmpty());
    QVERIFY(!cell.isLoading());
}

void TestAuxCells::videoExtensionRule_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("excluded");
    QTest::newRow("mp4") << QUrl("http://vms/flash/videos/clip.mp4") << true;
    QTest::newRow("swf") << QUrl("http://vms/flash/videos/clip.swf") << true;
    QTest::newRow("flv") << QUrl("file:///tmp/clip.flv") << true;
    QTest::newRow("mov") << QUrl("file:///tmp/clip.mov") << true;
    // The comparison is case-sensitive, so the same extension in capitals is not excluded.
    QTest::newRow("upper case is played") << QUrl("http://vms/flash/videos/clip.MP4") << false;
    QTest::newRow("avi") << QUrl("http://vms/flash/videos/clip.avi") << false;
    // The rule looks at the whole text after the last dot, here "mp4?v=2", which is none of the
    // excluded extensions.
    QTest::newRow("query after the name") << QUrl("http://vms/flash/videos/clip.mp4?v=2") << false;
    // With no dot the whole address counts as the extension, so a bare "mp4" is excluded while the
    // empty address below is not.
    QTest::newRow("no dot at all") << QUrl("mp4") << true;
    QTest::newRow("empty") << QUrl() << false;
}

void TestAuxCells::videoExtensionRule()
{
    QFETCH(QUrl, url);
    QFETCH(bool, excluded);
    QCOMPARE(VideoCell::isExcluded(url), excluded);
}

void TestAuxCells::videoErrorEscapesTheName()
{
    // The markup holds no slash, so all of it belongs to the file name after "videos/" and has to
    // appear in the message.
    const QUrl url(QStringLiteral("http://vms/flash/videos/<img src=x onerror=alert(1)><a href='x'>clip.avi"));
    const QString text = VideoCell::errorText(url);
    // The name must be shown decoded and then escaped, with "<" as an entity rather than in
    // percent form. Otherwise the label would treat parts of a file name as its own markup.
    QVERIFY2(text.contains(QLatin1String("<b>&lt;img src=x onerror=alert(1)&gt;&lt;a href=")), qPrintable(text));
    QVERIFY(!text.contains(QLatin1String("<img")));
    // Only the codec pack's own link remains.
    QCOMPARE(text.count(QLatin1String("<a ")), 1);
}

// Only a factory is stored while static objects are being initialised; the test object itself is
// made when that factory is called, so the class needs a constructor without arguments.
CELL_SUITE(TestAuxCells);

#include "tst_auxcells.moc"
