/*
 * Drives a CudaVideoDecoder against fake CUDA and NVCUVID driver libraries and judges it by their
 * call logs, its own log messages and the frames it queues. The suite first loads both libraries
 * and creates one context, which the tests share. A decoding test may first arm a failure in a
 * library, then feeds packets to a Pipeline, whose decoder thread turns them into frames on a
 * second queue. Logs and frames are compared once that thread has ended, though a few checks read
 * the status of a live one. The libraries are reset before each test and data row, and leftover
 * resources are counted afterwards.
 */
#include "cudaapi.h"
#include "cudacolorconverter.h"
#include "cudadecodedframe.h"
#include "cudavideodecoder.h"
#include "dllapi/dllapi.h"
#include "logcapture.h"
#include "omtest.h"
#include "testclock.h"

#include <QApplication>
#include <QtTest>

#include <array>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <vector>

using namespace dllapi::cuda;

namespace {

// The controls of the stand-in driver libraries, found with dlsym.
struct Fakes
{
    // The tests pass the entry name, the result code it shall return, 0, and how many calls fail:
    // 1 for a single call, -1 for all that follow.
    void (*cudaSetFailure)(const char *, int, int, int) = nullptr;
    void (*cudaReset)() = nullptr;
    const char *(*cudaLog)() = nullptr;
    int (*cudaCalls)(const char *) = nullptr;
    int (*liveAllocations)() = nullptr;
    int (*freesOutsideOwnContext)() = nullptr;
    int (*currentContextId)() = nullptr;
    int (*contextId)(CUcontext) = nullptr;
    void (*graphicsSetFailure)(const char *, int, int, int) = nullptr;
    int (*liveStreams)() = nullptr;
    void (*graphicsReset)() = nullptr;
    void (*nvcuvidSetFailure)(const char *, int, int, int) = nullptr;
    void (*nvcuvidReset)() = nullptr;
    const char *(*nvcuvidLog)() = nullptr;
    int (*nvcuvidCalls)(const char *) = nullptr;
    int (*mappedFrames)() = nullptr;
    int (*liveObjects)() = nullptr;
    void (*setSequence)(unsigned int, unsigned int, int, int, int, int) = nullptr;
    // Gives the nvcuvid library a function to ask for the current context, which the cuda library
    // keeps track of. The ctx= values in the nvcuvid log rest on it.
    void (*setContextProbe)(int (*)()) = nullptr;
};

template <typename T>
bool bind(void *library, const char *name, T &function)
{
    // The cast accepts whatever the symbol is, so a member of Fakes must have exactly the
    // signature of the exported function; a mismatch shows up only when it is called.
    function = reinterpret_cast<T>(dlsym(library, name));
    return function != nullptr;
}

// Converts on the host: every pixel grey from its luma, whatever the colour flag, so that a
// test sees which rows and pitches the decoder handed over.
class HostConverter : public CudaColorConverter
{
public:
    // The matrix arrives as a bare pointer, so the length of nine is spelled out. Keeping a copy
    // of each upload lets tests count them and look at single entries.
    void uploadMatrix(const float matrix[9]) override
    {
        std::array<float, 9> copy;
        std::memcpy(copy.data(), matrix, sizeof(float) * 9);
        uploads.push_back(copy);
    }

    // Works on device pointers as if they were host memory, which holds only with the fake driver.
    // The pixels are written before the result is returned, so a simulated error still leaves a
    // filled picture behind.
    int convert(unsigned int *source, unsigned long sourcePitch, unsigned int *destination,
                unsigned long destinationPitch, unsigned int width, unsigned int height, CUstream stream,
                bool colour) override
    {
        colours.push_back(colour);
        withStream += stream != nullptr;
        const auto *luma = reinterpret_cast<const unsigned char *>(source);
        for (unsigned int y = 0; y < height; ++y) {
            // The pitch counts bytes, not pixels, so the row address is computed on a byte pointer
            // before going back to 32-bit pixels.
            auto *row = reinterpret_cast<unsigned int *>(reinterpret_cast<unsigned char *>(destination)
                                                         + y * destinationPitch);
            // The multiplication copies the luma into the three low bytes and the mask sets the
            // top one: luma 0x12 becomes 0xff121212.
            for (unsigned int x = 0; x < width; ++x)
                row[x] = 0xff000000u | luma[y * sourcePitch + x] * 0x010101u;
        }
        return result;
    }

    std::string errorText(int code) const override { return "stand-in error " + std::to_string(code); }

    // What convert() returns; a test sets it to a nonzero code before running the decoder to
    // simulate a failed conversion.
    int result = 0;
    // This and the next two members record the calls made while the decoder runs. Tests read them
    // after Pipeline::run() has seen the thread end, so they need no lock.
    std::vector<std::array<float, 9>> uploads;
    std::vector<bool> colours;
    int withStream = 0;
};

// Has nothing to do with CUDA; it only takes up places in the picture queue so that the decoder
// finds it full.
class OtherFrame : public DecodedVideoFrame
{
};

// The caller owns the returned packet and normally passes it to Pipeline::run(), which takes it
// over. Width and height are entered twice, so coded and display size are equal.
VideoPacket *formatPacket(int32_t codec, int32_t chroma, int32_t width, int32_t height)
{
    auto *packet = new VideoPacket;
    packet->type = PacketType::Format;
    packet->format = VideoFormat{codec, chroma, 25, 1, width, height, 0, 0, width, height};
    return packet;
}

// The timestamp is stored even when the flags lack HasTimestamp. That lets a test prove that the
// decoder goes by the flag: a packet built with 3000 but without the flag must be parsed with
// timestamp 0.
VideoPacket *dataPacket(const QByteArray &payload, uint32_t flags, int64_t timestamp = 0)
{
    auto *packet = new VideoPacket;
    packet->flags = flags;
    packet->timestamp = timestamp;
    packet->size = uint64_t(payload.size());
    packet->data = static_cast<uint8_t *>(malloc(packet->size));
    memcpy(packet->data, payload.constData(), packet->size);
    return packet;
}

constexpr uint32_t Timed = PacketFlag::HasTimestamp;
constexpr uint32_t TimedIntra = PacketFlag::HasTimestamp | PacketFlag::Intra;

// One decoder with its two queues, fed run by run on its own decoding thread.
struct Pipeline
{
    // The decoder keeps pointers to both queues, so they have to exist before it. A small value
    // for pictures makes the picture queue easy to fill.
    Pipeline(CUcontext context, CudaColorConverter *converter, uint32_t pictures = 128)
        : decodedVideo(pictures), decoder(context, &videoPackets, &decodedVideo, converter)
    {
    }

