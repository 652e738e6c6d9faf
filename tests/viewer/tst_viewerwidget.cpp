/*
 * Tests the video viewer from its pure helpers up to live widgets. The first group calls geometry,
 * status-line and overlay code directly and compares numbers, masks and pixels of an off-screen
 * image. The second group plays a generated clip or a scripted local HTTP stream in real widgets
 * and drives them with synthetic mouse, wheel and thread calls. Pictures and queued reports arrive
 * through the event loop, so those tests poll with a time limit where a result is not immediate.
 * The clip is made once before the tests run, and most live tests get their viewer from one helper
 * that shows the clip at double size.
 */
#include "decodergeometry.h"
#include "decoderoverlays.h"
#include "frameclock.h"
#include "hwdecoderwidget.h"
#include "httpmediaserver.h"
#include "hwviewer.h"
#include "mediafixtures.h"
#include "localserver/mediapacketwriter.h"
#include "omtest.h"
#include "omviewer.h"
#include "statusline.h"
#include "videodisplay.h"

#include <QBuffer>
#include <QGridLayout>
#include <QOpenGLWidget>
#include <QElapsedTimer>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <thread>

namespace {

// A widget that counts its paints, and a window that counts its paint passes.
// Counts its paints, and the events of the frame clock's pass in the order they came to every
// counter of the window.
struct PaintCounter : QWidget
{
    PaintCounter(QWidget *parent, QStringList &order, const QString &name)
        : QWidget(parent), order(order), name(name)
    {}
    // Held by reference, so that several counters of one window write into one common sequence and
    // their events can be compared across widgets.
    QStringList &order;
    const QString name;
    int paints = 0;
    const QElapsedTimer *wall = nullptr; // when set, the draw-ahead events' times are kept
    // Milliseconds on the clock that wall points to, one entry for each draw-ahead event that came
    // while wall was set.
    QList<qint64> aheadAtMs;
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        order << name + " paint";
    }
    bool event(QEvent *event) override
    {
        if (event->type() == FrameClock::drawAheadEvent()) {
            order << name + " ahead";
            if (wall)
                aheadAtMs << wall->elapsed();
        }
        // The event still goes to the base class, which is what dispatches paint events to
        // paintEvent(); without this call no paint would be counted.
        return QWidget::event(event);
    }
};

// Counts the UpdateRequest events of the object it filters. Qt sends one to a top-level window to
// repaint what is dirty in it, children included, so the filter belongs on the window and not on a
// viewer inside it.
struct PassCounter : QObject
{
    int passes = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++passes;
        // False lets the event go on to the window; true would swallow it and the window would not
        // repaint.
        return false;
    }
};

// The bounding box of the pixels of one colour.
QRect boxOf(const QImage &image, QRgb colour)
{
    // Starts as a null rectangle, to which the union adds each matching pixel. With no match it
    // stays null, so callers check isValid() first. Both sides get full alpha before they are
    // compared, so red, green and blue must match exactly while transparency does not count.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) | 0xff000000) == (colour | 0xff000000))
                box |= QRect(x, y, 1, 1);
    return box;
}

// A 320x240 JPEG image of one colour.
QByteArray colouredJpeg(Qt::GlobalColor colour)
{
    // JPEG is lossy, so the tests that show such a picture compare with thresholds, such as red
    // above 200, and not with the exact colour.
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    return jpeg;
}

