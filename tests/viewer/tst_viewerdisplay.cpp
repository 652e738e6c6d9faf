/*
 * Exercises the video displays and audio renderers end to end with synthetic data. Helper
 * functions build frames whose colours are known at every pixel, and a bench puts them in a queue,
 * has the display take one with Render(), makes it current with AdvanceRing() and paints it into
 * an image whose pixels are then compared. That order matters: a picture taken by Render() is not
 * shown until the ring advances. Most video tests fix the time with a TestClock, so delays,
 * lateness and holds come out as exact microseconds. The audio tests run a real renderer thread
 * instead and must disable its queue before the renderer goes away.
 */
#include "ffmpegdecodedframe.h"
#include "ffmpegdecodedaudioframe.h"
#include "glvideodisplay.h"
#include "logcapture.h"
#include "omtest.h"
#include "qtvideodisplay.h"
#include "sdlaudiorenderer.h"
#include "testclock.h"
#include "wallclock.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <mutex>
#include <vector>

#include <SDL.h>

extern "C" {
#include <libswscale/swscale.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

namespace {

const QRgb Red = qRgb(255, 0, 0);
const QRgb Green = qRgb(0, 255, 0);
const QRgb Blue = qRgb(0, 0, 255);
const QRgb White = qRgb(255, 255, 255);

// A software frame of four coloured quadrants (red, green / blue, white), rows aligned as the
// decoder aligns them.
std::unique_ptr<DecodedVideoFrame> quadrantFrame(int width, int height, int64_t timestamp)
{
    AVFrame *picture = av_frame_alloc();
    const int bytes = av_image_alloc(picture->data, picture->linesize, width, height, AV_PIX_FMT_BGRA, 32);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(picture->data[0] + y * picture->linesize[0]);
        // The loop runs to the end of the padded row, not to width, because the frame below claims
        // the whole row as its picture. A width of 60 gives 240 bytes, aligned to 256, so 64
        // pixels are filled and the last four continue the right-hand colour.
        for (int x = 0; x < picture->linesize[0] / 4; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            row[x] = !bottom ? (right ? Green : Red) : (right ? White : Blue);
        }
    }
    // The width is that of the padded row, so the display sees a picture without padding. Callers
    // that pass a width whose rows need padding get a wider picture than they asked for: 60
    // becomes 64.
    picture->width = picture->linesize[0] / 4;
    picture->height = height;
    return std::make_unique<FfmpegDecodedFrame>(picture, timestamp, uint64_t(bytes));
}

// The same quadrants scaled down to a plane of planeWidth x planeHeight, as the decoder delivers
// a picture of fullWidth x fullHeight for a smaller cell.
std::unique_ptr<DecodedVideoFrame> scaledQuadrantFrame(int planeWidth, int planeHeight, int fullWidth,
                                                       int fullHeight, int64_t timestamp)
{
    AVFrame *picture = av_frame_alloc();
    const int bytes
        = av_image_alloc(picture->data, picture->linesize, planeWidth, planeHeight, AV_PIX_FMT_BGRA, 32);
    for (int y = 0; y < planeHeight; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(picture->data[0] + y * picture->linesize[0]);
        // A plane 100 pixels wide has 400 bytes a row, aligned to 416, which makes 104 pixels.
        // Columns 100 to 103 are written as 0, so a display that reads past the plane's width
        // shows black at the right edge instead of green or white.
        for (int x = 0; x < picture->linesize[0] / 4; ++x) {
            const bool right = x >= planeWidth / 2;
            const bool bottom = y >= planeHeight / 2;
            row[x] = x >= planeWidth ? 0 : !bottom ? (right ? Green : Red) : (right ? White : Blue);
        }
    }
    // Here the width excludes the padding, unlike in quadrantFrame(), so the display has to honour
    // the row length separately from the width.
    picture->width = planeWidth;
    picture->height = planeHeight;
    return std::make_unique<FfmpegDecodedFrame>(picture, timestamp, uint64_t(bytes), fullWidth, fullHeight);
}

// The planes of picture (a BGRA image) converted to YUV 4:2:0 as the decoder does, laid out with
// `padding` bytes behind every row of every plane. The padding holds full luma and no chroma (a
// bright green), so that a picture read with the wrong row length shows it.
std::unique_ptr<DecodedVideoFrame> planarFrame(const QImage &picture, int padding, int fullWidth,
                                               int fullHeight, int64_t timestamp)
{
    const int width = picture.width();
    const int height = picture.height();
    // Chroma planes round up, so an odd last column or row still has a sample: a width of 45 gives
    // 23 chroma columns and a height of 33 gives 17 chroma rows.
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    uint8_t *aligned[4] = {};
    int alignedRows[4] = {};
    // The conversion goes to a temporary buffer with aligned rows. The row length under test is
    // produced afterwards by copying, so it can be any number of bytes without the converter
    // having to write such rows.
    av_image_alloc(aligned, alignedRows, width, height, AV_PIX_FMT_YUV420P, 32);
    SwsContext *converter = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height,
                                           AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
    const uint8_t *source[4] = {picture.constBits()};
    const int sourceRows[4] = {int(picture.bytesPerLine())};
    sws_scale(converter, source, sourceRows, 0, height, aligned, alignedRows);
    sws_freeContext(converter);

    AVFrame *frame = av_frame_alloc();
    const int rowLengths[3] = {width + padding, chromaWidth + padding, chromaWidth + padding};
    const int widths[3] = {width, chromaWidth, chromaWidth};
    const int heights[3] = {height, chromaHeight, chromaHeight};
    const size_t lumaBytes = size_t(rowLengths[0]) * height;
    const size_t chromaBytes = size_t(rowLengths[1]) * chromaHeight;
    // All three planes share one allocation that starts at data[0], the same shape
    // av_image_alloc() gives the other helpers. For 45 x 33 with 19 bytes of padding that is 64 *
    // 33 = 2112 luma bytes and twice 42 * 17 = 714 chroma bytes, 3540 in all.
    auto *bytes = static_cast<uint8_t *>(av_malloc(lumaBytes + 2 * chromaBytes));
    // The fill has to come before the rows are copied in. The copy writes only the visible bytes
    // of each row, so whatever lies behind them keeps this value.
    memset(bytes, 255, lumaBytes);
    memset(bytes + lumaBytes, 0, 2 * chromaBytes);
    frame->data[0] = bytes;
    frame->data[1] = bytes + lumaBytes;
    frame->data[2] = frame->data[1] + chromaBytes;
    for (int plane = 0; plane < 3; ++plane) {
        frame->linesize[plane] = rowLengths[plane];
        for (int y = 0; y < heights[plane]; ++y)
            memcpy(frame->data[plane] + size_t(y) * rowLengths[plane],
                   aligned[plane] + size_t(y) * alignedRows[plane], size_t(widths[plane]));
    }
    // Only the temporary buffer is released here; its planes were one allocation, so freeing the
    // first pointer frees them all.
    av_freep(&aligned[0]);
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    return std::make_unique<FfmpegDecodedFrame>(frame, timestamp, uint64_t(lumaBytes + 2 * chromaBytes),
                                                fullWidth, fullHeight);
}

// A planar frame of width x height with every pixel of the same Y, U and V.
std::unique_ptr<DecodedVideoFrame> uniformPlanarFrame(int width, int height, int luma, int u, int v)
{
    AVFrame *frame = av_frame_alloc();
    const int bytes = av_image_alloc(frame->data, frame->linesize, width, height, AV_PIX_FMT_YUV420P, 32);
    // Whole rows are filled, padding included, so only the colour conversion can influence the
    // result and not the row length. The chroma height rounds up: 17 luma rows have 9 chroma rows.
    memset(frame->data[0], luma, size_t(frame->linesize[0]) * height);
    memset(frame->data[1], u, size_t(frame->linesize[1]) * ((height + 1) / 2));
    memset(frame->data[2], v, size_t(frame->linesize[2]) * ((height + 1) / 2));
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    // The stream is declared twice as large as the plane, which marks the frame as a scaled one.
    // The timestamp is the same default the benches use.
    return std::make_unique<FfmpegDecodedFrame>(frame, 1000000, uint64_t(bytes), width * 2, height * 2);
}

int channel(double value)
{
    // Rounds to the nearest step and clamps, since limited-range input can leave the range 0 to 1:
    // 0.5 becomes 127.5 and then 128, and luma 0 gives -16 / 219, which ends as 0.
    return std::clamp(int(std::lround(value * 255.0)), 0, 255);
}

// The colours the planes of a planar frame stand for (limited range, BT.601), worked out pixel
// by pixel, each with the chroma sample of its 2 x 2 block: independent of the library's own
// conversions.
QImage planarReference(const DecodedVideoFrame &decoded)
{
    const auto &frame = dynamic_cast<const FfmpegDecodedFrame &>(decoded);
    const uint8_t *planes[3] = {};
    int rowLengths[3] = {};
    // A null image tells the caller that the planes could not be read; the test checks for it
    // before comparing any pixel.
    if (!frame.lockPlanes(planes, rowLengths))
        return QImage();
    QImage picture(frame.planeWidth(), frame.planeHeight(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Y = 81, U = 90, V = 240 gives luma 65 / 219 = 0.297, u = -0.149 and v = 0.439. Red
            // is then 0.297 + 0.701 = 0.998, which rounds to 254, while green and blue come out
            // just below zero and clamp to 0. The result is pure red within the tolerance used.
            const double luma = 255.0 / 219.0 * (planes[0][y * rowLengths[0] + x] - 16.0) / 255.0;
            // Halving the coordinates picks the nearest chroma sample without blending neighbours.
            // A display that interpolates chroma would differ from this reference along the
            // checkerboard's edges.
            const double u = (planes[1][(y / 2) * rowLengths[1] + x / 2] - 128.0) / 255.0;
            const double v = (planes[2][(y / 2) * rowLengths[2] + x / 2] - 128.0) / 255.0;
            picture.setPixel(x, y,
                             qRgb(channel(luma + 1.596027 * v),
                                  channel(luma - 0.391762 * u - 0.812968 * v),
                                  channel(luma + 2.017232 * u)));
        }
    }
    return picture;
}

// A picture in which every row and column differs from its neighbours: gradients across and
// down, and a checkerboard of 3-pixel squares whose edges fall between chroma samples.
QImage patternPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The checkerboard is in the blue channel only; red carries the gradient across and
            // green the one down. An error along one axis therefore shows in its own channel.
            const int checker = ((x / 3 + y / 3) % 2) * 255;
            // The divisor is at least 1, because a picture one pixel wide would otherwise divide
            // by zero. With 64 columns, column 63 gets 63 * 255 / 63 = 255, so the gradient spans
            // the full range.
            picture.setPixel(x, y, qRgb(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1),
                                        checker));
        }
    }
    return picture;
}

