#include "cudaapi.h"
#include "cudadecodedframe.h"
#include "cudavideodisplay.h"
#include "dllapi/dllapi.h"
#include "gldisplayimage.h"
#include "gpubackend.h"
#include "hwviewer.h"
#include "logcapture.h"
#include "nvidiagpubackend.h"
#include "omtest.h"

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <cstring>

using namespace dllapi::cuda;

namespace {

constexpr uint32_t Red = 0xffff0000;
constexpr uint32_t Green = 0xff00ff00;
constexpr uint32_t Blue = 0xff0000ff;
constexpr uint32_t White = 0xffffffff;
constexpr unsigned int WriteDiscard = 2;
constexpr int OutOfMemory = 2;
constexpr int MapFailed = 205;

// The stand-in driver's control functions.
struct FakeDriver
{
    void (*setFailure)(const char *, int, int, int) = nullptr;
    void (*reset)() = nullptr;
    const char *(*log)() = nullptr;
    int (*calls)(const char *) = nullptr;
    int (*liveResources)() = nullptr;
    int (*liveStreams)() = nullptr;
    const unsigned char *(*staging)(unsigned int, size_t *, unsigned int *) = nullptr;
    void (*resetCore)() = nullptr;
    int (*currentContextId)() = nullptr;
    int (*liveAllocations)() = nullptr;
    int (*freesOutsideOwnContext)() = nullptr;
    void (*setMemoryInfo)(size_t, size_t) = nullptr;

    template <typename T>
    static void bind(dllapi::DllObject *library, T &function, const char *name)
    {
        function = reinterpret_cast<T>(library->resolve(name));
    }

    bool open()
    {
        dllapi::DllObject *library = dllapi::find("cuda");
        if (!library)
            return false;
        bind(library, setFailure, "fakeCudaGraphicsSetFailure");
        bind(library, reset, "fakeCudaGraphicsReset");
        bind(library, log, "fakeCudaGraphicsLog");
        bind(library, calls, "fakeCudaGraphicsCalls");
        bind(library, liveResources, "fakeCudaGraphicsLiveResources");
        bind(library, liveStreams, "fakeCudaGraphicsLiveStreams");
        bind(library, staging, "fakeCudaGraphicsStaging");
        bind(library, resetCore, "fakeCudaReset");
        bind(library, currentContextId, "fakeCudaCurrentContextId");
        bind(library, liveAllocations, "fakeCudaLiveAllocations");
        bind(library, freesOutsideOwnContext, "fakeCudaFreesOutsideOwnContext");
        bind(library, setMemoryInfo, "fakeCudaSetMemoryInfo");
        return setFailure && reset && log && calls && liveResources && liveStreams
            && staging && resetCore && currentContextId && liveAllocations && freesOutsideOwnContext
            && setMemoryInfo;
    }
};

FakeDriver fake;

// Quadrants red, green (top), blue, white (bottom) of the coded size, in device memory.
std::unique_ptr<DecodedVideoFrame> deviceFrame(CUcontext context, int width, int height,
                                               int displayWidth, int displayHeight, int64_t timestamp)
{
    const size_t bytes = size_t(width) * size_t(height) * 4;
    CUdeviceptr pixels = 0;
    cuCtxPushCurrent_v2(context);
    const CUresult result = cuMemAlloc_v2(&pixels, bytes);
    CUcontext popped = nullptr;
    cuCtxPopCurrent_v2(&popped);
    if (result != CUDA_SUCCESS)
        return nullptr;
    auto *words = reinterpret_cast<uint32_t *>(static_cast<uintptr_t>(pixels));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            words[y * width + x] = !bottom ? (right ? Green : Red) : (right ? White : Blue);
        }
    }
    return std::make_unique<CudaDecodedFrame>(context, pixels, int32_t(bytes), timestamp, width, height,
                                              displayWidth, displayHeight);
}

QRgb rgb(const QImage &image, int x, int y)
{
    return image.pixel(x, y) | 0xff000000;
}

// A GL context current on an offscreen surface, a CUDA context of the stand-in driver and a
// CUDA display drawing into a framebuffer of the window's size.
struct CudaBench
{
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer;
    NvidiaGpuBackend backend;
    CUcontext cudaContext = nullptr;
    DecodedVideoQueue queue{128};
    std::unique_ptr<CudaVideoDisplay> display;