    // Decodes the packets (taking them over) and waits until the thread has ended by itself,
    // so that every packet was handled while running. The waits are bounds only: a passing run
    // ends them at once, and a suite running side by side can hold the thread back for seconds.
    bool run(const QList<VideoPacket *> &packets)
    {
        // Enqueue takes a unique_ptr by reference, so each raw pointer gets an owner first. All
        // packets are queued before the thread starts, which makes the order of handling the order
        // of the list.
        for (VideoPacket *packet : packets) {
            std::unique_ptr<VideoPacket> owned(packet);
            if (!videoPackets.Enqueue(owned))
                return false;
        }
        // The thread may already be running here, as in creationFailure and statusLines; run()
        // then just feeds it and brings it to its end.
        decoder.Start();
        // An empty queue only shows that the last packet was taken out, not that it was handled.
        // So the queue is disabled next, which lets the thread finish its work and leave, and the
        // end of the thread is awaited before Stop().
        const bool drained = QTest::qWaitFor([this] { return videoPackets.Count() == 0; }, 30000);
        videoPackets.SetEnabled(false);
        const bool ended = QTest::qWaitFor([this] { return !decoder.isRunning(); }, 30000);
        decoder.Stop();
        // The same pipeline can be run again, with the decoder keeping its format, colour space
        // and last failure between runs. That needs a queue that accepts packets.
        videoPackets.SetEnabled(true);
        return drained && ended;
    }

    // Empties the picture queue in order until TryDequeue returns null. A caller that ignores the
    // result releases the frames at once.
    std::vector<std::unique_ptr<DecodedVideoFrame>> takeAll()
    {
        std::vector<std::unique_ptr<DecodedVideoFrame>> frames;
        while (auto frame = decodedVideo.TryDequeue())
            frames.push_back(std::move(frame));
        return frames;
    }

    // The queues are declared before the decoder on purpose: members are destroyed in reverse
    // order, so the decoder goes first and never points at a dead queue.
    VideoPacketQueue videoPackets{64};
    DecodedVideoQueue decodedVideo;
    CudaVideoDecoder decoder;
};

// Prefixes usually end in a space so that they match one whole call name; "cuvidDestroy" without
// it gathers the parser and the decoder calls in the order they were made.
QStringList linesOf(const char *log, const QString &prefix)
{
    QStringList result;
    for (const QString &line : QString::fromUtf8(log).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(prefix))
            result << line;
    }
    return result;
}

// Section -1 is the text after the last line break, or the whole text if there is none.
QString lastLine(const std::string &text)
{
    return QString::fromStdString(text).section('\n', -1);
}

} // namespace

// Lets QTest carry lists of packet pointers in a data column, as flushReplay does.
Q_DECLARE_METATYPE(VideoPacket *)

class TstViewerNvdec : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void decodeSurfaces_data();
    void decodeSurfaces();
    void creationParameters_data();
    void creationParameters();
    void dataBeforeFormat();
    void creationFailure_data();
    void creationFailure();
    void constructionFailures_data();
    void constructionFailures();
    void destructionFailures_data();
    void destructionFailures();

    void flushReplay_data();
    void flushReplay();
    void parseFailuresAreNotFatal();

    void framesEndToEnd();
    void fullOrDisabledQueueSkipsMapping_data();
    void fullOrDisabledQueueSkipsMapping();
    void pictureFailures_data();
    void pictureFailures();
    void runtimeConversionFailure();

    void colorSpaceCycle_data();
    void colorSpaceCycle();
    void statusLines();

private:
    Fakes m_fakes;
    // Created once and shared by all tests, each of which hands it to its own decoder.
    CUcontext m_context = nullptr;
    // The number under which the fake libraries log m_context. It is above 0, since 0 stands for
    // no current context.
    int m_contextId = 0;
    // Allocations alive when a test starts. cleanup() compares against this rather than against
    // zero.
    int m_baselineAllocations = 0;
    // Made anew for every test and data row, so recorded calls and a simulated error do not carry
    // over. It outlives the Pipeline, which is local to the test function and only gets the raw
    // pointer.
    std::unique_ptr<HostConverter> m_converter;
};