// Reads back what the view shows and returns its middle pixel, which is enough to tell apart
// pictures of one colour.
QRgb centreOf(OmViewer &viewer)
{
    const QImage frame = viewer.view()->grabFramebuffer();
    return frame.pixel(frame.width() / 2, frame.height() / 2);
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name, and initTestCase() runs before all the others although it is
// declared in the middle.
class TestViewerWidget : public QObject
{
    Q_OBJECT

private slots:
    void imageRect_data();
    void imageRect();
    void timerDelay_data();
    void timerDelay();
    void zoomWindow();
    void insetAndMarker();
    void mapToPicture();
    void statusLines_data();
    void statusLines();

    void autoGridBlockSize_data();
    void autoGridBlockSize();
    void gridMask();
    void gridCellsFollowTheMouse();
    void gridOptionsClamp();
    void textKeysAndIndices();
    void textPlacement_data();
    void textPlacement();
    void metadataBoxesAndPolygons();
    void malformedMetadataChangesNothing();

    void initTestCase();
    void startsAtFirstPaint();
    void metadataOnlyStartsHidden();
    void showsTheStream();
    void showsTheStreamWithOpenGL();
    void openGLViewersOfOneWindow();
    void reportsFromOtherThreads();
    void showsTheStreamAgainAfterTimeout();
    void showsPicturesAgainAfterHiding();
    void iconBytesAreCopied();
    void clickAndDoubleClick();
    void mouseReachesTheOwnerUnlessTaken_data();
    void mouseReachesTheOwnerUnlessTaken();
    void selectionDrag();
    void wheelWindow();
    void magnifierWheelZooms();
    void gridEditingWithTheMouse();
    void settersBeforeTheEngine();
    void urlChanges();
    void frameClockPaintsTogether();
    void frameClockCatchesUpAfterBusyThread();

private:
    // A shown viewer of decoder type 0 playing the test clip, with its first picture laid out.
    std::unique_ptr<OmViewer> playingViewer(int decoderType = 0);

    // Holds the clip for the whole run; the directory is removed together with its content when
    // the test object goes.
    QTemporaryDir m_media;
    QString m_clip;
};

void TestViewerWidget::imageRect_data()
{
    // The keep column matters for mode -1: with it the picture's own ratio is used, without it the
    // widget is filled.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<QRect>("rect");
    const QSize hd(1920, 1080);
    // Mode 3 is 16:9. A width of 1000 asks for 562.5 rows; the 562 whole ones leave 438 over, 219
    // above and 219 below, so the picture covers rows 219 to 780.
    QTest::newRow("16:9 in a square")
        << 3 << true << hd << QSize(1000, 1000) << QRect(QPoint(0, 219), QPoint(999, 780));
    // The picture is itself 16:9, so its own ratio must give the same rectangle as mode 3.
    QTest::newRow("keep ratio") << -1 << true << hd << QSize(1000, 1000)
                                << QRect(QPoint(0, 219), QPoint(999, 780));
    QTest::newRow("no ratio kept")
        << -1 << false << hd << QSize(1000, 1000) << QRect(0, 0, 1000, 1000);
    // Mode 1 fills the widget even though the ratio is to be kept.
    QTest::newRow("fill") << 1 << true << hd << QSize(640, 480) << QRect(0, 0, 640, 480);
    // A height of 500 asks for 666.7 columns at 4:3; 666 are used, from 167 to 832, with 167 left
    // free on both sides.
    QTest::newRow("4:3 in 2:1") << 2 << true << hd << QSize(1000, 500)
                                << QRect(QPoint(167, 0), QPoint(832, 499));
    QTest::newRow("1:1 in 2:1") << 5 << true << hd << QSize(1000, 500)
                                << QRect(QPoint(250, 0), QPoint(749, 499));
    // The other direction: at 2:1 the width of 800 is the limit, the height becomes 400, and 100
    // rows stay free above and below.
    QTest::newRow("2:1 in 4:3") << 4 << true << hd << QSize(800, 600)
                                << QRect(QPoint(0, 100), QPoint(799, 499));
    // Mode 0 takes the ratio from the stream. A picture of 0 x 0 has none to divide by, so the
    // whole widget is expected.
    QTest::newRow("stream ratio, no picture yet")
        << 0 << true << QSize(0, 0) << QSize(320, 240) << QRect(0, 0, 320, 240);
}

void TestViewerWidget::imageRect()
{
    QFETCH(int, mode);
    QFETCH(bool, keep);
    QFETCH(QSize, picture);
    QFETCH(QSize, widget);
    QFETCH(QRect, rect);
    QCOMPARE(DecoderGeometry::imageRect(mode, keep, picture, widget), rect);
}

void TestViewerWidget::timerDelay_data()
{
    // The wait is in microseconds and the delay in milliseconds, so a wait of 40000 gives 40. A
    // wait of 0 or of half a second gives the fixed 100, a negative one the short 10, and 499999
    // is cut down to 499, not rounded up.
    QTest::addColumn<qint64>("wait");
    QTest::addColumn<int>("delay");
    QTest::newRow("nothing rendered") << qint64(0) << 100;
    QTest::newRow("late") << qint64(-5) << 10;
    QTest::newRow("half a second") << qint64(500000) << 100;
    QTest::newRow("just below") << qint64(499999) << 499;
    QTest::newRow("one frame") << qint64(40000) << 40;
}

void TestViewerWidget::timerDelay()
{
    QFETCH(qint64, wait);
    QFETCH(int, delay);
    QCOMPARE(DecoderGeometry::timerDelay(wait), delay);
}

void TestViewerWidget::zoomWindow()
{
    const QSize hd(1920, 1080);
    // Zoom factors are held between 1 and 100.
    QCOMPARE(DecoderGeometry::clampZoom(0.5), 1.0);
    QCOMPARE(DecoderGeometry::clampZoom(250), 100.0);
    // At zoom 1 the window is the whole picture, whatever the window was before, even an empty
    // one.
    QCOMPARE(DecoderGeometry::zoomWindow(1.0, QRect(), hd), QRect(0, 0, 1920, 1080));
    // Zoom 2 shows half the width and height, 960 x 540, around the old centre: (1920 - 960) / 2 =
    // 480 and (1080 - 540) / 2 = 270.
    const QRect two = DecoderGeometry::zoomWindow(2.0, QRect(0, 0, 1920, 1080), hd);
    QCOMPARE(two, QRect(QPoint(480, 270), QPoint(1439, 809)));
    // Zooming at a corner keeps the window inside the picture.
    const QRect corner
        = DecoderGeometry::zoomWindow(4.0, QRect(QPoint(1800, 1000), QPoint(1919, 1079)), hd);
    // Zoom 4 needs 480 x 270 pixels. Centred on the small window in the corner they would run past
    // column 1919 and row 1079, so the window is moved back until it ends exactly there and keeps
    // its size.
    QCOMPARE(corner, QRect(QPoint(1440, 810), QPoint(1919, 1079)));
    // The width of 3000 is cut to the picture's 1920. The height fits, so the window is shifted
    // down from -20 to 0 and stays 500 high instead of losing the part that stuck out.
    QCOMPARE(DecoderGeometry::clampZoomWindow(QRect(-50, -20, 3000, 500), hd),
             QRect(0, 0, 1920, 500));
}

void TestViewerWidget::insetAndMarker()
{
    QRect inset;
    QRect marker;
    // The inset is the bottom right fifth of the image rectangle, 200 x 100 here. The marker
    // repeats the zoom window on that scale: 480 of 1920 is a quarter, so it starts 50 into the
    // inset, and half the picture's width makes it 100 wide.
    DecoderGeometry::inset(QRect(0, 0, 1000, 500), QRect(QPoint(480, 270), QPoint(1439, 809)),
                           QSize(1920, 1080), inset, marker);
    QCOMPARE(inset, QRect(QPoint(800, 400), QPoint(999, 499)));
    QCOMPARE(marker.topLeft(), QPoint(850, 425));
    QCOMPARE(marker.size(), QSize(100, 50));
}

void TestViewerWidget::mapToPicture()
{
    const QRect rect(QPoint(0, 219), QPoint(999, 780));
    // The point is taken relative to the image rectangle and scaled: 500 * 1920 / 1000 = 960
    // across, and (500 - 219) * 1080 / 562 = 540 down.
    QCOMPARE(DecoderGeometry::mapToPicture(QPoint(500, 500), rect, QSize(1920, 1080)),
             QPoint(960, 540));
    QCOMPARE(DecoderGeometry::mapToPicture(QPoint(0, 219), rect, QSize(1920, 1080)), QPoint(0, 0));
    // An empty image rectangle has no size to divide by, so the result is (0, 0).
    QCOMPARE(DecoderGeometry::mapToPicture(QPoint(5, 5), QRect(), QSize(1920, 1080)), QPoint(0, 0));
}

void TestViewerWidget::statusLines_data()
{
    // The rows that change nothing expect the values of a fresh result: connected, no icon and
    // relayed. A caller therefore has to look at changesState before it uses the other fields.
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("relayed");
    // The two local words change the state of the viewer but are not relayed to its owner.
    QTest::newRow("local_disconn")
        << "0 status 0 local_disconn 0 0" << true << false << int(StatusLine::ConnError) << false;
    QTest::newRow("local_connect")
        << "0 status 0 local_connect 0 0" << true << true << int(StatusLine::NoIcon) << false;
    QTest::newRow("disconn") << "0 status 0 disconn 0 0" << true << false
                             << int(StatusLine::CamDisconnected) << true;
    QTest::newRow("connect") << "0 status 0 connect 0 0" << true << true << int(StatusLine::NoIcon)
                             << true;
    QTest::newRow("onerror") << "0 status 0 onerror 0 0" << true << false
                             << int(StatusLine::ServerError) << true;
    QTest::newRow("nodata") << "0 status 0 nodata 0 0" << true << false
                            << int(StatusLine::CamWarning) << true;
    // The one word here that ends the connection without setting an icon.
    QTest::newRow("noimage") << "0 status 0 noimage 0 0" << true << false << int(StatusLine::NoIcon)
                             << true;
    QTest::newRow("other word") << "0 status 0 recording 0 0" << false << true
                                << int(StatusLine::NoIcon) << true;
    QTest::newRow("case matters") << "0 status 0 Connect 0 0" << false << true
                                  << int(StatusLine::NoIcon) << true;
    // Nothing stands before the blank and the word status, so the line is not taken as a status
    // line although it carries a known state word.
    QTest::newRow("status at the start")
        << " status 0 onerror 0 0" << false << true << int(StatusLine::NoIcon) << true;
    // A status line without a state word must not be read past its end.
    QTest::newRow("too few parts")
        << "0 status 0" << false << true << int(StatusLine::NoIcon) << true;
    QTest::newRow("audio line") << "audiodec true" << false << true << int(StatusLine::NoIcon)
                                << true;
}

void TestViewerWidget::statusLines()
{
    QFETCH(QString, line);
    QFETCH(bool, changes);
    QFETCH(bool, connected);
    QFETCH(int, icon);
    QFETCH(bool, relayed);
    const StatusLine status = StatusLine::parse(line);
    QCOMPARE(status.changesState, changes);
    QCOMPARE(status.connected, connected);
    QCOMPARE(int(status.icon), icon);
    QCOMPARE(status.relayed, relayed);
}

void TestViewerWidget::autoGridBlockSize_data()
{
    // The block size is the smallest whole number of picture pixels for which the grid has at most
    // 1584 cells, which is 44 x 36. Blocks cut off at the right or bottom edge count as whole
    // ones.
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("blockSize");
    QTest::newRow("704x576: exactly 44 x 36") << QSize(704, 576) << 16;
    // With 37 there are 52 x 30 = 1560 blocks; 36 would need 54 x 30 = 1620, which is too many.
    QTest::newRow("1920x1080") << QSize(1920, 1080) << 37;
    QTest::newRow("352x288") << QSize(352, 288) << 8;
    QTest::newRow("1280x720") << QSize(1280, 720) << 25;
    // One-pixel blocks make just 100 cells, far below the limit, and the size does not go below 1.
    QTest::newRow("tiny") << QSize(10, 10) << 1;
    // Without a width there is no grid, which the size 0 tells.
    QTest::newRow("no picture") << QSize(0, 576) << 0;
}

void TestViewerWidget::autoGridBlockSize()
{
    QFETCH(QSize, picture);
    QFETCH(int, blockSize);
    const int size = DecoderOverlays::autoGridBlockSize(picture);
    QCOMPARE(size, blockSize);
    // A size of 0 must not be divided by. The ceilings count the partial blocks at the edges, as
    // the limit applies to them too.
    if (size > 0)
        QVERIFY(std::ceil(double(picture.width()) / size)
                    * std::ceil(double(picture.height()) / size)
                <= 1584);
}

void TestViewerWidget::gridMask()
{
    // A cell is one byte, '\0' when unset and '1' when set. Six cells make one character of the
    // base64 alphabet, so 1584 cells give 264 characters, and an empty grid is a row of A, the
    // character for 0.
    QByteArray cells(44 * 36, '\0');
    QCOMPARE(DecoderOverlays::maskFromCells(cells).size(), 264);
    QCOMPARE(DecoderOverlays::maskFromCells(cells), QString(264, 'A'));
    QCOMPARE(DecoderOverlays::cellsFromMask(QString(264, 'A')), cells);

    // The slash stands for 63, all six bits set, and A for none.
    const QByteArray slash = DecoderOverlays::cellsFromMask("/A");
    QCOMPARE(slash, QByteArray("111111") + QByteArray(6, '\0'));
    // B stands for 1 and sets the first cell of its group: the first cell is the lowest bit, not
    // the highest.
    const QByteArray b = DecoderOverlays::cellsFromMask("B");
    QCOMPARE(b, QByteArray("1") + QByteArray(5, '\0'));
    // A character outside the alphabet still takes up six cells, all unset, so that the cells
    // after it keep their places.
    QCOMPARE(DecoderOverlays::cellsFromMask("*"), QByteArray(6, '\0'));
    QCOMPARE(DecoderOverlays::cellsFromMask(QString(QChar(0x4e2d))), QByteArray(6, '\0'));

    // A last, shorter group leaves its missing bits 0.
    QCOMPARE(DecoderOverlays::maskFromCells(QByteArray("1\0\0\0\0\0"
                                                       "01",
                                                       8)),
             QString("BC"));
    // Cell 7 is the second bit of the second character and cell 1583 the last bit of the last one,
    // so the round trip covers both a bit inside a group and the end of the mask.
    cells[7] = '1';
    cells[1583] = '1';
    QCOMPARE(DecoderOverlays::cellsFromMask(DecoderOverlays::maskFromCells(cells)), cells);
}

void TestViewerWidget::gridCellsFollowTheMouse()
{
    DecoderOverlays overlays;
    // A 704 x 576 picture shown 1:1 at (10, 20): 16-pixel blocks, 44 columns.
    overlays.setGeometry(QSize(800, 700), QRect(10, 20, 704, 576), QSize(704, 576));
    // No block size was set, so the automatic one for the picture's size applies.
    QCOMPARE(overlays.gridBlockSize(), 16);
    // Making the grid editable shows it as well.
    overlays.setGridEditable(true);
    QVERIFY(overlays.isGridVisible());

    // The point is 53 pixels into the picture, and 53 / 16 gives column 3; 2 pixels down is row 0,
    // so the cell has index 3.
    overlays.setCellAt(QPoint(10 + 16 * 3 + 5, 20 + 2));
    // The first change lays out all 44 x 36 cells, not just those up to the one that was clicked.
    QCOMPARE(overlays.cells().size(), 1584);
    QCOMPARE(overlays.cells()[3], '1');
    // Bit 3 has the value 8, and the character for 8, counted from A as 0, is I.
    QCOMPARE(overlays.gridMask().size(), 264);
    QCOMPARE(overlays.gridMask().left(1), QString("I")); // bit 3

    // The rectangle is 32 pixels wide and lies in the second row of blocks. It covers columns 0
    // and 1 there, with the indices 44 and 45, and must not spill into 46.
    overlays.setCells(QRect(QPoint(10, 20 + 16), QPoint(10 + 31, 20 + 31)));
    QCOMPARE(overlays.cells()[44], '1');
    QCOMPARE(overlays.cells()[45], '1');
    QCOMPARE(overlays.cells()[46], '\0');

    // Outside the picture nothing changes; with the grid hidden a click clears.
    const QString mask = overlays.gridMask();
    overlays.setCellAt(QPoint(5, 5));
    QCOMPARE(overlays.gridMask(), mask);
    // The visibility decides what a click does, so the same point that set cell 3 above now clears
    // it.
    overlays.setGridVisible(false);
    overlays.setCellAt(QPoint(10 + 16 * 3 + 5, 20 + 2));
    QCOMPARE(overlays.cells()[3], '\0');

    // A mask set from outside is drawn: marked blocks are red.
    overlays.setGridVisible(true);
    overlays.setGridMask("B");
    QImage target(800, 700, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    QPainter painter(&target);
    overlays.paintGrid(painter);
    painter.end();
    // Sampled 8 pixels into the 16-pixel blocks, away from the grid lines at their edges: the
    // first block is marked and its neighbour is not.
    QVERIFY(qRed(target.pixel(10 + 8, 20 + 8)) > 0);
    QCOMPARE(qRed(target.pixel(10 + 16 + 8, 20 + 8)), 0);
}

void TestViewerWidget::gridOptionsClamp()
{
    DecoderOverlays overlays;
    // Opacities are percentages held between 1 and 100, so 0 becomes 1 and 150 becomes 100.
    overlays.setGridFillOpacity(0);
    QCOMPARE(overlays.gridFillOpacity(), 1);
    overlays.setGridLineOpacity(150);
    QCOMPARE(overlays.gridLineOpacity(), 100);
    // Unlike the opacities, the block size is stored and given back as it was set, even when it is
    // negative.
    overlays.setGridBlockSize(-3);
    QCOMPARE(overlays.gridBlockSize(), -3);
    overlays.setGridMask("//");
    // Drops the mask, puts the options back to their defaults and hides the grid, so nothing set
    // before shows up afterwards.
    overlays.reset();
    QCOMPARE(overlays.gridMask(), QString());
    QCOMPARE(overlays.gridFillOpacity(), 20);
    QCOMPARE(overlays.gridBlockSize(), 8);
    QVERIFY(!overlays.isGridVisible());
}

void TestViewerWidget::textKeysAndIndices()
{
    DecoderOverlays overlays;
    const QFont font;
    // A text is stored under its x, y, position and size, here 10-20-1-14. Drawing again with the
    // same four values replaces the text and returns the same index, so a caller can update a text
    // without clearing it first.
    const quint64 first = overlays.drawText(10, 20, "one", 1, 14, Qt::green, QColor(), font);
    QCOMPARE(first, quint64(1));
    QCOMPARE(overlays.drawText(10, 20, "two", 1, 14, Qt::green, QColor(), font), first);
    QCOMPARE(overlays.texts().size(), 1);
    QCOMPARE(overlays.texts().value("10-20-1-14").text, QString("two"));
    QVERIFY(overlays.lastTextSize().width() > 0);
    // The size is part of the key, so the same place with another size is a second text beside the
    // first.
    const quint64 other = overlays.drawText(10, 20, "three", 1, 20, Qt::green, QColor(), font);
    QCOMPARE(other, quint64(2));
    // A negative size is stored as its absolute value but keys the text apart.
    const quint64 negative = overlays.drawText(10, 20, "four", 1, -20, Qt::green, QColor(), font);
    QCOMPARE(negative, quint64(3));
    // The key holds the size with its sign, hence the double dash, while the stored size is
    // positive.
    QCOMPARE(overlays.texts().value("10-20-1--20").size, 20);

    // Texts are cleared by the index that drawText() returned and not by their key. An index that
    // is not in use, such as 99, is ignored.
    overlays.clearText(other);
    QVERIFY(!overlays.texts().contains("10-20-1-20"));
    overlays.clearText(99);
    overlays.clearTexts();
    QVERIFY(overlays.texts().isEmpty());
    // Clearing all texts does not restart the numbering, so an old index cannot meet a new text by
    // chance. After three texts the next is 4, and reset() alone starts again at 1.
    QCOMPARE(overlays.drawText(1, 1, "again", 1, 14, Qt::green, QColor(), font), quint64(4));
    overlays.reset();
    QCOMPARE(overlays.drawText(2, 2, "after reset", 1, 14, Qt::green, QColor(), font), quint64(1));
}

void TestViewerWidget::textPlacement_data()
{
    // The position names the point of the text box that lies on the anchor. Numbers without a
    // place of their own, such as 0 and 10, fall back to top-left.
    QTest::addColumn<int>("pos");
    QTest::addColumn<QPoint>("anchor"); // in the widget
    QTest::addColumn<QString>("rule");
    // The picture (200 x 100) is shown at double size from (20, 10): picture (50, 40) is (120, 90).
    QTest::newRow("top-left") << 1 << QPoint(120, 90) << "topLeft";
    QTest::newRow("0 is top-left") << 0 << QPoint(120, 90) << "topLeft";
    QTest::newRow("10 is top-left") << 10 << QPoint(120, 90) << "topLeft";
    QTest::newRow("top-right") << 2 << QPoint(120, 90) << "topRight";
    QTest::newRow("bottom-right") << 3 << QPoint(120, 90) << "bottomRight";
    QTest::newRow("bottom-left") << 4 << QPoint(120, 90) << "bottomLeft";
    QTest::newRow("centre") << 9 << QPoint(120, 90) << "centre";
    // A negative position takes the point as widget coordinates, so (50, 40) stays as it is and is
    // not scaled with the picture.
    QTest::newRow("centre on a widget point") << -9 << QPoint(50, 40) << "centre";
    QTest::newRow("widget top-left") << -1 << QPoint(50, 40) << "topLeft";
}

void TestViewerWidget::textPlacement()
{
    QFETCH(int, pos);
    QFETCH(QPoint, anchor);
    QFETCH(QString, rule);
    DecoderOverlays overlays;
    overlays.setGeometry(QSize(440, 220), QRect(20, 10, 400, 200), QSize(200, 100));
    const QColor background(0, 0, 255);
    // The opaque blue background fills the box of the text, so its extent can be found by colour
    // whatever font the machine has.
    overlays.drawText(50, 40, "Wg", pos, 20, Qt::white, background, QFont());
    QImage target(440, 220, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    QPainter painter(&target);
    overlays.paintTexts(painter);
    painter.end();
    const QRect box = boxOf(target, background.rgb());
    QVERIFY(box.isValid());
    // The anchor is the edge between pixels, while right() and bottom() of a QRect name the last
    // pixel inside. A box that ends at (120, 90) therefore has (119, 89) as its last pixel, which
    // is why 1 is taken off there. The centre has a tolerance of 2 for rounding.
    if (rule == "topLeft")
        QCOMPARE(box.topLeft(), anchor);
    else if (rule == "topRight")
        QCOMPARE(QPoint(box.right(), box.top()), anchor - QPoint(1, 0));
    else if (rule == "bottomRight")
        QCOMPARE(box.bottomRight(), anchor - QPoint(1, 1));
    else if (rule == "bottomLeft")
        QCOMPARE(QPoint(box.left(), box.bottom()), anchor - QPoint(0, 1));
    else
        QVERIFY2((box.center() - anchor).manhattanLength() <= 2,
                 qPrintable(QString("%1,%2").arg(box.center().x()).arg(box.center().y())));
}

void TestViewerWidget::metadataBoxesAndPolygons()
{
    DecoderOverlays overlays;
    // The picture of 800 x 400 is shown at half size, so drawn coordinates are half of those in
    // the metadata.
    overlays.setGeometry(QSize(400, 200), QRect(0, 0, 400, 200), QSize(800, 400));
    // The first box spells its keys with underscores and the others in camel case; both spellings
    // have to be read. Boxes are stored under their actor's id.
    overlays.handleMetadata(R"({"type":"Actor.BoundingBox","description":{"width":800,"height":400,
        "boxes":[{"actor_type":"PERSON","actor_id":"p1","xmin":100,"ymin":100,"xmax":300,"ymax":300},
                 {"actorType":"car","actorId":"c1","xmin":400,"ymin":0,"xmax":500,"ymax":100},
                 {"actorType":"BIKE","actorId":"b1","xmin":0,"ymin":0,"xmax":10,"ymax":10}]}})");
    QCOMPARE(overlays.boxes().size(), 3);
    QCOMPARE(overlays.boxes().value("p1").color, QColor(Qt::red));
    QCOMPARE(overlays.boxes().value("c1").color, QColor(Qt::blue));
    QCOMPARE(overlays.boxes().value("b1").color, QColor(Qt::yellow));
    // The width is the difference of the limits, 300 - 100 = 200, so the box covers the pixels 100
    // to 299.
    QCOMPARE(overlays.boxes().value("p1").rect, QRect(100, 100, 200, 200));

    overlays.handleMetadata(
        R"({"type":"Actor.BoundingPolygon","description":{"width":800,"height":400,
        "polygons":[[{"x":0,"y":0},{"x":100,"y":0},{"x":100,"y":100}],[{"x":5,"y":5}]]}})");
    // Polygons carry no id and are stored under their number in the list, starting with 0. One
    // with a single point is kept too.
    QCOMPARE(overlays.polygons().size(), 2);
    QCOMPARE(overlays.polygons().value("0").points.size(), 3);
    QCOMPARE(overlays.polygons().value("0").color, QColor(Qt::red));

    // Drawn in the image rectangle at half size: the person's box spans (50, 50)-(149, 149).
    const time_t updated = overlays.boxes().value("p1").time;
    QImage target(400, 200, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    QPainter painter(&target);
    // The time is passed in and not read from the clock, so the test can move on by a second
    // without waiting for it.
    overlays.paintMetadata(painter, updated);
    painter.end();
    // The first polygon reaches down to (50, 50) at this scale, so red at (50, 100) comes from the
    // left edge of the person's box. Its middle stays black because the box is drawn as an
    // outline.
    QVERIFY(qRed(target.pixel(50, 100)) > 200);
    QCOMPARE(target.pixel(100, 100) | 0xff000000, qRgb(0, 0, 0));

    // One second after their last update they are gone.
    QPainter later(&target);
    // Painting also removes what has expired, so the lists are empty afterwards and not just left
    // undrawn.
    overlays.paintMetadata(later, updated + 1);
    later.end();
    QVERIFY(overlays.boxes().isEmpty());
    QVERIFY(overlays.polygons().isEmpty());
}

