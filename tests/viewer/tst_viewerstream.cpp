/*
 * Tests a media client from its packet parser up to live HTTP and WebSocket connections. The
 * parser tests pass hand-built packets straight to the decoder on the test's own thread, then
 * drain the packet queues and read the recorded callbacks and log lines. The carrier tests start a
 * source against a local server and poll with the QTRY macros until the expected state shows.
 * Functions ending in _data supply the rows that Qt Test runs through the function of the same
 * name. The queues are declared before the source that is given their addresses, so they outlive
 * it.
 */
#include "dataqueue.h"
#include "httpmediaserver.h"
#include "logcapture.h"
#include "localserver/mediapacketwriter.h"
#include "omtest.h"
#include "ormelianvideosource.h"
#include "retrygate.h"
#include "sourcerecorder.h"
#include "testclock.h"
#include "fakecertificate.h"
#include "wsmediaserver.h"
#include "wsormelianvideosource.h"
#include "wsormelianvideosourcethread.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <vector>

namespace W = MediaPacketWriter;

namespace {

// Feeds single packets to the parser the way the WebSocket carrier does.
class ParsingSource : public OrmelianVideoSource
{
public:
    using OrmelianVideoSource::OrmelianVideoSource;
    // Sets the running flag without Start, so packets can be decoded on the test's own thread with
    // no connection opened. Without this call DecodePacket leaves the queues and callbacks
    // untouched, which nothingWhileStopped relies on.
    void markRunning() { m_running = true; }

    // Shows the parser the first window bytes and returns its verdict: 0 when there are too few
    // bytes to tell, -1 when the framing is lost, otherwise the whole packet length including the
    // 5 bytes of type and length. The window may be smaller than the array, to act out a partial
    // arrival, but it must not be larger, or the parser could read past the end.
    int64_t lengthOf(const QByteArray &bytes, qsizetype window)
    {
        setWindow(0, uint64_t(window));
        return GetPacketLength(reinterpret_cast<const uint8_t *>(bytes.constData()));
    }

    // Decodes the first packet in bytes; whatever follows it is ignored.
    void feed(const QByteArray &bytes)
    {
        setWindow(0, uint64_t(bytes.size()));
        const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
        const int64_t length = GetPacketLength(data);
        // GetPacketLength can announce a length before the body has arrived, so the size must be
        // checked here. A packet cut by one byte is skipped, and so are the verdicts 0 and -1.
        if (length > 0 && length <= bytes.size())
            DecodePacket(data);
    }
};

// Holds the two queues a source writes to and lets a test empty them. It must stay alive for as
// long as a source uses the queues.
struct Pipeline
{
    VideoPacketQueue video{64};
    AudioPacketQueue audio{64};

    // Dequeues until the queue hands back null, so the result keeps the order of arrival and the
    // queue is left empty. Calling it between two steps confines the next count to what came
    // after.
    std::vector<std::unique_ptr<VideoPacket>> takeVideo()
    {
        std::vector<std::unique_ptr<VideoPacket>> out;
        while (auto p = video.TryDequeue())
            out.push_back(std::move(p));
        return out;
    }
    std::vector<std::unique_ptr<AudioPacket>> takeAudio()
    {
        std::vector<std::unique_ptr<AudioPacket>> out;
        while (auto p = audio.TryDequeue())
            out.push_back(std::move(p));
        return out;
    }
};

// Copies by explicit size, so zero bytes inside the payload survive and the result stays valid
// after the packet is gone.
QByteArray payloadOf(const VideoPacket &p)
{
    return QByteArray(reinterpret_cast<const char *>(p.data), qsizetype(p.size));
}

// Joins the units, each behind a four-byte start code, which is the form the source is expected to
// give its parameter sets.
QByteArray annexB(const QList<QByteArray> &units)
{
    QByteArray out;
    // The explicit 4 is needed: built from the literal alone, the array would end at the first
    // zero byte and be empty.
    for (const QByteArray &u : units)
        out += QByteArray("\0\0\0\1", 4) + u;
    return out;
}

// Builds a packet from a type byte, a four-byte length and the given rest. The length is written
// as told and not compared with the rest, so a test can announce more or fewer bytes than it
// sends.
QByteArray rawPacket(char type, quint32 length, const QByteArray &rest)
{
    QByteArray bytes(1, type);
    // The length goes out with its highest byte first; 9 MiB, or 0x00900000, becomes 00 90 00 00.
    bytes.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    return bytes + rest;
}

// A gate that records what the source asks of it.
class RecordingGate : public RetryGate
{
public:
    explicit RecordingGate(int64_t pause) : m_pause(pause) {}
    // Notes the failure count it is given and answers with the fixed pause. The method is const in
    // the interface, which is why the list and its mutex are mutable.
    int64_t pauseMicros(int failures) const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_asked.push_back(failures);
        return m_pause;
    }
    bool isHeld() const override { return m_held; }
    void setHeld(bool held) { m_held = held; }
    // Returns a copy taken under the lock, because the source's thread may append while the test
    // is reading. Two calls in a row can therefore differ in size while the source runs.
    std::vector<int> asked() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked;
    }

private:
    // In microseconds: 20000 makes a pause of 20 ms, and 60 * 1000000 makes one of a minute.
    const int64_t m_pause;
    // Atomic because the test flips it while the source is running and asks for it from its own
    // thread.
    std::atomic<bool> m_held{false};
    mutable std::mutex m_mutex;
    mutable std::vector<int> m_asked;
};

// Puts the slash before the path itself, so the path is given without one.
QString url(quint16 port, const QString &path = "live/3")
{
    return QString("http://127.0.0.1:%1/%2").arg(port).arg(path);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, once for each data row where a
// _data slot exists. The class sits in a .cpp file and has Q_OBJECT, so the generated .moc file
// has to be included at the end.
class TestViewerStream : public QObject
{
    Q_OBJECT

private slots:
    void packetLength_data();
    void packetLength();
    void videoHeader_data();
    void videoHeader();
    void videoFrameFlags();
    void streamParameters_data();
    void streamParameters();
    void audioHeader_data();
    void audioHeader();
    void audioFrame();
    void jpegImages();
    void unreadableJpegKeepsTheFormat_data();
    void unreadableJpegKeepsTheFormat();
    void callbacksAndControlTexts();
    void shortPacketsAreDropped_data();
    void shortPacketsAreDropped();
    void nothingWhileStopped();
    void emptyUrlStartsNothing();

    void urlCheck_data();
    void urlCheck();
    void requestText_data();
    void requestText();
    void httpStreamsPackets();
    void httpSplitHeaderAndPackets();
    void httpErrorStatusDelaysRetry();
    void httpInvalidAnswers_data();
    void httpInvalidAnswers();
    void httpSilenceTimeout_data();
    void httpSilenceTimeout();
    void httpStopsQuickly();
    void httpIpv6Literal();
    void httpUnreachable();
    void httpRetryGateCountsFailures();
    void httpRetryGateHolds();

    void wsNonceAndCreated();
    void wsHandshake_data();
    void wsHandshake();
    void wsOnePacketPerMessage();
    void wsReconnectsAfterServerClose();
    void wsMessageBound();
    void wsStartAgainReconnects();
    void wsStopAndDestroyWhileStreaming();
    void wssCertificates_data();
    void wssCertificates();
};

// The rows pair a window size with the verdict expected for it, mostly at the exact byte where the
// verdict changes.
void TestViewerStream::packetLength_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("window");
    QTest::addColumn<qint64>("expected");

    const QByteArray frame = W::videoFrame('H', 'I', 1, QByteArray(20, 'x'));
    // Five bytes hold the type and the length, but an H packet also needs its subtype byte before
    // it can be judged. One byte more and the full length is known, although the body is not
    // inside the window yet.
    QTest::newRow("H, 5 bytes") << frame << 5 << qint64(0);
    QTest::newRow("H, 6 bytes") << frame << 6 << qint64(frame.size());
    QTest::newRow("H, bad subtype") << rawPacket('H', 3, "Zab") << 8 << qint64(-1);
    QTest::newRow("A, bad subtype") << rawPacket('A', 3, "Hab") << 8 << qint64(-1);
    // The fixed part is 14 bytes, the 5 of type and length and 9 more. With the one-byte text the
    // packet is 15 long, which the next row expects as soon as 14 bytes are visible.
    QTest::newRow("D needs 14") << W::metadata('D', 1, 2, "x") << 13 << qint64(0);
    QTest::newRow("D") << W::metadata('D', 1, 2, "x") << 14 << qint64(15);
    QTest::newRow("I needs 9") << W::icon("abc") << 8 << qint64(0);
    // The announced 99 is ignored for this type, so the packet after it is looked for 5 bytes on.
    QTest::newRow("Q is always 5") << rawPacket('Q', 99, "") << 5 << qint64(5);
    QTest::newRow("J of length 0") << rawPacket('J', 0, "") << 5 << qint64(5);
    // 5 bytes of type and length plus the announced 3 make 8, given although the window ends
    // before the body.
    QTest::newRow("O") << rawPacket('O', 3, "abc") << 5 << qint64(8);
    QTest::newRow("unknown type") << rawPacket('Z', 3, "abc") << 8 << qint64(-1);
    QTest::newRow("empty window") << QByteArray("H") << 0 << qint64(0);
    // 4294967295 + 5 is 4294967300, which would wrap to 4 in 32 bits and pass for a tiny packet.
    // The sum has to be made in 64 bits.
    QTest::newRow("length near 4 GiB does not wrap")
        << rawPacket('O', 0xFFFFFFFF, "") << 5 << qint64(0xFFFFFFFFLL + 5);
}