    bool open(int width = 64, int height = 48)
    {
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        surface.setFormat(format);
        surface.create();
        context.setFormat(format);
        if (!context.create() || !context.makeCurrent(&surface))
            return false;
        framebuffer = std::make_unique<QOpenGLFramebufferObject>(width, height);
        framebuffer->bind();
        if (backend.probe() != GpuBackend::Probe::Usable)
            return false;
        cudaContext = static_cast<CUcontext>(backend.createContext());
        if (!cudaContext)
            return false;
        display = std::make_unique<CudaVideoDisplay>(cudaContext, &queue, context.extraFunctions());
        display->Start();
        display->SetWindowSize(uint32_t(width), uint32_t(height));
        return true;
    }
    ~CudaBench()
    {
        display.reset();
        queue.Clear();
        if (cudaContext)
            backend.destroyContext(cudaContext);
        framebuffer.reset();
        context.doneCurrent();
    }
    void enqueue(int width, int height, int displayWidth, int displayHeight, int64_t timestamp = 1000000)
    {
        std::unique_ptr<DecodedVideoFrame> frame
            = deviceFrame(cudaContext, width, height, displayWidth, displayHeight, timestamp);
        queue.Enqueue(frame);
    }
    bool step(int width = 64, int height = 48, int displayWidth = 64, int displayHeight = 48)
    {
        enqueue(width, height, displayWidth, displayHeight);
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
        display->Paint(RenderRequest());
        f->glFinish();
        return framebuffer->toImage();
    }
    ImageGL *readImage() const
    {
        auto *slot = dynamic_cast<GLDisplayImage *>(display->ReadImage());
        return slot ? slot->image.get() : nullptr;
    }
    ImageGL *writeImage() const
    {
        auto *slot = dynamic_cast<GLDisplayImage *>(display->WriteImage());
        return slot ? slot->image.get() : nullptr;
    }
};

} // namespace

class TestViewerCuda : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // Backend
    void probeAndContextLeaveNothingCurrent();
    void probeFailures_data();
    void probeFailures();
    void contextCreationFailure();
    void memoryQuery();

    // Display
    void statusAndInputDelay();
    void frameReachesTheScreen();
    void ringFollowsFrameSizes_data();
    void ringFollowsFrameSizes();
    void zeroDisplayWidthKeepsFrameHeld();
    void copyFailures_data();
    void copyFailures();
    void streamCreationFailure();
    void snapshotOfDisplayArea_data();
    void snapshotOfDisplayArea();
    void releasedWithContextCurrent();

    // Engine
    void engineFallsBackToSoftware_data();
    void engineFallsBackToSoftware();

private:
    QTemporaryDir m_folder;
};

void TestViewerCuda::initTestCase()
{
    const std::string driver = qEnvironmentVariable("OM_FAKE_NVIDIA_DIR").toStdString() + "/libcuda.so";
    const std::string decoder = qEnvironmentVariable("OM_FAKE_NVIDIA_DIR").toStdString() + "/libnvcuvid.so";
    dllapi::setNames("cuda", {driver});
    dllapi::setNames("nvcuvid", {decoder});
    dllapi::setNames("cuviddec", {decoder});
    QVERIFY(dllapi::ensureLoaded("cuda"));
    QVERIFY2(fake.open(), "the stand-in driver lacks its control functions");
    QVERIFY(m_folder.isValid());
}

void TestViewerCuda::init()
{
    unsetenv("FAKE_CUDA_INIT_RESULT");
    fake.reset();
    fake.resetCore();
    fake.setMemoryInfo(size_t(4) << 30, size_t(8) << 30);
}

void TestViewerCuda::probeAndContextLeaveNothingCurrent()
{
    LogCapture capture;
    NvidiaGpuBackend backend;
    QCOMPARE(backend.probe(), GpuBackend::Probe::Usable);
    QCOMPARE(capture.count("using GPU : Fake GPU"), 1);

    void *context = backend.createContext();
    QVERIFY(context);
    // Created contexts are popped: every user pushes its own explicitly.
    QCOMPARE(fake.currentContextId(), 0);
    void *second = backend.createContext();
    QVERIFY(second && second != context);
    QCOMPARE(fake.currentContextId(), 0);
    backend.destroyContext(second);
    backend.destroyContext(context);
    QCOMPARE(capture.count("error"), 0);
}