void TestViewerWidget::malformedMetadataChangesNothing()
{
    DecoderOverlays overlays;
    // Three ways to be ignored: text that is no JSON, an unknown type, and a message with a box
    // but without a type.
    overlays.handleMetadata("{not json");
    overlays.handleMetadata(R"({"type":"Actor.Unknown","description":{}})");
    overlays.handleMetadata(R"({"description":{"boxes":[{"actor_id":"x"}]}})");
    QVERIFY(overlays.boxes().isEmpty());
    QVERIFY(overlays.polygons().isEmpty());
    // Missing numbers read as 0; a box of zero reference size is kept but not drawn.
    overlays.handleMetadata(
        R"({"type":"Actor.BoundingBox","description":{"boxes":[{"actor_id":"z"}]}})");
    QCOMPARE(overlays.boxes().size(), 1);
    QImage target(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    // Passes by coming back at all: the scale must not be worked out from a reference size of 0.
    // No pixel is checked.
    overlays.paintMetadata(painter, overlays.boxes().value("z").time);
}

void TestViewerWidget::initTestCase()
{
    // A failed check here makes Qt Test skip all the test functions, since the live ones cannot
    // play without the clip.
    QVERIFY(m_media.isValid());
    m_clip = m_media.filePath("clip.mjpeg");
    // A bare sequence of JPEG pictures: each one decodes on its own, with no earlier picture
    // needed.
    QVERIFY(MediaFixtures::makeVideoClip(m_clip, 320, 240,
                                         {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-f", "mjpeg"}));
}

// Returns null when the window is not exposed or no picture is laid out within five seconds, so
// each caller checks the pointer before using it.
std::unique_ptr<OmViewer> TestViewerWidget::playingViewer(int decoderType)
{
    auto viewer = std::make_unique<OmViewer>(decoderType);
    // Twice the clip's size at the same ratio, so the picture fills the widget and a widget
    // coordinate is double the picture coordinate. The mouse tests rely on this, as they do on the
    // index 7 that comes first in the signals.
    viewer->resize(640, 480);
    viewer->setIndex(7);
    viewer->setUrl(m_clip);
    viewer->show();
    if (!QTest::qWaitForWindowExposed(viewer.get()))
        return nullptr;
    QElapsedTimer timer;
    timer.start();
    // Polled by hand, because the QTRY macros leave the function with a plain return, which does
    // not compile in one that returns a value.
    while (viewer->view()->pictureSize() != QSize(320, 240) && timer.elapsed() < 5000)
        QTest::qWait(10);
    return viewer->view()->pictureSize() == QSize(320, 240) ? std::move(viewer) : nullptr;
}

void TestViewerWidget::startsAtFirstPaint()
{
    OmViewer viewer(0);
    viewer.resize(320, 240);
    // Set before show(), so the viewer has to remember the request and create its engine at the
    // first paint.
    viewer.setUrl(m_clip);
    // Started, but OpenGL is not ready before the widget is first shown.
    QVERIFY(viewer.view()->engine() == nullptr);
    // Without an engine the getters must answer with fallbacks and not reach through a null
    // pointer.
    QCOMPARE(viewer.statusReport(), QString());
    QCOMPARE(viewer.aspectRatio(), -1);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QTRY_VERIFY(viewer.view()->engine() != nullptr);
    QTRY_VERIFY(viewer.view()->engine()->isRunning());
    QVERIFY(viewer.statusReport().startsWith("FfmpegVideoSource: running url="));
    QCOMPARE(viewer.statusReport().count("\n\n"), 4);
    viewer.stop();
    // stop() ends the run but keeps the engine object, which is why it can still be asked here.
    QVERIFY(!viewer.view()->engine()->isRunning());
}

void TestViewerWidget::metadataOnlyStartsHidden()
{
    OmViewer viewer(1);
    // Must come before setUrl(), which already starts the engine.
    viewer.setMetadataOnly(true);
    viewer.setUrl(m_clip);
    // Nothing is shown in this mode, so the engine exists at once and does not wait for a paint as
    // in startsAtFirstPaint().
    QVERIFY(viewer.view()->engine() != nullptr);
    QVERIFY(viewer.view()->engine()->isRunning());
    // With the queue disabled, no decoded pictures pile up that nobody would take out.
    QVERIFY(!viewer.view()->engine()->decodedVideoQueue().IsEnabled());
}

void TestViewerWidget::showsTheStream()
{
    std::unique_ptr<OmViewer> viewer = playingViewer();
    QVERIFY(viewer);
    QCOMPARE(viewer->videoSize(), QSize(320, 240));
    QCOMPARE(viewer->codecName(), QString("JPEG"));
    QCOMPARE(viewer->codecId(), 1);
    QCOMPARE(viewer->autoGridBlockSize(), DecoderOverlays::autoGridBlockSize(QSize(320, 240)));
    // 4:3 in 4:3: the whole widget.
    QCOMPARE(viewer->view()->imageRect(), QRect(0, 0, 640, 480));
    QCOMPARE(viewer->imageWidth(), 640);
    // Created after the first layout, so it counts just the change of ratio that follows.
    QSignalSpy rectChanged(viewer.get(), &OmViewer::imageRectChanged);
    viewer->setAspectRatio(3);
    QCOMPARE(viewer->aspectRatio(), 3);
    // 16:9 in a width of 640 is 360 high, which leaves 60 rows above and below.
    QCOMPARE(viewer->view()->imageRect(), QRect(QPoint(0, 60), QPoint(639, 419)));
    QCOMPARE(rectChanged.count(), 1);
    viewer->setAspectRatio(-1);

    // The picture shows after the display's delay: the widget is no longer the clear colour.
    QTRY_VERIFY_WITH_TIMEOUT(viewer->decodedWidth() == 320, 5000);
    // The macro evaluates the lambda again at each try, so every attempt grabs a fresh frame.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage frame = viewer->view()->grabFramebuffer();
            return (frame.pixel(160, 120) | 0xff000000) != qRgb(0, 0, 0);
        }(),
        5000);

    // Half of 320 x 240 is 160 x 120, and centred that starts at (80, 60).
    viewer->setZoom(2.0);
    QCOMPARE(viewer->zoom(), 2.0);
    QCOMPARE(viewer->view()->zoomWindow(), QRect(QPoint(80, 60), QPoint(239, 179)));
    // The window is 160 wide, so its left edge can go no further than 320 - 160 = 160.
    viewer->setZoomX(500);
    QCOMPARE(viewer->zoomX(), 160);
    viewer->setZoom(0.5);
    QCOMPARE(viewer->zoom(), 1.0);
    QCOMPARE(viewer->view()->zoomWindow(), QRect(0, 0, 320, 240));
}

void TestViewerWidget::showsTheStreamWithOpenGL()
{
    if (!OmViewer::isOpenGLUsable())
        QSKIP("OpenGL is not usable on this display");
    std::unique_ptr<OmViewer> viewer = playingViewer(1);
    QVERIFY(viewer);
    QVERIFY(viewer->view()->engine()->isUsingGL());
    QVERIFY(QString::fromStdString(viewer->view()->engine()->videoRendererStatus())
                .startsWith("OpenGLVideoDisplay: \n"));
    // The test picture's right bar is white above its colour band: the texture reached the
    // widget right way up.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage frame = viewer->view()->grabFramebuffer();
            return qGray(frame.pixel(600, 20)) > 200 && qGray(frame.pixel(600, 390)) < 200;
        }(),
        5000);
}