// Prepares what the whole suite shares: the library handles, the function pointers in m_fakes and
// the context. Any failure here stops the suite, as no other test could work without them.
void TstViewerNvdec::initTestCase()
{
    const QString dir = qEnvironmentVariable("OM_FAKE_NVIDIA_DIR");
    // With RTLD_LOCAL the symbols stay out of the global scope, so the controls are looked up
    // through these handles.
    void *cuda = dlopen(QFile::encodeName(dir + "/libcuda.so").constData(), RTLD_NOW | RTLD_LOCAL);
    void *nvcuvid = dlopen(QFile::encodeName(dir + "/libnvcuvid.so").constData(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(cuda && nvcuvid, dlerror());
    // The binding layer opens the same files, so it reaches the same instances.
    dllapi::setNames("cuda", {(dir + "/cuda").toStdString()});
    // Two names of the binding layer lead to one library file. The names must be set before
    // cuCtxCreate_v2 below, the first driver call made through that layer.
    dllapi::setNames("cuviddec", {(dir + "/nvcuvid").toStdString()});
    dllapi::setNames("nvcuvid", {(dir + "/nvcuvid").toStdString()});

    Fakes &f = m_fakes;
    QVERIFY(bind(cuda, "fakeCudaSetFailure", f.cudaSetFailure));
    QVERIFY(bind(cuda, "fakeCudaReset", f.cudaReset));
    QVERIFY(bind(cuda, "fakeCudaLog", f.cudaLog));
    QVERIFY(bind(cuda, "fakeCudaCalls", f.cudaCalls));
    QVERIFY(bind(cuda, "fakeCudaLiveAllocations", f.liveAllocations));
    QVERIFY(bind(cuda, "fakeCudaFreesOutsideOwnContext", f.freesOutsideOwnContext));
    QVERIFY(bind(cuda, "fakeCudaCurrentContextId", f.currentContextId));
    QVERIFY(bind(cuda, "fakeCudaContextId", f.contextId));
    QVERIFY(bind(cuda, "fakeCudaGraphicsSetFailure", f.graphicsSetFailure));
    QVERIFY(bind(cuda, "fakeCudaGraphicsLiveStreams", f.liveStreams));
    QVERIFY(bind(cuda, "fakeCudaGraphicsReset", f.graphicsReset));
    QVERIFY(bind(nvcuvid, "fakeNvcuvidSetFailure", f.nvcuvidSetFailure));
    QVERIFY(bind(nvcuvid, "fakeNvcuvidReset", f.nvcuvidReset));
    QVERIFY(bind(nvcuvid, "fakeNvcuvidLog", f.nvcuvidLog));
    QVERIFY(bind(nvcuvid, "fakeNvcuvidCalls", f.nvcuvidCalls));
    QVERIFY(bind(nvcuvid, "fakeNvcuvidMappedFrames", f.mappedFrames));
    QVERIFY(bind(nvcuvid, "fakeNvcuvidLiveObjects", f.liveObjects));
    QVERIFY(bind(nvcuvid, "fakeNvcuvidSetSequence", f.setSequence));
    QVERIFY(bind(nvcuvid, "fakeNvcuvidSetContextProbe", f.setContextProbe));
    f.setContextProbe(f.currentContextId);

    // As the engine leaves it: the viewer's context exists but is current on no thread.
    QCOMPARE(cuCtxCreate_v2(&m_context, 0, 0), CUDA_SUCCESS);
    // Creating a context also makes it current on the calling thread, so it is popped again. The
    // tests thereby show that the decoder makes the context current itself where it needs it.
    CUcontext popped = nullptr;
    QCOMPARE(cuCtxPopCurrent_v2(&popped), CUDA_SUCCESS);
    QCOMPARE(popped, m_context);
    m_contextId = f.contextId(m_context);
    QVERIFY(m_contextId > 0);
}

// Runs before every test function and every data row. The resets come before the baseline is
// taken, so that the count belongs to the state the test really starts from.
void TstViewerNvdec::init()
{
    m_fakes.cudaReset();
    m_fakes.graphicsReset();
    m_fakes.nvcuvidReset();
    m_baselineAllocations = m_fakes.liveAllocations();
    m_converter = std::make_unique<HostConverter>();
}

// Runs after the test function has returned, when its local Pipeline and frames are already
// destroyed. The last check makes sure that no context was left current on the test thread.
void TstViewerNvdec::cleanup()
{
    // Nothing may outlive a decoder and its queues: handles, mapped pictures, device memory.
    QCOMPARE(m_fakes.liveObjects(), 0);
    QCOMPARE(m_fakes.mappedFrames(), 0);
    QCOMPARE(m_fakes.liveStreams(), 0);
    QCOMPARE(m_fakes.liveAllocations(), m_baselineAllocations);
    QCOMPARE(m_fakes.freesOutsideOwnContext(), 0);
    QCOMPARE(m_fakes.currentContextId(), 0);
}

// The H265 rows sit on and just beyond the area limits: 4096 x 2176 = 8912896 still gives 20
// surfaces, one row more gives 16, and 8192 x 3264 = 26738688 still gives 12.
void TstViewerNvdec::decodeSurfaces_data()
{
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("surfaces");
    // The size plays no part for H264: the same 7680x4320 gives 20 here and 10 for H265.
    QTest::newRow("H264 at any size") << 5 << 7680 << 4320 << 20;
    QTest::newRow("H265 3840x2160") << 6 << 3840 << 2160 << 20;
    QTest::newRow("H265 at 8912896") << 6 << 4096 << 2176 << 20;
    QTest::newRow("H265 one row more") << 6 << 4096 << 2177 << 16;
    QTest::newRow("H265 4096x4352") << 6 << 4096 << 4352 << 16;
    QTest::newRow("H265 at 26738688") << 6 << 8192 << 3264 << 12;
    QTest::newRow("H265 7680x4320") << 6 << 7680 << 4320 << 10;
    // 65536 x 65536 is 4294967296, which wraps to 0 in 32 bits and would then count as a small
    // picture with 20 surfaces instead of 10.
    QTest::newRow("H265 area beyond 32 bits") << 6 << 65536 << 65536 << 10;
    QTest::newRow("MPEG4") << 3 << 720 << 576 << 8;
    QTest::newRow("JPEG") << 7 << 1920 << 1080 << 8;
    QTest::newRow("unknown codec") << 9 << 1920 << 1080 << 8;
}

void TstViewerNvdec::decodeSurfaces()
{
    QFETCH(int, codec);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, surfaces);
    QCOMPARE(CudaVideoDecoder::decodeSurfaces(codec, width, height), surfaces);
}

// Codec numbers are translated one by one: 5 to 4, 6 to 8, 3 to 2 and 7 to 5. Known chroma values
// come out one lower, so 2 becomes 1.
void TstViewerNvdec::creationParameters_data()
{
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("chroma");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("decoder");
    QTest::addColumn<int>("parserCodec");
    QTest::addColumn<QString>("logged");

    QTest::newRow("H264 4:2:0") << 5 << 2 << 1920 << 1088
                                << "size=1920x1088 surfaces=20 codec=4 chroma=1" << 4
                                << "video codec type : 4, chroma format : 1, decode surfaces : 20";
    QTest::newRow("H265 UHD") << 6 << 2 << 3840 << 2160 << "size=3840x2160 surfaces=20 codec=8 chroma=1"
                              << 8 << "decode surfaces : 20";
    QTest::newRow("H265 4096x4352") << 6 << 4 << 4096 << 4352
                                    << "size=4096x4352 surfaces=16 codec=8 chroma=3" << 8
                                    << "decode surfaces : 16";
    QTest::newRow("H265 8K") << 6 << 2 << 7680 << 4320 << "size=7680x4320 surfaces=10 codec=8 chroma=1"
                             << 8 << "decode surfaces : 10";
    QTest::newRow("MPEG4 monochrome") << 3 << 1 << 720 << 576
                                      << "size=720x576 surfaces=8 codec=2 chroma=0" << 2
                                      << "decode surfaces : 8";
    QTest::newRow("JPEG 4:2:2") << 7 << 3 << 640 << 480 << "size=640x480 surfaces=8 codec=5 chroma=2"
                                << 5 << "video codec type : 5, chroma format : 2";
    // An unknown codec, like the unknown chroma format in the next row, is logged and passed on as
    // 0; the decoder is created all the same.
    QTest::newRow("unhandled codec") << 9 << 2 << 640 << 480
                                     << "size=640x480 surfaces=8 codec=0 chroma=1" << 0
                                     << "unhandled codec : 9";
    QTest::newRow("unhandled chroma") << 5 << 7 << 640 << 480
                                      << "size=640x480 surfaces=20 codec=4 chroma=0" << 4
                                      << "unhandled chroma format : 7";
}

// The format packet alone creates nothing; the data packet after it makes the decoder build both
// driver objects. The calls are then compared as whole log lines, so a change to any parameter
// shows up.
void TstViewerNvdec::creationParameters()
{
    QFETCH(int, codec);
    QFETCH(int, chroma);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, decoder);
    QFETCH(int, parserCodec);
    QFETCH(QString, logged);

    LogCapture log;
    Pipeline pipeline(m_context, m_converter.get());
    QVERIFY(pipeline.run({formatPacket(codec, chroma, width, height), dataPacket("I", TimedIntra, 40)}));

    const QStringList created = linesOf(m_fakes.nvcuvidLog(), "cuvidCreateDecoder ");
    QCOMPARE(created.size(), 1);
    QCOMPARE(created[0], QString("cuvidCreateDecoder %1 flags=4 depth=0 format=0 deinterlace=0 "
                                 "target=%2x%3 outputs=1 lock=1 ctx=%4")
                             .arg(decoder).arg(width).arg(height).arg(m_contextId));
    // The parser starts with 4 surfaces in every row, whatever number the decoder was created
    // with. The real number reaches it later as the result of the sequence callback, which
    // framesEndToEnd checks.
    QCOMPARE(linesOf(m_fakes.nvcuvidLog(), "cuvidCreateVideoParser "),
             QStringList(QString("cuvidCreateVideoParser codec=%1 surfaces=4 clock=1000000 "
                                 "threshold=100 delay=0 callbacks=3 ctx=%2")
                             .arg(parserCodec).arg(m_contextId)));
    QCOMPARE(log.count(logged), 1);
    QCOMPARE(pipeline.decoder.lastFailureTime(), int64_t(0));
    // The end of the thread takes both down, with the context current.
    QCOMPARE(linesOf(m_fakes.nvcuvidLog(), "cuvidDestroy"),
             QStringList({QString("cuvidDestroyVideoParser ctx=%1").arg(m_contextId),
                          QString("cuvidDestroyDecoder ctx=%1").arg(m_contextId)}));
    pipeline.takeAll();
}

