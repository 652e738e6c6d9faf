#include "ffmpegvideodecoder.h"
#include "ffmpegvideosource.h"
#include "gpubackend.h"
#include "heaparenas.h"
#include "httpmediaserver.h"
#include "hwviewer.h"
#include "logcapture.h"
#include "localserver/mediapacketwriter.h"
#include "omtest.h"
#include "ormelianvideosource.h"
#include "videodecoder.h"
#include "videodisplay.h"
#include "wsormelianvideosource.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace W = MediaPacketWriter;

namespace {

class RecordingListener : public HwViewerEventListener
{
public:
    void onStatus(const std::string &text) override
    {
        QMutexLocker lock(&m_mutex);
        m_statuses << QString::fromStdString(text);
    }
    void onIcon(const uint8_t *, size_t length) override
    {
        QMutexLocker lock(&m_mutex);
        m_icons << int(length);
    }
    void onMetadata(long, long, char type, const std::string &text) override
    {
        QMutexLocker lock(&m_mutex);
        m_metadata << QString(QChar(type)) + QString::fromStdString(text);
    }
    QStringList statuses() const
    {
        QMutexLocker lock(&m_mutex);
        return m_statuses;
    }
    QStringList metadata() const
    {
        QMutexLocker lock(&m_mutex);
        return m_metadata;
    }
    QList<int> icons() const
    {
        QMutexLocker lock(&m_mutex);
        return m_icons;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_statuses;
    QStringList m_metadata;
    QList<int> m_icons;
};

// A GPU whose free memory the test sets; it has no hardware decoder to offer.
class ScriptedGpu : public GpuBackend
{
public:
    static inline uint64_t freeMemory = 0;
    static inline bool queryWorks = true;

    static inline int probes = 0;

    Probe probe() override
    {
        ++probes;
        return Probe::Usable;
    }
    void *createContext() override { return this; }
    void destroyContext(void *) override {}
    bool memoryInfo(uint64_t &freeBytes, uint64_t &totalBytes) override
    {
        freeBytes = freeMemory;
        totalBytes = 8ull << 30;
        return queryWorks;
    }
    std::unique_ptr<VideoDecoder> createDecoder(void *, VideoPacketQueue *, DecodedVideoQueue *) override
    {
        return nullptr;
    }
    std::unique_ptr<VideoDisplay> createDisplay(void *, DecodedVideoQueue *, QOpenGLExtraFunctions *) override
    {
        return nullptr;
    }
    bool isHardwareDecoder(const VideoDecoder *) const override { return false; }
    bool isHardwareDisplay(const VideoDisplay *) const override { return false; }
    bool displayFailed(const VideoDisplay *) const override { return false; }
    void changeColorSpace(VideoDecoder *) override {}
};

// Stands in for the NVDEC decoder: decodes nothing, fails when told to.
class FakeHardwareDecoder : public VideoDecoder
{
public:
    using VideoDecoder::VideoDecoder;
    ~FakeHardwareDecoder() override { stopThread(); }
    void fail() { setLastFailure(QDateTime::currentSecsSinceEpoch(), "create decoder error"); }

protected:
    void DecodeVideoData(const VideoPacket &) override {}
    void CreateDecoder() override {}
    void DestroyDecoder() override {}
};

class HardwareGpu : public ScriptedGpu
{
public:
    std::unique_ptr<VideoDecoder> createDecoder(void *, VideoPacketQueue *packets,
                                                DecodedVideoQueue *pictures) override
    {
        return std::make_unique<FakeHardwareDecoder>(packets, pictures);
    }
    bool isHardwareDecoder(const VideoDecoder *decoder) const override
    {
        return dynamic_cast<const FakeHardwareDecoder *>(decoder) != nullptr;
    }
};

// A GPU whose decoder works in a build made without the colour conversion kernels.
class GpuWithoutKernels : public HardwareGpu
{
public:
    bool colorKernelsAvailable() const override { return false; }
};

struct Clip
{
    QByteArray stream;
    bool ok = false;
};

// A two-second H.264 clip made by FFmpeg's encoder at test time.
Clip makeClip(const QString &folder)
{
    const QString path = folder + "/clip.h264";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=320x240:rate=25", "-t", "2", "-c:v", "libx264", "-profile:v",
                            "baseline", "-g", "25", "-pix_fmt", "yuv420p", "-f", "h264", path});
    Clip clip;
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
        return clip;
    QFile file(path);
    clip.ok = file.open(QIODevice::ReadOnly);
    clip.stream = file.readAll();
    return clip;
}