// Status lines reach the viewer's signal on the GUI thread; local connection words only
// change the icon.
void TestViewerWidget::openGLViewersOfOneWindow()
{
    if (!OmViewer::isOpenGLUsable())
        QSKIP("OpenGL is not usable on this display");
    // A large and a small viewer share one framebuffer, grown to the large one: the small one
    // must read back its own corner of it, right way up. Twice, so that the second window gets
    // a context again after the first one's viewers released it.
    for (int round = 0; round < 2; ++round) {
        // Lives for one round: at its end the window deletes its child viewers, and the next round
        // has to set up OpenGL anew.
        QWidget window;
        window.resize(960, 480);
        const QList<QRect> cells{QRect(0, 0, 640, 480), QRect(640, 0, 320, 240)};
        QList<OmViewer *> viewers;
        for (const QRect &cell : cells) {
            auto *viewer = new OmViewer(1, &window);
            viewer->setGeometry(cell);
            viewer->setUrl(m_clip);
            viewers << viewer;
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Drawn into the window's own surface: no OpenGL widget for the window to compose.
        QVERIFY(window.findChildren<QOpenGLWidget *>().isEmpty());
        for (OmViewer *viewer : viewers) {
            QTRY_VERIFY_WITH_TIMEOUT(viewer->view()->engine()
                                         && viewer->view()->engine()->isUsingGL(), 5000);
            // The samples are fractions of the size, so both viewers are checked at the same place
            // of the picture: (600, 20) and (600, 390) in the large one, (300, 10) and (300, 195)
            // in the small one. The frame's size shows that the small viewer did not return the
            // whole shared buffer.
            const QSize size = viewer->size();
            // The test picture's right bar: white above its colour band.
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    const QImage frame = viewer->view()->grabFramebuffer();
                    return frame.size() == size
                           && qGray(frame.pixel(size.width() * 15 / 16, size.height() / 24)) > 200
                           && qGray(frame.pixel(size.width() * 15 / 16, size.height() * 13 / 16))
                                  < 200;
                }(),
                5000);
        }
    }
}