// The pixel with its alpha ignored.
QRgb rgb(const QImage &image, int x, int y)
{
    // The colour constants come from qRgb(), which sets alpha to 255. Forcing the same alpha here
    // lets whole values be compared with QCOMPARE.
    return image.pixel(x, y) | 0xff000000;
}

// Compares channel by channel, alpha left out. The tolerance is per channel, so three channels may
// each be off by that much at the same time.
bool near(QRgb a, QRgb b, int tolerance = 3)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A Qt display with its queue, painting into a QImage of the widget's size.
struct QtBench
{
    // Declared before the display, which keeps a pointer to it, so that the queue is destroyed
    // after the display.
    DecodedVideoQueue queue{128};
    QtVideoDisplay display{&queue};
    QImage target{128, 96, QImage::Format_RGB32};
    QRect imageRect{0, 0, 128, 96};
    // In pixels of the full picture, not of the target. It covers the whole 64 x 48 picture that
    // step() delivers.
    QRect zoomWindow{0, 0, 64, 48};

    QtBench()
    {
        display.Start();
        display.SetWindowSize(128, 96);
    }
    bool step(int64_t timestamp = 1000000)
    {
        // Tests that pass no timestamp repeat the same one. Tests about timing or about counting
        // new pictures must pass distinct values.
        return place(quadrantFrame(64, 48, timestamp));
    }
    bool place(std::unique_ptr<DecodedVideoFrame> frame)
    {
        queue.Enqueue(frame);
        // A false result means that no picture was taken: the queue was empty or the picture is
        // still held back. The ring is then left alone and a held picture stays in the queue, so a
        // later Render() can still take it.
        if (!display.Render())
            return false;
        display.AdvanceRing();
        return true;
    }
    void paint()
    {
        // Black marks what the display left undrawn, which the tests use to check that nothing is
        // painted outside the image rectangle.
        target.fill(Qt::black);
        QPainter painter(&target);
        RenderRequest request;
        request.painter = &painter;
        request.imageRect = &imageRect;
        request.zoomWindow = &zoomWindow;
        display.Paint(request);
    }
};

// A GL context current on an offscreen surface with a framebuffer of the window's size.
struct GLBench
{
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer;
    DecodedVideoQueue queue{128};
    std::unique_ptr<GLVideoDisplay> display;

    bool open(int width, int height)
    {
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        surface.setFormat(format);
        surface.create();
        context.setFormat(format);
        // The tests skip themselves when this fails, so machines without a suitable OpenGL still
        // pass. The display is not created in that case and stays null.
        if (!context.create() || !context.makeCurrent(&surface))
            return false;
        framebuffer = std::make_unique<QOpenGLFramebufferObject>(width, height);
        // The framebuffer stays bound while the bench lives: Paint() draws into it and paint()
        // reads the result back from it. Its creation needs the context made current above.
        framebuffer->bind();
        display = std::make_unique<GLVideoDisplay>(&queue, context.extraFunctions());
        display->Start();
        display->SetWindowSize(uint32_t(width), uint32_t(height));
        return true;
    }
    ~GLBench()
    {
        // The display and the framebuffer own GL objects, so they are released while the context
        // is still current; letting the members' own destructors do it would come after
        // doneCurrent(). The display is null if open() failed.
        if (display) {
            display->Stop();
            display.reset();
        }
        framebuffer.reset();
        context.doneCurrent();
    }
    bool step(int64_t timestamp = 1000000, int width = 64, int height = 48)
    {
        return place(quadrantFrame(width, height, timestamp));
    }
    bool place(std::unique_ptr<DecodedVideoFrame> frame)
    {
        queue.Enqueue(frame);
        if (!display->Render())
            return false;
        display->AdvanceRing();
        return true;
    }
    QImage paint()
    {
        auto *f = context.extraFunctions();
        f->glClearColor(0, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        // An empty request: the display works from its window size and its own zoom origin, where
        // the Qt bench passes a painter and rectangles.
        display->Paint(RenderRequest());
        f->glFinish();
        // toImage() turns the rows over by default, since GL counts them from the bottom. In the
        // tests y = 0 is therefore the top row, as in the Qt bench.
        return framebuffer->toImage();
    }
};

// Blocks of audio for the output.
std::unique_ptr<DecodedAudioFrame> audioBlock(int bytes)
{
    AVFrame *samples = av_frame_alloc();
    // The samples are zeroed. A block of 0 bytes still gets one byte of memory, so its data
    // pointer is valid while its length says it is empty.
    samples->data[0] = static_cast<uint8_t *>(av_mallocz(size_t(bytes > 0 ? bytes : 1)));
    samples->linesize[0] = bytes;
    return std::make_unique<FfmpegDecodedAudioFrame>(samples, 0);
}

// Disables the queue when a test leaves early, so that the renderer's thread ends.
struct QueueStopper
{
    DecodedAudioQueue &queue;
    ~QueueStopper() { queue.SetEnabled(false); }
};

} // namespace

// Each test function builds its own queue, display or renderer, so no playing state passes from
// one to the next. Functions ending in _data supply the rows for the test of the same name, which
// then runs once for each row.
class TestViewerDisplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void ringAndFrameDelay();
    void sizeChangeRebuildsRing();
    void lateness_data();
    void lateness();
    void lateWindowRestarts();
    void fallenBehindShowsNewestDue();
    void framesPerSecond();
    void statusText();

    void qtPaintsPicture_data();
    void qtPaintsPicture();
    void qtSnapshotThenFlash();
    void qtKeptImageSavedAtOnce();
    void unwritableSnapshotIsLogged();
    void snapshotOutcomesAreTold();
    void outputSize_data();
    void outputSize();
    void qtPaintsScaledPicture();
    void paintedPicturesCountedOnce();
    void paintLagIsThatOfTheLastPicturePainted();
    void aTrimHoldsPicturesBackUntilDue();

    void glUploadOrientation();
    void glContrastAndBrightness();
    void glDisplaysShareTheProgram();
    void glAspectRatio_data();
    void glAspectRatio();
    void glZoom_data();
    void glZoom();
    void glSnapshotFromFramePlane();
    void glDrawsScaledPicture();
    void glPlanarColours_data();
    void glPlanarColours();
    void glPlanarPictureUntorn_data();
    void glPlanarPictureUntorn();
    void glStatusBeforeStart();

    void audioHeldWithThePictures();
    void audioDisabledDropsBlocks();
    void audioEnableOpensAndDisableCloses();
    void audioQueueIsBounded();
    void audioToggleWhilePlaying();