// Drives the render step the way the decoder widget does, painting into an image.
struct Painter
{
    QImage image{320, 240, QImage::Format_RGB32};
    QRect rect{0, 0, 320, 240};
    QRect zoom{0, 0, 320, 240};

    int64_t step(HwViewer &engine, bool show = true)
    {
        QPainter painter(&image);
        RenderRequest request;
        request.show = show;
        request.painter = &painter;
        request.imageRect = &rect;
        request.zoomWindow = &zoom;
        return engine.RenderFrame(request);
    }
    int colours() const
    {
        QSet<QRgb> seen;
        for (int y = 0; y < image.height(); y += 8)
            for (int x = 0; x < image.width(); x += 8)
                seen.insert(image.pixel(x, y));
        return int(seen.size());
    }
};

QString streamUrl(quint16 port)
{
    return QString("http://127.0.0.1:%1/live/1").arg(port);
}

} // namespace

class TestViewerEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void viewerThreadsShareFewArenas();
    void sourceByUrl_data();
    void sourceByUrl();
    void sourceReuse();
    void noOpenGLMeansSoftware();
    void onlyHardwareDecodingLooksForTheGpu();
    void hardwareStartMemoryRule();
    void metadataOnly();
    void streamToPicture();
    void firstPictureLoggedOncePerStart();
    void showCountDelaysPainting();
    void unreadableJpegKeepsDecoding();
    void stalledAndSlowDisplayStayCurrent();
    void hardwareFallback();
    void memoryFallbackLines_data();
    void memoryFallbackLines();
    void hardwareWithoutColorKernels();

private:
    QTemporaryDir m_folder;
    Clip m_clip;
};

void TestViewerEngine::initTestCase()
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    m_clip = makeClip(m_folder.path());
}

void TestViewerEngine::init()
{
    GpuBackend::install(nullptr);
    HwViewer::resetProcessState();
}

namespace {

int mallocArenas()
{
    char *text = nullptr;
    size_t length = 0;
    FILE *report = open_memstream(&text, &length);
    if (!report)
        return -1;
    malloc_info(0, report);
    fclose(report);
    const int arenas = QByteArray(text, int(length)).count("<heap nr=");
    free(text);
    return arenas;
}

} // namespace

// The library limits the arenas as the program starts. Without a limit every new thread that
// allocates gets an arena of its own, up to eight per core, and the memory freed into each stays
// there: a mosaic's threads would spread the pictures over dozens of them.
void TestViewerEngine::viewerThreadsShareFewArenas()
{
    const int before = mallocArenas();
    QVERIFY(before > 0);
    const int threads = 32;
    std::atomic<int> allocated{0};
    std::atomic<bool> counted{false};
    // Kept where the test sees them, or the compiler would drop the allocations.
    std::vector<std::atomic<void *>> blocks(threads);
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&, i] {
            blocks[size_t(i)] = malloc(4096);
            ++allocated;
            while (!counted)
                std::this_thread::yield();
            free(blocks[size_t(i)].exchange(nullptr));
        });
    }
    while (allocated < threads)
        std::this_thread::yield();
    const int during = mallocArenas(); // every thread alive and holding a block
    counted = true;
    for (std::thread &worker : workers)
        worker.join();
    QVERIFY2(during <= std::max(before, HeapArenas::MaxArenas),
             qPrintable(QString("%1 arenas with %2 threads, %3 before").arg(during).arg(threads).arg(before)));
}

void TestViewerEngine::sourceByUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("kind");

    QTest::newRow("http") << "http://127.0.0.1:1/live" << "http";
    QTest::newRow("own scheme") << "ormelian://127.0.0.1:1/live" << "http";
    QTest::newRow("https goes to FFmpeg") << "https://127.0.0.1:1/live" << "ffmpeg";
    QTest::newRow("rtsp with http inside") << "rtsp://127.0.0.1:1/a?next=http://x" << "http";
    QTest::newRow("ws") << "ws://127.0.0.1:1/live" << "ws";
    QTest::newRow("wss") << "wss://127.0.0.1:1/live" << "ws";
}