void TestViewerCuda::probeFailures_data()
{
    QTest::addColumn<QByteArray>("initResult");
    QTest::addColumn<QString>("line");
    QTest::newRow("not initialised") << QByteArray("3") << "cuInit error : 3";
    QTest::newRow("no device") << QByteArray("100") << "cuInit error : 100";
}

void TestViewerCuda::probeFailures()
{
    QFETCH(QByteArray, initResult);
    QFETCH(QString, line);
    setenv("FAKE_CUDA_INIT_RESULT", initResult.constData(), 1);
    LogCapture capture;
    NvidiaGpuBackend backend;
    QCOMPARE(backend.probe(), GpuBackend::Probe::Unavailable);
    QCOMPARE(capture.count(line), 1);
    QCOMPARE(capture.count("using GPU"), 0);
    uint64_t freeBytes = 1;
    uint64_t totalBytes = 1;
    QVERIFY(!backend.memoryInfo(freeBytes, totalBytes));
    QCOMPARE(freeBytes, uint64_t(0));
}

void TestViewerCuda::contextCreationFailure()
{
    NvidiaGpuBackend backend;
    QCOMPARE(backend.probe(), GpuBackend::Probe::Usable);
    auto setCore = reinterpret_cast<void (*)(const char *, int, int, int)>(
        dllapi::find("cuda")->resolve("fakeCudaSetFailure"));
    QVERIFY(setCore);
    setCore("cuCtxCreate_v2", OutOfMemory, 0, 1);
    LogCapture capture;
    QCOMPARE(backend.createContext(), nullptr);
    QCOMPARE(capture.count("cuCtxCreate error : 2"), 1);
    QCOMPARE(fake.currentContextId(), 0);
}

void TestViewerCuda::memoryQuery()
{
    NvidiaGpuBackend backend;
    QCOMPARE(backend.probe(), GpuBackend::Probe::Usable);
    fake.setMemoryInfo(40ull << 20, 8ull << 30);
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
    QVERIFY(backend.memoryInfo(freeBytes, totalBytes));
    QCOMPARE(freeBytes, 40ull << 20);
    QCOMPARE(totalBytes, 8ull << 30);
    QCOMPARE(fake.currentContextId(), 0);
}

void TestViewerCuda::statusAndInputDelay()
{
    CudaBench bench;
    QVERIFY(bench.open());
    CudaVideoDisplay unstarted(bench.cudaContext, &bench.queue, bench.context.extraFunctions());
    QCOMPARE(unstarted.inputDelay(), int64_t(250000));
    QCOMPARE(unstarted.StatusText(), std::string("CudaOpenGLVideoDisplay: initialization error"));

    QVERIFY(QString::fromStdString(bench.display->StatusText()).startsWith("CudaOpenGLVideoDisplay: \n     window="));
    QCOMPARE(bench.display->inputDelay(), int64_t(250000));
    bench.display->Reset();
    QCOMPARE(bench.display->inputDelay(), int64_t(250000));
    QVERIFY(bench.display->CudaResourcesReady());
    QVERIFY(!bench.display->CudaFailed());
}

void TestViewerCuda::frameReachesTheScreen()
{
    CudaBench bench;
    QVERIFY(bench.open());
    QCOMPARE(fake.liveStreams(), 1);
    QVERIFY(QString(fake.log()).contains("cuStreamCreate flags=1")); // non-blocking
    bench.enqueue(64, 48, 64, 48);
    QVERIFY(bench.display->Render());

    // A new image holds the byte 128 everywhere until a frame lands in it.
    bench.display->AdvanceRing();
    ImageGL *untouched = bench.writeImage();
    QVERIFY(untouched);
    size_t size = 0;
    unsigned int flags = 0;
    const unsigned char *grey = fake.staging(untouched->pixelBuffer(), &size, &flags);
    QVERIFY(grey);
    QCOMPARE(size, size_t(64 * 48 * 4));
    QCOMPARE(flags, WriteDiscard);
    QVERIFY(std::all_of(grey, grey + size, [](unsigned char byte) { return byte == 128; }));
    QVERIFY(untouched->isCudaRegistered());

    const QImage shown = bench.paint();
    QCOMPARE(rgb(shown, 16, 12), QRgb(Red));
    QCOMPARE(rgb(shown, 48, 12), QRgb(Green));
    QCOMPARE(rgb(shown, 16, 36), QRgb(Blue));
    QCOMPARE(rgb(shown, 48, 36), QRgb(White));
    QCOMPARE(fake.calls("cuMemcpyAsync"), 1);
    QVERIFY(QString(fake.log()).contains(QString("cuMemcpyAsync bytes=%1").arg(64 * 48 * 4)));
    // The copy has landed before the upload: the stream was waited for at unmap.
    QVERIFY(fake.calls("cuStreamSynchronize") >= 1);
    QVERIFY(bench.display->CudaResourcesReady());
    QCOMPARE(fake.currentContextId(), 0);
}