void TestViewerWidget::reportsFromOtherThreads()
{
    OmViewer viewer(0);
    viewer.setIndex(3);
    QSignalSpy status(&viewer, &OmViewer::status);
    QSignalSpy metadata(&viewer, &OmViewer::metadata);
    QThread *gui = QThread::currentThread();
    QThread *seenOn = nullptr;
    connect(&viewer, &OmViewer::status, &viewer, [&] {
        seenOn = QThread::currentThread();
    });
    HwDecoderWidget *view = viewer.view();
    // Stands in for the source's thread and calls the view directly, so no stream is needed.
    std::thread pipeline([view] {
        view->onStatus("0 status 0 local_disconn 0 0");
        view->onStatus("0 status 0 onerror 0 0");
        view->onMetadata(10, 20, 'M', "{\"motion\":1}");
        view->onMetadata(
            10, 20, 'D',
            R"({"type":"Actor.BoundingBox","description":{"width":10,"height":10,"boxes":[{"actor_id":"a"}]}})");
    });
    // The GUI thread is blocked here until the calls are done. A callback that waited for the GUI
    // thread would hang the test, so they may only post their work.
    pipeline.join();
    // One signal for two lines, because the local word is not relayed. The results appear once the
    // event loop runs, hence the polling.
    QTRY_COMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).toInt(), 3);
    QCOMPARE(status.at(0).at(1).toString(), QString("0 status 0 onerror 0 0"));
    QCOMPARE(seenOn, gui);
    QCOMPARE(view->statusIconName(), QString("ic_server_error"));
    QVERIFY(!view->isConnected());
    // The kind M goes out through the signal, while D is taken by the overlays and becomes a box.
    QTRY_COMPARE(metadata.count(), 1);
    QCOMPARE(metadata.at(0).at(4).toString(), QString("{\"motion\":1}"));
    QCOMPARE(view->overlays().boxes().size(), 1);

    // On the GUI thread the same callback acts at once, so its effects are compared directly,
    // without polling. Connecting also takes the error icon away.
    view->onStatus("0 status 0 connect 0 0");
    QVERIFY(view->isConnected());
    QCOMPARE(view->statusIconName(), QString());
    QCOMPARE(status.count(), 2);
}