void TestViewerEngine::sourceByUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, kind);
    HwViewer engine(nullptr);
    QVERIFY(engine.Start(url.toStdString(), false, false));
    QVERIFY(engine.isRunning());
    AudioVideoSource *source = engine.source();
    const QString actual = dynamic_cast<WSOrmelianVideoSource *>(source)      ? "ws"
                           : dynamic_cast<OrmelianVideoSource *>(source) ? "http"
                           : dynamic_cast<FfmpegVideoSource *>(source)    ? "ffmpeg"
                                                                          : "none";
    QCOMPARE(actual, kind);
    QElapsedTimer timer;
    timer.start();
    engine.Stop();
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
}

void TestViewerEngine::sourceReuse()
{
    HwViewer engine(nullptr);
    QVERIFY(engine.Start("http://127.0.0.1:1/a", false, false));
    AudioVideoSource *first = engine.source();
    VideoDecoder *decoder = engine.videoDecoder();
    VideoDisplay *display = engine.display();
    QVERIFY(engine.Start("ormelian://127.0.0.1:1/b", false, false));
    QCOMPARE(engine.source(), first); // same kind: kept, restarted with the new URL
    QCOMPARE(QString::fromStdString(engine.source()->url()), QString("ormelian://127.0.0.1:1/b"));
    QCOMPARE(engine.videoDecoder(), decoder);
    QCOMPARE(engine.display(), display);
    QVERIFY(engine.Start("ws://127.0.0.1:1/c", false, false));
    QVERIFY(dynamic_cast<WSOrmelianVideoSource *>(engine.source()));
    engine.Stop();
    QVERIFY(!engine.isRunning());
    QVERIFY(!engine.videoPacketQueue().IsEnabled());
    QCOMPARE(engine.decodedVideoQueue().Count(), uint64_t(0));
}

void TestViewerEngine::noOpenGLMeansSoftware()
{
    GpuBackend::install(std::make_unique<ScriptedGpu>());
    HwViewer::resetProcessState();
    ScriptedGpu::freeMemory = 1ull << 30;
    LogCapture capture;
    HwViewer engine(nullptr);
    if (HwViewer::isOpenGLUsable())
        QSKIP("OpenGL is usable on this platform");
    QVERIFY(engine.Start("http://127.0.0.1:1/a", true, true));
    QCOMPARE(capture.count("mVideo=1 mAudio=1 hwDecode=0 mUseCuda=0"), 1);
    QCOMPARE(capture.count("Start : http://127.0.0.1:1/a hwDecode=1  return:1"), 1);
    QVERIFY(!engine.isUsingCuda());
    QVERIFY(!engine.isUsingGL());
    engine.Stop();
}

// Viewers that decode in software never look for the NVIDIA libraries; the first start that
// asks for hardware decoding does, once for the process.
void TestViewerEngine::onlyHardwareDecodingLooksForTheGpu()
{
    GpuBackend::install(std::make_unique<ScriptedGpu>());
    HwViewer::resetProcessState();
    ScriptedGpu::probes = 0;
    ScriptedGpu::freeMemory = 1ull << 30;
    {
        HwViewer first(nullptr);
        HwViewer second(nullptr);
        QVERIFY(first.Start("http://127.0.0.1:1/a", false, true));
        QVERIFY(second.Start("http://127.0.0.1:1/b", false, false));
        QCOMPARE(ScriptedGpu::probes, 0);
        first.Stop();
        second.Stop();
    }
    HwViewer hardware(nullptr);
    HwViewer another(nullptr);
    QVERIFY(hardware.Start("http://127.0.0.1:1/a", true, true));
    QVERIFY(another.Start("http://127.0.0.1:1/b", true, true));
    QCOMPARE(ScriptedGpu::probes, 1);
    hardware.Stop();
    another.Stop();
}