// Asks for the length only, without decoding, so the source need not be marked as running.
void TestViewerStream::packetLength()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, window);
    QFETCH(qint64, expected);
    Pipeline pipeline;
    ParsingSource source(&pipeline.video, &pipeline.audio);
    LogCapture capture;
    QCOMPARE(qint64(source.lengthOf(bytes, window)), expected);
    // A lost framing must also leave exactly one line in the log; the verdict 0 is the normal wait
    // for more bytes.
    if (expected < 0)
        QVERIFY(capture.count("(lost sync ?) mReadBufWritePos=") == 1);
}

// The rows tell the coded size from the visible one: the coded size is rounded up to a multiple of
// 16, while right and bottom keep the size from the header.
void TestViewerStream::videoHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("codec");
    QTest::addColumn<QList<int>>("sizes"); // coded w, coded h, right, bottom, fps
    QTest::addColumn<QString>("logLine");

    // Written out by hand so that the byte layout is checked without the packet writer: type 48,
    // length 0D for 13 bytes, subtype 48, then 780, 438 and 19 in hex for 1920, 1080 and 25. The
    // height 1080 is not a multiple of 16 and is coded as 1088.
    QTest::newRow("H.264 1080p") << QByteArray::fromHex("480000000D48000007800000043800000019")
                                 << int(VideoCodec::H264) << QList<int>{1920, 1088, 1920, 1080, 25}
                                 << "header: video codec=H264 width=1920 height=1080";
    // 1917 rounds up to 1920 in the coded width, but the log line and the visible size keep 1917.
    QTest::newRow("odd width") << W::videoHeader('5', 1917, 1080, 30) << int(VideoCodec::H265)
                               << QList<int>{1920, 1088, 1917, 1080, 30}
                               << "header: video codec=H265 width=1917 height=1080";
    QTest::newRow("MPEG-4") << W::videoHeader('M', 704, 576, 12) << int(VideoCodec::MPEG4)
                            << QList<int>{704, 576, 704, 576, 12}
                            << "header: video codec=MPEG4 width=704 height=576";
}

// One header must give one Format packet with no payload and no flags, and must also update the
// format and picture size that the source itself reports.
void TestViewerStream::videoHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, codec);
    QFETCH(QList<int>, sizes);
    QFETCH(QString, logLine);

    Pipeline pipeline;
    ParsingSource source(&pipeline.video, &pipeline.audio);
    source.markRunning();
    LogCapture capture;
    source.feed(bytes);
    auto packets = pipeline.takeVideo();
    QCOMPARE(int(packets.size()), 1);
    const VideoPacket &p = *packets[0];
    QCOMPARE(p.type, int32_t(PacketType::Format));
    QCOMPARE(p.size, uint64_t(0));
    QCOMPARE(p.flags, 0u);
    QCOMPARE(p.format.codec, codec);
    QCOMPARE(p.format.chroma, int32_t(VideoChroma::YUV420));
    // The fields are gathered in the order of the sizes column, so one comparison covers five of
    // them and a failure points at the differing index.
    QCOMPARE(QList<int>({p.format.codedWidth, p.format.codedHeight, p.format.right,
                         p.format.bottom, p.format.frameRateNum}),
             sizes);
    QCOMPARE(p.format.frameRateDen, 1);
    QCOMPARE(p.format.left + p.format.top, 0);
    QCOMPARE(source.videoFormat().codedWidth, sizes[0]);
    int w = 0, h = 0;
    // pictureSize gives the visible size, taken from right and bottom, and not the coded one.
    source.pictureSize(w, h);
    QCOMPARE(w, sizes[2]);
    QCOMPARE(h, sizes[3]);
    QCOMPARE(capture.count(logLine), 1);
}

// Follows the flag bits through a short run of frames. A flush text queues no packet of its own;
// it marks the next frame instead.
void TestViewerStream::videoFrameFlags()
{
    Pipeline pipeline;
    ParsingSource source(&pipeline.video, &pipeline.audio);
    source.markRunning();
    source.feed(W::videoFrame('H', 'I', 1500000, "key"));
    source.feed(W::videoFrame('H', 'P', 1540000, "pred"));
    source.feed(W::videoFrame('H', 'O', 1580000, "other"));
    source.feed(W::control("flush"));
    source.feed(W::videoFrame('H', 'I', 1620000, "k2"));
    source.feed(W::videoFrame('H', 'I', 1660000, "k3"));
    // Five packets are expected below, so this one must leave nothing in the queue.
    source.feed(rawPacket('H', 1, "I")); // the subtype alone: ignored without a message

    auto packets = pipeline.takeVideo();
    QCOMPARE(int(packets.size()), 5);
    QCOMPARE(packets[0]->timestamp, int64_t(1500000));
    QCOMPARE(payloadOf(*packets[0]), QByteArray("key"));
    const QList<uint32_t> flags{0x11, 0x05, 0x01, 0x13, 0x11};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(packets[i]->type, int32_t(PacketType::Data));
        QCOMPARE(packets[i]->flags, flags[i]);
    }
}