private:
    // Shared by all tests and removed with the object. Each snapshot test uses its own file names;
    // checks that a file does not exist yet would fail if a name were used twice.
    QTemporaryDir m_dir;
};

void TestViewerDisplay::initTestCase()
{
    // Without a writable folder the snapshot tests would fail for reasons that have nothing to do
    // with the display, so the whole run stops here.
    QVERIFY(m_dir.isValid());
    // SDL reads this when its audio is initialised, so it has to be set before the first renderer
    // opens a device. The dummy driver accepts sound without any hardware.
    qputenv("SDL_AUDIODRIVER", "dummy");
}

void TestViewerDisplay::ringAndFrameDelay()
{
    // The clock counts microseconds: 10000000 is 10 s. Nothing moves it except the test, which is
    // what makes exact comparisons of delays possible.
    TestClock clock(10000000);
    QtBench bench;
    QVERIFY(!bench.display.ImagesReady());
    QVERIFY(bench.display.ReadImage() == nullptr);

    // The first frame builds the ring; its delay is its presentation time on the local clock.
    bench.display.setClockOffset(-500000);
    QVERIFY(bench.step(9600000));
    QVERIFY(bench.display.ImagesReady());
    QCOMPARE(bench.display.ReadImage()->timestamp, int64_t(9600000));
    // The source clock is 0.5 s behind ours, so the picture came at 10.1 s and is due 0.2 s of
    // input delay later, at 10.3 s. That leaves 300000 to wait.
    QCOMPARE(bench.display.FrameDelay(), int64_t(9600000 + 500000 + 200000 - 10000000));
    QCOMPARE(bench.display.imageWidth(), 64u);

    // Never later than one frame interval.
    QVERIFY(bench.step(9640000));
    // By its own time the picture would wait 340000, but the step from 9600000 to 9640000 limits
    // the wait to 40000. The very first picture has no predecessor and so no such limit.
    QCOMPARE(bench.display.FrameDelay(), int64_t(40000));
    QCOMPARE(bench.display.ReadImage()->timestamp, int64_t(9640000));

    // Nothing waiting: no render step.
    QVERIFY(!bench.display.Render());
}

void TestViewerDisplay::sizeChangeRebuildsRing()
{
    TestClock clock;
    QtBench bench;
    QVERIFY(bench.step());
    QVERIFY(bench.step());
    std::unique_ptr<DecodedVideoFrame> larger = quadrantFrame(96, 64, TestClock::now());
    bench.queue.Enqueue(larger);
    // Render() is called directly and not through step(), because the state to check lies between
    // Render() and AdvanceRing().
    QVERIFY(bench.display.Render());
    QCOMPARE(bench.display.imageWidth(), 96u);
    QCOMPARE(bench.display.imageHeight(), 64u);
    // The rebuilt ring has nothing to show until the ring advances.
    QVERIFY(bench.display.ReadImage() == nullptr);
    bench.display.AdvanceRing();
    QVERIFY(bench.display.ReadImage() != nullptr);
}

void TestViewerDisplay::lateness_data()
{
    QTest::addColumn<qint64>("delay");
    QTest::addColumn<int>("late");
    // These two rows bracket the limit for counting a picture as late: being 30 ms behind is still
    // tolerated, 40 ms is not.
    QTest::newRow("40 ms late") << qint64(-40000) << 1;
    QTest::newRow("30 ms late") << qint64(-30000) << 0;
    QTest::newRow("on time") << qint64(50000) << 0;
}

void TestViewerDisplay::lateness()
{
    QFETCH(qint64, delay);
    QFETCH(int, late);
    TestClock clock(10000000);
    QtBench bench;
    DisplayImage image;
    // The picture's due time is its timestamp plus the input delay of 200000, so this timestamp
    // makes it due exactly `delay` after the present moment. Negative values are in the past.
    image.timestamp = 10000000 - 200000 + delay;
    bench.display.UpdateTiming(&image);
    QCOMPARE(bench.display.FrameDelay(), int64_t(delay));
    QCOMPARE(bench.display.lateFrames(), int64_t(late));
    QCOMPARE(bench.display.windowFrames(), int64_t(1));
    // The mean starts at 0 and each late picture is averaged with it, so the first one contributes
    // half: 40000 late gives 20000. A picture within the tolerance leaves it at 0.
    QCOMPARE(bench.display.meanLate(), int64_t(late ? -delay / 2 : 0));
}

void TestViewerDisplay::lateWindowRestarts()
{
    TestClock clock(10000000);
    QtBench bench;
    DisplayImage image;
    // Due 40 ms ago, so every one of these updates counts as late.
    image.timestamp = 10000000 - 200000 - 40000;
    for (int i = 0; i < 100; ++i)
        bench.display.UpdateTiming(&image);
    QCOMPARE(bench.display.lateFrames(), int64_t(100));
    QCOMPARE(bench.display.windowFrames(), int64_t(100));
    // The picture that finds the window full with 100 opens a new one. It is counted as a picture
    // of the new window, but its own lateness is not, although it is as late as the others.
    bench.display.UpdateTiming(&image);
    QCOMPARE(bench.display.windowFrames(), int64_t(1));
    QCOMPARE(bench.display.lateFrames(), int64_t(0));
    QCOMPARE(bench.display.meanLate(), int64_t(0));
}

// A display that fell behind passes over every picture a later due one supersedes, in one
// step, and never jumps ahead to a picture that is not due yet.
void TestViewerDisplay::fallenBehindShowsNewestDue()
{
    TestClock clock(10000000);
    QtBench bench;
    bench.display.setClockOffset(0);
    for (int i = 0; i < 20; ++i) {
        // The timestamps run from 9.0 s to 9.76 s, so the last one is due at 9.96 s. With the
        // clock at 10 s all twenty are due, and only the newest is worth showing.
        std::unique_ptr<DecodedVideoFrame> frame = quadrantFrame(64, 48, 9000000 + i * 40000);
        QVERIFY(bench.queue.Enqueue(frame));
    }
    QVERIFY(bench.display.Render());
    bench.display.AdvanceRing();
    QCOMPARE(bench.display.ReadImage()->timestamp, int64_t(9760000));
    QCOMPARE(bench.display.skippedFrames(), uint64_t(19));
    QCOMPARE(bench.queue.Count(), uint64_t(0));
    // Passed-over pictures have to give back their share of the queue's byte count too, or the
    // queue would seem to fill up over time.
    QCOMPARE(bench.queue.Bytes(), uint64_t(0));

    // Due at 10.1 s and 10.14 s: nothing is passed over.
    for (int64_t timestamp : {9900000, 9940000}) {
        std::unique_ptr<DecodedVideoFrame> frame = quadrantFrame(64, 48, timestamp);
        QVERIFY(bench.queue.Enqueue(frame));
    }
    // The picture at the head is taken although it is not due for another 0.1 s: without a trim
    // Render() does not wait, and FrameDelay() tells how long to hold the picture. The second one
    // stays queued.
    QVERIFY(bench.display.Render());
    bench.display.AdvanceRing();
    QCOMPARE(bench.display.ReadImage()->timestamp, int64_t(9900000));
    QCOMPARE(bench.display.skippedFrames(), uint64_t(19));
    QCOMPARE(bench.queue.Count(), uint64_t(1));
}

void TestViewerDisplay::framesPerSecond()
{
    // The rate is worked out from the timestamps alone, so no clock is set here.
    QtBench bench;
    DisplayImage image;
    image.timestamp = 1000000;
    bench.display.UpdateFps(&image);
    // One picture has no interval yet, so there is no rate to give.
    QCOMPARE(bench.display.fps(), 0u);
    for (int i = 1; i < 60; ++i) {
        image.timestamp = 1000000 + i * 40000;
        bench.display.UpdateFps(&image);
        // While the window fills, the integer result may be one short of the true rate; it must
        // have settled at 25 by the end of the loop.
        QVERIFY(bench.display.fps() == 25 || bench.display.fps() == 24);
    }
    QCOMPARE(bench.display.fps(), 25u);
    // 12.5 fps after the window has filled with the slower pace.
    for (int i = 0; i < 25; ++i) {
        image.timestamp += 80000;
        bench.display.UpdateFps(&image);
    }
    // An interval of 80000 is 12.5 pictures a second, and the fraction is cut off, not rounded.
    QCOMPARE(bench.display.fps(), 12u);
}