// Each data packet that arrives before a format is dropped with a message of its own. No failure
// time is set, so this case does not start the one-second wait that creationFailure tests.
void TstViewerNvdec::dataBeforeFormat()
{
    LogCapture log;
    Pipeline pipeline(m_context, m_converter.get());
    QVERIFY(pipeline.run({dataPacket("I", TimedIntra, 40), dataPacket("P", Timed, 80)}));
    QCOMPARE(log.count("cannot create decoder, video format not set"), 2);
    QCOMPARE(pipeline.decoder.lastFailureTime(), int64_t(0));
    QCOMPARE(m_fakes.nvcuvidCalls("cuvidCreateDecoder"), 0);
    QCOMPARE(m_fakes.nvcuvidCalls("cuvidParseVideoData"), 0);
}

void TstViewerNvdec::creationFailure_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("failureText");
    QTest::addColumn<int>("decodersDestroyed");
    QTest::newRow("decoder") << "cuvidCreateDecoder" << "cuvidCreateDecoder() error (2) : "
                             << "create decoder error" << 0;
    // The decoder is created before the parser, so a parser failure must destroy the decoder
    // again. A failed decoder leaves nothing to destroy, hence the 0 in the row above.
    QTest::newRow("parser") << "cuvidCreateVideoParser" << "cuvidCreateVideoParser() error (2) : "
                            << "create parser error" << 1;
}

// Follows one failed creation through three packets: the first fails, the second arrives in the
// same second and must not try again, the third comes a second later and succeeds.
void TstViewerNvdec::creationFailure()
{
    QFETCH(QString, entry);
    QFETCH(QString, logged);
    QFETCH(QString, failureText);
    QFETCH(int, decodersDestroyed);

    // Takes the place of the real time while it exists, so the second does not change by itself
    // between the packets.
    TestClock clock;
    // The clock counts microseconds while the decoder reports failure times in seconds.
    const int64_t second = TestClock::now() / 1000000;
    m_fakes.nvcuvidSetFailure(entry.toUtf8().constData(), CUDA_ERROR_OUT_OF_MEMORY, 0, 1);
    LogCapture log;
    Pipeline pipeline(m_context, m_converter.get());
    VideoPacketQueue &packets = pipeline.videoPackets;
    std::unique_ptr<VideoPacket> format(formatPacket(5, 2, 640, 480));
    std::unique_ptr<VideoPacket> first(dataPacket("I", TimedIntra, 40));
    // Queued by hand instead of through run(), because the status has to be read while the thread
    // is still alive.
    QVERIFY(packets.Enqueue(format) && packets.Enqueue(first));
    pipeline.decoder.Start();
    // The failure is recorded on the decoding thread, so the test polls for it; 0 means that there
    // is none.
    QVERIFY(QTest::qWaitFor([&] { return pipeline.decoder.lastFailureTime() != 0; }, 5000));
    QCOMPARE(pipeline.decoder.lastFailureTime(), second);
    const QString status = QString::fromStdString(pipeline.decoder.statusText());
    // Only the beginning is compared, since further status lines follow.
    QVERIFY2(status.startsWith(QString("CudaVideoDecoder: running last failure=%1 (%2)\n     codec=H264 "
                                       "coded_size=640x480 display_size=640x480\n")
                                   .arg(second).arg(failureText)),
             qPrintable(status));
    // Same second as the failure, so the packet is dropped without another attempt: the entry
    // still counts one call and nothing is parsed. This run also ends the thread started above.
    QVERIFY(pipeline.run({dataPacket("P", Timed, 80)}));
    QCOMPARE(log.count(logged), 1);
    QCOMPARE(m_fakes.nvcuvidCalls(entry.toUtf8().constData()), 1);
    QCOMPARE(m_fakes.nvcuvidCalls("cuvidDestroyDecoder"), decodersDestroyed);
    QCOMPARE(m_fakes.nvcuvidCalls("cuvidParseVideoData"), 0);
    QCOMPARE(QString::fromStdString(pipeline.decoder.lastFailureText()), failureText);

    // A second later the next packet tries again, and success clears the failure.
    TestClock::advance(1000000);
    // No new format packet is needed, as the decoder still knows the format. Exactly one packet is
    // parsed in total, so the two dropped during the wait are not made up for.
    QVERIFY(pipeline.run({dataPacket("P", Timed, 120)}));
    QCOMPARE(m_fakes.nvcuvidCalls(entry.toUtf8().constData()), 2);
    QCOMPARE(pipeline.decoder.lastFailureTime(), int64_t(0));
    QCOMPARE(m_fakes.nvcuvidCalls("cuvidParseVideoData"), 1);
    pipeline.takeAll();
}