void TestViewerCuda::ringFollowsFrameSizes_data()
{
    QTest::addColumn<QSize>("secondSize");
    QTest::addColumn<QSize>("secondDisplay");
    QTest::addColumn<int>("registrations");
    QTest::newRow("same sizes keep the ring") << QSize(64, 48) << QSize(64, 48) << 2;
    QTest::newRow("coded width") << QSize(32, 48) << QSize(32, 48) << 4;
    QTest::newRow("display height only") << QSize(64, 48) << QSize(64, 40) << 4;
    QTest::newRow("coded 1920x1088 shown 1920x1080") << QSize(1920, 1088) << QSize(1920, 1080) << 4;
}

void TestViewerCuda::ringFollowsFrameSizes()
{
    QFETCH(QSize, secondSize);
    QFETCH(QSize, secondDisplay);
    QFETCH(int, registrations);
    CudaBench bench;
    QVERIFY(bench.open());
    QVERIFY(bench.step());
    QCOMPARE(fake.calls("cuGraphicsGLRegisterBuffer"), 2);

    QVERIFY(bench.step(secondSize.width(), secondSize.height(), secondDisplay.width(), secondDisplay.height()));
    QCOMPARE(fake.calls("cuGraphicsGLRegisterBuffer"), registrations);
    QCOMPARE(fake.liveResources(), 2);
    QCOMPARE(bench.display->frameWidth(), uint32_t(secondSize.width()));
    QCOMPARE(bench.display->frameHeight(), uint32_t(secondSize.height()));
    QCOMPARE(bench.display->imageWidth(), uint32_t(secondDisplay.width()));
    QCOMPARE(bench.display->imageHeight(), uint32_t(secondDisplay.height()));
    ImageGL *image = bench.readImage();
    QVERIFY(image);
    QCOMPARE(image->width(), uint32_t(secondSize.width()));
    QCOMPARE(image->height(), uint32_t(secondSize.height()));
    QCOMPARE(image->bufferSize(), uint64_t(secondSize.width()) * secondSize.height() * 4);
}

void TestViewerCuda::zeroDisplayWidthKeepsFrameHeld()
{
    CudaBench bench;
    QVERIFY(bench.open());
    bench.enqueue(64, 48, 0, 48);
    QVERIFY(!bench.display->Render());
    QCOMPARE(bench.queue.Count(), 0u);
    // With the queue empty the held frame is not looked at.
    QVERIFY(!bench.display->Render());
    bench.enqueue(64, 48, 64, 48);
    QVERIFY(!bench.display->Render());
    QCOMPARE(bench.queue.Count(), 1u);
    QCOMPARE(fake.calls("cuGraphicsGLRegisterBuffer"), 0);
    QCOMPARE(fake.liveAllocations(), 2);
}

void TestViewerCuda::copyFailures_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<int>("skip");
    QTest::addColumn<bool>("rendered");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("line");
    // Two fills come first: the calls of the frame follow them.
    QTest::newRow("map") << QByteArray("cuGraphicsMapResources") << 2 << true << true << true
                         << "cuGraphicsMapResources() error (205) : CUDA_ERROR_MAP_FAILED";
    QTest::newRow("mapped pointer") << QByteArray("cuGraphicsResourceGetMappedPointer_v2") << 2 << true
                                    << false << true << "cuGraphicsResourceGetMappedPointer() error (205)";
    QTest::newRow("copy") << QByteArray("cuMemcpyAsync") << 0 << true << false << true
                          << "cuMemcpy() (205) : CUDA_ERROR_MAP_FAILED";
    QTest::newRow("fill") << QByteArray("cuMemsetD8_v2") << 0 << false << true << true << QString();
    QTest::newRow("registration") << QByteArray("cuGraphicsGLRegisterBuffer") << 0 << true << false << false
                                  << "CUDA registration of the pixel buffer failed: cuGraphicsGLRegisterBuffer() error (205)";
    QTest::newRow("unmap") << QByteArray("cuGraphicsUnmapResources") << 2 << true << false << true
                           << "Unmapping of the CUDA resource failed: cuGraphicsUnmapResources() error (205)";
    // Told once the display lets its pictures go.
    QTest::newRow("release") << QByteArray("cuGraphicsUnregisterResource") << 0 << true << false << true
                             << "Release of the CUDA resource failed: cuGraphicsUnregisterResource() error (205)";
}