void TestViewerEngine::hardwareStartMemoryRule()
{
    // No GPU at all: the memory query fails, which counts as no usable GPU, said once.
    {
        LogCapture capture;
        HwViewer engine(nullptr);
        QVERIFY(engine.Start("http://127.0.0.1:1/a", true, false));
        QVERIFY(engine.Start("http://127.0.0.1:1/a", true, false));
        QCOMPARE(capture.count("cannot load cuda/nvcuda"), 1);
        QCOMPARE(capture.count("cannot query GPU memory, no usable GPU"), 1);
        QVERIFY(!engine.isUsingCuda());
        engine.Stop();
    }
    // Short of memory within the first minute: hardware decoding is kept.
    GpuBackend::install(std::make_unique<ScriptedGpu>());
    HwViewer::resetProcessState();
    ScriptedGpu::freeMemory = 40ull << 20;
    LogCapture capture;
    HwViewer engine(nullptr);
    QVERIFY(engine.Start("http://user:pw@127.0.0.1:1/a", true, false));
    QCOMPARE(capture.count("HwViewer::Start - CUDA memory low but recent fallback (0s ago) - keeping "
                           "CUDA for http://127.0.0.1:1/a"),
             1);
    QCOMPARE(capture.count("pw@"), 0); // credentials never reach the log
    engine.Stop();
}

void TestViewerEngine::metadataOnly()
{
    HttpMediaServer server;
    server.setScript({{HttpMediaServer::okHeader() + W::videoHeader('H', 320, 240, 25)
                           + W::videoFrame('H', 'I', 1000000, "x") + W::metadata('D', 1, 2, "{}")
                           + W::icon("ICON"),
                       0}},
                     false);
    RecordingListener listener;
    HwViewer engine(nullptr);
    engine.setListener(&listener);
    QVERIFY(engine.InitMetadataOnly(streamUrl(server.port()).toStdString()));
    QTRY_COMPARE(listener.metadata(), QStringList{"D{}"});
    QCOMPARE(listener.icons(), QList<int>{4});
    QVERIFY(listener.statuses().contains("0 status 0 local_connect 0 0"));
    QVERIFY(!engine.videoPacketQueue().IsEnabled());
    QVERIFY(!engine.decodedVideoQueue().IsEnabled());
    QVERIFY(!engine.audioPacketQueue().IsEnabled());
    QVERIFY(!engine.decodedAudioQueue().IsEnabled());
    QCOMPARE(engine.videoPacketQueue().Count(), uint64_t(0));
    QVERIFY(!engine.videoDecoder());
    QVERIFY(!engine.display());
    QCOMPARE(QString::fromStdString(engine.videoDecoderStatus()), QString("(no video decoder)"));
    engine.Stop();
}

void TestViewerEngine::streamToPicture()
{
    if (!m_clip.ok)
        QSKIP("ffmpeg with libx264 is not available");
    const qint64 start = QDateTime::currentMSecsSinceEpoch() * 1000;
    const QList<QByteArray> packets = W::fromAnnexB('H', m_clip.stream, 320, 240, 25, start);
    QVERIFY(packets.size() > 40);
    HttpMediaServer server;
    server.setScript(HttpMediaServer::paced(packets, 25), false);

    RecordingListener listener;
    HwViewer engine(nullptr);
    engine.setListener(&listener);
    engine.setWindowSize(320, 240);
    QVERIFY(engine.Start(streamUrl(server.port()).toStdString(), false, false));

    Painter painter;
    painter.image.fill(Qt::black);
    QElapsedTimer timer;
    timer.start();
    int rendered = 0;
    while (timer.elapsed() < 4000 && (rendered < 10 || painter.colours() < 4)) {
        if (painter.step(engine) != 0)
            ++rendered;
        QTest::qWait(10);
    }
    QVERIFY2(rendered >= 10, qPrintable(QString::number(rendered)));
    QCOMPARE(engine.decodedWidth(), 320u);
    QCOMPARE(engine.decodedHeight(), 240u);
    QCOMPARE(engine.pictureWidth(), 320);
    QCOMPARE(engine.pictureHeight(), 240);
    QVERIFY(painter.colours() >= 4); // the test pattern, not a flat fill
    QVERIFY(engine.fps() >= 20 && engine.fps() <= 30);
    QVERIFY(listener.statuses().contains("0 status 0 local_connect 0 0"));
    QVERIFY(QString::fromStdString(engine.sourceStatus()).contains("status=connected"));
    QVERIFY(QString::fromStdString(engine.videoDecoderStatus()).contains("codec=H264 coded_size=320x240"));

    // Restarting the source in place: a new connection, the same components.
    AudioVideoSource *source = engine.source();
    engine.restartSource(streamUrl(server.port()).toStdString());
    QCOMPARE(engine.source(), source);
    QTRY_COMPARE(server.connections(), 2);

    timer.restart();
    engine.Stop();
    QVERIFY2(timer.elapsed() < 300, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!engine.isRunning());
    QCOMPARE(painter.step(engine), int64_t(0));
    QCOMPARE(engine.videoPacketQueue().Count() + engine.decodedVideoQueue().Count(), uint64_t(0));
}