// Parameter sets arrive as text, and its form depends on the codec: base64 fields parted by commas
// for H.264 (two) and H.265 (three), hex digits for MPEG-4. The produced column says whether a
// packet comes out at all, which is a separate matter from its payload being empty.
void TestViewerStream::streamParameters_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("produced");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray sps = QByteArray::fromHex("6742c01e95a0280f64");
    const QByteArray pps = QByteArray::fromHex("68ce3c80");
    const QByteArray vps = QByteArray::fromHex("40010c01ffff");
    const QByteArray h264 = W::videoHeader('H', 320, 240, 25);
    const QByteArray h265 = W::videoHeader('5', 320, 240, 25);
    const QByteArray mpeg4 = W::videoHeader('M', 320, 240, 25);

    QTest::newRow("H.264") << h264 << sps.toBase64() + "," + pps.toBase64() << true << annexB({sps, pps});
    // The third field is ignored, so the result is the same as for two.
    QTest::newRow("H.264, further comma ends the second half")
        << h264 << sps.toBase64() + "," + pps.toBase64() + ",AAAA" << true << annexB({sps, pps});
    // The size 5 keeps the zero byte and the four characters after it in the array. The source has
    // to stop at the zero byte, or the second field would decode to something longer.
    QTest::newRow("H.264, NUL ends the text")
        << h264 << sps.toBase64() + "," + pps.toBase64() + QByteArray("\0QUJD", 5) << true
        << annexB({sps, pps});
    // With one field too few nothing is queued, and the same holds for H.265 with two fields
    // instead of three.
    QTest::newRow("H.264 without comma") << h264 << sps.toBase64() << false << QByteArray();
    QTest::newRow("H.265") << h265 << vps.toBase64() + "," + sps.toBase64() + "," + pps.toBase64()
                           << true << annexB({vps, sps, pps});
    QTest::newRow("H.265 with one comma") << h265 << vps.toBase64() + "," + sps.toBase64() << false
                                          << QByteArray();
    // Nine digits leave a half byte at the end, which becomes the high half of a last byte: F
    // turns into F0.
    QTest::newRow("MPEG-4 hex, odd end") << mpeg4 << QByteArray("000001B0F") << true
                                         << QByteArray::fromHex("000001B0F0");
    // A character that is no hex digit still yields a packet, but one with an empty payload; the
    // 00 read before it is not kept.
    QTest::newRow("MPEG-4 bad digit") << mpeg4 << QByteArray("00G1") << true << QByteArray();
    // Without a video header before it the source does not know how to read the text, so nothing
    // is queued.
    QTest::newRow("no format yet") << QByteArray() << sps.toBase64() + "," + pps.toBase64() << false
                                   << QByteArray();
}

void TestViewerStream::streamParameters()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, text);
    QFETCH(bool, produced);
    QFETCH(QByteArray, expected);

    Pipeline pipeline;
    ParsingSource source(&pipeline.video, &pipeline.audio);
    source.markRunning();
    if (!header.isEmpty())
        source.feed(header);
    // Removes the Format packet that the header has queued, so the count below concerns the text
    // alone.
    pipeline.takeVideo();
    // The first byte of the header is the type letter of its codec, so the text is sent under the
    // same letter. A row without a header falls back to H.
    source.feed(W::streamParameters(header.isEmpty() ? 'H' : header[0], text));
    auto packets = pipeline.takeVideo();
    QCOMPARE(int(packets.size()), produced ? 1 : 0);
    if (!produced)
        return;
    QCOMPARE(packets[0]->type, int32_t(PacketType::Data));
    // The flags must be this one bit and nothing else: parameter sets carry no timestamp, and the
    // value 0 is not to be taken for one.
    QCOMPARE(packets[0]->flags, uint32_t(PacketFlag::ParameterSets));
    QCOMPARE(packets[0]->timestamp, int64_t(0));
    QCOMPARE(payloadOf(*packets[0]), expected);
}

// The test sends 2 channels and 16000 Hz in every header, so the rows show which codecs take these
// values over and which replace them.
void TestViewerStream::audioHeader_data()
{
    QTest::addColumn<char>("letter");
    QTest::addColumn<QList<int>>("format"); // codec, bitRate, sampleRate, channels, sampleFormat

    QTest::newRow("A-law") << 'd' << QList<int>{1, 0, 16000, 2, 0};
    QTest::newRow("mu-law") << 'e' << QList<int>{2, 0, 16000, 2, 0};
    // The G.726 rows expect 8000 Hz and one channel whatever the header says. Their bit rate comes
    // from the letter.
    QTest::newRow("G.726 16k") << 'f' << QList<int>{3, 16000, 8000, 1, 0};
    QTest::newRow("G.726 32k") << 'h' << QList<int>{5, 32000, 8000, 1, 0};
    QTest::newRow("G.726 40k") << 'i' << QList<int>{6, 40000, 8000, 1, 0};
    // AAC is the one row here with a sample format other than 0.
    QTest::newRow("AAC") << 'j' << QList<int>{7, 0, 16000, 2, 8};
    QTest::newRow("unsupported") << 'z' << QList<int>();
}

void TestViewerStream::audioHeader()
{
    QFETCH(char, letter);
    QFETCH(QList<int>, format);

    Pipeline pipeline;
    ParsingSource source(&pipeline.video, &pipeline.audio);
    source.markRunning();
    LogCapture capture;
    source.feed(W::audioHeader(letter, 2, 16000));
    auto packets = pipeline.takeAudio();
    // An empty list marks a letter the source does not know: no packet may be queued, and the log
    // names the letter once.
    if (format.isEmpty()) {
        QCOMPARE(int(packets.size()), 0);
        QCOMPARE(capture.count(QString("unsupported audio codec %1").arg(letter)), 1);
        return;
    }
    QCOMPARE(int(packets.size()), 1);
    const AudioFormat &f = packets[0]->format;
    QCOMPARE(packets[0]->type, int32_t(PacketType::Format));
    QCOMPARE(QList<int>({f.codec, f.bitRate, f.sampleRate, f.channels, f.sampleFormat}), format);
    // The log line lists channels before sample rate and bit rate, unlike the format list, hence
    // the order 0, 3, 2, 1.
    QCOMPARE(capture.count(QString("header: audio codec=%1 channels=%2 sample_rate=%3 bit_rate=%4")
                               .arg(format[0]).arg(format[3]).arg(format[2]).arg(format[1])),
             1);
}

void TestViewerStream::audioFrame()
{
    Pipeline pipeline;
    ParsingSource source(&pipeline.video, &pipeline.audio);
    source.markRunning();
    source.feed(W::audioFrame(2000001, "samples"));
    auto packets = pipeline.takeAudio();
    QCOMPARE(int(packets.size()), 1);
    QCOMPARE(packets[0]->type, int32_t(PacketType::Data));
    QCOMPARE(packets[0]->timestamp, int64_t(2000001));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(packets[0]->data), 7), QByteArray("samples"));
}

// JPEG packets come without a separate video header, so the source has to read the size from the
// image and queue the Format packet itself.
void TestViewerStream::jpegImages()
{
    // The expected timestamp is exactly this value, so images are stamped from the clock at the
    // time they are decoded.
    TestClock clock(5000000);
    Pipeline pipeline;
    ParsingSource source(&pipeline.video, &pipeline.audio);
    source.markRunning();
    QImage image(64, 48, QImage::Format_RGB32);
    // A really encoded image is needed here, since the source reads 64x48 out of its bytes.
    image.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");

    source.feed(W::jpeg(QByteArray("\xFF\xD8\xFF\xD9", 4))); // no size to read: dropped
    // The dropped image must not leave a half-set format behind.
    QCOMPARE(source.videoFormat().codec, int32_t(VideoCodec::None));
    source.feed(W::jpeg(jpeg));
    source.feed(W::control("flush"));
    source.feed(W::jpeg(jpeg));
    source.feed(rawPacket('J', 0, "")); // nothing
    auto packets = pipeline.takeVideo();
    // One Format packet and two images: the second image has the same size, so the format is not
    // announced again.
    QCOMPARE(int(packets.size()), 3);
    QCOMPARE(packets[0]->type, int32_t(PacketType::Format));
    QCOMPARE(packets[0]->flags, uint32_t(PacketFlag::HasTimestamp));
    QCOMPARE(packets[0]->timestamp, int64_t(5000000));
    QCOMPARE(packets[0]->format.codec, int32_t(VideoCodec::JPEG));
    QCOMPARE(packets[0]->format.codedWidth, 64);
    QCOMPARE(packets[0]->format.bottom, 48);
    QCOMPARE(packets[0]->format.frameRateNum, 25);
    // The first image has 0x15, and the one after the flush has 0x02 in addition, 0x17, the same
    // rule as for video frames.
    QCOMPARE(packets[1]->flags, 0x15u);
    QCOMPARE(payloadOf(*packets[1]), jpeg);
    QCOMPARE(packets[2]->flags, 0x17u);
}