void TstViewerNvdec::constructionFailures_data()
{
    QTest::addColumn<bool>("lockFails");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("atCreation");
    QTest::newRow("context lock") << true << "cuvidCtxLockCreate failed (999) : CUDA_ERROR_UNKNOWN"
                                  << "cannot create decoder, cuda video context lock not set";
    QTest::newRow("stream") << false << "cuStreamCreate failed (999) : CUDA_ERROR_UNKNOWN" << QString();
}

// Both failures hit calls made in the decoder's constructor, so they are armed before the Pipeline
// exists.
void TstViewerNvdec::constructionFailures()
{
    QFETCH(bool, lockFails);
    QFETCH(QString, logged);
    QFETCH(QString, atCreation);

    if (lockFails)
        m_fakes.nvcuvidSetFailure("cuvidCtxLockCreate", CUDA_ERROR_UNKNOWN, 0, 1);
    else
        m_fakes.graphicsSetFailure("cuStreamCreate", CUDA_ERROR_UNKNOWN, 0, 1);
    // The capture must also start before the Pipeline is built, or the constructor's messages
    // would be missed.
    LogCapture log;
    Pipeline pipeline(m_context, m_converter.get());
    // Checked before run(), which pins the message to construction.
    QCOMPARE(log.count(logged), 1);
    QVERIFY(pipeline.run({formatPacket(5, 2, 64, 32), dataPacket("I", TimedIntra, 40)}));
    QCOMPARE(pipeline.decoder.lastFailureTime(), int64_t(0));
    // Without the lock no decoder can be created, so the data packet only leads to a message. A
    // missing stream is no obstacle, and the picture still arrives.
    if (lockFails) {
        QCOMPARE(log.count(atCreation), 1);
        QCOMPARE(m_fakes.nvcuvidCalls("cuvidCreateDecoder"), 0);
    } else {
        // Without a stream of its own the decoder maps and converts on the default stream.
        QCOMPARE(pipeline.takeAll().size(), size_t(1));
        QCOMPARE(linesOf(m_fakes.nvcuvidLog(), "cuvidMapVideoFrame64 ")[0].contains(" stream=0 "), true);
        QCOMPARE(m_converter->withStream, 0);
    }
}

void TstViewerNvdec::destructionFailures_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("parser") << "cuvidDestroyVideoParser";
    QTest::newRow("decoder") << "cuvidDestroyDecoder";
}

// Only the first destroy call fails. The decoder has to let go of the handle regardless, build a
// new pair for the next packet and go on decoding.
void TstViewerNvdec::destructionFailures()
{
    QFETCH(QString, entry);
    m_fakes.nvcuvidSetFailure(entry.toUtf8().constData(), CUDA_ERROR_INVALID_VALUE, 0, 1);
    LogCapture log;
    Pipeline pipeline(m_context, m_converter.get());
    // A format change destroys both; the next packet builds them again.
    QVERIFY(pipeline.run({formatPacket(5, 2, 64, 32), dataPacket("I1", TimedIntra, 1000),
                          formatPacket(5, 2, 32, 16), dataPacket("I2", TimedIntra, 2000)}));
    QCOMPARE(log.count(entry + "() error (1) : CUDA_ERROR_INVALID_VALUE"), 1);
    QCOMPARE(m_fakes.nvcuvidCalls("cuvidCreateDecoder"), 2);
    // One call comes from the format change and one from the end of the thread; a handle kept
    // after the error would add a third.
    QCOMPARE(m_fakes.nvcuvidCalls(entry.toUtf8().constData()), 2);
    const auto frames = pipeline.takeAll();
    QCOMPARE(frames.size(), size_t(2));
    // The second frame has the new width, so it came from the decoder built after the failed
    // destruction.
    QCOMPARE(dynamic_cast<const CudaDecodedFrame &>(*frames[1]).width(), 32);
}