// Each start and restart tells the log once when its first picture was painted, which is how
// long a cell took to play.
void TestViewerEngine::firstPictureLoggedOncePerStart()
{
    if (!m_clip.ok)
        QSKIP("ffmpeg with libx264 is not available");
    const qint64 start = QDateTime::currentMSecsSinceEpoch() * 1000;
    HttpMediaServer server;
    server.setScript(HttpMediaServer::paced(W::fromAnnexB('H', m_clip.stream, 320, 240, 25, start), 25), false);
    LogCapture log;
    HwViewer engine(nullptr);
    engine.setWindowSize(320, 240);
    QVERIFY(engine.Start(streamUrl(server.port()).toStdString(), false, false));
    Painter painter;
    QTRY_VERIFY_WITH_TIMEOUT((painter.step(engine, true), engine.display()->paintedFrames() > 0), 4000);
    QCOMPARE(log.count("first picture shown : " + streamUrl(server.port()) + " after "), 1);
    for (int i = 0; i < 5; ++i)
        painter.step(engine, true);
    QCOMPARE(log.count("first picture shown"), 1);

    engine.restartSource(streamUrl(server.port()).toStdString());
    QTRY_VERIFY_WITH_TIMEOUT((painter.step(engine, true), log.count("first picture shown") == 2), 4000);
    engine.Stop();
}

void TestViewerEngine::showCountDelaysPainting()
{
    if (!m_clip.ok)
        QSKIP("ffmpeg with libx264 is not available");
    const qint64 start = QDateTime::currentMSecsSinceEpoch() * 1000;
    HttpMediaServer server;
    server.setScript(HttpMediaServer::paced(W::fromAnnexB('H', m_clip.stream, 320, 240, 25, start), 25),
                     false);
    HwViewer engine(nullptr);
    engine.setWindowSize(320, 240);
    QVERIFY(engine.Start(streamUrl(server.port()).toStdString(), false, false));
    Painter painter;
    // Frames flow without the show flag until the display holds a picture.
    QTRY_VERIFY_WITH_TIMEOUT((painter.step(engine, false), engine.decodedWidth() == 320), 4000);
    painter.image.fill(Qt::white);
    for (int i = 0; i < 10; ++i)
        painter.step(engine, true);
    QCOMPARE(painter.colours(), 1); // ten steps paint nothing
    painter.step(engine, true);
    QVERIFY(painter.colours() > 1); // the eleventh does
    painter.image.fill(Qt::white);
    painter.step(engine, false); // one clear step starts the count again
    painter.step(engine, true);
    QCOMPARE(painter.colours(), 1);
    engine.Stop();
}

// One image of unreadable size in the middle of an H.264 stream changes nothing: the pictures
// after it are decoded and shown as before.
void TestViewerEngine::unreadableJpegKeepsDecoding()
{
    if (!m_clip.ok)
        QSKIP("ffmpeg with libx264 is not available");
    const qint64 start = QDateTime::currentMSecsSinceEpoch() * 1000;
    QList<QByteArray> packets = W::fromAnnexB('H', m_clip.stream, 320, 240, 25, start);
    const int jpegAt = 12;
    const int64_t afterJpeg = start + (jpegAt - 2) * 40000; // packets 0 and 1: header, parameters
    packets.insert(jpegAt, W::jpeg(QByteArray("\xFF\xD8\xFF\xD9", 4)));
    HttpMediaServer server;
    server.setScript(HttpMediaServer::paced(packets, 25), false);

    HwViewer engine(nullptr);
    engine.setWindowSize(320, 240);
    QVERIFY(engine.Start(streamUrl(server.port()).toStdString(), false, false));
    Painter painter;
    QSet<int64_t> shownAfter;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 4000 && shownAfter.size() < 30) {
        painter.step(engine);
        if (const DisplayImage *shown = engine.display()->ReadImage()) {
            if (shown->timestamp > afterJpeg)
                shownAfter.insert(shown->timestamp);
        }
        QTest::qWait(10);
    }
    QVERIFY2(shownAfter.size() >= 30, qPrintable(QString::number(shownAfter.size())));
    QCOMPARE(engine.sourceVideoFormat().codec, int32_t(VideoCodec::H264));
    QVERIFY(QString::fromStdString(engine.videoDecoderStatus()).contains("codec=H264 coded_size=320x240"));
    engine.Stop();
}

