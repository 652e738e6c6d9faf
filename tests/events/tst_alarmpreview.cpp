/*
 * Checks how the preview of an alarm picture behaves against fake HTTP servers that run inside the
 * test process. A test registers a reply for a picture path, selects an alarm through
 * onPreviewAlarm() or a pushed event, then waits on the event loop until the label shows what is
 * expected. One server pair is started for the whole run and shared by the tests, with its request
 * log emptied before each one. Each test asks for times of its own, so a path counted in one test
 * is not requested by another.
 */
#include "eventsuites.h"

#include "alarmserver.h"
#include "events/eventlistitem.h"
#include "events/eventlistmodel.h"
#include "events/eventpreviewwidget.h"
#include "events/eventwidget.h"
#include "events/imagelabel.h"
#include "events/liveeventlistwidget.h"

#include <QBuffer>
#include <QImage>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// The tests tell pictures apart by their size, not by their colour, so pictures used within one
// test need different sizes.
QByteArray png(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString picturePath(int cameraId, qint64 time)
{
    // Camera 12 at time 1700000001 gives /api/v1.1/cameras/12/alarmimage/1700000001. Routes and
    // request counts both go through here, so they match on the same string.
    return QStringLiteral("/api/v1.1/cameras/%1/alarmimage/%2").arg(cameraId).arg(time);
}

} // namespace

// QtTest runs the private slots as tests, with init() before each of them. Because Q_OBJECT stands
// in a source file, the .moc include at the end is required.
class TestAlarmPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void pictureOfTheAlarm();
    void pictureOfANodeCamera();
    void missingPictureShowsThePlaceholder();
    void undecodablePictureKeepsTheShownOne();
    void newerSelectionWins();
    void clearingDropsThePendingRequest();
    void unknownNodeAsksNothing();
    void rescalesFromTheFullPicture();
    void alarmOfAnotherTabIsPreviewedOnReturn();

private:
    std::unique_ptr<EventPreviewWidget> preview();

    // Widgets are built on this server's context, so it has to outlive them; each test destroys
    // its own widgets on return.
    std::unique_ptr<AlarmServer> m_server;
};

void TestAlarmPreview::initTestCase()
{
    m_server = std::make_unique<AlarmServer>();
    // A failure here makes QtTest skip the test functions, so they can rely on a running server.
    QVERIFY(m_server->start());
}

void TestAlarmPreview::init()
{
    m_server->master.clearRequests();
    m_server->nodeServer.clearRequests();
}

void TestAlarmPreview::cleanupTestCase()
{
    m_server.reset();
}

std::unique_ptr<EventPreviewWidget> TestAlarmPreview::preview()
{
    auto widget = std::make_unique<EventPreviewWidget>(m_server->context);
    widget->resize(300, 200);
    widget->show();
    return widget;
}

void TestAlarmPreview::pictureOfTheAlarm()
{
    const auto widget = preview();
    QCOMPARE(widget->sizeHint(), QSize(200, 200));
    QCOMPARE(widget->imageLabel()->text(), QStringLiteral("(alarm preview)"));
    // 4000000000 is above 2147483647, the signed 32-bit limit, so a time narrowed on its way to
    // the URL would ask for another path.
    m_server->master.route("GET", picturePath(12, 4000000000), 200, png(QSize(40, 20), Qt::red));
    widget->onPreviewAlarm(12, time_t(4000000000), 0);
    QTRY_VERIFY(!widget->imageLabel()->image().isNull());
    QCOMPARE(m_server->master.requests().last().path, picturePath(12, 4000000000));
    QCOMPARE(widget->imageLabel()->image().size(), QSize(40, 20));
    const QSize shown = widget->imageLabel()->pixmap().size();
    QVERIFY(!shown.isEmpty());
    // Scaled to the label with its proportions kept.
    QCOMPARE(shown.width(), 2 * shown.height());
    QVERIFY(shown.width() <= widget->imageLabel()->width());
}