void TestViewerDisplay::statusText()
{
    TestClock clock(10000000);
    QtBench bench;
    QCOMPARE(
        QString::fromStdString(bench.display.StatusText()),
        QString("QtVideoDisplay: \n     window=128x96 image=0x0 keepratio\n     input_queue=200ms,"
                " length cur=0 mean=0 max=0\n     rendered fps=0 late=0/0 mean_late=0"));
    DisplayImage image;
    // Due 100 ms ago. The next picture's timestamp is 140 ms further on, so it is due in 40 ms and
    // counts as on time.
    image.timestamp = 10000000 - 200000 - 100000;
    bench.display.UpdateTiming(&image);
    image.timestamp += 140000;
    bench.display.UpdateTiming(&image);
    bench.display.setUpsideDown(true);
    const QString text = QString::fromStdString(bench.display.StatusText());
    QVERIFY2(text.contains(" keepratio upsidedown\n"), qPrintable(text));
    // One of two pictures was late, hence 50%. The mean is half of the first picture's 100 ms,
    // shown in milliseconds, and the picture that was on time does not lower it.
    QVERIFY2(text.endsWith("rendered fps=0 late=1/2 (50%) mean_late=50"), qPrintable(text));
}

void TestViewerDisplay::qtPaintsPicture_data()
{
    QTest::addColumn<bool>("upsideDown");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QRect>("zoomWindow");
    QTest::addColumn<int>("imageMode");
    QTest::addColumn<QList<QRgb>>("corners"); // top-left, top-right, bottom-left, bottom-right

    QTest::newRow("whole picture")
        << false << 1.0 << QRect(0, 0, 64, 48) << 0 << QList<QRgb>{Red, Green, Blue, White};
    // Turning is a rotation by 180 degrees, so opposite corners change places. A mere flip from
    // top to bottom would give blue, white, red, green.
    QTest::newRow("turned") << true << 1.0 << QRect(0, 0, 64, 48) << 0
                            << QList<QRgb>{White, Blue, Green, Red};
    QTest::newRow("zoomed into the top-left quarter")
        << false << 2.0 << QRect(0, 0, 32, 24) << 0 << QList<QRgb>{Red, Red, Red, Red};
    QTest::newRow("zoom window ignored at zoom 1")
        << false << 1.0 << QRect(32, 24, 32, 24) << 0 << QList<QRgb>{Red, Green, Blue, White};
    // Mode 2 gives one grey in all four quadrants on this display, whatever the picture's colours.
    // The GL display keeps the colours and lowers the contrast instead.
    const QRgb grey = qRgb(47, 47, 47);
    QTest::newRow("dimmed") << false << 1.0 << QRect(0, 0, 64, 48) << 2
                            << QList<QRgb>{grey, grey, grey, grey};
}

void TestViewerDisplay::qtPaintsPicture()
{
    QFETCH(bool, upsideDown);
    QFETCH(double, zoom);
    QFETCH(QRect, zoomWindow);
    QFETCH(int, imageMode);
    QFETCH(QList<QRgb>, corners);
    TestClock clock;
    QtBench bench;
    QVERIFY(bench.step());
    bench.display.setUpsideDown(upsideDown);
    bench.display.setZoom(zoom);
    bench.zoomWindow = zoomWindow;
    // A call without a path only sets the image mode. No snapshot is armed, so the paint below
    // shows the picture and no flash.
    bench.display.TakeSnapshot(QString(), imageMode);
    bench.display.StepContrast(40); // no effect on this display
    // The rectangle covers x from 10 to 109 and y from 5 to 84. The points checked lie two pixels
    // inside its corners, and the two black ones lie just outside on opposite sides.
    bench.imageRect = QRect(10, 5, 100, 80);
    bench.paint();
    QCOMPARE(rgb(bench.target, 12, 7), corners[0]);
    QCOMPARE(rgb(bench.target, 107, 7), corners[1]);
    QCOMPARE(rgb(bench.target, 12, 82), corners[2]);
    QCOMPARE(rgb(bench.target, 107, 82), corners[3]);
    // Outside the image rectangle nothing is drawn.
    QCOMPARE(rgb(bench.target, 5, 2), qRgb(0, 0, 0));
    QCOMPARE(rgb(bench.target, 115, 90), qRgb(0, 0, 0));
}

void TestViewerDisplay::qtSnapshotThenFlash()
{
    TestClock clock;
    QtBench bench;
    QVERIFY(bench.step());
    const QString path = m_dir.filePath("qt.png");
    bench.display.TakeSnapshot(path, 0);
    // Asking only arms the snapshot; the picture is written when it is painted, which is why no
    // file may exist yet.
    QVERIFY(!QFile::exists(path));
    // The flash lasts exactly three paints on this display and the fourth shows the picture again.
    // It is counted in paints, not in time, so the fixed clock does not matter.
    for (int paint = 0; paint < 3; ++paint) {
        bench.paint();
        QCOMPARE(rgb(bench.target, 2, 2), White);
    }
    bench.paint();
    QCOMPARE(rgb(bench.target, 2, 2), Red);
    // The file holds the stream's 64 x 48 picture, not the 128 x 96 target it was scaled to, and
    // the white of the flash is not in it.
    const QImage saved(path);
    QCOMPARE(saved.size(), QSize(64, 48));
    QCOMPARE(rgb(saved, 0, 0), Red);
    QCOMPARE(rgb(saved, 63, 47), White);
    QVERIFY(bench.display.snapshotPaths().isEmpty());
}

void TestViewerDisplay::qtKeptImageSavedAtOnce()
{
    TestClock clock;
    QtBench bench;
    // Mode 1 makes the display keep a copy of the painted picture. It has to be set before the
    // paint that is to be kept.
    bench.display.TakeSnapshot(QString(), 1);
    QVERIFY(bench.step());
    bench.paint();
    QVERIFY(!bench.display.keptImage().isNull());
    // The kept copy outlives the frames it came from.
    QVERIFY(bench.step());
    QVERIFY(bench.step());
    const QString path = m_dir.filePath("kept.png");
    bench.display.TakeSnapshot(path, 0);
    // No paint lies between asking and this check: with a kept picture at hand the file is written
    // inside TakeSnapshot().
    QVERIFY(QFile::exists(path));
    QCOMPARE(rgb(QImage(path), 63, 0), Green);
    bench.paint();
    QCOMPARE(rgb(bench.target, 2, 2), Red); // no flash for an immediate save
    bench.display.TakeSnapshot(QString(), 0);
    QVERIFY(bench.display.keptImage().isNull());
}

void TestViewerDisplay::unwritableSnapshotIsLogged()
{
    // Created before the display so that everything logged during the test is captured.
    LogCapture log;
    TestClock clock;
    QtBench bench;
    QVERIFY(bench.step());
    bench.display.TakeSnapshot("/nonexistent-folder/shot.png", 0);
    bench.paint();
    QCOMPARE(log.count("cannot write snapshot /nonexistent-folder/shot.png"), 1);
}

void TestViewerDisplay::snapshotOutcomesAreTold()
{
    TestClock clock;
    QtBench bench;
    QList<QPair<QString, QString>> told;
    bench.display.setSnapshotDone([&told](const QString &path, const QString &error) { told.append({path, error}); });
    QVERIFY(bench.step());
    // Every snapshot asked for before the next picture gets that picture, and each is told.
    const QString first = m_dir.filePath("first.png");
    const QString gone = QStringLiteral("/nonexistent-folder/shot.png");
    const QString second = m_dir.filePath("second.png");
    bench.display.TakeSnapshot(first, 0);
    bench.display.TakeSnapshot(gone, 0);
    bench.display.TakeSnapshot(second, 0);
    // The callback runs when the snapshot is written, not when it is asked for.
    QVERIFY(told.isEmpty());
    bench.paint();
    QCOMPARE(told.size(), 3);
    QCOMPARE(told.at(0), qMakePair(first, QString()));
    QCOMPARE(told.at(1).first, gone);
    // The failed file in the middle neither stops the one behind it nor changes the order in which
    // results are told. A success is told with a null error text.
    QCOMPARE(told.at(1).second, QStringLiteral("No such file or directory"));
    QCOMPARE(told.at(2), qMakePair(second, QString()));
    QCOMPARE(QImage(first).size(), QSize(64, 48));
    QCOMPARE(QImage(second), QImage(first));
    QVERIFY(bench.display.snapshotPaths().isEmpty());
}