// Each row lists the packets fed in and the exact parser calls expected. A flush consists of an
// end-of-stream call, the saved parameter sets if there are any, and the intra frame five times.
void TstViewerNvdec::flushReplay_data()
{
    // The rows hold raw packets that run() takes over, so a row's list can be used only once.
    QTest::addColumn<QList<VideoPacket *>>("packets");
    QTest::addColumn<QStringList>("parsed");
    QTest::addColumn<int>("flushes");
    QTest::addColumn<int>("replays");

    const QString params = "flags=2 size=6 timestamp=1000 payload=PARAMS";
    // Builds the log line of a packet that carries a timestamp. Replayed sets are expected with
    // the time of the flush frame, not with their own.
    const auto parsedAt = [](const char *payload, int timestamp) {
        return QString("flags=2 size=%1 timestamp=%2 payload=%3")
            .arg(strlen(payload)).arg(timestamp).arg(payload);
    };
    const QString endOfStream = "flags=1 size=0 timestamp=0 payload=";
    const QStringList fiveTimes = {parsedAt("I3", 3000), parsedAt("I3", 3000), parsedAt("I3", 3000),
                                   parsedAt("I3", 3000), parsedAt("I3", 3000)};

    // P2 is parsed as usual and only leaves the flush pending. I3 then triggers it: end of stream,
    // PARAMS with timestamp 3000 instead of 1000, and I3 five times, nine parser calls in all.
    QTest::newRow("mark on a predicted frame waits for the next intra frame")
        << QList<VideoPacket *>{dataPacket("PARAMS", TimedIntra | PacketFlag::ParameterSets, 1000),
                                dataPacket("P2", Timed | PacketFlag::Predicted | PacketFlag::FlushDrain, 2000),
                                dataPacket("I3", TimedIntra, 3000)}
        << (QStringList{params, parsedAt("P2", 2000), endOfStream, parsedAt("PARAMS", 3000)} + fiveTimes)
        << 1 << 1;
    QTest::newRow("intra frame with the mark itself")
        << QList<VideoPacket *>{dataPacket("PARAMS", TimedIntra | PacketFlag::ParameterSets, 1000),
                                dataPacket("I3", TimedIntra | PacketFlag::FlushRepeat, 3000)}
        << (QStringList{params, endOfStream, parsedAt("PARAMS", 3000)} + fiveTimes) << 1 << 1;
    // Only the latest set is kept, so NEWSET is replayed and PARAMS is not.
    QTest::newRow("a newer parameter-set packet replaces the saved one")
        << QList<VideoPacket *>{dataPacket("PARAMS", TimedIntra | PacketFlag::ParameterSets, 1000),
                                dataPacket("NEWSET", TimedIntra | PacketFlag::ParameterSets, 1500),
                                dataPacket("I3", TimedIntra | PacketFlag::FlushDrain, 3000)}
        << (QStringList{params, parsedAt("NEWSET", 1500), endOfStream, parsedAt("NEWSET", 3000)}
            + fiveTimes)
        << 1 << 1;
    QTest::newRow("without saved parameter sets only the frame is repeated")
        << QList<VideoPacket *>{dataPacket("I3", TimedIntra | PacketFlag::FlushDrain, 3000)}
        << (QStringList{endOfStream} + fiveTimes) << 1 << 0;
    // I3 lacks the HasTimestamp flag, so neither its stored 3000 nor the set's own 1000 is used;
    // all six calls after the end of stream carry 0 and no timestamp flag.
    QTest::newRow("replayed sets take the flush frame's missing timestamp")
        << QList<VideoPacket *>{dataPacket("PARAMS", TimedIntra | PacketFlag::ParameterSets, 1000),
                                dataPacket("I3", PacketFlag::Intra | PacketFlag::FlushDrain, 3000)}
        << QStringList{params, endOfStream, "flags=0 size=6 timestamp=0 payload=PARAMS",
                       "flags=0 size=2 timestamp=0 payload=I3", "flags=0 size=2 timestamp=0 payload=I3",
                       "flags=0 size=2 timestamp=0 payload=I3", "flags=0 size=2 timestamp=0 payload=I3",
                       "flags=0 size=2 timestamp=0 payload=I3"}
        << 1 << 1;
    QTest::newRow("no mark, no flush")
        << QList<VideoPacket *>{dataPacket("PARAMS", TimedIntra | PacketFlag::ParameterSets, 1000),
                                dataPacket("I3", TimedIntra, 3000)}
        << QStringList{params, parsedAt("I3", 3000)} << 0 << 0;
}

void TstViewerNvdec::flushReplay()
{
    QFETCH(QList<VideoPacket *>, packets);
    QFETCH(QStringList, parsed);
    QFETCH(int, flushes);
    QFETCH(int, replays);

    LogCapture log;
    Pipeline pipeline(m_context, m_converter.get());
    // The format packet goes first so that the rows need not repeat it.
    QVERIFY(pipeline.run(QList<VideoPacket *>{formatPacket(6, 2, 64, 32)} + packets));

    QStringList calls = linesOf(m_fakes.nvcuvidLog(), "cuvidParseVideoData ");
    calls.replaceInStrings("cuvidParseVideoData ", "");
    QCOMPARE(calls, parsed);
    QCOMPARE(log.count("flush cuda decoder"), flushes);
    // The saved packet is replayed as a whole under the VPS message, so the SPS and PPS messages
    // must not appear.
    QCOMPARE(log.count("sending saved VPS"), replays);
    QCOMPARE(log.count("sending saved SPS"), 0);
    QCOMPARE(log.count("sending saved PPS"), 0);
    pipeline.takeAll();
}

void TstViewerNvdec::parseFailuresAreNotFatal()
{
    LogCapture log;
    Pipeline pipeline(m_context, m_converter.get());
    // The -1 makes every parser call fail, not just one.
    m_fakes.nvcuvidSetFailure("cuvidParseVideoData", CUDA_ERROR_INVALID_VALUE, 0, -1);
    QVERIFY(pipeline.run({formatPacket(5, 2, 64, 32),
                          dataPacket("PARAMS", TimedIntra | PacketFlag::ParameterSets, 1000),
                          dataPacket("I2", TimedIntra | PacketFlag::FlushDrain, 2000)}));
    // The packet itself, the replayed set (its line has a prefix of its own) and five repetitions.
    QCOMPARE(log.count("cuvidParseVideoData() error (1) : CUDA_ERROR_INVALID_VALUE"), 1 + 1 + 5);
    // The end-of-stream call words its error differently and is not among the seven above;
    // together they make the eight calls counted below. The decoder goes through the whole flush
    // sequence despite the errors.
    QCOMPARE(log.count("cuvidParseVideoData() error on flush (1) : "), 1);
    QCOMPARE(log.count("VPS cuvidParseVideoData() error (1) : "), 1);
    QCOMPARE(m_fakes.nvcuvidCalls("cuvidParseVideoData"), 8);
    // A parse error sets no failure time, so it does not hold back later packets as a failed
    // creation does.
    QCOMPARE(pipeline.decoder.lastFailureTime(), int64_t(0));
}