// After a stream time-out the cell goes dark with the connection-error icon; the next video
// packet brings the connection and the pictures back.
void TestViewerWidget::showsTheStreamAgainAfterTimeout()
{
    const QByteArray red = MediaPacketWriter::jpeg(colouredJpeg(Qt::red));
    const QByteArray blue = MediaPacketWriter::jpeg(colouredJpeg(Qt::blue));
    // Each step is a piece of data and a pause in milliseconds. The 25 red pictures last for one
    // second, and the blue ones after the silence for about four.
    QList<HttpMediaServer::Step> script{{HttpMediaServer::okHeader(), 0}};
    for (int i = 0; i < 25; ++i)
        script.append({red, 40});
    script.append({blue, 3600}); // silence: the source times out after 3 s
    for (int i = 0; i < 100; ++i)
        script.append({blue, 40});
    HttpMediaServer server;
    server.setScript(script, false);

    OmViewer viewer(0);
    viewer.resize(320, 240);
    viewer.setUrl(QString("http://127.0.0.1:%1/live/1").arg(server.port()));
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    HwDecoderWidget *view = viewer.view();
    QTRY_VERIFY_WITH_TIMEOUT(qRed(centreOf(viewer)) > 200 && qBlue(centreOf(viewer)) < 60, 3000);
    QVERIFY(view->isConnected());

    // The time-out comes after 3 s of a 3.6 s silence, so the dark state lasts for about 0.6 s and
    // has to be seen within it. Longer waits between these two checks would meet the connection
    // already restored.
    QTRY_VERIFY_WITH_TIMEOUT(!view->isConnected(), 5000);
    QCOMPARE(view->statusIconName(), QString("ic_conn_error"));

    QTRY_VERIFY_WITH_TIMEOUT(view->isConnected(), 3000);
    QCOMPARE(view->statusIconName(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(qBlue(centreOf(viewer)) > 200 && qRed(centreOf(viewer)) < 60, 3000);
    // The stream came back on the same connection; the time-out did not make the source connect
    // again.
    QCOMPARE(server.connections(), 1);
    viewer.stop();
}

// Viewers go on showing their streams after a paint that never came and after their window
// was hidden and shown again: every render loop survives.
void TestViewerWidget::showsPicturesAgainAfterHiding()
{
    const QByteArray red = MediaPacketWriter::jpeg(colouredJpeg(Qt::red));
    QList<HttpMediaServer::Step> script{{HttpMediaServer::okHeader(), 0}};
    // 1000 pictures at 40 ms are 40 s of stream, meant to outlast the rounds below, which hide the
    // window for about 4.7 s in all.
    for (int i = 0; i < 1000; ++i)
        script.append({red, 40});
    // Declared before the window and so destroyed after it: the viewers go first, while their
    // servers still exist.
    std::vector<std::unique_ptr<HttpMediaServer>> servers;
    QWidget window;
    auto *grid = new QGridLayout(&window);
    std::vector<OmViewer *> viewers;
    for (int i = 0; i < 4; ++i) {
        servers.push_back(std::make_unique<HttpMediaServer>());
        servers.back()->setScript(script, false);
        auto *viewer = new OmViewer(0);
        grid->addWidget(viewer, i / 2, i % 2);
        viewers.push_back(viewer);
    }
    window.resize(640, 480);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (size_t i = 0; i < viewers.size(); ++i)
        viewers[i]->setUrl(QString("http://127.0.0.1:%1/live/1").arg(servers[i]->port()));
    // The number of frames the display has counted, or 0 while there is no engine or display yet,
    // so it can be polled from the start.
    auto shown = [](OmViewer *viewer) {
        const HwViewer *engine = viewer->view()->engine();
        return engine && engine->display() ? engine->display()->frameCount() : 0u;
    };
    for (OmViewer *viewer : viewers)
        QTRY_VERIFY_WITH_TIMEOUT(shown(viewer) > 10, 5000);

    // A paint request that comes to nothing, as when a window shown again is only flushed once
    // it is mapped: the render loop must not wait for that paint to go on.
    HwDecoderWidget *view = viewers[0]->view();
    // The attribute is set directly because setUpdatesEnabled(true) would repaint the widget by
    // itself and so restart a loop that had stalled.
    view->setAttribute(Qt::WA_UpdatesDisabled, true);
    QTest::qWait(300);
    // Read after the pause, so the five further frames have to come after painting is allowed
    // again.
    const uint32_t frozen = shown(viewers[0]);
    view->setAttribute(Qt::WA_UpdatesDisabled, false); // quietly, without a repaint of its own
    QTRY_VERIFY_WITH_TIMEOUT(shown(viewers[0]) > frozen + 5, 3000);

    for (int round = 0; round < 10; ++round) {
        window.hide();
        // The pause grows from 300 to 633 ms. Steps of 37 against a frame time of 40 make the
        // window come back at a different moment within a frame in each round.
        QTest::qWait(300 + 37 * round);
        window.show();
        // The counts are taken right after the window is shown, so each viewer has to add more
        // than five frames of its own; one that stands still is not hidden by the others.
        std::vector<uint32_t> before;
        for (OmViewer *viewer : viewers)
            before.push_back(shown(viewer));
        for (size_t i = 0; i < viewers.size(); ++i)
            QTRY_VERIFY2_WITH_TIMEOUT(shown(viewers[i]) > before[i] + 5,
                                      qPrintable(QString("round %1, viewer %2").arg(round).arg(i)), 3000);
    }
}

void TestViewerWidget::iconBytesAreCopied()
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");

    OmViewer viewer(0);
    HwDecoderWidget *view = viewer.view();
    std::thread pipeline([view, jpeg] {
        // The source reuses its receive buffer as soon as the call returns.
        std::vector<uint8_t> receive(jpeg.begin(), jpeg.end());
        view->onIcon(receive.data(), receive.size());
        // Wiping the buffer before the GUI thread has run makes a kept pointer show: the icon
        // would then be zeros and fail to decode.
        std::memset(receive.data(), 0, receive.size());
    });
    // The buffer is gone after the join, and the icon is looked at after that.
    pipeline.join();
    QTRY_VERIFY(view->hasServerIcon());
    QCOMPARE(view->serverIcon().size(), QSize(16, 16));
    QVERIFY(qRed(view->serverIcon().pixel(8, 8)) > 200);
    // No data takes the icon away. Called on the GUI thread, this works at once.
    view->onIcon(nullptr, 0);
    QVERIFY(!view->hasServerIcon());
    // Bytes that do not decode still count as an icon.
    const uint8_t junk[] = {1, 2, 3};
    view->onIcon(junk, sizeof junk);
    QVERIFY(view->hasServerIcon());
    QVERIFY(view->serverIcon().isNull());
}

void TestViewerWidget::clickAndDoubleClick()
{
    std::unique_ptr<OmViewer> viewer = playingViewer();
    QVERIFY(viewer);
    QSignalSpy clicked(viewer.get(), &OmViewer::clicked);
    QSignalSpy doubleClicked(viewer.get(), &OmViewer::doubleClicked);
    QSignalSpy down(viewer.get(), &OmViewer::mouseDown);
    QSignalSpy up(viewer.get(), &OmViewer::mouseUp);
    QTest::mouseClick(viewer->view(), Qt::LeftButton, {}, QPoint(320, 240));
    QCOMPARE(clicked.count(), 0); // click reporting is off
    // Both options are switched on after the first click, so the single press and release counted
    // below belong to the second one.
    viewer->setClickEnabled(true);
    viewer->setMouseTrackingEnabled(true);
    QTest::mouseClick(viewer->view(), Qt::LeftButton, {}, QPoint(320, 240));
    QCOMPARE(clicked.count(), 1);
    // The index, then the point in the picture: (320, 240) in the widget is (160, 120) at double
    // size.
    QCOMPARE(clicked.at(0), QVariantList({7, 160, 120}));
    QCOMPARE(down.count(), 1);
    QCOMPARE(up.count(), 1);
    // The right button makes no click signal, so the count stays at 1.
    QTest::mouseClick(viewer->view(), Qt::RightButton, {}, QPoint(320, 240));
    QCOMPARE(clicked.count(), 1);
    QTest::mouseDClick(viewer->view(), Qt::LeftButton, {}, QPoint(64, 48));
    QCOMPARE(doubleClicked.count(), 1);
    QCOMPARE(doubleClicked.at(0), QVariantList({7, 32, 24}));
}

// Counts the mouse presses and releases that the picture left to its owner.
class PassedOnMouse : public QObject
{
public:
    int presses = 0;
    int releases = 0;

protected:
    // Installed on the viewer, which is the parent of the view. Qt passes a mouse event on to the
    // parent when the widget under the pointer ignores it, so what arrives here was not taken by
    // the picture.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        else if (event->type() == QEvent::MouseButtonRelease)
            ++releases;
        return false;
    }
};