void TestViewerDisplay::outputSize_data()
{
    QTest::addColumn<QRect>("imageRect");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<double>("pixelRatio");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("snapshotArmed");
    QTest::addColumn<int>("imageMode");
    QTest::addColumn<QSize>("expected");
    const QRect cell(10, 5, 100, 80);
    const QSize window(128, 96);
    // An expected size of 0 x 0 stands for the full picture. It is wanted when zooming, taking a
    // snapshot or keeping pictures, because scaled pixels would lose detail there.
    QTest::newRow("the image rectangle") << cell << window << 1.0 << 1.0 << false << 0 << QSize(100, 80);
    QTest::newRow("in device pixels") << cell << window << 2.0 << 1.0 << false << 0 << QSize(200, 160);
    QTest::newRow("dimmed") << cell << window << 1.0 << 1.0 << false << 2 << QSize(100, 80);
    QTest::newRow("the window before a rectangle")
        << QRect() << window << 1.0 << 1.0 << false << 0 << QSize(128, 96);
    // Full pictures while the display needs their pixels, or knows no size at all.
    QTest::newRow("zoomed") << cell << window << 1.0 << 2.0 << false << 0 << QSize(0, 0);
    QTest::newRow("snapshot armed") << cell << window << 1.0 << 1.0 << true << 0 << QSize(0, 0);
    QTest::newRow("keeping every picture") << cell << window << 1.0 << 1.0 << false << 1 << QSize(0, 0);
    QTest::newRow("nothing known yet") << QRect() << QSize(0, 0) << 1.0 << 1.0 << false << 0 << QSize(0, 0);
}

void TestViewerDisplay::outputSize()
{
    QFETCH(QRect, imageRect);
    QFETCH(QSize, window);
    QFETCH(double, pixelRatio);
    QFETCH(double, zoom);
    QFETCH(bool, snapshotArmed);
    QFETCH(int, imageMode);
    QFETCH(QSize, expected);
    QtBench bench;
    bench.display.SetWindowSize(uint32_t(window.width()), uint32_t(window.height()));
    bench.display.setZoom(zoom);
    if (snapshotArmed)
        bench.display.TakeSnapshot(m_dir.filePath("armed.png"), 0);
    // This second call carries no path and sets only the mode. The row with an armed snapshot
    // shows that it must not cancel the one armed just before.
    bench.display.TakeSnapshot(QString(), imageMode);
    RenderRequest request;
    request.imageRect = &imageRect;
    request.pixelRatio = pixelRatio;
    QCOMPARE(bench.display.OutputSize(request), expected);
}

void TestViewerDisplay::qtPaintsScaledPicture()
{
    TestClock clock;
    QtBench bench;
    bench.imageRect = QRect(10, 5, 100, 80);
    // The plane is 100 x 80, the size of the image rectangle, and stands for a 64 x 48 stream. Its
    // rows are padded to 104 pixels, so the display must also cope with padding here.
    QVERIFY(bench.place(scaledQuadrantFrame(100, 80, 64, 48, 1000000)));
    // The viewer's geometry keeps the full picture's size.
    QCOMPARE(bench.display.imageWidth(), 64u);
    QCOMPARE(bench.display.imageHeight(), 48u);
    bench.paint();
    QCOMPARE(rgb(bench.target, 12, 7), Red);
    QCOMPARE(rgb(bench.target, 107, 7), Green);
    QCOMPARE(rgb(bench.target, 12, 82), Blue);
    QCOMPARE(rgb(bench.target, 107, 82), White);
    QCOMPARE(rgb(bench.target, 5, 2), qRgb(0, 0, 0));
    // Zoomed in before full pictures come: the zoom window, in the full picture's pixels.
    bench.display.setZoom(2.0);
    bench.zoomWindow = QRect(32, 24, 32, 24);
    bench.paint();
    // The window starts at (32, 24) of 64 x 48, which is (50, 40) in the 100 x 80 plane and covers
    // only the white quadrant. Used directly as plane pixels it would start in the red one.
    QCOMPARE(rgb(bench.target, 12, 7), White);
    QCOMPARE(rgb(bench.target, 107, 82), White);
    bench.display.setZoom(1.0);

    // A snapshot needs a full picture: the scaled one is not saved, and the flash does not
    // paint over the frame the ring still shows.
    const QString path = m_dir.filePath("scaled.png");
    // The snapshot stays armed through the paints below, since they only have a scaled picture to
    // offer. The file appears once a full picture has been placed and painted.
    bench.display.TakeSnapshot(path, 0);
    for (int paint = 0; paint < 3; ++paint) {
        bench.paint();
        QCOMPARE(rgb(bench.target, 12, 7), White);
    }
    bench.paint();
    QCOMPARE(rgb(bench.target, 12, 7), Red);
    QVERIFY(!QFile::exists(path));
    QVERIFY(bench.step(1040000));
    bench.paint();
    QCOMPARE(QImage(path).size(), QSize(64, 48));
}

void TestViewerDisplay::paintedPicturesCountedOnce()
{
    TestClock clock;
    QtBench bench;
    QCOMPARE(bench.display.paintedFrames(), 0u);
    QVERIFY(bench.step(1000000));
    bench.paint();
    // The same picture painted again, as a repaint does, must not raise the count; otherwise the
    // count would measure paints, not pictures.
    bench.paint();
    QCOMPARE(bench.display.paintedFrames(), 1u);
    QCOMPARE(bench.display.paintedTimestamp(), 1000000);
    QVERIFY(bench.step(1040000));
    bench.paint();
    QCOMPARE(bench.display.paintedFrames(), 2u);
    QCOMPARE(bench.display.paintedTimestamp(), 1040000);
    QVERIFY(bench.display.paintedAt() > 0);
}

// How long after it came the last picture reached the screen: a picture came when its timestamp
// says on this machine's clock (the source's offset from the sender's). The lag is that of each
// new picture painted, not a mean that would still tell of a hold long changed; a repaint of the
// same picture leaves it.
void TestViewerDisplay::paintLagIsThatOfTheLastPicturePainted()
{
    TestClock clock(10000000);
    QtBench bench;
    bench.display.setClockOffset(-500000);
    // -1 means that nothing has been painted yet, which keeps it apart from a true lag of 0.
    QCOMPARE(bench.display.paintLag(), -1);
    // Sent at 9.3 s by the sender's clock, 9.8 s by ours: painted 0.2 s after it came.
    QVERIFY(bench.step(9300000));
    bench.paint();
    QCOMPARE(bench.display.paintLag(), 200000);
    // The next one, sent at 9.8 s, is painted 0.6 s after it came.
    TestClock::set(10900000);
    QVERIFY(bench.step(9300000 + 500000));
    bench.paint();
    QCOMPARE(bench.display.paintLag(), 600000);
    TestClock::set(11500000);
    bench.paint();
    QCOMPARE(bench.display.paintLag(), 600000);
}

// Trimmed later, the display takes each picture only once it is due, however often it is asked
// to render (a repaint for an overlay asks too), and tells how long the next one waits. Trimmed
// sooner, the delay keeps a floor that smooths the arrival.
void TestViewerDisplay::aTrimHoldsPicturesBackUntilDue()
{
    TestClock clock(10000000);
    QtBench bench;
    // Without a trim the picture is taken at once, although it is due only 0.2 s later. Holding
    // back in Render() begins with the trim set below.
    QVERIFY(bench.step(10000000));
    bench.paint();
    bench.display.setDelayTrim(300000);
    QCOMPARE(bench.display.heldDelay(), VideoDisplay::DefaultInputDelay + 300000);
    // Came at 10.1 s: due 0.5 s later.
    TestClock::set(10100000);
    // The picture came at 10.1 s and the hold is 200000 + 300000, so it is due at 10.6 s. step()
    // returns false, but the picture remains in the queue for the two Render() calls that follow.
    QVERIFY(!bench.step(10100000));
    QCOMPARE(bench.display.heldBackFor(), 500000);
    TestClock::set(10599000);
    QVERIFY(!bench.display.Render());
    QCOMPARE(bench.display.heldBackFor(), 1000);
    TestClock::set(10600000);
    // Due exactly now counts as due. The picture leaves the queue here but is not yet shown,
    // because Render() alone does not advance the ring.
    QVERIFY(bench.display.Render());
    QCOMPARE(bench.display.heldBackFor(), 0);
    // Once nothing waits (the queue cleared for a seek), no wait is told.
    QVERIFY(!bench.step(10700000));
    QCOMPARE(bench.display.heldBackFor(), 600000);
    bench.queue.Clear();
    QVERIFY(!bench.display.Render());
    QCOMPARE(bench.display.heldBackFor(), 0);
    // Brings forward the picture from 10.1 s that Render() took before the queue was cleared.
    // Clearing the queue does not touch pictures already in the ring.
    bench.display.AdvanceRing();
    bench.paint();
    QCOMPARE(bench.display.paintedTimestamp(), 10100000);
    QCOMPARE(bench.display.paintLag(), 500000);

    // A trim of a whole second down would make the hold negative, so it ends at the minimum.
    // Setting the trim to 0 gives the default again, which shows that the limit does not alter
    // anything for later.
    bench.display.setDelayTrim(-1000000);
    QCOMPARE(bench.display.heldDelay(), VideoDisplay::MinInputDelay);
    bench.display.setDelayTrim(0);
    QCOMPARE(bench.display.heldDelay(), VideoDisplay::DefaultInputDelay);
}