void TestViewerCuda::copyFailures()
{
    QFETCH(QByteArray, entry);
    QFETCH(int, skip);
    QFETCH(bool, rendered);
    QFETCH(bool, failed);
    QFETCH(bool, ready);
    QFETCH(QString, line);
    CudaBench bench;
    QVERIFY(bench.open());
    NvidiaGpuBackend &backend = bench.backend;
    fake.setFailure(entry.constData(), MapFailed, skip, -1);
    LogCapture capture;
    bench.enqueue(64, 48, 64, 48);
    QCOMPARE(bench.display->Render(), rendered);
    QCOMPARE(bench.display->CudaFailed(), failed);
    QCOMPARE(bench.display->CudaResourcesReady(), ready);
    QCOMPARE(backend.displayFailed(bench.display.get()), failed || !ready);
    // A taken frame is consumed and its device memory freed; one that was not stays held.
    QCOMPARE(fake.liveAllocations(), rendered ? 0 : 1);
    QCOMPARE(fake.freesOutsideOwnContext(), 0);
    QCOMPARE(fake.currentContextId(), 0);
    bench.display.reset();
    if (!line.isEmpty())
        QVERIFY2(capture.count(line) >= 1, qPrintable(capture.lines().join('\n')));
}

void TestViewerCuda::streamCreationFailure()
{
    CudaBench bench;
    QVERIFY(bench.open());
    fake.setFailure("cuStreamCreate", OutOfMemory, 0, -1);
    LogCapture capture;
    CudaVideoDisplay display(bench.cudaContext, &bench.queue, bench.context.extraFunctions());
    display.Start();
    QVERIFY(!display.CudaResourcesReady());
    QVERIFY(!display.InitCudaResources());
    QCOMPARE(capture.count("cuStreamCreate failed (2) : CUDA_ERROR_OUT_OF_MEMORY"), 2);
    QVERIFY(bench.backend.displayFailed(&display));
    fake.setFailure("cuStreamCreate", 0, 0, 0);
    QVERIFY(display.InitCudaResources());
    QVERIFY(display.CudaResourcesReady());
}

void TestViewerCuda::snapshotOfDisplayArea_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("armed path") << 0;
    QTest::newRow("kept image") << 1;
}

void TestViewerCuda::snapshotOfDisplayArea()
{
    QFETCH(int, mode);
    CudaBench bench;
    QVERIFY(bench.open());
    const QString path = m_folder.filePath(QString("snapshot%1.png").arg(mode));
    if (mode == 0)
        bench.display->TakeSnapshot(path, 0);
    else
        bench.display->TakeSnapshot(QString(), 1);
    QVERIFY(bench.step(64, 48, 60, 40));
    QImage picture;
    if (mode == 0) {
        QVERIFY(bench.display->snapshotPaths().isEmpty());
        QVERIFY(picture.load(path));
    } else {
        picture = bench.display->keptImage();
    }
    QCOMPARE(picture.size(), QSize(60, 40));
    QCOMPARE(rgb(picture, 10, 10), QRgb(Red));
    QCOMPARE(rgb(picture, 50, 10), QRgb(Green));
    QCOMPARE(rgb(picture, 10, 30), QRgb(Blue));
    QCOMPARE(rgb(picture, 50, 30), QRgb(White));
}