void TestAlarmPreview::pictureOfANodeCamera()
{
    const auto widget = preview();
    m_server->nodeServer.route("GET", picturePath(2, 1700000000), 200, png(QSize(8, 8), Qt::blue));
    widget->onPreviewAlarm(2, 1700000000, AlarmServer::NodeId);
    QTRY_VERIFY(!widget->imageLabel()->image().isNull());
    QCOMPARE(m_server->nodeServer.count(picturePath(2, 1700000000)), 1);
    // The same path is counted on both servers, which proves that the node id chose the server.
    QCOMPARE(m_server->master.count(picturePath(2, 1700000000)), 0);
}

void TestAlarmPreview::missingPictureShowsThePlaceholder()
{
    const auto widget = preview();
    m_server->master.route("GET", picturePath(12, 1700000001), 200, png(QSize(40, 20), Qt::red));
    widget->onPreviewAlarm(12, 1700000001, 0);
    QTRY_VERIFY(!widget->imageLabel()->image().isNull());
    // No picture is registered for this time, and the one shown before must not stay under the new
    // selection.
    widget->onPreviewAlarm(12, 1700000002, 0);
    QTRY_VERIFY(widget->imageLabel()->image().isNull());
    QCOMPARE(widget->imageLabel()->text(), QStringLiteral("(alarm preview)"));
    QVERIFY(widget->imageLabel()->pixmap().isNull());
}

void TestAlarmPreview::undecodablePictureKeepsTheShownOne()
{
    const auto widget = preview();
    m_server->master.route("GET", picturePath(12, 1700000003), 200, png(QSize(40, 20), Qt::red));
    m_server->master.route("GET", picturePath(12, 1700000004), 200, "not a picture");
    widget->onPreviewAlarm(12, 1700000003, 0);
    QTRY_VERIFY(!widget->imageLabel()->image().isNull());
    // The cache key changes whenever the pixmap's content is replaced, so an equal key later means
    // the label was not redrawn, even with an identical picture.
    const qint64 shown = widget->imageLabel()->pixmap().cacheKey();
    widget->onPreviewAlarm(12, 1700000004, 0);
    QTRY_COMPARE(m_server->master.count(picturePath(12, 1700000004)), 1);
    // The count rises when the request arrives, before the widget has handled the reply, so the
    // reply needs time to take effect.
    QTest::qWait(150);
    QCOMPARE(widget->imageLabel()->pixmap().cacheKey(), shown);
    // The full-size picture is kept too, for the next rescale.
    QCOMPARE(widget->imageLabel()->image().size(), QSize(40, 20));
}

void TestAlarmPreview::newerSelectionWins()
{
    const auto widget = preview();
    FakeReply held;
    held.body = png(QSize(40, 20), Qt::red);
    held.delayMs = 300;
    m_server->master.route("GET", picturePath(12, 1700000005), held);
    m_server->master.route("GET", picturePath(5, 1700000006), 200, png(QSize(10, 10), Qt::green));
    widget->onPreviewAlarm(12, 1700000005, 0);
    // The first request must have reached the server before the selection changes, otherwise no
    // late reply would be under test.
    QTRY_COMPARE(m_server->master.count(picturePath(12, 1700000005)), 1);
    widget->onPreviewAlarm(5, 1700000006, 0);
    QTRY_VERIFY(!widget->imageLabel()->image().isNull());
    // 450 ms outlasts the 300 ms delay, so the red 40x20 picture would have replaced the green
    // 10x10 one by now if late replies were accepted.
    QTest::qWait(450);
    QCOMPARE(widget->imageLabel()->image().size(), QSize(10, 10));
}

void TestAlarmPreview::clearingDropsThePendingRequest()
{
    const auto widget = preview();
    FakeReply held;
    held.body = png(QSize(40, 20), Qt::red);
    held.delayMs = 300;
    m_server->master.route("GET", picturePath(12, 1700000007), held);
    widget->onPreviewAlarm(12, 1700000007, 0);
    QTRY_COMPARE(m_server->master.count(picturePath(12, 1700000007)), 1);
    // Three times -1 stands for no alarm selected.
    widget->onPreviewAlarm(-1, -1, -1);
    QTest::qWait(450);
    QVERIFY(widget->imageLabel()->image().isNull());
    QCOMPARE(widget->imageLabel()->text(), QStringLiteral("(alarm preview)"));
}