// Follows pictures all the way from packet to host pixels, checking order, sizes, driver calls,
// memory and the colour matrix.
void TstViewerNvdec::framesEndToEnd()
{
    // The stream reports 64x32 coded and 60x30 for display, so a mix-up of the two sizes would
    // show.
    m_fakes.setSequence(64, 32, 0, 0, 60, 30);
    LogCapture log;
    Pipeline pipeline(m_context, m_converter.get());
    QVERIFY(pipeline.run({formatPacket(5, 2, 64, 32), dataPacket("I1", TimedIntra, 1000),
                          dataPacket("N", PacketFlag::Predicted), dataPacket("P2", Timed, 2000),
                          dataPacket("P3", Timed, 3000)}));

    const auto frames = pipeline.takeAll();
    QCOMPARE(frames.size(), size_t(3));
    const int64_t timestamps[] = {1000, 2000, 3000};
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto *frame = dynamic_cast<const CudaDecodedFrame *>(frames[i].get());
        QVERIFY(frame);
        QCOMPARE(frame->timestamp(), timestamps[i]);
        QCOMPARE(frame->width(), 64);
        QCOMPARE(frame->height(), 32);
        QCOMPARE(frame->displayWidth(), 60);
        QCOMPARE(frame->displayHeight(), 30);
        // The memory covers the full coded picture at four bytes per pixel, 8192 bytes, not just
        // the display area.
        QCOMPARE(frame->size(), 64 * 32 * 4);
        const auto *pixels = reinterpret_cast<const unsigned int *>(frame->pixels());
        // First, second and last rows and columns are enough to reveal a wrong pitch or start
        // offset.
        for (int y : {0, 1, 31}) {
            for (int x : {0, 1, 63}) {
                // The fake driver's luma grows by 1 per column and 2 per row. At x=63, y=31 that
                // is 63 + 62 = 125, so the pixel must be 0xff7d7d7d.
                const unsigned int grey = unsigned(x + 2 * y) & 0xff;
                QCOMPARE(pixels[y * 64 + x], 0xff000000u | grey * 0x010101u);
            }
        }
    }
    // The parser may use every decoder surface; a picture without a timestamp is never shown.
    QCOMPARE(linesOf(m_fakes.nvcuvidLog(), "sequence "), QStringList("sequence result=20"));
    QCOMPARE(m_fakes.nvcuvidCalls("cuvidDecodePicture"), 4);
    // All four pictures are decoded, since later ones may refer to them, but the one without a
    // timestamp is not even mapped.
    QCOMPARE(linesOf(m_fakes.nvcuvidLog(), "cuvidMapVideoFrame64 ").size(), 3);
    // The ctx=0 shows that no context is current during mapping, unlike the memory allocation
    // below, which runs in the viewer's context.
    QCOMPARE(linesOf(m_fakes.nvcuvidLog(), "cuvidMapVideoFrame64 ")[0],
             "cuvidMapVideoFrame64 index=0 progressive=1 second=1 top=0 unpaired=0 stream=1 ctx=0");
    QCOMPARE(linesOf(m_fakes.nvcuvidLog(), "cuvidUnmapVideoFrame64 ").size(), 3);
    QCOMPARE(linesOf(m_fakes.cudaLog(), "cuMemAlloc_v2 "),
             QStringList(3, QString("cuMemAlloc_v2 bytes=8192 ctx=%1").arg(m_contextId)));
    QCOMPARE(m_converter->colours, std::vector<bool>({true, true, true}));
    QCOMPARE(m_converter->withStream, 3);
    // The matrix is uploaded for the first picture only and serves the following ones until the
    // colour space changes.
    QCOMPARE(m_converter->uploads.size(), size_t(1));
    QCOMPARE(m_converter->uploads[0][0], 1.0f);
    QCOMPARE(m_converter->uploads[0][2], 1.5748f);

    // Frames dropped on this thread, where no context is current, free their memory in their own
    // context: cleanup() finds every block released.
    QCOMPARE(m_fakes.liveAllocations(), m_baselineAllocations + 3);
    QCOMPARE(m_fakes.currentContextId(), 0);
}

void TstViewerNvdec::fullOrDisabledQueueSkipsMapping_data()
{
    QTest::addColumn<bool>("disabled");
    QTest::newRow("full") << false;
    QTest::newRow("disabled") << true;
}

// A picture that could not be queued must cost no mapping, memory or conversion. It is still
// decoded, because later pictures may depend on it.
void TstViewerNvdec::fullOrDisabledQueueSkipsMapping()
{
    QFETCH(bool, disabled);
    Pipeline pipeline(m_context, m_converter.get(), 2);
    if (disabled) {
        pipeline.decodedVideo.SetEnabled(false);
    } else {
        for (int i = 0; i < 2; ++i) {
            // Enqueue takes a reference to a unique_ptr of the base class, so the variable is
            // declared with that type.
            std::unique_ptr<DecodedVideoFrame> other = std::make_unique<OtherFrame>();
            QVERIFY(pipeline.decodedVideo.Enqueue(other));
        }
    }
    QVERIFY(pipeline.run({formatPacket(5, 2, 64, 32), dataPacket("I1", TimedIntra, 1000),
                          dataPacket("P2", Timed, 2000)}));
    QCOMPARE(m_fakes.nvcuvidCalls("cuvidDecodePicture"), 2);
    QCOMPARE(m_fakes.nvcuvidCalls("cuvidMapVideoFrame64"), 0);
    QCOMPARE(m_fakes.cudaCalls("cuMemAlloc_v2"), 0);
    // The two filler frames must still be there: the decoder does not push out older pictures to
    // make room.
    QCOMPARE(pipeline.decodedVideo.Count(), uint64_t(disabled ? 0 : 2));
    QCOMPARE(pipeline.decoder.lastFailureTime(), int64_t(0));
}

// The rows follow the order of the steps, which explains the counts: a failed decode maps nothing,
// a failed map has nothing to unmap, and a failed allocation must unmap the picture it already
// holds.
void TstViewerNvdec::pictureFailures_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<bool>("failureSet");
    QTest::addColumn<int>("maps");
    QTest::addColumn<int>("unmaps");
    QTest::addColumn<int>("frames");

    QTest::newRow("decode") << "nvcuvid" << "cuvidDecodePicture" << 1
                            << "cuvidDecodePicture() error (1) : CUDA_ERROR_INVALID_VALUE" << true << 0
                            << 0 << 0;
    QTest::newRow("map") << "nvcuvid" << "cuvidMapVideoFrame64" << 205 << "cuvid map frame error : 205"
                         << true << 1 << 0 << 0;
    QTest::newRow("allocation") << "cuda" << "cuMemAlloc_v2" << 2
                                << "cuMemAlloc() (2) : CUDA_ERROR_OUT_OF_MEMORY" << true << 1 << 1 << 0;
    // A failed conversion is only logged: the frame is still queued and no failure time is set,
    // unlike in the other rows. The entry name is unused here.
    QTest::newRow("conversion") << "converter" << QString() << 98
                                << "cudaLaunchNV12toARGB error (98) : stand-in error 98" << false << 1
                                << 1 << 1;
}