void TestViewerDisplay::glUploadOrientation()
{
    TestClock clock;
    GLBench bench;
    if (!bench.open(64, 48))
        QSKIP("no OpenGL 3.3 context on this display");
    // A fresh ring shows mid-grey until the first frame has been uploaded.
    QVERIFY(bench.step());
    const QImage picture = bench.paint();
    // The points lie 8 pixels in from the corners, away from the middle, where filtering may mix
    // the quadrants' colours.
    QVERIFY2(near(rgb(picture, 8, 8), Red), qPrintable(QString::number(rgb(picture, 8, 8), 16)));
    QVERIFY(near(rgb(picture, 56, 8), Green));
    QVERIFY(near(rgb(picture, 8, 40), Blue));
    QVERIFY(near(rgb(picture, 56, 40), White));
}

void TestViewerDisplay::glContrastAndBrightness()
{
    TestClock clock;
    GLBench bench;
    if (!bench.open(64, 48))
        QSKIP("no OpenGL 3.3 context on this display");
    GLVideoDisplay &display = *bench.display;
    display.StepContrast(100);
    // Steps beyond either end are clamped, contrast to 0..64 and brightness to 0..16. The later
    // steps in this test count from the 0 that both are left at here.
    QCOMPARE(display.contrastSteps(), 64);
    display.StepContrast(-200);
    QCOMPARE(display.contrastSteps(), 0);
    display.StepBrightness(20);
    QCOMPARE(display.brightnessSteps(), 16);
    display.StepBrightness(-17);
    QCOMPARE(display.brightnessSteps(), 0);

    // 16 steps are full contrast, so 8 of them turn red 255 into 127.5, seen as 128.
    display.StepContrast(8); // half contrast
    QVERIFY(bench.step());
    QImage picture = bench.paint();
    QVERIFY2(near(rgb(picture, 8, 8), qRgb(128, 0, 0), 2),
             qPrintable(QString::number(rgb(picture, 8, 8), 16)));
    display.StepBrightness(4); // + a quarter
    picture = bench.paint();
    // Brightness is added to every channel after the contrast: red is (0.5 + 0.25) * 255 = 191 and
    // the two empty channels rise to 64.
    QVERIFY(near(rgb(picture, 8, 8), qRgb(191, 64, 64), 2));

    // Dimmed: an eighth of the contrast.
    display.StepContrast(8);
    display.StepBrightness(-4);
    display.TakeSnapshot(QString(), 2);
    picture = bench.paint();
    QVERIFY2(near(rgb(picture, 8, 8), qRgb(32, 0, 0), 2),
             qPrintable(QString::number(rgb(picture, 8, 8), 16)));
}

void TestViewerDisplay::glDisplaysShareTheProgram()
{
    TestClock clock;
    GLBench bench;
    if (!bench.open(64, 48))
        QSKIP("no OpenGL 3.3 context on this display");
    DecodedVideoQueue otherQueue{128};
    GLVideoDisplay other(&otherQueue, bench.context.extraFunctions());
    other.Start();
    other.SetWindowSize(64, 48);
    // Counted from the default of 16 steps, this leaves 8. The bench's own display keeps the
    // default.
    other.StepContrast(-8); // half contrast
    QVERIFY(bench.step());
    std::unique_ptr<DecodedVideoFrame> frame = quadrantFrame(64, 48, 1000000);
    otherQueue.Enqueue(frame);
    QVERIFY(other.Render());
    other.AdvanceRing();
    // One program for every picture of the context; each draw sets its own settings on it.
    QCOMPARE(bench.context.findChildren<QOpenGLShaderProgram *>().size(), 1);
    auto *f = bench.context.extraFunctions();
    f->glClear(GL_COLOR_BUFFER_BIT);
    other.Paint(RenderRequest());
    f->glFinish();
    QVERIFY2(near(rgb(bench.framebuffer->toImage(), 8, 8), qRgb(128, 0, 0), 2),
             qPrintable(QString::number(rgb(bench.framebuffer->toImage(), 8, 8), 16)));
    // Painted right after the other display, this one must show full red again. Settings left on
    // the shared program by the previous draw would give half red.
    QVERIFY(near(rgb(bench.paint(), 8, 8), Red));
    other.Stop();
}

void TestViewerDisplay::glAspectRatio_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("keepRatio");
    QTest::addColumn<int>("pictureWidth");
    // The window is 1000 x 500, so the picture's height decides: 500 * 16 / 9 = 889 pixels wide.
    // For the 64 x 48 stream it is 500 * 4 / 3 = 667.
    QTest::newRow("16:9 in 2:1") << 3 << true << 889;
    QTest::newRow("stream ratio 4:3") << 0 << false << 667;
    // Mode -1 leaves the choice to the keep-ratio setting; the other modes in this table give
    // their own result regardless of it.
    QTest::newRow("follow keep-ratio") << -1 << true << 667;
    QTest::newRow("keep-ratio off fills") << -1 << false << 1000;
    QTest::newRow("fill") << 1 << true << 1000;
    QTest::newRow("unknown mode fills") << 7 << true << 1000;
    QTest::newRow("1:1") << 5 << true << 500;
}

void TestViewerDisplay::glAspectRatio()
{
    QFETCH(int, mode);
    QFETCH(bool, keepRatio);
    QFETCH(int, pictureWidth);
    TestClock clock;
    GLBench bench;
    if (!bench.open(1000, 500))
        QSKIP("no OpenGL 3.3 context on this display");
    bench.display->setAspectRatio(mode);
    bench.display->setKeepRatio(keepRatio);
    QVERIFY(bench.step());
    const QImage picture = bench.paint();
    int left = 0;
    // Row 100 lies in the upper half, where the picture is red on the left and green on the right,
    // so black can only be the border. The bounds end the search if nothing was drawn at all, and
    // the width check then fails.
    while (left < 1000 && rgb(picture, left, 100) == qRgb(0, 0, 0))
        ++left;
    int right = 999;
    while (right >= 0 && rgb(picture, right, 100) == qRgb(0, 0, 0))
        --right;
    QVERIFY2(std::abs(right - left + 1 - pictureWidth) <= 2,
             qPrintable(QString("%1..%2").arg(left).arg(right)));
    // The borders must be equal as well: for a picture 889 wide the left one is (1000 - 889) / 2 =
    // 55 pixels.
    QVERIFY(std::abs(left - (1000 - pictureWidth) / 2) <= 2);
    // The picture reaches the first and the last row, so the ratio is kept by narrowing it and not
    // by leaving borders above and below.
    QVERIFY(rgb(picture, 500, 0) != qRgb(0, 0, 0) && rgb(picture, 500, 499) != qRgb(0, 0, 0));
}

void TestViewerDisplay::glZoom_data()
{
    QTest::addColumn<int>("zoomX");
    QTest::addColumn<int>("zoomY");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("top-left quarter") << 0 << 0 << Red;
    // At zoom 2 a 32 x 24 part is visible, so the origin can be at most 64 - 32 = 32. A value of
    // 5000 ends there and shows the green quadrant.
    QTest::newRow("origin clamped to the right") << 5000 << 0 << Green;
    QTest::newRow("bottom-right quarter") << 32 << 24 << White;
}

void TestViewerDisplay::glZoom()
{
    QFETCH(int, zoomX);
    QFETCH(int, zoomY);
    QFETCH(QRgb, colour);
    TestClock clock;
    GLBench bench;
    if (!bench.open(64, 48))
        QSKIP("no OpenGL 3.3 context on this display");
    bench.display->setZoom(2.0);
    bench.display->setZoomOrigin(uint32_t(zoomX), uint32_t(zoomY));
    QVERIFY(bench.step());
    const QImage picture = bench.paint();
    // All four corners must have the same colour, so the visible part lies wholly within one
    // quadrant.
    for (const QPoint &point : {QPoint(2, 2), QPoint(61, 2), QPoint(2, 45), QPoint(61, 45)})
        QVERIFY2(near(rgb(picture, point.x(), point.y()), colour),
                 qPrintable(QString::number(rgb(picture, point.x(), point.y()), 16)));
}