void TestViewerStream::unreadableJpegKeepsTheFormat_data()
{
    QTest::addColumn<bool>("webSocket");
    QTest::addColumn<QByteArray>("image");
    QTest::newRow("http, no frame header") << false << QByteArray("\xFF\xD8\xFF\xD9", 4);
    QTest::newRow("http, not a JPEG") << false << QByteArray("garbage");
    QTest::newRow("websocket, no frame header") << true << QByteArray("\xFF\xD8\xFF\xD9", 4);
}

// An image whose size cannot be read in an H.264 stream is dropped; the H.264 frames after it
// still go to the H.264 decoder, whichever carrier brings them.
void TestViewerStream::unreadableJpegKeepsTheFormat()
{
    QFETCH(bool, webSocket);
    QFETCH(QByteArray, image);

    const QList<QByteArray> stream{W::videoHeader('H', 320, 240, 25), W::videoFrame('H', 'I', 1000000, "one"),
                                   W::jpeg(image), W::videoFrame('H', 'P', 1040000, "two")};
    Pipeline pipeline;
    LogCapture capture;
    HttpMediaServer httpServer;
    // The braces matter: with round brackets around QString() this line would declare a function
    // instead of an object.
    WsMediaServer wsServer{QString()};
    std::unique_ptr<OrmelianVideoSource> source;
    if (webSocket) {
        source = std::make_unique<WSOrmelianVideoSource>(&pipeline.video, &pipeline.audio);
        source->Start(QString("ws://127.0.0.1:%1/s").arg(wsServer.port()).toStdString());
        // Both ends must be ready before anything is sent. A message sent while the server has no
        // open client would reach nobody, and the count below would not be met.
        QTRY_COMPARE(wsServer.openClients(), 1);
        QTRY_COMPARE(source->connectionState(), int32_t(AudioVideoSource::Connected));
        wsServer.sendAll(stream);
    } else {
        // The HTTP server can be given its script in advance, because it answers once the source
        // has connected.
        httpServer.setScript({{HttpMediaServer::okHeader() + stream.join(), 0}}, false);
        source = std::make_unique<OrmelianVideoSource>(&pipeline.video, &pipeline.audio);
        source->Start(url(httpServer.port()).toStdString());
    }
    QTRY_COMPARE(pipeline.video.Count(), uint64_t(3));
    // Leaves time for a fourth packet to show up, such as a second Format packet, before the exact
    // count is checked.
    QTest::qWait(50);
    auto packets = pipeline.takeVideo();
    QCOMPARE(int(packets.size()), 3);
    QCOMPARE(packets[0]->type, int32_t(PacketType::Format));
    QCOMPARE(payloadOf(*packets[1]), QByteArray("one"));
    QCOMPARE(payloadOf(*packets[2]), QByteArray("two"));
    QCOMPARE(source->videoFormat().codec, int32_t(VideoCodec::H264));
    QCOMPARE(source->videoFormat().right, 320);
    // The size is logged as 0x0, meaning zero by zero, once for the single bad image.
    QCOMPARE(capture.count("ignoring jpeg image with invalid size 0x0"), 1);
    source->Stop();
}

// Covers the packets that reach the application through callbacks instead of the queues.
void TestViewerStream::callbacksAndControlTexts()
{
    Pipeline pipeline;
    ParsingSource source(&pipeline.video, &pipeline.audio);
    SourceRecorder recorder(source);
    source.markRunning();

    source.feed(W::metadata('X', 7, 8, "{\"a\":1}"));
    source.feed(W::icon("JPEGBYTES"));
    source.feed(W::icon(""));
    // The text is passed on as a status first, then the source reports its own connect, and the
    // next text follows after both. The expected list below fixes this order.
    source.feed(W::control("play stop now please"));
    source.feed(W::control("pfreq 1"));
    // The last two packets are accepted without any callback or queue entry.
    source.feed(rawPacket('O', 3, "abc"));
    source.feed(rawPacket('Q', 7, ""));

    QCOMPARE(recorder.metadata().size(), 1);
    QCOMPARE(recorder.metadata()[0].seconds, 7L);
    QCOMPARE(recorder.metadata()[0].micros, 8L);
    QCOMPARE(recorder.metadata()[0].kind, 'X');
    QCOMPARE(recorder.metadata()[0].text, QByteArray("{\"a\":1}"));
    // The extra round brackets keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(recorder.icons(), (QList<QByteArray>{"JPEGBYTES", QByteArray()}));
    QCOMPARE(recorder.statuses(), (QStringList{"play stop now please", "0 status 0 local_connect 0 0",
                                               "pfreq 1"}));
    QCOMPARE(source.connectionState(), int32_t(AudioVideoSource::Connected));
    auto packets = pipeline.takeVideo();
    QCOMPARE(int(packets.size()), 1);
    // The frame-less run of packets leaves a single entry in the video queue, which tells the
    // consumer to flush.
    QCOMPARE(packets[0]->type, int32_t(PacketType::Flush));
}

// Each row holds a packet that passes the framing check but cannot be decoded, with the log text
// expected for it.
void TestViewerStream::shortPacketsAreDropped_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    // Lengths shorter than the type's fixed fields; the bytes behind belong to the next packet.
    const QByteArray tail(20, '\x7f');
    // The tail makes the array longer than the announced packet, so feed lets it through. A
    // decoder that read the fixed fields without looking at the length would take them from the
    // tail.
    QTest::newRow("video, length 0") << rawPacket('H', 0, "I" + tail) << "unexpected length : 0";
    QTest::newRow("frame, length 5") << rawPacket('H', 5, "I" + tail) << "unexpected length : 5";
    // A format header needs 13 bytes after the length: the subtype and three four-byte numbers.
    // With 9 the frame rate is missing.
    QTest::newRow("format header, length 9") << rawPacket('5', 9, "H" + tail) << "unexpected length : 9";
    QTest::newRow("audio, length 0") << rawPacket('A', 0, "A" + tail) << "unexpected length : 0";
    QTest::newRow("audio frame, length 4") << rawPacket('A', 4, "A" + tail) << "unexpected length : 4";
    QTest::newRow("audio header, length 3") << rawPacket('A', 3, "S" + tail) << "unexpected length : 3";
    QTest::newRow("metadata, length 2") << rawPacket('D', 2, tail) << "unexpected length : 2";
    QTest::newRow("icon, length 3") << rawPacket('I', 3, tail) << "unexpected length : 3";
    QTest::newRow("control, length 0") << rawPacket('S', 0, tail) << "unexpected length : 0";
    QTest::newRow("zero width") << W::videoHeader('H', 0, 240, 25) << "invalid size 0x240";
    // 65536 times 65536 is 4294967296, which is 0 in 32 bits, so a size limit worked out in 32
    // bits would let this picture pass.
    QTest::newRow("huge picture") << W::videoHeader('H', 65536, 65536, 25) << "invalid size 65536x65536";
}

// A dropped packet must log its reason once and leave no trace in either queue or in any of the
// recorded callbacks.
void TestViewerStream::shortPacketsAreDropped()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);

    Pipeline pipeline;
    ParsingSource source(&pipeline.video, &pipeline.audio);
    SourceRecorder recorder(source);
    source.markRunning();
    LogCapture capture;
    source.feed(bytes);
    QCOMPARE(capture.count(message), 1);
    QCOMPARE(pipeline.video.Count() + pipeline.audio.Count(), uint64_t(0));
    QVERIFY(recorder.metadata().isEmpty());
    QVERIFY(recorder.icons().isEmpty());
    QVERIFY(recorder.statuses().isEmpty());
}