void TestViewerWidget::mouseReachesTheOwnerUnlessTaken_data()
{
    QTest::addColumn<bool>("tracking");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<bool>("click");
    // How many presses the owner sees, 0 when the picture keeps the press for itself. Tracking and
    // selection keep it, click reporting does not.
    QTest::addColumn<int>("presses");
    QTest::newRow("no option: the owner gets the press") << false << false << false << 1;
    QTest::newRow("click reporting: the owner gets the press") << false << false << true << 1;
    QTest::newRow("mouse tracking takes the press") << true << false << false << 0;
    QTest::newRow("selection takes the press") << false << true << false << 0;
}

void TestViewerWidget::mouseReachesTheOwnerUnlessTaken()
{
    QFETCH(bool, tracking);
    QFETCH(bool, selection);
    QFETCH(bool, click);
    QFETCH(int, presses);
    std::unique_ptr<OmViewer> viewer = playingViewer();
    QVERIFY(viewer);
    viewer->setMouseTrackingEnabled(tracking);
    viewer->setSelectionEnabled(selection);
    viewer->setClickEnabled(click);
    QSignalSpy clicked(viewer.get(), &OmViewer::clicked);
    PassedOnMouse owner;
    viewer->installEventFilter(&owner);
    // Sent to the view and not to the viewer, so the press reaches the filter only by being passed
    // on.
    QTest::mouseClick(viewer->view(), Qt::LeftButton, {}, QPoint(320, 240));
    QCOMPARE(owner.presses, presses);
    // A release is never taken: the owner sees every click end, and the picture still reports it.
    QCOMPARE(owner.releases, 1);
    QCOMPARE(clicked.count(), click ? 1 : 0);
}