void TestViewerDisplay::glSnapshotFromFramePlane()
{
    TestClock clock;
    GLBench bench;
    if (!bench.open(64, 48))
        QSKIP("no OpenGL 3.3 context on this display");
    QVERIFY(bench.step());
    const QString path = m_dir.filePath("gl.png");
    bench.display->TakeSnapshot(path, 0);
    // The file is written while this picture passes through Render() and AdvanceRing(), before any
    // paint, unlike on the Qt display. It is 64 pixels wide because quadrantFrame() makes the
    // padded row the picture's width.
    QVERIFY(bench.step(1040000, 60, 48)); // 60 pixels: rows padded to 64
    const QImage saved(path);
    QCOMPARE(saved.size(), QSize(64, 48));
    QCOMPARE(rgb(saved, 0, 0), Red);
    QCOMPARE(rgb(saved, 63, 47), White);
    QImage picture = bench.paint();
    QVERIFY(near(rgb(picture, 8, 8), White)); // the flash
    // The flash lasts one paint here, where the Qt display shows it for three.
    picture = bench.paint();
    QVERIFY(near(rgb(picture, 8, 8), Red));
}

void TestViewerDisplay::glDrawsScaledPicture()
{
    TestClock clock;
    GLBench bench;
    if (!bench.open(64, 48))
        QSKIP("no OpenGL 3.3 context on this display");
    // A picture scaled to 30 x 24 of a 64 x 48 stream, then a full one, then planar ones of
    // the same and of another size, then a full one again: the ring's textures follow the
    // plane's size and kind, the picture's sizes stay the stream's.
    const auto planarQuadrants = [](int width, int height, int64_t timestamp) {
        auto scaled = scaledQuadrantFrame(width, height, 64, 48, timestamp);
        const auto &bgra = dynamic_cast<const FfmpegDecodedFrame &>(*scaled);
        uint8_t *pixels = nullptr;
        int rowLength = 0;
        bgra.lockPlane(pixels, rowLength);
        // The image only wraps the frame's pixels without copying them, so `scaled` has to live
        // until planarFrame() has converted them.
        const QImage picture(pixels, width, height, rowLength, QImage::Format_RGB32);
        return planarFrame(picture, 0, 64, 48, timestamp);
    };
    for (int step = 0; step < 5; ++step) {
        const int64_t timestamp = 1000000 + step * 40000;
        switch (step) {
        case 0: QVERIFY(bench.place(scaledQuadrantFrame(30, 24, 64, 48, timestamp))); break;
        case 2: QVERIFY(bench.place(planarQuadrants(30, 24, timestamp))); break;
        case 3: QVERIFY(bench.place(planarQuadrants(21, 13, timestamp))); break;
        default: QVERIFY(bench.step(timestamp)); break;
        }
        // Checked after every step: the display must report the stream's width and never the
        // plane's 30 or 21.
        QCOMPARE(bench.display->imageWidth(), 64u);
        const QImage picture = bench.paint();
        QVERIFY2(near(rgb(picture, 8, 8), Red), qPrintable(QString::number(rgb(picture, 8, 8), 16)));
        QVERIFY(near(rgb(picture, 56, 8), Green));
        QVERIFY(near(rgb(picture, 8, 40), Blue));
        QVERIFY(near(rgb(picture, 56, 40), White));
    }
}

void TestViewerDisplay::glPlanarColours_data()
{
    QTest::addColumn<int>("luma");
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("v");
    QTest::addColumn<QRgb>("expected");
    // Limited range: luma 16 is black, 235 white; full chroma swings give the primaries.
    QTest::newRow("black") << 16 << 128 << 128 << qRgb(0, 0, 0);
    QTest::newRow("white") << 235 << 128 << 128 << White;
    QTest::newRow("mid-grey") << 126 << 128 << 128 << qRgb(128, 128, 128);
    // Luma below 16 would come out negative and has to be clamped to black.
    QTest::newRow("below black") << 0 << 128 << 128 << qRgb(0, 0, 0);
    QTest::newRow("red") << 81 << 90 << 240 << Red;
    QTest::newRow("green") << 145 << 54 << 34 << Green;
    QTest::newRow("blue") << 41 << 240 << 110 << Blue;
}

void TestViewerDisplay::glPlanarColours()
{
    QFETCH(int, luma);
    QFETCH(int, u);
    QFETCH(int, v);
    QFETCH(QRgb, expected);
    TestClock clock;
    GLBench bench;
    // The window has the plane's odd size, so the last column and row use chroma samples that
    // cover only part of a 2 x 2 block. The corner point (30, 16) checks them.
    if (!bench.open(31, 17))
        QSKIP("no OpenGL 3.3 context on this display");
    QVERIFY(bench.place(uniformPlanarFrame(31, 17, luma, u, v)));
    const QImage picture = bench.paint();
    for (const QPoint &point : {QPoint(0, 0), QPoint(30, 16), QPoint(15, 8)})
        QVERIFY2(near(rgb(picture, point.x(), point.y()), expected, 2),
                 qPrintable(QString::number(rgb(picture, point.x(), point.y()), 16)));
}

void TestViewerDisplay::glPlanarPictureUntorn_data()
{
    QTest::addColumn<QSize>("plane");
    QTest::addColumn<int>("padding");
    QTest::newRow("even sizes, aligned rows") << QSize(64, 48) << 0;
    QTest::newRow("odd width and height") << QSize(63, 47) << 0;
    // The rows are 45 + 19 = 64 bytes for luma and 23 + 19 = 42 for chroma, so the chroma row
    // length cannot be had by halving the luma one.
    QTest::newRow("odd sizes, padded rows") << QSize(45, 33) << 19;
    // A luma row of 53 bytes is no multiple of 4, GL's default row alignment for uploads. Read
    // with that default, each row would start three bytes further off than the one before.
    QTest::newRow("rows of odd length") << QSize(50, 30) << 3;
    QTest::newRow("one pixel wide") << QSize(1, 9) << 5;
}

void TestViewerDisplay::glPlanarPictureUntorn()
{
    QFETCH(QSize, plane);
    QFETCH(int, padding);
    TestClock clock;
    GLBench bench;
    // Drawn pixel for pixel into a window of the plane's size, of a stream twice as large.
    if (!bench.open(plane.width(), plane.height()))
        QSKIP("no OpenGL 3.3 context on this display");
    std::unique_ptr<DecodedVideoFrame> frame = planarFrame(
        patternPicture(plane.width(), plane.height()), padding, plane.width() * 2, plane.height() * 2, 1000000);
    // Worked out from the converted planes and not from the original pattern, so what the
    // conversion to 4:2:0 loses does not count as an error. It has to happen before the frame is
    // moved into the queue.
    const QImage reference = planarReference(*frame);
    QVERIFY(!reference.isNull());
    QVERIFY(bench.place(std::move(frame)));
    QCOMPARE(bench.display->imageWidth(), uint32_t(plane.width() * 2));
    const QImage picture = bench.paint();
    QCOMPARE(picture.size(), plane);
    int wrong = 0;
    QString first;
    for (int y = 0; y < plane.height(); ++y) {
        for (int x = 0; x < plane.width(); ++x) {
            if (near(rgb(picture, x, y), rgb(reference, x, y), 2))
                continue;
            // Only the first wrong pixel is described, together with the total. A shift that grows
            // from row to row starts near the top, so this already hints at the kind of error.
            if (wrong++ == 0)
                first = QString("(%1, %2): %3, expected %4")
                            .arg(x)
                            .arg(y)
                            .arg(rgb(picture, x, y), 0, 16)
                            .arg(rgb(reference, x, y), 0, 16);
        }
    }
    QVERIFY2(wrong == 0, qPrintable(QString("%1 pixels differ, first %2").arg(wrong).arg(first)));
}

void TestViewerDisplay::glStatusBeforeStart()
{
    DecodedVideoQueue queue(128);
    // No GL functions are given, so neither Start() nor StatusText() may call any at this point.
    GLVideoDisplay display(&queue, nullptr);
    QCOMPARE(display.StatusText(), std::string("OpenGLVideoDisplay: initialization error"));
    display.Start();
    // rfind() with position 0 matches only at the start, so this checks the prefix and leaves the
    // rest of the status open.
    QVERIFY(display.StatusText().rfind("OpenGLVideoDisplay: \n     window=", 0) == 0);
}