// Leaves out markRunning on purpose: the packets are well formed, so the missing flag is what
// keeps them from being decoded.
void TestViewerStream::nothingWhileStopped()
{
    Pipeline pipeline;
    ParsingSource source(&pipeline.video, &pipeline.audio);
    SourceRecorder recorder(source);
    source.feed(W::videoHeader('H', 320, 240, 25));
    source.feed(W::control("pfreq"));
    QCOMPARE(pipeline.video.Count(), uint64_t(0));
    QVERIFY(recorder.statuses().isEmpty());
}

void TestViewerStream::emptyUrlStartsNothing()
{
    Pipeline pipeline;
    OrmelianVideoSource source(&pipeline.video, &pipeline.audio);
    LogCapture capture;
    source.Start("http://127.0.0.1:1/live/3");
    // The source counts as running as soon as Start returns, whether or not a connection can be
    // made.
    QVERIFY(source.isRunning());
    // A viewer closing or cleared gives its source an empty URL.
    source.restart(std::string());
    QVERIFY(!source.isRunning());
    QCOMPARE(source.url(), std::string());
    // Gives a thread that might still be running the time to log a complaint about the URL.
    QTest::qWait(50);
    QCOMPARE(capture.count(QStringLiteral("invalid url")), 0);
    source.Stop();
}

// For valid URLs the parts are host, port and path. The path comes without its leading slash and
// with its query, and an IPv6 host comes without its brackets.
void TestViewerStream::urlCheck_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("parts");

    const int valid = int(OrmelianVideoSource::UrlCheck::Valid);
    const int invalidUrl = int(OrmelianVideoSource::UrlCheck::InvalidUrl);
    QTest::newRow("plain") << "http://server:8000/live/3" << valid << QStringList{"server", "8000", "live/3"};
    QTest::newRow("own scheme") << "ormelian://10.0.0.2:80/x?y=1" << valid << QStringList{"10.0.0.2", "80", "x?y=1"};
    // The search for a known scheme skips what stands before it, so the outer rtsp address is
    // passed over and the inner http address is used.
    QTest::newRow("text before the scheme") << "rtsp://cam?via=http://nvr:81/a" << valid
                                            << QStringList{"nvr", "81", "a"};
    QTest::newRow("hyphen in host") << "http://nvr-01.lan:8000/live" << valid
                                    << QStringList{"nvr-01.lan", "8000", "live"};
    QTest::newRow("IPv6 literal") << "http://[fd00::1:2]:8000/live" << valid
                                  << QStringList{"fd00::1:2", "8000", "live"};
    // There is no default port: a URL that leaves it out is refused, and so is one without a slash
    // after the port.
    QTest::newRow("no port") << "http://server/live" << invalidUrl << QStringList();
    QTest::newRow("no slash after port") << "http://server:80" << invalidUrl << QStringList();
    QTest::newRow("other scheme") << "rtsp://server:554/live" << int(OrmelianVideoSource::UrlCheck::InvalidProtocol)
                                  << QStringList();
}

void TestViewerStream::urlCheck()
{
    QFETCH(QString, url);
    QFETCH(int, result);
    QFETCH(QStringList, parts);
    std::string host, port, path;
    QCOMPARE(int(OrmelianVideoSource::parseUrl(url.toStdString(), host, port, path)), result);
    // What the out parameters hold after a refused URL is not checked.
    if (!parts.isEmpty())
        QCOMPARE((QStringList{QString::fromStdString(host), QString::fromStdString(port),
                              QString::fromStdString(path)}),
                 parts);
}

// The cookie is sent as a whole or not at all. The deciding point in these rows is whether it
// contains a PHPSESSID entry.
void TestViewerStream::requestText_data()
{
    QTest::addColumn<QString>("cookie");
    QTest::addColumn<QString>("cookieLine");

    QTest::newRow("no cookie") << "" << "";
    QTest::newRow("other cookie") << "lang=fr" << "";
    QTest::newRow("session among others") << "lang=fr; PHPSESSID=abc; x=1"
                                          << "Cookie: lang=fr; PHPSESSID=abc; x=1\r\n";
}

void TestViewerStream::requestText()
{
    QFETCH(QString, cookie);
    QFETCH(QString, cookieLine);

    HttpMediaServer server;
    // Each script entry is a piece of data with the milliseconds to wait before sending it. The
    // last argument says whether the server closes the connection after the script.
    server.setScript({{HttpMediaServer::okHeader(), 0}}, false);
    Pipeline pipeline;
    OrmelianVideoSource source(&pipeline.video, &pipeline.audio);
    source.setCookie(cookie.toStdString());
    source.Start(url(server.port()).toStdString());
    QTRY_COMPARE(server.requests().size(), 1);
    source.Stop();
    // Compares the whole request byte for byte, including the order of the header lines and the
    // empty line at the end.
    QCOMPARE(QString(server.requests()[0]),
             "GET /live/3 HTTP/1.0\r\nUser-Agent: OrmelianViewer\r\nAccept: application/vnd.ormelian.v1\r\n"
                 + cookieLine + "\r\n");
}

// Takes a stream through its whole life: connect, header, two frames, and a close by the server
// that must reach both the queue and the status callback.
void TestViewerStream::httpStreamsPackets()
{
    HttpMediaServer server;
    // Header and first packets in one segment.
    server.setScript({{HttpMediaServer::okHeader() + W::videoHeader('H', 320, 240, 25)
                           + W::videoFrame('H', 'I', 1000000, "one"),
                       0},
                      {W::videoFrame('H', 'P', 1040000, "two"), 20}},
                     true);
    Pipeline pipeline;
    OrmelianVideoSource source(&pipeline.video, &pipeline.audio);
    SourceRecorder recorder(source);
    source.Start(url(server.port()).toStdString());
    LogCapture capture;
    QTRY_VERIFY(recorder.statuses().contains("0 status 0 local_disconn 0 0"));
    source.Stop();
    QCOMPARE(recorder.statuses().first(), QString("0 status 0 local_connect 0 0"));
    auto packets = pipeline.takeVideo();
    // At least four and not exactly four, because the source may have connected again before Stop
    // and queued more from the replayed script.
    QVERIFY(packets.size() >= 4);
    QCOMPARE(packets[0]->type, int32_t(PacketType::Format));
    QCOMPARE(payloadOf(*packets[1]), QByteArray("one"));
    QCOMPARE(payloadOf(*packets[2]), QByteArray("two"));
    QCOMPARE(packets[3]->type, int32_t(PacketType::EndOfStream));
    // The status of the last answer stays readable after Stop.
    QCOMPARE(source.httpStatus(), 200);
    QVERIFY(capture.count("connection closed") >= 1);
    QVERIFY(QString::fromStdString(source.statusText()).startsWith("OrmelianVideoSource: stopped url=http://"));
}

// Cuts the stream at awkward places to show that the source gathers bytes until a header or packet
// is complete.
void TestViewerStream::httpSplitHeaderAndPackets()
{
    const QByteArray header = HttpMediaServer::okHeader();
    const QByteArray frame = W::videoFrame('H', 'I', 1000000, QByteArray(3000, 'f'));
    HttpMediaServer server;
    server.setScript({{header.left(10), 0},
                      {header.mid(10, header.size() - 12), 30},
                      {header.right(2), 30}, // the empty line completes here, nothing follows
                      {W::videoHeader('H', 320, 240, 25) + frame.left(3), 50},
                      {frame.mid(3, 1000), 30},
                      {frame.mid(1003), 30}},
                     false);
    Pipeline pipeline;
    OrmelianVideoSource source(&pipeline.video, &pipeline.audio);
    SourceRecorder recorder(source);
    source.Start(url(server.port()).toStdString());
    // Exactly one connect is expected, so the split header must not be taken for a failed or
    // repeated answer.
    QTRY_COMPARE(recorder.statuses(), QStringList{"0 status 0 local_connect 0 0"});
    QTRY_COMPARE(pipeline.video.Count(), uint64_t(2));
    auto packets = pipeline.takeVideo();
    QCOMPARE(payloadOf(*packets[1]), QByteArray(3000, 'f'));
    source.Stop();
}