void TestViewerWidget::selectionDrag()
{
    std::unique_ptr<OmViewer> viewer = playingViewer();
    QVERIFY(viewer);
    viewer->setSelectionEnabled(true);
    QSignalSpy selected(viewer.get(), &OmViewer::selected);
    QTest::mousePress(viewer->view(), Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(viewer->view(), QPoint(200, 150));
    QTest::mouseRelease(viewer->view(), Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(selected.count(), 1);
    // Start and end of the drag in picture coordinates, in the order they were made: (300, 200)
    // gives (150, 100) and (100, 100) gives (50, 50). A drag up and to the left is not turned into
    // a sorted rectangle.
    QCOMPARE(selected.at(0), QVariantList({7, 150, 100, 50, 50}));
    // A selection that starts at (0, 0) is none (QTest takes a null point for the centre).
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0),
                      viewer->view()->mapToGlobal(QPointF(0, 0)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QVERIFY(viewer->sendEventToView(&press));
    QTest::mouseRelease(viewer->view(), Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(selected.count(), 1);
}

void TestViewerWidget::wheelWindow()
{
    std::unique_ptr<OmViewer> viewer = playingViewer();
    QVERIFY(viewer);
    QSignalSpy wheel(viewer.get(), &OmViewer::wheel);
    // A delta of 120 is one notch of a common wheel; its sign is the direction.
    const auto turn = [&](int delta) {
        QWheelEvent event(QPointF(100, 100), viewer->view()->mapToGlobal(QPointF(100, 100)),
                          QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewer->view(), &event);
    };
    // Three turns inside one time window give one signal. It carries the direction, so two notches
    // forward are reported as 1 and not as 2.
    turn(120);
    turn(120);
    turn(-120); // dropped while the window is open
    QTRY_COMPARE(wheel.count(), 1);
    QCOMPARE(wheel.at(0), QVariantList({7, 1}));
    // The first window has closed with its signal, so the opposite direction counts now.
    turn(-120);
    QTRY_COMPARE(wheel.count(), 2);
    QCOMPARE(wheel.at(1), QVariantList({7, -1}));
}

void TestViewerWidget::magnifierWheelZooms()
{
    std::unique_ptr<OmViewer> viewer = playingViewer();
    QVERIFY(viewer);
    viewer->setMagnifierEnabled(true);
    HwDecoderWidget *view = viewer->view();
    // A fifth of 640 x 480 is 128 x 96, in the bottom right corner.
    QCOMPARE(view->inset(), QRect(QPoint(512, 384), QPoint(639, 479)));
    QSignalSpy wheel(viewer.get(), &OmViewer::wheel);
    const QPoint overInset(560, 420);
    // The pointer itself is moved, not just the position in the event, and the wheel event is held
    // back until the pointer has arrived over the inset.
    QCursor::setPos(view->mapToGlobal(overInset));
    QTRY_VERIFY(view->inset().contains(view->mapFromGlobal(QCursor::pos())));
    QWheelEvent event(QPointF(overInset), view->mapToGlobal(QPointF(overInset)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &event);
    // One notch adds 0.3 to the zoom of 1. It is a floating-point value, so it is compared with a
    // tolerance.
    QTRY_VERIFY(std::abs(viewer->zoom() - 1.3) < 1e-9);
    // A turn over the inset is used up by the zoom and is not reported to the owner as well.
    QCOMPARE(wheel.count(), 0);
}

void TestViewerWidget::gridEditingWithTheMouse()
{
    std::unique_ptr<OmViewer> viewer = playingViewer();
    QVERIFY(viewer);
    viewer->setGridEditable(true);
    QVERIFY(viewer->isGridVisible());
    const int block = viewer->gridBlockSize();
    QCOMPARE(block, DecoderOverlays::autoGridBlockSize(QSize(320, 240)));
    // The block size is 8 for this picture, as 7 would need 46 x 35 = 1610 cells. The click lands
    // in the first block, whose bit gives the character B; with the grid hidden, the same click
    // turns it back to A.
    QTest::mouseClick(viewer->view(), Qt::LeftButton, {}, QPoint(1, 1));
    QCOMPARE(viewer->gridMask().left(1), QString("B"));
    viewer->setGridVisible(false);
    QTest::mouseClick(viewer->view(), Qt::LeftButton, {}, QPoint(1, 1));
    QCOMPARE(viewer->gridMask().left(1), QString("A"));
}

void TestViewerWidget::settersBeforeTheEngine()
{
    OmViewer viewer(2);
    QCOMPARE(viewer.aspectRatio(), -1);
    // The ratio and the user agent belong to the engine, so without one these calls have no effect
    // and the getters go on returning their fallbacks. The grid options and the background colour
    // are kept without an engine and hold at once.
    viewer.setAspectRatio(3);
    QCOMPARE(viewer.aspectRatio(), -1);
    QVERIFY(!viewer.keepRatio());
    QVERIFY(!viewer.isAudioAvailable());
    QCOMPARE(viewer.decodedWidth(), 0);
    QCOMPARE(viewer.codecName(), QString("????"));
    viewer.setUserAgent("agent");
    QCOMPARE(viewer.userAgent(), QString());
    viewer.setGridFillOpacity(0);
    QCOMPARE(viewer.gridFillOpacity(), 1);
    viewer.setBackgroundColor("#102030");
    QCOMPARE(viewer.backgroundColor(), QString("#102030"));
    // The meta-object offers drawText with its trailing arguments omitted.
    qulonglong index = 0;
    // Lookup by name matches the number of arguments given, so the call works only if the shorter
    // forms of drawText() are known to the meta-object. The key checked below shows the values
    // filled in: position 1 and size 14, in green.
    QVERIFY(QMetaObject::invokeMethod(&viewer, "drawText", Q_RETURN_ARG(qulonglong, index),
                                      Q_ARG(int, 5), Q_ARG(int, 5), Q_ARG(QString, "x")));
    QCOMPARE(index, qulonglong(1));
    QCOMPARE(viewer.view()->overlays().texts().value("5-5-1-14").foreground, QColor(0, 255, 0));
    viewer.start(); // no URL: stays stopped
    QVERIFY(viewer.view()->engine() == nullptr);
}

void TestViewerWidget::frameClockPaintsTogether()
{
    QWidget window;
    QStringList order;
    auto *first = new PaintCounter(&window, order, "first");
    auto *second = new PaintCounter(&window, order, "second");
    first->setGeometry(0, 0, 50, 50);
    second->setGeometry(50, 0, 50, 50);
    window.resize(100, 50);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(first->paints > 0 && second->paints > 0);
    QTest::qWait(50); // the first exposure settles

    // A clock belongs to a top-level window: each widget inside gets the same one, and another
    // window gets its own.
    FrameClock *clock = FrameClock::of(first);
    QCOMPARE(FrameClock::of(second), clock);
    QCOMPARE(FrameClock::of(&window), clock);
    QWidget other;
    QVERIFY(FrameClock::of(&other) != clock);
    QVERIFY(clock->tickMs() >= FrameClock::MinTickMs);

    // Installed after the window has settled, so the passes of its first exposure are not counted.
    PassCounter passes;
    window.installEventFilter(&passes);
    first->paints = second->paints = 0;
    order.clear();
    clock->requestPaint(first);
    clock->requestPaint(second);
    clock->requestPaint(first); // asked twice, painted once
    QCOMPARE(clock->pendingPaints(), 2);
    QTRY_VERIFY(first->paints > 0 && second->paints > 0);
    // Three more ticks give a surplus paint the time to show up before the counts are compared.
    QTest::qWait(3 * clock->tickMs());
    QCOMPARE(first->paints, 1);
    QCOMPARE(second->paints, 1);
    // Both in one pass of the window, both told to draw ahead before either paints.
    QCOMPARE(passes.passes, 1);
    // Two draw-ahead events and two paints make four entries. With the first two being the
    // draw-ahead ones, no viewer painted before all had been told.
    QCOMPARE(order.mid(0, 2), QStringList({"first ahead", "second ahead"}));
    QCOMPARE(order.size(), 4);
    QCOMPARE(clock->pendingPaints(), 0);

    // A viewer that goes meanwhile is passed over.
    clock->requestPaint(second);
    // Deleted while its request is pending: the clock must not touch the widget at the next tick,
    // and the request must not stay in the count.
    delete second;
    QTest::qWait(3 * clock->tickMs());
    QCOMPARE(clock->pendingPaints(), 0);
}

void TestViewerWidget::frameClockCatchesUpAfterBusyThread()
{
    QWidget window;
    QStringList order;
    auto *viewer = new PaintCounter(&window, order, "viewer");
    viewer->setGeometry(0, 0, 50, 50);
    window.resize(50, 50);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(viewer->paints > 0);
    QElapsedTimer wall;
    wall.start();
    // Set after the first exposure, so the list starts with the paint that is requested next.
    viewer->wall = &wall;
    FrameClock *clock = FrameClock::of(viewer);

    clock->requestPaint(viewer);
    QTRY_COMPARE(viewer->aheadAtMs.size(), 1);
    // Asked again right after a tick: the next one waits for the period to pass.
    clock->requestPaint(viewer);
    QTRY_COMPARE(viewer->aheadAtMs.size(), 2);
    // The 2 ms allow for timers and times that are rounded to whole milliseconds.
    QVERIFY2(viewer->aheadAtMs[1] - viewer->aheadAtMs[0] >= clock->tickMs() - 2,
             qPrintable(QString("ticks %1 ms apart").arg(viewer->aheadAtMs[1] - viewer->aheadAtMs[0])));

    // The GUI thread held past the tick that a paint was due by (a long pass of many viewers):
    // the late request is served at the event loop's next turn, not at a later tick.
    const int heldMs = 2 * clock->tickMs();
    // Blocks the event loop for two whole periods, so the tick falls due without being served.
    QThread::msleep(ulong(heldMs));
    clock->requestPaint(viewer, heldMs);
    // A single turn of the event loop has to be enough, which is why the size is compared directly
    // afterwards; polling would also accept a later tick.
    QCoreApplication::processEvents();
    QCOMPARE(viewer->aheadAtMs.size(), 3);
    QTRY_COMPARE(clock->pendingPaints(), 0);
}

void TestViewerWidget::urlChanges()
{
    std::unique_ptr<OmViewer> viewer = playingViewer();
    QVERIFY(viewer);
    // Both pointers are kept to show that the restart below reuses the engine and its source and
    // does not build new ones.
    HwViewer *engine = viewer->view()->engine();
    AudioVideoSource *source = engine->source();
    // The same file as another URL text: a local path has no host, so the source restarts in place.
    viewer->forceVideoURL(m_clip);
    QCOMPARE(viewer->view()->engine(), engine);
    QCOMPARE(engine->source(), source);
    QTRY_VERIFY(engine->isRunning());
    QCOMPARE(viewer->url(), m_clip);
    viewer->stop();
    // An empty URL is ignored, also after stop(), and the last one stays.
    viewer->setUrl(QString());
    QCOMPARE(viewer->url(), m_clip);
}

// The moc output is included at the end because the test class with Q_OBJECT is defined in a
// source file and not in a header; without it the meta-object would be undefined at link time.
OM_TEST_MAIN(TestViewerWidget)
#include "tst_viewerwidget.moc"