// A display that takes nothing holds a few pictures, not 128; a display slower than the
// stream shows pictures that are current, not ever older ones.
void TestViewerEngine::stalledAndSlowDisplayStayCurrent()
{
    if (!m_clip.ok)
        QSKIP("ffmpeg with libx264 is not available");
    // Stamped from the server's start on, the time its connection times count from; 16 s of
    // stream outlast both phases on a busy machine.
    HttpMediaServer server;
    const qint64 start = QDateTime::currentMSecsSinceEpoch() * 1000;
    server.setScript(HttpMediaServer::paced(W::fromAnnexB('H', m_clip.stream.repeated(8), 320, 240, 25, start), 25),
                     false);
    HwViewer engine(nullptr);
    engine.setWindowSize(320, 240);
    QVERIFY(engine.Start(streamUrl(server.port()).toStdString(), false, false));
    DecodedVideoQueue &pictures = engine.decodedVideoQueue();
    const uint64_t pictureBytes = 320 * 240 * 4;

    // Stalled: the display takes nothing while the decoder fills its queue, for 1.4 s at least
    // (the stale-output rule needs more pictures than the budget lets wait).
    uint64_t mostWaiting = 0;
    uint64_t mostBytes = 0;
    QElapsedTimer timer;
    timer.start();
    while ((timer.elapsed() < 1400 || mostWaiting < 6) && timer.elapsed() < 10000) {
        mostWaiting = std::max(mostWaiting, pictures.Count());
        mostBytes = std::max(mostBytes, pictures.Bytes());
        QTest::qWait(5);
    }
    QVERIFY2(mostWaiting >= 6 && mostWaiting <= 8, qPrintable(QString::number(mostWaiting)));
    QVERIFY(mostBytes <= 8 * pictureBytes);

    // Slow: a render step every 150 ms (or later on a busy machine), about six pictures a second
    // of a 25 fps stream. The server keeps the stream's clock from its connection on, so the
    // picture due now was stamped `start` plus the time since then.
    QVERIFY(!server.connectionTimes().isEmpty());
    const int64_t streamOffset = server.connectionTimes().first() * 1000;
    Painter painter;
    int64_t worstLatency = 0;
    for (int step = 0; step < 16; ++step) {
        painter.step(engine);
        const DisplayImage *shown = engine.display()->ReadImage();
        if (shown && step >= 3)
            worstLatency = std::max<int64_t>(
                worstLatency, QDateTime::currentMSecsSinceEpoch() * 1000 - streamOffset - shown->timestamp);
        mostWaiting = std::max(mostWaiting, pictures.Count());
        QTest::qWait(150);
    }
    // A display that never skips falls behind by most of a second each second (about 1.9 s by
    // the end); the bound leaves room for late render steps on a loaded machine.
    QVERIFY2(worstLatency < 1000000, qPrintable(QString::number(worstLatency)));
    QVERIFY(engine.display()->skippedFrames() >= 10);
    QVERIFY(mostWaiting <= 8);
    engine.Stop();
}

void TestViewerEngine::hardwareFallback()
{
    GpuBackend::install(std::make_unique<HardwareGpu>());
    HwViewer::resetProcessState();
    if (!HwViewer::isOpenGLUsable())
        QSKIP("needs OpenGL (runs under Xvfb as tst_viewerengine_gl)");
    ScriptedGpu::freeMemory = 1ull << 30;
    LogCapture capture;
    HwViewer engine(nullptr);
    engine.setWindowSize(320, 240);
    QVERIFY(engine.Start("http://127.0.0.1:1/hw", true, true));
    QVERIFY(engine.isUsingCuda());
    QVERIFY(dynamic_cast<FakeHardwareDecoder *>(engine.videoDecoder()));
    Painter painter;
    painter.step(engine);
    QCOMPARE(capture.count("CUDA memory low"), 0);

    ScriptedGpu::freeMemory = 60ull << 20; // low, but within the first minute: only counted
    painter.step(engine);
    QCOMPARE(capture.count("HwViewer: CUDA memory low ( 60 MB) - count:  1 /100"), 1);
    QVERIFY(engine.isUsingCuda());
    ScriptedGpu::freeMemory = 1ull << 30;
    painter.step(engine);
    QCOMPARE(capture.count("CUDA memory recovered ( 1024 MB) - resetting counter from  1"), 1);

    static_cast<FakeHardwareDecoder *>(engine.videoDecoder())->fail();
    painter.step(engine);
    QCOMPARE(capture.count("cuda decoder failed, fallback to software decoding for http://127.0.0.1:1/hw"), 1);
    QVERIFY(!engine.isUsingCuda());
    QVERIFY(engine.isRunning());
    QVERIFY(dynamic_cast<FfmpegVideoDecoder *>(engine.videoDecoder()));
    engine.Stop();
}