void TestViewerStream::httpErrorStatusDelaysRetry()
{
    HttpMediaServer server;
    server.setScript({{"HTTP/1.0 401 Unauthorized\r\n\r\n", 0}}, false);
    Pipeline pipeline;
    OrmelianVideoSource source(&pipeline.video, &pipeline.audio);
    LogCapture capture;
    source.Start(url(server.port()).toStdString());
    // The pause takes up most of the usual 5 s that QTRY allows, so this line asks for a longer
    // limit.
    QTRY_COMPARE_WITH_TIMEOUT(server.connections(), 2, 6000);
    source.Stop();
    const QList<qint64> times = server.connectionTimes();
    // An error status must hold the source back for about 3.5 s, against the half second after a
    // refused connection. The limit lies a little lower to allow for timing.
    QVERIFY2(times[1] - times[0] >= 3400, qPrintable(QString::number(times[1] - times[0])));
    QCOMPARE(source.httpStatus(), 401);
    // A refusal with a proper status line is a valid answer and must not be logged as a broken
    // one.
    QCOMPARE(capture.count("invalid HTTP response"), 0);
}

void TestViewerStream::httpInvalidAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");

    QTest::newRow("garbage") << QByteArray("SOMETHING ELSE\r\n\r\n") << "invalid HTTP response";
    // 40000 bytes without the empty line that would end the header: the source must give up
    // instead of collecting without limit.
    QTest::newRow("endless header") << QByteArray("HTTP/1.0 200 OK\r\n") + QByteArray(40000, 'a')
                                    << "invalid HTTP response";
    QTest::newRow("lost framing") << HttpMediaServer::okHeader() + rawPacket('Z', 1, "abcdef")
                                  << "invalid header, lost sync ?";
    // The announced 9 MiB, 9437184 bytes, exceed the 8388608 bytes of the buffer, so the packet
    // could never be completed and the source has to break off.
    QTest::newRow("packet larger than the buffer")
        << HttpMediaServer::okHeader() + rawPacket('O', 9 * 1024 * 1024, "abc") << "read buf overflow";
}

void TestViewerStream::httpInvalidAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);

    HttpMediaServer server;
    // The server keeps the connection open, so the disconnected state checked below is the
    // source's own decision.
    server.setScript({{answer, 0}}, false);
    Pipeline pipeline;
    OrmelianVideoSource source(&pipeline.video, &pipeline.audio);
    LogCapture capture;
    source.Start(url(server.port()).toStdString());
    QTRY_COMPARE(capture.count(message), 1);
    QTRY_VERIFY(source.connectionState() == AudioVideoSource::Disconnected);
    source.Stop();
}

void TestViewerStream::httpSilenceTimeout_data()
{
    QTest::addColumn<bool>("pfreq");
    QTest::newRow("timeout") << false;
    QTest::newRow("after pfreq") << true;
}

void TestViewerStream::httpSilenceTimeout()
{
    QFETCH(bool, pfreq);
    HttpMediaServer server;
    QByteArray start = HttpMediaServer::okHeader() + W::videoHeader('H', 320, 240, 25)
        + W::videoFrame('H', 'I', 1000000, "a");
    if (pfreq)
        start += W::control("pfreq");
    // Audio does not end a silence of the video; the next video frame does.
    server.setScript({{start, 0},
                      {W::audioHeader('d', 1, 8000) + W::audioFrame(2000000, "x"), 3700},
                      {W::videoFrame('H', 'P', 5000000, "b"), 500}},
                     false);
    Pipeline pipeline;
    OrmelianVideoSource source(&pipeline.video, &pipeline.audio);
    SourceRecorder recorder(source);
    LogCapture capture;
    source.Start(url(server.port()).toStdString());
    // 3.9 s lies after the audio and before the next video frame, so the checks below see a source
    // that has received audio but is still without video.
    QTest::qWait(3900);
    QCOMPARE(capture.count("video stream timeout"), pfreq ? 0 : 1);
    QCOMPARE(recorder.statuses().count("0 status 0 local_disconn 0 0"), pfreq ? 0 : 1);
    QCOMPARE(source.connectionState(),
             int32_t(pfreq ? AudioVideoSource::Connected : AudioVideoSource::Disconnected));
    QCOMPARE(server.connections(), 1); // the connection stays open

    // The stream is back with its next video packet.
    QTRY_COMPARE(source.connectionState(), int32_t(AudioVideoSource::Connected));
    // After pfreq the returning frame reports a second connect although no disconnect came before
    // it.
    const QStringList expected = pfreq ? QStringList{"0 status 0 local_connect 0 0", "0 status 0 local_connect 0 0"}
                                       : QStringList{"0 status 0 local_connect 0 0", "0 status 0 local_disconn 0 0",
                                                     "0 status 0 local_connect 0 0"};
    // The filter takes out the pfreq text, which is also reported as a status.
    QTRY_COMPARE(recorder.statuses().filter("local_"), expected);
    QVERIFY(source.lastVideoPacketTime() != 0);
    QCOMPARE(server.connections(), 1);
    source.Stop();
}

void TestViewerStream::httpStopsQuickly()
{
    HttpMediaServer server;
    server.setScript({{HttpMediaServer::okHeader(), 0}}, false);
    Pipeline pipeline;
    OrmelianVideoSource source(&pipeline.video, &pipeline.audio);
    SourceRecorder recorder(source);
    source.Start(url(server.port()).toStdString());
    QTRY_COMPARE(source.connectionState(), int32_t(AudioVideoSource::Connected));
    // Lets the source settle into waiting for data, the state in which a stop could take longest.
    QTest::qWait(50);
    QElapsedTimer timer;
    timer.start();
    source.Stop();
    // The cycle sees the stop at its next wait, at most 100 ms away; the rest is room for a busy
    // machine to wake the thread, well short of the 3 s that a stop waiting for the stream's
    // time-out or the pause after an error would take.
    QVERIFY2(timer.elapsed() < 600, qPrintable(QString::number(timer.elapsed())));
}

// Checks that the brackets of the literal are removed before connecting. The test is skipped on
// machines where the server cannot listen on the IPv6 loopback.
void TestViewerStream::httpIpv6Literal()
{
    HttpMediaServer server(true);
    if (!server.isListening())
        QSKIP("no IPv6 loopback here");
    server.setScript({{HttpMediaServer::okHeader(), 0}}, false);
    Pipeline pipeline;
    OrmelianVideoSource source(&pipeline.video, &pipeline.audio);
    source.Start(QString("http://[::1]:%1/live").arg(server.port()).toStdString());
    QTRY_COMPARE(source.connectionState(), int32_t(AudioVideoSource::Connected));
    source.Stop();
    QCOMPARE(server.requests().size(), 1);
}

void TestViewerStream::httpUnreachable()
{
    quint16 port = 0;
    {
        // The inner block destroys the server, which frees its port, so a connection to that
        // number is then refused.
        HttpMediaServer closed; // take a free port, then let it go
        port = closed.port();
    }
    Pipeline pipeline;
    OrmelianVideoSource source(&pipeline.video, &pipeline.audio);
    SourceRecorder recorder(source);
    LogCapture capture;
    source.Start(url(port).toStdString());
    QTRY_VERIFY(capture.count("unable to connect to server") >= 3); // tried again every 500 ms
    source.Stop();
    // The first failure is an error of its own, with its cause; each attempt after it is a
    // retry, which the application's log holds back.
    const int failures = capture.count("unable to connect to server");
    QCOMPARE(capture.count("unable to connect to server (connect failed with error", "default"), 1);
    QCOMPARE(capture.count("still unable to connect to server (connect failed with error", "retry"), failures - 1);
    QCOMPARE(capture.count("connect failed with error"), failures);
    QVERIFY(recorder.statuses().contains("0 status 0 local_disconn 0 0"));
    QCOMPARE(source.connectionState(), int32_t(AudioVideoSource::Disconnected));
}