// An output that notes when each block reached it.
class TimingAudioRenderer : public AudioRenderer
{
public:
    using AudioRenderer::AudioRenderer;
    // The thread has to end here, not in the base class: by then the mutex, the list and the
    // overrides it calls would already be gone.
    ~TimingAudioRenderer() override { stopThread(); }
    std::string statusText() const override { return {}; }
    std::vector<int64_t> renderedAt() const
    {
        // The renderer's thread appends while the test reads, so the list is copied under the
        // lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_renderedAt;
    }

protected:
    void RenderAudioData(const DecodedAudioFrame &) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_renderedAt.push_back(wallClockMicros());
    }
    void CreateRenderer() override {}
    void DestroyRenderer() override {}

private:
    mutable std::mutex m_mutex;
    std::vector<int64_t> m_renderedAt;
};

std::unique_ptr<DecodedAudioFrame> audioBlockAt(int64_t timestamp)
{
    AVFrame *samples = av_frame_alloc();
    samples->data[0] = static_cast<uint8_t *>(av_mallocz(64));
    samples->linesize[0] = 64;
    return std::make_unique<FfmpegDecodedAudioFrame>(samples, timestamp);
}

// Held with the pictures, a block of sound is played once it is due by its sender's time, and a
// block stamped an hour ahead (a sender's clock that jumped) waits no longer than the hold.
void TestViewerDisplay::audioHeldWithThePictures()
{
    DecodedAudioQueue queue(64);
    TimingAudioRenderer renderer(&queue);
    QueueStopper stopper{queue};
    // The sender's clock runs 5 s ahead of ours.
    renderer.setClockOffset(5000000);
    renderer.setHold(300000);
    renderer.Start();
    // The wait takes place in the renderer's thread in real time, so this test uses the wall clock
    // and no TestClock. It can only check lower bounds precisely.
    const int64_t came = wallClockMicros();
    // Stamped with the sender's time for this very moment. Taking off the offset of 5000000 gives
    // `came`, so the block is due 300000 after it.
    std::unique_ptr<DecodedAudioFrame> block = audioBlockAt(came + 5000000);
    QVERIFY(queue.Enqueue(block));
    QTRY_COMPARE(renderer.renderedAt().size(), size_t(1));
    QVERIFY2(renderer.renderedAt().front() - came >= 300000,
             qPrintable(QString::number(renderer.renderedAt().front() - came)));

    const int64_t jumped = wallClockMicros();
    block = audioBlockAt(jumped + 5000000 + 3600000000LL);
    QVERIFY(queue.Enqueue(block));
    // The wait of QTRY_COMPARE is a few seconds at most, so a renderer that believed the stamp and
    // waited an hour would already fail here.
    QTRY_COMPARE(renderer.renderedAt().size(), size_t(2));
    QVERIFY(renderer.renderedAt().back() - jumped >= 300000);
    QVERIFY(renderer.renderedAt().back() - jumped < 3600000000LL);
    queue.SetEnabled(false);
    renderer.Stop();
}

void TestViewerDisplay::audioDisabledDropsBlocks()
{
    LogCapture log;
    DecodedAudioQueue queue(64);
    SDLAudioRenderer renderer(&queue);
    QueueStopper stopper{queue};
    renderer.Start();
    for (int i = 0; i < 10; ++i) {
        std::unique_ptr<DecodedAudioFrame> block = audioBlock(4096);
        QVERIFY(queue.Enqueue(block));
    }
    // The renderer was never enabled, yet its thread must go on taking blocks. Otherwise the queue
    // would fill and stall whoever feeds it.
    QTRY_COMPARE(queue.Count(), quint64(0));
    QVERIFY(!renderer.isDeviceOpen());
    QCOMPARE(renderer.statusText(), std::string("SDLAudioRenderer: stopped"));
    QCOMPARE(log.count("opened"), 0);
    queue.SetEnabled(false);
    renderer.Stop();
}

void TestViewerDisplay::audioEnableOpensAndDisableCloses()
{
    LogCapture log;
    DecodedAudioQueue queue(64);
    SDLAudioRenderer renderer(&queue);
    QueueStopper stopper{queue};
    renderer.Start();
    renderer.setEnabled(true);
    std::unique_ptr<DecodedAudioFrame> block = audioBlock(4096);
    // Enabling comes first and a block follows; the test then waits for the device to open, since
    // that need not have happened when setEnabled() returns.
    QVERIFY(queue.Enqueue(block));
    QTRY_VERIFY(renderer.isDeviceOpen());
    QCOMPARE(renderer.statusText(), std::string("SDLAudioRenderer: running"));
    QTRY_COMPARE(log.count(" opened"), 1);
    // The sizes fit together: 2048 samples of 2 channels with 2 bytes each make 8192 bytes.
    QCOMPARE(log.count(
                 "audio device params : channels=2 freq=44100 format=32784 samples=2048 size=8192"),
             1);

    renderer.setEnabled(false);
    // Checked without waiting: the device must be closed by the time setEnabled(false) returns.
    QVERIFY(!renderer.isDeviceOpen());
    QCOMPARE(log.count(" closed"), 1);

    renderer.setEnabled(true);
    block = audioBlock(4096);
    QVERIFY(queue.Enqueue(block));
    QTRY_COMPARE(log.count(" opened"), 2);

    // Disabling the queue ends the thread, which closes the device.
    queue.SetEnabled(false);
    QTRY_COMPARE(log.count(" closed"), 2);
    renderer.Stop();
    QVERIFY(!renderer.isDeviceOpen());
}

void TestViewerDisplay::audioQueueIsBounded()
{
    LogCapture log;
    DecodedAudioQueue queue(64);
    SDLAudioRenderer renderer(&queue);
    QueueStopper stopper{queue};
    renderer.Start();
    renderer.setEnabled(true);
    // Two seconds of audio at once: no more than half a second waits in the device queue.
    for (int i = 0; i < 44; ++i) {
        // At 44100 samples of 4 bytes a second, half a second is 88200 bytes, while 44 blocks of
        // 8192 bytes are 360448. The device queue must therefore overflow.
        std::unique_ptr<DecodedAudioFrame> block = audioBlock(8192);
        // A full queue refuses the block and the loop offers the same one again, so it counts on a
        // refusal leaving the block with the caller.
        while (!queue.Enqueue(block))
            QThread::msleep(1);
    }
    QTRY_COMPARE(queue.Count(), quint64(0));
    // Logged once per overflow, not once per dropped block.
    const int overflows = log.count("audio output queue full, dropping audio");
    QVERIFY2(overflows >= 1 && overflows < 10, qPrintable(QString::number(overflows)));
    // An empty block must pass through without an error from SDL and without stopping the thread.
    std::unique_ptr<DecodedAudioFrame> empty = audioBlock(0);
    QVERIFY(queue.Enqueue(empty));
    QTRY_COMPARE(queue.Count(), quint64(0));
    QCOMPARE(log.count("SDL_QueueAudio error"), 0);
    queue.SetEnabled(false);
    renderer.Stop();
}

// Closing from the GUI thread never overlaps queueing on the rendering thread.
void TestViewerDisplay::audioToggleWhilePlaying()
{
    DecodedAudioQueue queue(64);
    SDLAudioRenderer renderer(&queue);
    QueueStopper stopper{queue};
    renderer.Start();
    // The feeder plays until the toggling is over, and the toggling lasts until 400 blocks were
    // fed: both overlap however the machine schedules the two threads.
    std::atomic<bool> toggling{true};
    std::atomic<int> fed{0};
    std::thread feeder([&] {
        while (toggling) {
            std::unique_ptr<DecodedAudioFrame> block = audioBlock(1024);
            // Gives up when the queue is disabled or the toggling ends, so the feeder cannot hang
            // on a full queue. A block given up this way is still counted.
            while (!queue.Enqueue(block) && queue.IsEnabled() && toggling)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++fed;
        }
    });
    int toggles = 0;
    // Both conditions must be met: at least 200 toggles and at least 400 blocks. No check that can
    // return early may stand between starting the feeder and joining it, because destroying a
    // running std::thread ends the program.
    while (toggles < 200 || fed < 400) {
        renderer.setEnabled(toggles % 2 == 0);
        ++toggles;
        QThread::usleep(500);
    }
    toggling = false;
    // The feeder uses the queue and the two counters by reference, so it is joined before the
    // queue is disabled and the locals go away.
    feeder.join();
    queue.SetEnabled(false);
    renderer.Stop();
    QVERIFY(!renderer.isDeviceOpen());
}

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
OM_TEST_MAIN(TestViewerDisplay)
#include "tst_viewerdisplay.moc"