void TestViewerCuda::releasedWithContextCurrent()
{
    const int allocationsBefore = fake.liveAllocations();
    // Those whose release the driver refused in an earlier case stay with it.
    const int resourcesBefore = fake.liveResources();
    {
        CudaBench bench;
        QVERIFY(bench.open());
        QVERIFY(bench.step());
        QCOMPARE(fake.liveResources(), resourcesBefore + 2);
        // The engine releases the ring on its own when it restarts the source.
        bench.display->ReleaseImages();
        QCOMPARE(fake.liveResources(), resourcesBefore);
        QVERIFY(bench.step());
        bench.display->Stop();
        QCOMPARE(fake.liveResources(), resourcesBefore);
        QVERIFY(bench.step());
        bench.enqueue(64, 48, 0, 48);
        QVERIFY(!bench.display->Render()); // held at destruction
        QCOMPARE(fake.currentContextId(), 0);
    }
    QCOMPARE(fake.liveResources(), resourcesBefore);
    QCOMPARE(fake.liveStreams(), 0);
    QCOMPARE(fake.liveAllocations(), allocationsBefore);
    QCOMPARE(fake.freesOutsideOwnContext(), 0);
    QVERIFY2(!QString(fake.log()).contains("without context"), fake.log());
    QCOMPARE(fake.currentContextId(), 0);
}

void TestViewerCuda::engineFallsBackToSoftware_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<int>("skip");
    QTest::addColumn<bool>("fallsBack");
    QTest::addColumn<QString>("cause");
    // The decoder creates its stream before the display; the two fills map before the frame.
    QTest::newRow("healthy") << QByteArray() << 0 << false << QString();
    QTest::newRow("stream creation") << QByteArray("cuStreamCreate") << 1 << true << "cuStreamCreate failed (205)";
    QTest::newRow("mapping") << QByteArray("cuGraphicsMapResources") << 2 << true
                             << "cuGraphicsMapResources() error (205)";
}

void TestViewerCuda::engineFallsBackToSoftware()
{
    QFETCH(QByteArray, entry);
    QFETCH(int, skip);
    QFETCH(bool, fallsBack);
    QFETCH(QString, cause);
    CudaBench bench;
    QVERIFY(bench.open());
    // A build without the toolkit has no kernels and would never choose CUDA; the fall-back
    // under test happens before any kernel runs.
    struct KernelledBackend : NvidiaGpuBackend {
        bool colorKernelsAvailable() const override { return true; }
    };
    GpuBackend::install(std::make_unique<KernelledBackend>());
    HwViewer::resetProcessState();
    // The OpenGL probe makes a context of its own current; the engine runs in the bench's.
    QVERIFY(HwViewer::isOpenGLUsable());
    QVERIFY(bench.context.makeCurrent(&bench.surface));
    bench.framebuffer->bind();
    if (!entry.isEmpty())
        fake.setFailure(entry.constData(), MapFailed, skip, -1);
    LogCapture capture;
    {
        HwViewer engine(bench.context.extraFunctions());
        engine.setWindowSize(64, 48);
        QVERIFY(engine.Start("http://127.0.0.1:1/hw", true, true));
        QVERIFY(engine.isUsingCuda());
        QVERIFY(engine.videoRendererStatus().rfind("CudaOpenGLVideoDisplay: ", 0) == 0);
        auto *display = dynamic_cast<CudaVideoDisplay *>(engine.display());
        QVERIFY(display);
        std::unique_ptr<DecodedVideoFrame> frame = deviceFrame(bench.cudaContext, 64, 48, 64, 48, 1000000);
        QVERIFY(engine.decodedVideoQueue().Enqueue(frame));
        engine.RenderFrame(RenderRequest());
        engine.RenderFrame(RenderRequest());
        QVERIFY2(engine.isUsingCuda() != fallsBack, qPrintable(capture.lines().join('\n')));
        QCOMPARE(capture.count("cuda display failed, fallback to software decoding for http://127.0.0.1:1/hw"),
                 fallsBack ? 1 : 0);
        if (!cause.isEmpty())
            QCOMPARE(capture.count(cause), 1);
        QCOMPARE(capture.count("cuda decoder failed"), 0);
        if (fallsBack)
            QVERIFY(engine.videoRendererStatus().rfind("OpenGLVideoDisplay: ", 0) == 0);
        engine.Stop();
    }
    GpuBackend::install(nullptr);
    HwViewer::resetProcessState();
    QCOMPARE(fake.currentContextId(), 0);
}

OM_TEST_MAIN(TestViewerCuda)
#include "tst_viewercuda.moc"