void TestViewerEngine::memoryFallbackLines_data()
{
    QTest::addColumn<quint64>("freeMiB");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("memory");
    QTest::newRow("persistent") << quint64(60) << 100
                                << "CUDA memory low (60MB free) for 100 frames - fallback to CPU for http://127.0.0.1:1/hw"
                                << "HwViewer::RenderFrame [PERSISTENT] Free memory:  62914560  Bytes,  Total memory:  "
                                   "8589934592  Bytes";
    QTest::newRow("critical") << quint64(40) << 1
                              << "CUDA memory CRITICAL (40MB free) - IMMEDIATE fallback to CPU for http://127.0.0.1:1/hw"
                              << "HwViewer::RenderFrame [CRITICAL] Free memory:  41943040  Bytes,  Total memory:  "
                                 "8589934592  Bytes";
}

void TestViewerEngine::memoryFallbackLines()
{
    QFETCH(quint64, freeMiB);
    QFETCH(int, steps);
    QFETCH(QString, fallback);
    QFETCH(QString, memory);
    GpuBackend::install(std::make_unique<HardwareGpu>());
    HwViewer::resetProcessState();
    if (!HwViewer::isOpenGLUsable())
        QSKIP("needs OpenGL (runs under Xvfb as tst_viewerengine_gl)");
    ScriptedGpu::freeMemory = 1ull << 30;
    LogCapture capture;
    HwViewer engine(nullptr);
    engine.setWindowSize(320, 240);
    QVERIFY(engine.Start("http://127.0.0.1:1/hw", true, true));
    Painter painter;
    painter.step(engine);
    // Short of memory a minute after the last fall-back: the picture goes to the CPU, and the
    // lines that say so are written in English like the rest of the log.
    ScriptedGpu::freeMemory = freeMiB << 20;
    HwViewer::backdateFallbacks(HwViewer::FallbackSpacing);
    for (int step = 0; step < steps; ++step)
        painter.step(engine);
    QVERIFY2(capture.count(fallback) == 1, qPrintable(capture.lines().join('\n')));
    QVERIFY2(capture.count(memory) == 1, qPrintable(capture.lines().join('\n')));
    QVERIFY(!engine.isUsingCuda());
    engine.Stop();
}

void TestViewerEngine::hardwareWithoutColorKernels()
{
    GpuBackend::install(std::make_unique<GpuWithoutKernels>());
    HwViewer::resetProcessState();
    if (!HwViewer::isOpenGLUsable())
        QSKIP("needs OpenGL (runs under Xvfb as tst_viewerengine_gl)");
    ScriptedGpu::freeMemory = 1ull << 30;
    LogCapture capture;
    HwViewer first(nullptr);
    HwViewer second(nullptr);
    QVERIFY(first.Start("http://127.0.0.1:1/a", true, true));
    QVERIFY(second.Start("http://127.0.0.1:1/b", true, true));
    // Hardware decoding was asked for, but its pictures could not be shown: software it is.
    for (HwViewer *engine : {&first, &second}) {
        QVERIFY(!engine->isUsingCuda());
        QVERIFY(dynamic_cast<FfmpegVideoDecoder *>(engine->videoDecoder()));
    }
    QCOMPARE(capture.count("no CUDA kernels in this build: videos are decoded in software"), 1);
    first.Stop();
    second.Stop();
}

OM_TEST_MAIN(TestViewerEngine)
#include "tst_viewerengine.moc"