void TestAlarmPreview::unknownNodeAsksNothing()
{
    const auto widget = preview();
    m_server->master.route("GET", picturePath(12, 1700000008), 200, png(QSize(40, 20), Qt::red));
    widget->onPreviewAlarm(12, 1700000008, 0);
    QTRY_VERIFY(!widget->imageLabel()->image().isNull());
    widget->onPreviewAlarm(12, 1700000009, 7);
    // That no request comes can only be checked after a fixed wait; there is no condition to poll
    // for.
    QTest::qWait(100);
    QCOMPARE(m_server->master.count(picturePath(12, 1700000009)), 0);
    QCOMPARE(widget->imageLabel()->image().size(), QSize(40, 20));
}

void TestAlarmPreview::rescalesFromTheFullPicture()
{
    // Stripes two pixels wide: rescaled from a reduced copy they would turn into wide bands.
    QImage stripes(400, 200, QImage::Format_RGB32);
    // Columns 0 and 1 are black, 2 and 3 white, and so on.
    for (int x = 0; x < stripes.width(); ++x)
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixel(x, y, (x / 2) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    ImageLabel label;
    label.resize(40, 40);
    label.show();
    label.setImage(QPixmap::fromImage(stripes));
    QCOMPARE(label.pixmap().size(), QSize(40, 20));
    label.resize(200, 200);
    QTRY_COMPARE(label.pixmap().size(), QSize(200, 100));
    const QImage shown = label.pixmap().toImage();
    int changes = 0;
    // At 200 pixels wide, each shown pixel covers one two-pixel stripe, so nearly all of the 199
    // neighbouring pairs differ. Enlarging the 40-pixel copy fivefold could not bring the stripes
    // back.
    for (int x = 1; x < shown.width(); ++x)
        changes += shown.pixel(x, 50) != shown.pixel(x - 1, 50);
    QVERIFY2(changes > 150, qPrintable(QString::number(changes)));
    // A null picture leaves the display as it is.
    label.setImage(QPixmap());
    QCOMPARE(label.pixmap().size(), QSize(200, 100));
}

// An alarm that comes while another server's tab is shown is selected on top of its list; back on
// its tab, the preview asks for that alarm's picture and shows it, not the one of the alarm before.
void TestAlarmPreview::alarmOfAnotherTabIsPreviewedOnReturn()
{
    AlarmServer other;
    QVERIFY(other.start());
    // Declared after the other server, so the tabs and the event widgets they own are destroyed
    // before its context.
    QTabWidget tabs;
    auto *console = new EventWidget(m_server->context);
    tabs.addTab(console, QStringLiteral("Srv"));
    tabs.addTab(new EventWidget(other.context), QStringLiteral("Other"));
    tabs.resize(910, 250);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    console->liveList()->setPreviewDelay(50);
    m_server->master.route("GET", picturePath(12, 1700000100), 200, png(QSize(40, 20), Qt::red));
    m_server->master.route("GET", picturePath(5, 1700000160), 200, png(QSize(10, 10), Qt::green));
    m_server->masterControl.push("event alarm 12 0 1700000100 1");
    QTRY_COMPARE(console->preview()->imageLabel()->image().size(), QSize(40, 20));

    tabs.setCurrentIndex(1);
    m_server->masterControl.push("event alarm 5 0 1700000160 1");
    // The selection has to move while the tab is hidden; the null check covers the time before any
    // item is selected.
    QTRY_VERIFY(console->liveList()->selectedItem()
                && console->liveList()->selectedItem()->data(EventListItem::CameraIdRole).toInt() == 5);
    // The preview's delay runs out while the tab is hidden.
    QTest::qWait(200);
    // The 200 ms wait outlasts the 50 ms delay, so a hidden preview that still asked would be
    // counted here.
    QCOMPARE(m_server->master.count(picturePath(5, 1700000160)), 0);

    tabs.setCurrentIndex(0);
    QTRY_COMPARE(console->preview()->imageLabel()->image().size(), QSize(10, 10));
    QCOMPARE(m_server->master.count(picturePath(5, 1700000160)), 1);
    // Still one request for the first alarm: returning to the tab did not ask for its picture
    // again.
    QCOMPARE(m_server->master.count(picturePath(12, 1700000100)), 1);
}

EVENT_SUITE(TestAlarmPreview);
#include "tst_alarmpreview.moc"