// The gate is asked for the pause after each cycle with the failures in a row: cycles that
// bring no picture count up, one that brought pictures counts as the first failure again.
void TestViewerStream::httpRetryGateCountsFailures()
{
    quint16 port = 0;
    {
        HttpMediaServer closed; // take a free port, then let it go
        port = closed.port();
    }
    Pipeline pipeline;
    // A pause of 20 ms lets four failed attempts pass quickly.
    auto gate = std::make_shared<RecordingGate>(20000);
    {
        // The block ends the first source before the second one is given the same queues.
        OrmelianVideoSource source(&pipeline.video, &pipeline.audio);
        source.setRetryGate(gate);
        source.Start(url(port).toStdString());
        QTRY_VERIFY(gate->asked().size() >= 4);
        source.Stop();
    }
    const std::vector<int> unreachable = gate->asked();
    for (size_t i = 0; i < unreachable.size(); ++i)
        QCOMPARE(unreachable[i], int(i) + 1);

    HttpMediaServer server;
    server.setScript({{HttpMediaServer::okHeader() + W::videoHeader('H', 320, 240, 25)
                           + W::videoFrame('H', 'I', 1000000, "one"),
                       0}},
                     true);
    auto playing = std::make_shared<RecordingGate>(20000);
    OrmelianVideoSource source(&pipeline.video, &pipeline.audio);
    source.setRetryGate(playing);
    source.Start(url(server.port()).toStdString());
    QTRY_VERIFY(playing->asked().size() >= 3);
    source.Stop();
    for (int failures : playing->asked())
        QCOMPARE(failures, 1);
}

// A held gate keeps the source from trying again, however long it waits; let go, the source
// tries at once, without waiting out its pause.
void TestViewerStream::httpRetryGateHolds()
{
    HttpMediaServer server;
    server.setScript({{HttpMediaServer::okHeader() + W::videoHeader('H', 320, 240, 25)
                           + W::videoFrame('H', 'I', 1000000, "one"),
                       0}},
                     true);
    Pipeline pipeline;
    // A whole minute, so that a second connection within the test can come from the release alone
    // and not from the pause running out.
    auto gate = std::make_shared<RecordingGate>(60 * 1000000);
    gate->setHeld(true);
    OrmelianVideoSource source(&pipeline.video, &pipeline.audio);
    source.setRetryGate(gate);
    source.Start(url(server.port()).toStdString());
    // The first cycle has ended once the gate has been asked, and from then on the source is being
    // held.
    QTRY_COMPARE(gate->asked().size(), size_t(1));
    QCOMPARE(server.connections(), 1);
    // Longer than the half second a source without a gate waits.
    QTest::qWait(1500);
    QCOMPARE(server.connections(), 1);

    QElapsedTimer released;
    released.start();
    gate->setHeld(false);
    QTRY_COMPARE(server.connections(), 2);
    QVERIFY2(released.elapsed() < 1000, qPrintable(QString::number(released.elapsed())));
    // Not held at the end of that cycle: the pause applies, and it is long.
    QTRY_COMPARE(gate->asked().size(), size_t(2));
    // The source now sits in its one-minute pause, and half a second later there must still be no
    // third connection.
    QTest::qWait(500);
    QCOMPARE(server.connections(), 2);
    QElapsedTimer stopping;
    stopping.start();
    source.Stop();
    // Stop has to break off the running pause instead of waiting for the minute to end.
    QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));
}

// Checks the three parts of the login data against fixed input, so that no server is needed.
void TestViewerStream::wsNonceAndCreated()
{
    const QDateTime at(QDate(2026, 12, 5), QTime(6, 5, 24, 123), Qt::UTC);
    const QString nonce = WSOrmelianVideoSourceThread::createNonce(at);
    // 11 digits with a letter between each pair make 11 + 10 = 21 characters; the digits stand at
    // the even places.
    QCOMPARE(nonce.size(), 21);
    QString digits;
    for (int i = 0; i < nonce.size(); ++i) {
        if (i % 2 == 0)
            digits += nonce[i];
        else
            QVERIFY2(nonce[i].isLetter() && nonce[i].unicode() < 128, qPrintable(nonce));
    }
    // The digits are the day 05, the time 06 05 24 and the milliseconds 123. The letters between
    // them differ from call to call or not; the test only asks that they are ASCII.
    QCOMPARE(digits, QString("05060524123"));
    // The offset is subtracted: 24.123 s less 1.500 s is 22.623 s.
    QCOMPARE(WSOrmelianVideoSourceThread::createdText(at, 1500), QString("2026-12-05T06:05:22.623Z"));
    // The digest is the Base64 form of the SHA-1 over nonce, creation time and password, joined in
    // this order.
    QCOMPARE(WSOrmelianVideoSourceThread::passwordDigest("n", "c", "p"),
             QCryptographicHash::hash("ncp", QCryptographicHash::Sha1).toBase64());
}

void TestViewerStream::wsHandshake_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("signed") << "s3cret";
    QTest::newRow("no password") << "";
}

void TestViewerStream::wsHandshake()
{
    QFETCH(QString, password);
    WsMediaServer server(password);
    Pipeline pipeline;
    auto source = std::make_unique<WSOrmelianVideoSource>(&pipeline.video, &pipeline.audio);
    SourceRecorder recorder(*source);
    source->setUser("operator");
    source->setPassword(password.toStdString());
    // The source has to date its login by the server's clock, here 1.5 s behind, which the lag at
    // the end of the test measures.
    source->setServerTimeOffset(1500);
    source->Start(QString("ws://127.0.0.1:%1/live/7").arg(server.port()).toStdString());
    // This carrier reports a plain connect, where the HTTP carrier reports local_connect.
    QTRY_COMPARE(recorder.statuses(), QStringList{"0 status 0 connect 0 0"});
    QCOMPARE(source->connectionState(), int32_t(AudioVideoSource::Connected));
    QCOMPARE(server.handshakes().size(), 1);
    const WsMediaServer::Handshake h = server.handshakes().first();
    QCOMPARE(h.request.url().path(), QString("/live/7"));
    QCOMPARE(h.request.rawHeader("User-Agent"), QByteArray("OrmelianViewer"));
    QCOMPARE(h.request.rawHeader("Accept"), QByteArray("application/vnd.ormelian.v1b"));
    // Without a password the login headers must be absent altogether, and the remaining checks do
    // not apply.
    if (password.isEmpty()) {
        QVERIFY(!h.request.hasRawHeader("Authorization"));
        QVERIFY(!h.request.hasRawHeader("X-WSSE"));
        return;
    }
    QCOMPARE(h.request.rawHeader("Authorization"), QByteArray("WSSE profile=\"UsernameToken\""));
    QVERIFY(h.digestValid);
    QCOMPARE(h.user, QString("operator"));
    const QDateTime created = QDateTime::fromString(h.created, Qt::ISODateWithMs);
    const qint64 lag = created.msecsTo(QDateTime::currentDateTimeUtc());
    // The lag is the offset of 1500 ms plus the time since the handshake. The lower limit leaves
    // 100 ms for rounding, the upper one 2.5 s for a slow machine.
    QVERIFY2(lag >= 1400 && lag < 4000, qPrintable(QString::number(lag)));
}