void TstViewerNvdec::pictureFailures()
{
    QFETCH(QString, library);
    QFETCH(QString, entry);
    QFETCH(int, result);
    QFETCH(QString, logged);
    QFETCH(bool, failureSet);
    QFETCH(int, maps);
    QFETCH(int, unmaps);
    QFETCH(int, frames);

    // The library column decides where the error is planted; the converter gets its code directly
    // because it is no driver entry.
    if (library == "nvcuvid")
        m_fakes.nvcuvidSetFailure(entry.toUtf8().constData(), result, 0, 1);
    else if (library == "cuda")
        m_fakes.cudaSetFailure(entry.toUtf8().constData(), result, 0, 1);
    else
        m_converter->result = result;
    LogCapture log;
    Pipeline pipeline(m_context, m_converter.get());
    QVERIFY(pipeline.run({formatPacket(5, 2, 64, 32), dataPacket("I1", TimedIntra, 1000)}));
    QCOMPARE(log.count(logged), 1);
    QCOMPARE(pipeline.decoder.lastFailureTime() != 0, failureSet);
    QCOMPARE(m_fakes.nvcuvidCalls("cuvidMapVideoFrame64"), maps);
    QCOMPARE(m_fakes.nvcuvidCalls("cuvidUnmapVideoFrame64"), unmaps);
    QCOMPARE(pipeline.takeAll().size(), size_t(frames));
}

void TstViewerNvdec::runtimeConversionFailure()
{
    // Without a GPU the CUDA runtime refuses the launch; the picture is queued all the same.
    LogCapture log;
    // A null converter makes the decoder fall back to its own conversion through the CUDA runtime.
    Pipeline pipeline(m_context, nullptr);
    QVERIFY(pipeline.run({formatPacket(5, 2, 64, 32), dataPacket("I1", TimedIntra, 1000)}));
    QCOMPARE(log.count("cudaLaunchNV12toARGB error ("), 1);
    // value(0) yields an empty string if no line matches, so the check below fails cleanly instead
    // of reading past the list.
    const QString line = log.lines().filter("cudaLaunchNV12toARGB error (").value(0);
    // The code depends on the machine, so any number will do, but some error text must follow it.
    QVERIFY2(QRegularExpression("cudaLaunchNV12toARGB error \\(\\d+\\) : \\S").match(line).hasMatch(),
             qPrintable(line));
    QCOMPARE(pipeline.decoder.lastFailureTime(), int64_t(0));
    QCOMPARE(pipeline.takeAll().size(), size_t(1));
}

// The colour spaces form a cycle of three, so three changes lead back to the start and four equal
// one. B&W keeps the ITU601 matrix with its 1.1644 and differs only in the colour flag.
void TstViewerNvdec::colorSpaceCycle_data()
{
    QTest::addColumn<int>("changes");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<float>("gain");
    QTest::newRow("new decoder") << 0 << "     colorspace = ITU709 (HD)" << true << 1.0f;
    QTest::newRow("one change") << 1 << "     colorspace = ITU601 (SD)" << true << 1.1644f;
    QTest::newRow("two changes") << 2 << "     colorspace = B&W" << false << 1.1644f;
    QTest::newRow("three changes") << 3 << "     colorspace = ITU709 (HD)" << true << 1.0f;
    QTest::newRow("four changes") << 4 << "     colorspace = ITU601 (SD)" << true << 1.1644f;
}

// The changes are made between two runs, so the first picture shows the initial state and the next
// two the new one. That the setting survives the end of the thread is part of the test.
void TstViewerNvdec::colorSpaceCycle()
{
    QFETCH(int, changes);
    QFETCH(QString, line);
    QFETCH(bool, colour);
    QFETCH(float, gain);

    Pipeline pipeline(m_context, m_converter.get());
    QVERIFY(pipeline.run({formatPacket(5, 2, 64, 32), dataPacket("I1", TimedIntra, 1000)}));
    for (int i = 0; i < changes; ++i)
        pipeline.decoder.changeColorSpace();
    QCOMPARE(lastLine(pipeline.decoder.statusText()), line);
    QVERIFY(pipeline.run({dataPacket("P2", Timed, 2000), dataPacket("P3", Timed, 3000)}));
    QCOMPARE(m_converter->colours, std::vector<bool>({true, colour, colour}));
    // The matrix is uploaded once at the start and once more after a change.
    QCOMPARE(m_converter->uploads.size(), size_t(changes ? 2 : 1));
    QCOMPARE(m_converter->uploads.back()[0], gain);
    pipeline.takeAll();
}

// The codec line appears only while the thread runs. The surface counts start at 0, are filled in
// when the decoder is created and stay after it has stopped: 20 for H265 at 3840x2160.
void TstViewerNvdec::statusLines()
{
    Pipeline pipeline(m_context, m_converter.get());
    QCOMPARE(QString::fromStdString(pipeline.decoder.statusText()),
             "CudaVideoDecoder: stopped\n     decode_surfaces=0 output_surfaces=0\n"
             "     max_display_delay=0\n     colorspace = ITU709 (HD)");
    QVERIFY(pipeline.run({formatPacket(6, 2, 3840, 2160), dataPacket("I1", TimedIntra, 1000)}));
    QCOMPARE(QString::fromStdString(pipeline.decoder.statusText()),
             "CudaVideoDecoder: stopped\n     decode_surfaces=20 output_surfaces=1\n"
             "     max_display_delay=0\n     colorspace = ITU709 (HD)");

    // The empty but enabled queue keeps the thread alive, which leaves time to read the running
    // status.
    pipeline.decoder.Start();
    QVERIFY(QTest::qWaitFor([&] { return pipeline.decoder.isRunning(); }, 1000));
    QCOMPARE(QString::fromStdString(pipeline.decoder.statusText()),
             "CudaVideoDecoder: running\n     codec=H265 coded_size=3840x2160 display_size=3840x2160"
             "\n     decode_surfaces=20 output_surfaces=1\n     max_display_delay=0"
             "\n     colorspace = ITU709 (HD)");
    // With no packets to add, this only ends the waiting thread.
    QVERIFY(pipeline.run({}));
    pipeline.takeAll();
}

OM_TEST_MAIN(TstViewerNvdec)
#include "tst_viewernvdec.moc"