// A message is a unit of its own here: nothing is carried over from one to the next, unlike in the
// HTTP byte stream.
void TestViewerStream::wsOnePacketPerMessage()
{
    WsMediaServer server{QString()};
    Pipeline pipeline;
    WSOrmelianVideoSource source(&pipeline.video, &pipeline.audio);
    source.Start(QString("ws://127.0.0.1:%1/s").arg(server.port()).toStdString());
    QTRY_COMPARE(source.connectionState(), int32_t(AudioVideoSource::Connected));
    const QByteArray frame = W::videoFrame('H', 'I', 1000000, "first");
    server.sendAll({W::videoHeader('H', 320, 240, 25),
                    frame + W::videoFrame('H', 'P', 1040000, "second"), // only the first counts
                    frame.left(frame.size() - 1),                         // too short: dropped
                    W::videoFrame('H', 'P', 1080000, "third")});
    // Four messages give three packets: the header, the first frame and the third. Neither the
    // frame appended to the second message nor the cut one may appear.
    QTRY_COMPARE(pipeline.video.Count(), uint64_t(3));
    auto packets = pipeline.takeVideo();
    QCOMPARE(packets[0]->type, int32_t(PacketType::Format));
    QCOMPARE(payloadOf(*packets[1]), QByteArray("first"));
    QCOMPARE(payloadOf(*packets[2]), QByteArray("third"));
    QVERIFY(QString::fromStdString(source.statusText()).startsWith("WSOrmelianVideoSource: url=ws://"));
}

void TestViewerStream::wsReconnectsAfterServerClose()
{
    WsMediaServer server{QString()};
    Pipeline pipeline;
    WSOrmelianVideoSource source(&pipeline.video, &pipeline.audio);
    SourceRecorder recorder(source);
    source.Start(QString("ws://127.0.0.1:%1/s").arg(server.port()).toStdString());
    QTRY_COMPARE(server.openClients(), 1);
    server.closeClients();
    QTRY_VERIFY(recorder.statuses().contains("0 status 0 disconn 0 0"));
    // The longer limit leaves room for the pause the source makes before it connects again.
    QTRY_COMPARE_WITH_TIMEOUT(server.handshakes().size(), 2, 7000);
    QTRY_COMPARE(source.connectionState(), int32_t(AudioVideoSource::Connected));
}

// A message past the HTTP carrier's buffer (sent in fragments each within it) is not taken in:
// the stream closes, the log says why, and it is opened again as after any loss.
void TestViewerStream::wsMessageBound()
{
    WsMediaServer server{QString()};
    Pipeline pipeline;
    LogCapture capture;
    WSOrmelianVideoSource source(&pipeline.video, &pipeline.audio);
    SourceRecorder recorder(source);
    source.Start(QString("ws://127.0.0.1:%1/s").arg(server.port()).toStdString());
    QTRY_COMPARE(source.connectionState(), int32_t(AudioVideoSource::Connected));
    // The payload alone is as large as the buffer, so with the packet's own fields in front the
    // message is certain to exceed it.
    server.sendAll({W::videoHeader('H', 320, 240, 25),
                    W::videoFrame('H', 'I', 1000000,
                                  QByteArray(int(OrmelianVideoSource::BufferCapacity), 'x'))});
    QTRY_VERIFY(recorder.statuses().contains("0 status 0 disconn 0 0"));
    QCOMPARE(capture.count("a message of more than 8388608 bytes, the stream is closed"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(server.handshakes().size(), 2, 7000);
    QTRY_COMPARE(source.connectionState(), int32_t(AudioVideoSource::Connected));
    server.sendAll({W::videoFrame('H', 'P', 1040000, "next")});
    // Two packets in the whole test: the header from before the loss and the frame sent after it.
    // The oversized frame must not be among them.
    QTRY_COMPARE(pipeline.video.Count(), uint64_t(2));
    auto packets = pipeline.takeVideo();
    QCOMPARE(packets[0]->type, int32_t(PacketType::Format));
    QCOMPARE(payloadOf(*packets[1]), QByteArray("next"));
}

void TestViewerStream::wsStartAgainReconnects()
{
    WsMediaServer server{QString()};
    Pipeline pipeline;
    WSOrmelianVideoSource source(&pipeline.video, &pipeline.audio);
    source.Start(QString("ws://127.0.0.1:%1/one").arg(server.port()).toStdString());
    QTRY_COMPARE(server.handshakes().size(), 1);
    // Start is called without a Stop before it and must drop the old connection in favour of the
    // new URL.
    source.Start(QString("ws://127.0.0.1:%1/two").arg(server.port()).toStdString());
    QTRY_COMPARE(server.handshakes().size(), 2);
    QCOMPARE(server.handshakes()[1].request.url().path(), QString("/two"));
    QCOMPARE(QString::fromStdString(source.url()), QString("ws://127.0.0.1:%1/two").arg(server.port()));
}

// Stops a source and later destroys one while messages keep arriving, the moments at which a late
// message could reach an object that is no longer ready for it.
void TestViewerStream::wsStopAndDestroyWhileStreaming()
{
    WsMediaServer server{QString()};
    Pipeline pipeline;
    auto source = std::make_unique<WSOrmelianVideoSource>(&pipeline.video, &pipeline.audio);
    source->Start(QString("ws://127.0.0.1:%1/s").arg(server.port()).toStdString());
    QTRY_COMPARE(source->connectionState(), int32_t(AudioVideoSource::Connected));
    QTimer flood;
    int sent = 0;
    connect(&flood, &QTimer::timeout, this, [&] {
        for (int i = 0; i < 20; ++i)
            server.send(W::videoFrame('H', 'P', 1000000 + ++sent, "x"));
    });
    flood.start(1);
    QTRY_VERIFY(pipeline.video.Count() > 10);
    source->Stop();
    // qWait runs the event loop, so the timer keeps sending during the pause. Frames decoded
    // before Stop are cleared after the first wait, and a frame showing up in the second would
    // have been decoded too late.
    QTest::qWait(50);
    pipeline.video.Clear();
    QTest::qWait(50);
    QCOMPARE(pipeline.video.Count(), uint64_t(0)); // nothing is decoded after Stop
    QTRY_COMPARE(server.openClients(), 0);          // closed at the next message
    source->Start(QString("ws://127.0.0.1:%1/s").arg(server.port()).toStdString());
    QTRY_VERIFY(pipeline.video.Count() > 10);
    // Destroys the source without a Stop before it, so the destructor has to end the connection by
    // itself.
    source.reset(); // while messages keep coming
    flood.stop();
}

void TestViewerStream::wssCertificates_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("untrusted certificate") << false;
    QTest::newRow("accepted certificate") << true;
}

// Runs the same encrypted server twice; the difference is whether the source has been handed the
// server's certificate.
void TestViewerStream::wssCertificates()
{
    QFETCH(bool, trusted);
    const FakeCertificate certificate = FakeCertificate::generate();
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(certificate.certificate);
    ssl.setPrivateKey(certificate.key);
    // Concerns the server's side: it does not ask the client for a certificate. The client's check
    // of the server is what the test is about.
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    WsMediaServer server(QString(), ssl);
    Pipeline pipeline;
    WSOrmelianVideoSource source(&pipeline.video, &pipeline.audio);
    SourceRecorder recorder(source);
    if (trusted)
        source.setTrustedCertificates({certificate.certificate});
    source.Start(QString("wss://127.0.0.1:%1/s").arg(server.port()).toStdString());
    if (trusted) {
        QTRY_COMPARE(recorder.statuses(), QStringList{"0 status 0 connect 0 0"});
    } else {
        // The failure must be reported as an error, and a connect must not have been reported
        // before it.
        QTRY_VERIFY(recorder.statuses().contains("0 status 0 onerror 0 0"));
        QCOMPARE(server.openClients(), 0);
        QVERIFY(!recorder.statuses().contains("0 status 0 connect 0 0"));
    }
}

OM_TEST_MAIN(TestViewerStream)
#include "tst_viewerstream.moc"
