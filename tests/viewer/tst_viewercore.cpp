/*
 * Tests the viewer's core parts without a network or a real codec: log formatting, the JPEG size
 * reader, the bounded queues, the source's statistics and the decoder's thread. Small subclasses
 * stand in for sources, decoders and pictures and count what the base classes do with them.
 * Time-dependent rules are checked with a clock set by hand, so most waits cost nothing, while
 * thread tests poll for a result with a limit. Tests that start a decoder disable its packet queue
 * before they stop it, because that wakes a thread blocked on the queue.
 */
#include "audiovideosource.h"
#include "dataqueue.h"
#include "jpegimagesize.h"
#include "logcapture.h"
#include "logger.h"
#include "omtest.h"
#include "testclock.h"
#include "videodecoder.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// With a size of 0 no buffer is attached, which is enough for tests that look only at type, flags
// and time. Otherwise the packet owns a zeroed buffer of that size.
std::unique_ptr<VideoPacket> videoPacket(int32_t type, uint32_t flags = 0, int64_t timestamp = 0,
                                         uint64_t size = 0)
{
    auto packet = std::make_unique<VideoPacket>();
    packet->type = type;
    packet->flags = flags;
    packet->timestamp = timestamp;
    if (size > 0) {
        packet->data = static_cast<uint8_t *>(calloc(size, 1));
        packet->size = size;
    }
    return packet;
}

// Timestamps run from 1 to count, so the front packet's timestamp later tells how many were
// removed: 7 at the front means that 1 to 6 are gone. A failing QVERIFY leaves only this helper,
// not the test that called it.
void fill(VideoPacketQueue &queue, int count)
{
    for (int i = 0; i < count; ++i) {
        auto packet = videoPacket(PacketType::Data, PacketFlag::HasTimestamp, i + 1);
        QVERIFY(queue.Enqueue(packet));
    }
}

// A picture that counts its own destruction.
class CountedFrame : public DecodedVideoFrame
{
public:
    // The counter is borrowed and must outlive each picture, including those a queue deletes in
    // its own destructor; the tests therefore declare it before the queue.
    explicit CountedFrame(std::atomic<int> *deleted, int64_t timestamp = 0, uint64_t bytes = 0)
        : DecodedVideoFrame(timestamp, bytes), m_deleted(deleted)
    {}
    ~CountedFrame() override { ++*m_deleted; }

private:
    std::atomic<int> *m_deleted;
};

// These pictures have timestamp 0 and 0 bytes, so they suit tests that count pictures, not those
// that check times or byte totals.
void fillFrames(DecodedVideoQueue &queue, int count, std::atomic<int> *deleted)
{
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<DecodedVideoFrame> frame = std::make_unique<CountedFrame>(deleted);
        QVERIFY(queue.Enqueue(frame));
    }
}

// Pictures of the given timestamps (and 1000 bytes each).
void fillTimedFrames(DecodedVideoQueue &queue, const QList<qint64> &timestamps, std::atomic<int> *deleted)
{
    for (qint64 timestamp : timestamps) {
        std::unique_ptr<DecodedVideoFrame> frame = std::make_unique<CountedFrame>(deleted, timestamp, 1000);
        QVERIFY(queue.Enqueue(frame));
    }
}

// A source whose connection cycle records its URL and then idles (or returns at once).
class ScriptedSource : public AudioVideoSource
{
public:
    using AudioVideoSource::AudioVideoSource;
    // Stops the thread while this class's members and its DemuxThread still exist; by the time the
    // base destructor runs, both are gone.
    ~ScriptedSource() override { Stop(); }

    // Sets the flag without starting a thread, so a test can push packets through the source from
    // its own thread.
    void markRunning() { m_running = true; }
    // A plain bool that the source's thread reads, so it may be changed only while that thread is
    // stopped, as sourceStartStop does.
    bool returnAtOnce = false;

    QStringList cycles() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_cycles;
    }

protected:
    // Appends the URL once per call, so the list shows how often, and with which URL, the base
    // class ran a cycle. When m_running goes false the loop ends after about a millisecond.
    void DemuxThread() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cycles << QString::fromStdString(url());
        }
        while (m_running && !returnAtOnce)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_cycles;
};

// A decoder that turns every data packet into one picture of 1000 bytes stamped with the
// packet's time, as a real decoder hands them over.
class PictureDecoder : public VideoDecoder
{
public:
    PictureDecoder(VideoPacketQueue *packets, DecodedVideoQueue *pictures, std::atomic<int> *deleted)
        : VideoDecoder(packets, pictures), m_deleted(deleted)
    {}
    // The thread calls the overrides of this class, so it has to end here rather than in the base
    // destructor.
    ~PictureDecoder() override { stopThread(); }
    int decoded() const { return m_decoded; }
    // Read on the decoder's thread without a lock; set it before Start.
    uint64_t pictureBytes = 1000;

protected:
    void DecodeVideoData(const VideoPacket &packet) override
    {
        std::unique_ptr<DecodedVideoFrame> frame
            = std::make_unique<CountedFrame>(m_deleted, packet.timestamp, pictureBytes);
        EnqueuePicture(frame);
        // Counted after the picture has gone through EnqueuePicture, so a test that sees the final
        // count also sees the queue in its final state.
        ++m_decoded;
    }
    void CreateDecoder() override {}
    void DestroyDecoder() override {}

private:
    std::atomic<int> *m_deleted;
    std::atomic<int> m_decoded{0};
};

// A decoder that records what the base asks of it.
class RecordingDecoder : public VideoDecoder
{
public:
    using VideoDecoder::VideoDecoder;
    ~RecordingDecoder() override { stopThread(); }

    int decoded() const { return m_decoded; }
    int creates() const { return m_creates; }
    int destroys() const { return m_destroys; }
    VideoFormat format() const { return videoFormat(); }
    QByteArray config() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_configSeen;
    }

protected:
    void DecodeVideoData(const VideoPacket &) override
    {
        // The codec is opened by the first data packet that finds none, so creates() tells how
        // often a new one was needed after a release.
        if (!m_hasCodec)
            CreateDecoder();
        {
            // Copies the bytes under the lock, since config() reads them from the test's thread.
            // The copy comes before the count goes up, so a test that waits for decoded() sees the
            // matching configuration.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_configSeen = QByteArray(reinterpret_cast<const char *>(configuration()),
                                      int(configurationSize()));
        }
        ++m_decoded;
    }
    void CreateDecoder() override
    {
        m_hasCodec = true;
        ++m_creates;
    }
    void DestroyDecoder() override
    {
        // A release with no codec open is not counted, so destroys() gives real releases and not
        // calls.
        if (!m_hasCodec)
            return;
        m_hasCodec = false;
        ++m_destroys;
    }

private:
    mutable std::mutex m_mutex;
    QByteArray m_configSeen;
    bool m_hasCodec = false;
    std::atomic<int> m_decoded{0};
    std::atomic<int> m_creates{0};
    std::atomic<int> m_destroys{0};
};

// Builds one JPEG segment. The stored length is big-endian and includes its own two bytes but not
// the marker: a payload of 65 bytes is written as 67, bytes 0x00 0x43.
QByteArray segment(uint8_t marker, const QByteArray &payload)
{
    QByteArray s;
    s.append(char(0xFF)).append(char(marker));
    const int length = payload.size() + 2;
    s.append(char(length >> 8)).append(char(length & 0xFF));
    return s + payload;
}

// Builds a frame header: sample precision, then height before width, then the component count and
// three bytes for each of three components. That makes 15 payload bytes; a width of 704 is stored
// as 0x02 0xC0.
QByteArray frameHeader(uint8_t marker, int width, int height)
{
    QByteArray payload;
    payload.append(char(8));
    payload.append(char(height >> 8)).append(char(height & 0xFF));
    payload.append(char(width >> 8)).append(char(width & 0xFF));
    payload.append(char(3)).append(QByteArray(9, '\x11'));
    return segment(marker, payload);
}

const QByteArray Soi("\xFF\xD8", 2);

} // namespace

// Qt Test runs each private slot as a test, and runs a slot ending in _data first to supply the
// rows for the slot of the same name.
class TestViewerCore : public QObject
{
    Q_OBJECT

private slots:
    void loggerFormat_data();
    void loggerFormat();
    void loggerWritesOneDebugMessage();

    void jpegImageSize_data();
    void jpegImageSize();
    void jpegImageSizeOfEncodedImage();

    void queueThinning_data();
    void queueThinning();
    void queueThinningKeepsConfiguration();
    void queueRefusesWhenFullOrDisabled();
    void queueActivityTime();
    void queueClearDeletesElements();
    void queueDisableWakesBlockedConsumer();
    void queueCountsBytes();
    void queueMakeRoom_data();
    void queueMakeRoom();
    void queueTakesLatestDue_data();
    void queueTakesLatestDue();
    void queueDisableNeverLosesWakeUp();
    void queueConcurrentTransfer();

    void sourceStatisticsFirstPackets();
    void sourceStatisticsFullRing();
    void sourceParameterSetsResetStatistics();
    void sourcePredictedRefusal_data();
    void sourcePredictedRefusal();
    void sourceAudioThinsVideoQueue();
    void sourceStartStop();
    void sourceStatusText();

    void decoderStaleOutput_data();
    void decoderStaleOutput();
    void decoderPictureBudget_data();
    void decoderPictureBudget();
    void decoderFlushAndFormat();
    void decoderEndsOnDisabledQueue();
    void decoderStatusText();
};

void TestViewerCore::loggerFormat_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<QString>("expected");

    // File and function names fill 15 columns and the line number is set right in four, so
    // decoder.cpp gets four blanks after it and 12 gets two before it.
    QTest::newRow("padded") << "/src/hwdecoder/decoder.cpp" << 12 << "Start" << 1 << 0
                            << "decoder.cpp    :  12 [Start          ] : hello\n";
    // Names longer than 15 characters lose their end, not their start.
    QTest::newRow("cut") << "a/averyveryverylongname.cpp" << 7 << "AVeryLongFunctionName" << 3 << 0
                         << "averyveryverylo:   7 [AVeryLongFuncti] * hello\n";
    // Four columns are a minimum: the five digits of 12345 are all kept and push the rest of the
    // line to the right.
    QTest::newRow("no slash, wide line") << "x.cpp" << 12345 << "f" << 0 << 0
                                         << "x.cpp          :12345 [f              ] : hello\n";
    QTest::newRow("marks") << "m.cpp" << 1 << "f" << 5 << 0
                           << "m.cpp          :   1 [f              ] # hello\n";
    // Level 9 has no mark of its own and gets the star that level 3 has.
    QTest::newRow("bad level shows as error") << "m.cpp" << 1 << "f" << 9 << 0
                                              << "m.cpp          :   1 [f              ] * hello\n";
    // A nonzero error number adds the system's text and the number. The text comes from strerror
    // here too, so the row doesn't depend on the machine's language.
    QTest::newRow("errno") << "m.cpp" << 1 << "f" << 3 << ENOENT
                           << QString("m.cpp          :   1 [f              ] * hello : %1 (2)\n")
                                  .arg(QString::fromLocal8Bit(strerror(ENOENT)));
}

void TestViewerCore::loggerFormat()
{
    QFETCH(QString, file);
    QFETCH(int, line);
    QFETCH(QString, function);
    QFETCH(int, level);
    QFETCH(int, errorNumber);
    QFETCH(QString, expected);
    // The temporary strings live until the end of this full expression, so the pointers stay valid
    // during the call but not after it.
    const std::string text = Logger::format(file.toStdString().c_str(), line,
                                            function.toStdString().c_str(), level, "hello",
                                            errorNumber);
    QCOMPARE(QString::fromStdString(text), expected);
}

void TestViewerCore::loggerWritesOneDebugMessage()
{
    LogCapture capture;
    Logger::log("dir/file.cpp", 3, "Run", 1, "two words");
    QCOMPARE(capture.lines().size(), 1);
    // The line without its line feed: the log adds its own, and no empty line follows.
    QCOMPARE(capture.lines().first(), QString("file.cpp       :   3 [Run            ] : two words"));
}

void TestViewerCore::jpegImageSize_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<uint>("width");
    QTest::addColumn<uint>("height");

    // The length is given because the payload contains zero bytes, at which a plain string literal
    // would end.
    const QByteArray app0 = segment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    const QByteArray dqt = segment(0xDB, QByteArray(65, '\x01'));
    const QByteArray dht = segment(0xC4, QByteArray(30, '\x02'));
    const QByteArray sos = segment(0xDA, QByteArray(10, '\x00'));

    // The reader has to step over both leading segments by their lengths to reach the frame header
    // with 704 and 576.
    QTest::newRow("baseline after APP0 and DQT")
        << Soi + app0 + dqt + frameHeader(0xC0, 704, 576) + sos << 704u << 576u;
    QTest::newRow("progressive after DHT") << Soi + dht + frameHeader(0xC2, 1920, 1080) << 1920u << 1080u;
    QTest::newRow("not a JPEG") << QByteArray("\x00\xD8", 2) + frameHeader(0xC0, 1, 1) << 0u << 0u;
    // Once the scan segment is met the search is over: the valid frame header behind it must not
    // be used.
    QTest::newRow("scan before frame header") << Soi + sos + frameHeader(0xC0, 5, 5) << 0u << 0u;
    QTest::newRow("marker without 0xFF") << Soi + QByteArray("\x12\xC0\x00\x11", 4) + QByteArray(20, 0)
                                         << 0u << 0u;
    // The segment claims 0xFFF0, or 65520 bytes, while only 8 follow, so stepping over it would
    // leave the buffer.
    QTest::newRow("segment length past the end")
        << Soi + QByteArray("\xFF\xE0\xFF\xF0", 4) + QByteArray(8, 0) << 0u << 0u;
    // Seven bytes hold the marker, the length, the precision and the height; the cut falls just
    // before the width, so half a size must not be reported.
    QTest::newRow("frame header cut short") << Soi + frameHeader(0xC0, 320, 240).left(7) << 0u << 0u;
    QTest::newRow("too short") << QByteArray("\xFF", 1) << 0u << 0u;
}

void TestViewerCore::jpegImageSize()
{
    QFETCH(QByteArray, data);
    QFETCH(uint, width);
    QFETCH(uint, height);
    // Both start at 0, so the rows that expect no size pass whether the function writes zeros or
    // leaves the values alone.
    uint32_t w = 0;
    uint32_t h = 0;
    ::jpegImageSize(reinterpret_cast<const uint8_t *>(data.constData()), int(data.size()), w, h);
    QCOMPARE(w, width);
    QCOMPARE(h, height);
}

void TestViewerCore::jpegImageSizeOfEncodedImage()
{
    // A width of 322 is not a multiple of the 8-pixel JPEG block, so the result must be the size
    // in the header and not one rounded up to whole blocks.
    QImage image(322, 240, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "JPG"));
    uint32_t w = 0;
    uint32_t h = 0;
    ::jpegImageSize(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()), w, h);
    QCOMPARE(w, 322u);
    QCOMPARE(h, 240u);
}

void TestViewerCore::queueThinning_data()
{
    QTest::addColumn<uint>("capacity");
    QTest::addColumn<int>("count");
    QTest::addColumn<uint>("dropped");

    // Thinning starts at nine tenths of the capacity, rounded down, and goes down to four fifths:
    // for 64 that is 57 and 51, so 57 waiting lose 6 and 64 lose 13. For 128 it is 115 and 102, so
    // 120 waiting lose 18.
    QTest::newRow("64, below the high mark") << 64u << 56 << 0u;
    QTest::newRow("64, at the high mark") << 64u << 57 << 6u;
    QTest::newRow("64, full") << 64u << 64 << 13u;
    QTest::newRow("128, below") << 128u << 114 << 0u;
    QTest::newRow("128, at the high mark") << 128u << 115 << 13u;
    QTest::newRow("128, 120 waiting") << 128u << 120 << 18u;
}

void TestViewerCore::queueThinning()
{
    QFETCH(uint, capacity);
    QFETCH(int, count);
    QFETCH(uint, dropped);

    LogCapture capture;
    VideoPacketQueue queue(capacity);
    fill(queue, count);
    QCOMPARE(queue.DequeueAlternate(), dropped);
    QCOMPARE(queue.Count(), uint64_t(count - int(dropped)));
    // Below the mark the call must also stay silent in the log, not just remove nothing.
    if (dropped == 0) {
        QCOMPARE(capture.count("congestion"), 0);
        return;
    }
    // The function name is one letter short because the logger cuts it at 15 characters, and the
    // star is the error mark. The line is compared by its end, so the file name and line number
    // before it may change.
    const QString expected = QString("[DequeueAlternat] * AudioVideoSource: Queue congestion detected "
                                     "%1/%2  Actually dropped %3 frames (alternate strategy)")
                                 .arg(count).arg(capacity).arg(dropped);
    QCOMPARE(capture.lines().size(), 1);
    QVERIFY2(capture.lines().first().endsWith(expected), qPrintable(capture.lines().first()));
    // The oldest went first.
    std::unique_ptr<VideoPacket> first = queue.TryDequeue();
    QCOMPARE(first->timestamp, int64_t(dropped + 1));
}

void TestViewerCore::queueThinningKeepsConfiguration()
{
    VideoPacketQueue queue(64);
    std::unique_ptr<VideoPacket> format = videoPacket(PacketType::Format);
    std::unique_ptr<VideoPacket> sets = videoPacket(PacketType::Data, PacketFlag::ParameterSets, 0, 8);
    std::unique_ptr<VideoPacket> flush = videoPacket(PacketType::Flush);
    QVERIFY(queue.Enqueue(format));
    QVERIFY(queue.Enqueue(sets));
    QVERIFY(queue.Enqueue(flush));
    // Three special packets and 54 ordinary ones make 57, exactly the mark for 64. The 6 removed
    // are ordinary packets 1 to 6, although the special ones are older, so 51 remain and packet 7
    // follows the three.
    fill(queue, 54);
    QCOMPARE(queue.DequeueAlternate(), 6u);
    QCOMPARE(queue.Count(), uint64_t(51));
    QCOMPARE(queue.TryDequeue()->type, int32_t(PacketType::Format));
    QCOMPARE(queue.TryDequeue()->flags, uint32_t(PacketFlag::ParameterSets));
    QCOMPARE(queue.TryDequeue()->type, int32_t(PacketType::Flush));
    QCOMPARE(queue.TryDequeue()->timestamp, int64_t(7));
}

void TestViewerCore::queueRefusesWhenFullOrDisabled()
{
    VideoPacketQueue queue(4);
    fill(queue, 4);
    std::unique_ptr<VideoPacket> extra = videoPacket(PacketType::Data);
    // Keeps the address to prove ownership: a refused packet stays in the caller's pointer, and
    // the very same object comes out after it is accepted.
    VideoPacket *raw = extra.get();
    QVERIFY(!queue.Enqueue(extra));
    QCOMPARE(extra.get(), raw);
    QCOMPARE(queue.Count(), uint64_t(4));

    // Emptied first, so that the next refusal can only come from the disabling and not from a full
    // queue.
    queue.Clear();
    queue.SetEnabled(false);
    QVERIFY(!queue.Enqueue(extra));
    QCOMPARE(extra.get(), raw);
    QVERIFY(!queue.TryDequeue());
    std::unique_ptr<VideoPacket> out;
    // A disabled queue answers Stopped at once instead of blocking, so this call can run on the
    // test's own thread.
    QCOMPARE(queue.Dequeue(out), DequeueResult::Stopped);

    queue.SetEnabled(true);
    QVERIFY(queue.Enqueue(extra));
    // Acceptance moves the packet into the queue and leaves the caller's pointer null.
    QVERIFY(!extra);
    QCOMPARE(queue.Dequeue(out), DequeueResult::Taken);
    QCOMPARE(out.get(), raw);
}

void TestViewerCore::queueActivityTime()
{
    TestClock clock(1000);
    VideoPacketQueue queue(8);
    // Clear sets the activity time to 0, so the checks start from a known value whatever the
    // constructor stored.
    queue.Clear();
    QCOMPARE(queue.LastActivity(), int64_t(0));
    QVERIFY(!queue.TryDequeue());
    QCOMPARE(queue.LastActivity(), int64_t(0)); // an empty try leaves no trace

    fill(queue, 2);
    QCOMPARE(queue.LastActivity(), int64_t(1000));
    TestClock::set(2000);
    fill(queue, 1); // only the first insertion stamps
    QCOMPARE(queue.LastActivity(), int64_t(1000));

    // Removal stamps the time, unlike an insertion into a queue that already holds something; from
    // here the time moves from 1000 to 2000.
    QVERIFY(queue.TryDequeue());
    QCOMPARE(queue.LastActivity(), int64_t(2000));

    std::unique_ptr<VideoPacket> out;
    TestClock::set(3000);
    QCOMPARE(queue.Dequeue(out), DequeueResult::Taken);
    QCOMPARE(queue.LastActivity(), int64_t(3000));
    QCOMPARE(queue.Dequeue(out), DequeueResult::Taken);
    QCOMPARE(queue.Count(), uint64_t(0));

    queue.Clear();
    QCOMPARE(queue.LastActivity(), int64_t(0));
}

void TestViewerCore::queueClearDeletesElements()
{
    std::atomic<int> deleted{0};
    {
        DecodedVideoQueue queue(128);
        fillFrames(queue, 5, &deleted);
        queue.Clear();
        QCOMPARE(deleted.load(), 5);
        QCOMPARE(queue.Count(), uint64_t(0));
        // These three stay in the queue when the scope ends, which brings the count from 5 to 8.
        fillFrames(queue, 3, &deleted);
    }
    QCOMPARE(deleted.load(), 8); // the destructor deletes what is left
}

// Every way out of the queue gives the element's bytes back.
void TestViewerCore::queueCountsBytes()
{
    std::atomic<int> deleted{0};
    DecodedVideoQueue queue(128);
    fillTimedFrames(queue, {1, 2, 3, 4}, &deleted);
    QCOMPARE(queue.Bytes(), uint64_t(4000));
    // Both ways of taking are covered: TryDequeue brings 4000 bytes down to 3000, the blocking
    // Dequeue to 2000, and Clear removes the rest.
    std::unique_ptr<DecodedVideoFrame> taken = queue.TryDequeue();
    QCOMPARE(queue.Bytes(), uint64_t(3000));
    QCOMPARE(queue.Dequeue(taken), DequeueResult::Taken);
    QCOMPARE(queue.Bytes(), uint64_t(2000));
    queue.Clear();
    QCOMPARE(queue.Bytes(), uint64_t(0));

    VideoPacketQueue packets(64);
    // 57 packets of 100 bytes reach the thinning mark; removing 6 must take 600 off the 5700
    // bytes.
    for (int i = 0; i < 57; ++i) {
        auto packet = videoPacket(PacketType::Data, PacketFlag::HasTimestamp, i + 1, 100);
        QVERIFY(packets.Enqueue(packet));
    }
    QCOMPARE(packets.Bytes(), uint64_t(5700));
    QCOMPARE(packets.DequeueAlternate(), 6u);
    QCOMPARE(packets.Bytes(), uint64_t(5100));
}

void TestViewerCore::queueMakeRoom_data()
{
    QTest::addColumn<int>("waiting");
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<quint64>("budget");
    QTest::addColumn<int>("dropped");

    // Each waiting picture has 1000 bytes, and the new one counts against the budget: 5000 + 1000
    // equals 6000 and still fits.
    QTest::newRow("fits") << 5 << quint64(1000) << quint64(6000) << 0;
    QTest::newRow("one too many") << 6 << quint64(1000) << quint64(6000) << 1;
    // 6000 + 3000 is 3000 over the budget, so three pictures of 1000 have to go.
    QTest::newRow("a larger picture") << 6 << quint64(3000) << quint64(6000) << 3;
    // No amount of dropping can make 9000 fit into 6000; the queue is emptied and the call returns
    // rather than looking for more.
    QTest::newRow("larger than the budget") << 6 << quint64(9000) << quint64(6000) << 6;
}

// The oldest pictures make room; the newest are kept.
void TestViewerCore::queueMakeRoom()
{
    QFETCH(int, waiting);
    QFETCH(quint64, bytes);
    QFETCH(quint64, budget);
    QFETCH(int, dropped);

    std::atomic<int> deleted{0};
    DecodedVideoQueue queue(128);
    QList<qint64> timestamps;
    for (int i = 1; i <= waiting; ++i)
        timestamps << i;
    fillTimedFrames(queue, timestamps, &deleted);
    QCOMPARE(int(queue.MakeRoom(bytes, budget)), dropped);
    QCOMPARE(deleted.load(), dropped);
    QCOMPARE(int(queue.Count()), waiting - dropped);
    QCOMPARE(queue.Bytes(), uint64_t(waiting - dropped) * 1000);
    // In the last row nothing is left, and TryDequeue would give a null pointer here.
    if (dropped < waiting)
        QCOMPARE(queue.TryDequeue()->timestamp(), int64_t(dropped + 1));
}

void TestViewerCore::queueTakesLatestDue_data()
{
    QTest::addColumn<QList<qint64>>("timestamps");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("taken");
    QTest::addColumn<int>("skipped");

    const QList<qint64> waiting{100, 140, 180, 220, 260};
    // The front picture is handed out even when it is not yet due: at 50 the one for 100 is taken.
    // The condition decides only whether to move on to later ones.
    QTest::newRow("none due") << waiting << qint64(50) << qint64(100) << 0;
    QTest::newRow("only the front due") << waiting << qint64(139) << qint64(100) << 0;
    QTest::newRow("the second due") << waiting << qint64(140) << qint64(140) << 1;
    // At 200 the pictures for 100, 140 and 180 are due: the first two are skipped, the third is
    // taken, and 220 stays.
    QTest::newRow("three due") << waiting << qint64(200) << qint64(180) << 2;
    QTest::newRow("all due") << waiting << qint64(9000) << qint64(260) << 4;
    QTest::newRow("one waiting") << QList<qint64>{100} << qint64(9000) << qint64(100) << 0;
}

// A consumer that fell behind takes the newest picture that is due, never one that is not.
void TestViewerCore::queueTakesLatestDue()
{
    QFETCH(QList<qint64>, timestamps);
    QFETCH(qint64, now);
    QFETCH(qint64, taken);
    QFETCH(int, skipped);

    std::atomic<int> deleted{0};
    DecodedVideoQueue queue(128);
    fillTimedFrames(queue, timestamps, &deleted);
    // Starts at a value no row expects, so a call that left it unset would fail the rows that
    // expect 0.
    uint32_t passedOver = 99;
    std::unique_ptr<DecodedVideoFrame> frame = queue.TryDequeueLatest(
        [now](const DecodedVideoFrame &next) { return next.timestamp() <= now; }, passedOver);
    QVERIFY(frame);
    QCOMPARE(frame->timestamp(), int64_t(taken));
    QCOMPARE(int(passedOver), skipped);
    // Skipped pictures are destroyed by the time the call returns, while the one taken is still
    // held by frame and not counted.
    QCOMPARE(deleted.load(), skipped);
    QCOMPARE(int(queue.Count()), int(timestamps.size()) - skipped - 1);
    QCOMPARE(queue.Bytes(), queue.Count() * 1000);
}

void TestViewerCore::queueDisableWakesBlockedConsumer()
{
    VideoPacketQueue queue(64);
    std::atomic<bool> waiting{false};
    // Written by the consumer and read only after join, which orders the two, so it needs no
    // atomic.
    DequeueResult result = DequeueResult::Taken;
    std::thread consumer([&] {
        waiting = true;
        std::unique_ptr<VideoPacket> out;
        // Dequeue may return Nothing without an element or a stop, so a consumer has to call again
        // until it gets a definite answer.
        do {
            result = queue.Dequeue(out);
        } while (result == DequeueResult::Nothing);
    });
    QTRY_VERIFY(waiting.load());
    // The flag shows only that the thread has started; the pause gives it time to block inside
    // Dequeue, the case under test.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.SetEnabled(false);
    consumer.join();
    QCOMPARE(result, DequeueResult::Stopped);
}

void TestViewerCore::queueDisableNeverLosesWakeUp()
{
    // A disabling that falls between the consumer's check and its wait must still wake it;
    // repeated often to give the race many chances.
    for (int i = 0; i < 10000; ++i) {
        VideoPacketQueue queue(64);
        std::atomic<bool> stopped{false};
        std::thread consumer([&queue, &stopped] {
            std::unique_ptr<VideoPacket> out;
            while (queue.Dequeue(out) != DequeueResult::Stopped) {
            }
            stopped = true;
        });
        // Follows the thread's start with no pause, so over the rounds it can fall before, during
        // or after the consumer's check.
        queue.SetEnabled(false);
        // A lost wake-up leaves the consumer waiting for good: it shows as a failure here,
        // not as a hang. A second disabling wakes it so that it can be joined.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!stopped && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        // Recorded before the second disabling, which would otherwise let the thread finish and
        // hide the loss.
        const bool lost = !stopped;
        if (lost)
            queue.SetEnabled(false);
        // Must come before the check below: a failing QVERIFY2 returns, and destroying a thread
        // that was not joined ends the program.
        consumer.join();
        QVERIFY2(!lost, qPrintable(QStringLiteral("wake-up lost in round %1").arg(i)));
    }
}

void TestViewerCore::queueConcurrentTransfer()
{
    VideoPacketQueue queue(64);
    const int total = 50000;
    std::vector<int64_t> received;
    received.reserve(total);
    std::thread consumer([&] {
        std::unique_ptr<VideoPacket> out;
        for (;;) {
            const DequeueResult r = queue.Dequeue(out);
            if (r == DequeueResult::Stopped)
                break;
            if (r == DequeueResult::Taken)
                received.push_back(out->timestamp);
        }
    });
    for (int i = 0; i < total;) {
        // A refused packet is freed at the end of the round and built again with the same number,
        // since i moves on only after acceptance. No number is skipped or sent twice.
        std::unique_ptr<VideoPacket> packet = videoPacket(PacketType::Data, 0, i);
        if (queue.Enqueue(packet))
            ++i;
        else
            std::this_thread::yield();
    }
    // The queue has to run empty before it is disabled, because Stopped ends the consumer's loop
    // and anything still waiting would not be received.
    while (queue.Count() > 0)
        std::this_thread::yield();
    queue.SetEnabled(false);
    consumer.join();
    QCOMPARE(int(received.size()), total);
    // With one producer and one consumer the numbers must arrive in the order sent, so position i
    // holds i.
    for (int i = 0; i < total; ++i)
        QCOMPARE(received[size_t(i)], int64_t(i));
}

void TestViewerCore::sourceStatisticsFirstPackets()
{
    TestClock clock;
    VideoPacketQueue video(64);
    AudioPacketQueue audio(64);
    ScriptedSource source(&video, &audio);
    source.markRunning();
    const int64_t base = TestClock::now();

    std::unique_ptr<VideoPacket> first = videoPacket(PacketType::Data, PacketFlag::HasTimestamp, base, 1000);
    // The packet arrives 100 ms after its own timestamp. One packet spans no interval, so the
    // rate, the sizes and the offset all stay 0.
    TestClock::set(base + 100000);
    QVERIFY(source.EnqueueVideoPacket(first));
    QCOMPARE(source.fps(), 0u);
    QCOMPARE(source.bandwidth(), 0u);
    QCOMPARE(source.meanFrameSize(), 0u);
    QCOMPARE(source.clockOffset(), int64_t(0));

    std::unique_ptr<VideoPacket> second =
        videoPacket(PacketType::Data, PacketFlag::HasTimestamp, base + 40000, 1000);
    TestClock::set(base + 140000);
    QVERIFY(source.EnqueueVideoPacket(second));
    // Two timestamps 40 ms apart give 1 / 0.04 s, or 25.
    QCOMPARE(source.fps(), 25u);
    QCOMPARE(source.meanFrameSize(), 1000u);
    // The offset is timestamp minus arrival time: base + 40000 minus base + 140000. A negative
    // value therefore means that packets arrive after their timestamps.
    QCOMPARE(source.clockOffset(), int64_t(-100000));

    // Packets without a usable timestamp leave the statistics alone.
    std::unique_ptr<VideoPacket> untimed = videoPacket(PacketType::Data, 0, base + 80000, 5000);
    // Its 5000 bytes would have raised the mean size had it been counted. It still enters the
    // queue, which is why three packets wait at the end.
    QVERIFY(source.EnqueueVideoPacket(untimed));
    QCOMPARE(source.meanFrameSize(), 1000u);
    QCOMPARE(video.Count(), uint64_t(3));
}

void TestViewerCore::sourceStatisticsFullRing()
{
    TestClock clock;
    VideoPacketQueue video(128);
    AudioPacketQueue audio(64);
    ScriptedSource source(&video, &audio);
    source.markRunning();
    const int64_t base = TestClock::now();
    // Sends 51 packets, 40 ms apart, each arriving 100 ms after its timestamp, so every sample has
    // the same offset of -100000.
    for (int k = 0; k <= 50; ++k) {
        const int64_t ts = base + k * 40000;
        TestClock::set(ts + 100000);
        std::unique_ptr<VideoPacket> p = videoPacket(PacketType::Data, PacketFlag::HasTimestamp, ts, 1024);
        source.EnqueueVideoPacket(p);
        // After 50 packets the base offset is still 0; it is set only with the 51st, as the last
        // check shows.
        if (k == 49) {
            QCOMPARE(source.clockOffsetBase(), int64_t(0));
        }
    }
    // The 51st packet spans samples 1..50: 49 intervals of 40 ms.
    QCOMPARE(source.fps(), 25u);             // 50 / 1.96
    QCOMPARE(source.bandwidth(), 25u);       // 50 KiB / 1.96 s
    QCOMPARE(source.meanFrameSize(), 1024u);
    QCOMPARE(source.clockOffset(), int64_t(-100000));
    QCOMPARE(source.clockOffsetBase(), int64_t(-100000));
}

void TestViewerCore::sourceParameterSetsResetStatistics()
{
    TestClock clock;
    VideoPacketQueue video(64);
    AudioPacketQueue audio(64);
    ScriptedSource source(&video, &audio);
    source.markRunning();
    const int64_t base = TestClock::now();
    for (int k = 0; k < 5; ++k) {
        // Each packet arrives 5 ms late, so the offset is nonzero before the reset and the zeros
        // checked below mean something.
        TestClock::set(base + k * 40000 + 5000);
        std::unique_ptr<VideoPacket> p = videoPacket(PacketType::Data, PacketFlag::HasTimestamp, base + k * 40000, 500);
        QVERIFY(source.EnqueueVideoPacket(p));
    }
    QVERIFY(source.fps() > 0);
    std::unique_ptr<VideoPacket> sets =
        videoPacket(PacketType::Data, PacketFlag::ParameterSets | PacketFlag::HasTimestamp, base + 200000, 30);
    QVERIFY(source.EnqueueVideoPacket(sets));
    // The packet with the parameter sets has a timestamp of its own, yet the figures read 0 after
    // it: the old samples are gone, and it gives no interval by itself.
    QCOMPARE(source.fps(), 0u);
    QCOMPARE(source.bandwidth(), 0u);
    QCOMPARE(source.clockOffset(), int64_t(0));
    QCOMPARE(source.clockOffsetBase(), int64_t(0));
}

void TestViewerCore::sourcePredictedRefusal_data()
{
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<int64_t>("elapsed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<uint>("dropped");
    QTest::addColumn<uint>("decoderFull");
    QTest::addColumn<int>("left");

    // A refusal soon after the first packet is not counted as dropped; in the next row, 2.5 s
    // later, the same refusal is.
    QTest::newRow("disabled, within 2 s") << true << int64_t(1000000) << false << 0u << 0u << 0;
    QTest::newRow("disabled, after 2 s") << true << int64_t(2500000) << false << 1u << 0u << 0;
    // A full queue of 64 is thinned by 13 to 51 and then takes the new packet, which makes 52. The
    // 13 count as dropped and decoderFull goes up by one.
    QTest::newRow("full, within 2 s: thinned") << false << int64_t(1000000) << true << 13u << 1u << 52;
    // After the limit the queue is left alone: all 64 stay and the new packet itself is the single
    // drop.
    QTest::newRow("full, after 2 s: refused") << false << int64_t(2500000) << false << 1u << 0u << 64;
}

void TestViewerCore::sourcePredictedRefusal()
{
    QFETCH(bool, disabled);
    QFETCH(int64_t, elapsed);
    QFETCH(bool, accepted);
    QFETCH(uint, dropped);
    QFETCH(uint, decoderFull);
    QFETCH(int, left);

    TestClock clock;
    VideoPacketQueue video(64);
    AudioPacketQueue audio(64);
    ScriptedSource source(&video, &audio);
    source.markRunning();
    std::unique_ptr<VideoPacket> first = videoPacket(PacketType::Data, PacketFlag::Intra);
    QVERIFY(source.EnqueueVideoPacket(first));
    // Removes the first packet, so that the 64 added below fit exactly and the disabled case
    // starts empty.
    video.Clear();
    if (disabled)
        video.SetEnabled(false);
    else
        fill(video, 64);

    TestClock::advance(elapsed);
    std::unique_ptr<VideoPacket> predicted = videoPacket(PacketType::Data, PacketFlag::Predicted);
    QCOMPARE(source.EnqueueVideoPacket(predicted), accepted);
    // The pointer is still set exactly when the packet was refused, so ownership agrees with the
    // return value.
    QCOMPARE(bool(predicted), !accepted);
    QCOMPARE(source.dropped(), dropped);
    QCOMPARE(source.decoderFull(), decoderFull);
    QCOMPARE(int(video.Count()), left);
}

void TestViewerCore::sourceAudioThinsVideoQueue()
{
    VideoPacketQueue video(64);
    AudioPacketQueue audio(64);
    ScriptedSource source(&video, &audio);
    source.markRunning();
    // 57 waiting is the mark for a capacity of 64, so one audio packet is enough to bring the
    // video queue down to 51.
    fill(video, 57);
    auto packet = std::make_unique<AudioPacket>();
    QVERIFY(source.EnqueueAudioPacket(packet));
    QCOMPARE(video.Count(), uint64_t(51));
    QCOMPARE(audio.Count(), uint64_t(1));
    QCOMPARE(source.dropped(), 0u); // not counted for audio

    audio.SetEnabled(false);
    auto refused = std::make_unique<AudioPacket>();
    QVERIFY(!source.EnqueueAudioPacket(refused));
    // As with video, a refused packet remains with the caller.
    QVERIFY(refused);
}

void TestViewerCore::sourceStartStop()
{
    VideoPacketQueue video(64);
    AudioPacketQueue audio(64);
    ScriptedSource source(&video, &audio);
    source.Stop(); // nothing to stop
    QVERIFY(!source.isRunning());

    source.Start("first");
    QTRY_COMPARE(source.cycles(), QStringList{"first"});
    // Start on a running source ends the first cycle and begins one with the new URL, without a
    // Stop in between.
    source.Start("second");
    QTRY_COMPARE(source.cycles(), (QStringList{"first", "second"}));
    QCOMPARE(QString::fromStdString(source.url()), QString("second"));
    source.Stop();
    QVERIFY(!source.isRunning());

    // Cycles that end on their own are repeated 500 ms apart, and Stop cuts the pause short.
    source.returnAtOnce = true;
    QElapsedTimer timer;
    timer.start();
    source.Start("again");
    // The second cycle can come only after the pause, so the time until it appears measures that
    // pause.
    QTRY_COMPARE_WITH_TIMEOUT(source.cycles().count("again"), 2, 2000);
    // Allows 50 ms below the nominal 500 ms for timer tolerance.
    QVERIFY(timer.elapsed() >= 450);
    timer.restart();
    source.Stop();
    // The source is most likely in its next pause here; a Stop that slept through it would take
    // far longer than 100 ms.
    QVERIFY(timer.elapsed() < 100);
    QCOMPARE(source.connectionState(), int32_t(AudioVideoSource::Disconnected));
}

void TestViewerCore::sourceStatusText()
{
    VideoPacketQueue video(64);
    AudioPacketQueue audio(64);
    ScriptedSource source(&video, &audio);
    QCOMPARE(QString::fromStdString(source.statusText()),
             QString("\n     status=disconnected clock_offset=0ms drift=0ms"
                     "\n     fps=0 size=0 bandwidth=0kB/s"
                     "\n     output_queue_length cur=0 mean=0 max=0"
                     "\n     dropped=0 delayed_decoder_full=0"));

    TestClock clock;
    source.markRunning();
    // Put in directly, past the source, so they raise the queue length but not the statistics. The
    // source then finds 3 and 4 packets waiting, hence a maximum of 4 and a current length of 5.
    fill(video, 3);
    std::unique_ptr<VideoPacket> p = videoPacket(PacketType::Data, PacketFlag::HasTimestamp, TestClock::now() - 7000, 10);
    source.EnqueueVideoPacket(p);
    // Stamped before the clock moves: 33 ms ahead now, but 7 ms behind once 40 ms have passed.
    // Both packets thus give -7 ms, and their timestamps lie 40 ms apart, which gives 25 fps.
    std::unique_ptr<VideoPacket> q = videoPacket(PacketType::Data, PacketFlag::HasTimestamp, TestClock::now() + 33000, 10);
    TestClock::advance(40000);
    source.EnqueueVideoPacket(q);
    QVERIFY2(QString::fromStdString(source.statusText())
                 .contains("clock_offset=-7ms drift=-7ms\n     fps=25 size=10 bandwidth=0kB/s"
                           "\n     output_queue_length cur=5 mean=2 max=4"),
             source.statusText().c_str());
}

void TestViewerCore::decoderStaleOutput_data()
{
    QTest::addColumn<int>("waiting");
    QTest::addColumn<int64_t>("idle");
    QTest::addColumn<int>("left");

    QTest::newRow("idle 1.4 s") << 50 << int64_t(1400000) << 50;
    // Both limits are exclusive: waiting pictures are discarded only when the queue has been idle
    // for more than 1.5 s and holds more than 10. At exactly 1.5 s, or with exactly 10, they stay.
    QTest::newRow("idle exactly 1.5 s") << 50 << int64_t(1500000) << 50;
    QTest::newRow("idle 1.6 s") << 50 << int64_t(1600000) << 0;
    QTest::newRow("exactly 10 waiting") << 10 << int64_t(5000000) << 10;
    QTest::newRow("11 waiting") << 11 << int64_t(5000000) << 0;
}

void TestViewerCore::decoderStaleOutput()
{
    QFETCH(int, waiting);
    QFETCH(int64_t, idle);
    QFETCH(int, left);

    TestClock clock;
    VideoPacketQueue packets(64);
    DecodedVideoQueue pictures(128);
    std::atomic<int> deleted{0};
    fillFrames(pictures, waiting, &deleted);
    // The fill stamped the queue's activity time, so moving the clock now makes it look idle for
    // just that long.
    TestClock::advance(idle);

    RecordingDecoder decoder(&packets, &pictures);
    decoder.Start();
    std::unique_ptr<VideoPacket> data = videoPacket(PacketType::Data, PacketFlag::HasTimestamp, 1, 16);
    QVERIFY(packets.Enqueue(data));
    QTRY_COMPARE(decoder.decoded(), 1);
    // This decoder makes no pictures of its own, so what is counted here are the old ones that
    // survived.
    QCOMPARE(int(pictures.Count()), left);
    QCOMPARE(deleted.load(), waiting - left);
    packets.SetEnabled(false); // as the engine does before stopping
    decoder.Stop();
}

void TestViewerCore::decoderPictureBudget_data()
{
    QTest::addColumn<int>("rateNum");
    QTest::addColumn<int>("rateDen");
    QTest::addColumn<qint64>("extraHoldBack");
    // How far apart, in µs, the pictures come; 0: all at once (no rate to read from them).
    QTest::addColumn<qint64>("apart");
    QTest::addColumn<quint64>("pictureBytes");
    QTest::addColumn<int>("kept");

    // The hold-back is 0.32 s: at 25 fps that is 8 pictures.
    QTest::newRow("25 fps") << 25 << 1 << qint64(0) << qint64(40000) << quint64(1000) << 8;
    // 0.32 s at 29.97 fps is 9.6 pictures, rounded up to 10.
    QTest::newRow("30000/1001") << 30000 << 1001 << qint64(0) << qint64(33367) << quint64(1000) << 10;
    // Without a rate from the format or the timestamps the result is the same as for 25 fps.
    QTest::newRow("no rate") << 0 << 0 << qint64(0) << qint64(0) << quint64(1000) << 8;
    // 0.32 s would be only 1.6 pictures at 5 fps; a lower limit of 4 applies.
    QTest::newRow("5 fps") << 5 << 1 << qint64(0) << qint64(200000) << quint64(1000) << 4;
    // An upper limit of 20 keeps a nonsense rate from filling the queue.
    QTest::newRow("absurd rate") << 90000 << 1 << qint64(0) << qint64(0) << quint64(1000) << 20;
    // Played at x2, they come twice as often: what the display holds back is twice as many.
    QTest::newRow("25 fps coming at 50") << 25 << 1 << qint64(0) << qint64(20000) << quint64(1000) << 16;
    // The display holds its pictures back 1 s longer: 1.32 s of them at 25 fps...
    QTest::newRow("25 fps, held back 1 s longer") << 25 << 1 << qint64(1000000) << qint64(40000) << quint64(1000) << 33;
    // ...but no more than 64 MiB of full-size 1080p pictures for that second.
    QTest::newRow("1080p, held back 1 s longer") << 25 << 1 << qint64(1000000) << qint64(40000) << quint64(1920 * 1080 * 4) << 16;
}

// With nobody taking, a decoder keeps only the newest few pictures: the display's hold-back
// at the stream's rate, not 128 pictures.
void TestViewerCore::decoderPictureBudget()
{
    QFETCH(int, rateNum);
    QFETCH(int, rateDen);
    QFETCH(qint64, extraHoldBack);
    QFETCH(qint64, apart);
    QFETCH(quint64, pictureBytes);
    QFETCH(int, kept);

    VideoPacketQueue packets(64);
    DecodedVideoQueue pictures(128);
    std::atomic<int> deleted{0};
    PictureDecoder decoder(&packets, &pictures, &deleted);
    // This and the extra hold-back are set before Start, so the thread sees them from its first
    // packet on.
    decoder.pictureBytes = pictureBytes;
    decoder.setExtraHoldBack(extraHoldBack);
    decoder.Start();
    std::unique_ptr<VideoPacket> format = videoPacket(PacketType::Format);
    format->format.codec = VideoCodec::H264;
    format->format.frameRateNum = rateNum;
    format->format.frameRateDen = rateDen;
    QVERIFY(packets.Enqueue(format));
    // 40 packets and the format stay below the queue's capacity of 64, so each Enqueue succeeds
    // even if the decoder has not begun to take any.
    const int sent = 40;
    for (int i = 1; i <= sent; ++i) {
        std::unique_ptr<VideoPacket> data = videoPacket(PacketType::Data, PacketFlag::HasTimestamp, 1000000 + i * apart, 16);
        QVERIFY(packets.Enqueue(data));
    }
    QTRY_COMPARE(decoder.decoded(), sent);
    QCOMPARE(int(pictures.Count()), kept);
    QCOMPARE(pictures.Bytes(), uint64_t(kept) * pictureBytes);
    QCOMPARE(deleted.load(), sent - kept);
    // The oldest survivor shows that the early pictures went: with 8 of 40 kept it is number 33,
    // at 25 fps stamped 1000000 + 33 * 40000 = 2320000.
    QCOMPARE(pictures.TryDequeue()->timestamp(), 1000000 + (sent - kept + 1) * apart);
    packets.SetEnabled(false);
    decoder.Stop();
}

void TestViewerCore::decoderFlushAndFormat()
{
    VideoPacketQueue packets(64);
    DecodedVideoQueue pictures(128);
    std::atomic<int> deleted{0};
    RecordingDecoder decoder(&packets, &pictures);
    decoder.Start();

    // Parameter sets survive the format change and reach the next codec.
    std::unique_ptr<VideoPacket> sets = videoPacket(PacketType::Data, PacketFlag::ParameterSets, 0, 4);
    // Copied by length, since the data begins with zero bytes.
    memcpy(sets->data, "\0\0\1g", 4);
    QVERIFY(packets.Enqueue(sets));
    QTRY_COMPARE(decoder.decoded(), 1);
    QCOMPARE(decoder.creates(), 1);

    // Two formats in a row: the first releases the open codec and the second finds none, so only
    // one release is counted, and the later width of 640 holds.
    for (int width : {320, 640}) {
        std::unique_ptr<VideoPacket> format = videoPacket(PacketType::Format);
        format->format.codec = VideoCodec::H264;
        format->format.codedWidth = width;
        QVERIFY(packets.Enqueue(format));
    }
    // The end of the stream must not count as decoded data: the total goes from 1 to 2 with the
    // data packet behind it.
    std::unique_ptr<VideoPacket> end = videoPacket(PacketType::EndOfStream);
    QVERIFY(packets.Enqueue(end));
    std::unique_ptr<VideoPacket> data = videoPacket(PacketType::Data, PacketFlag::HasTimestamp, 5, 10);
    QVERIFY(packets.Enqueue(data));
    QTRY_COMPARE(decoder.decoded(), 2);
    QCOMPARE(decoder.destroys(), 1);
    QCOMPARE(decoder.creates(), 2);
    QCOMPARE(decoder.format().codedWidth, 640);
    // The four bytes came before both format changes, and the new codec still receives them.
    QCOMPARE(decoder.config(), QByteArray("\0\0\1g", 4));

    // Added by the test itself, as this decoder makes none; the flush packet must then reach past
    // the decoder and empty the picture queue.
    fillFrames(pictures, 3, &deleted);
    std::unique_ptr<VideoPacket> flush = videoPacket(PacketType::Flush);
    QVERIFY(packets.Enqueue(flush));
    QTRY_COMPARE(deleted.load(), 3);
    QCOMPARE(pictures.Count(), uint64_t(0));

    packets.SetEnabled(false); // as the engine does before stopping
    decoder.Stop();
    QCOMPARE(decoder.destroys(), 2); // the thread's end releases the codec
}

void TestViewerCore::decoderEndsOnDisabledQueue()
{
    VideoPacketQueue packets(64);
    DecodedVideoQueue pictures(128);
    RecordingDecoder decoder(&packets, &pictures);
    decoder.Start();
    QVERIFY(decoder.isRunning());
    // Gives the thread time to block on the empty queue, so that the disabling has to wake it.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    packets.SetEnabled(false);
    // No Stop has been called yet: the thread ends by itself once the queue reports that it is
    // disabled.
    QTRY_VERIFY(!decoder.isRunning());
    QElapsedTimer timer;
    timer.start();
    decoder.Stop();
    // Only a finished thread is left to collect, so Stop has nothing to wait for.
    QVERIFY(timer.elapsed() < 50);
}

void TestViewerCore::decoderStatusText()
{
    VideoPacketQueue packets(64);
    DecodedVideoQueue pictures(128);
    RecordingDecoder decoder(&packets, &pictures);
    QCOMPARE(QString::fromStdString(decoder.statusText()),
             QString("\n     codec=unknown coded_size=0x0 display_size=0x0"));

    decoder.Start();
    std::unique_ptr<VideoPacket> format = videoPacket(PacketType::Format);
    // The coded height of 1088 exceeds the visible 1080, so the text has to show two different
    // sizes, the second taken from the edges 0, 0, 1920 and 1080.
    format->format = {VideoCodec::H265, VideoChroma::YUV420, 25, 1, 1920, 1088, 0, 0, 1920, 1080};
    QVERIFY(packets.Enqueue(format));
    // The format is applied on the decoder's thread, so the test waits for it before it reads the
    // text.
    QTRY_COMPARE(decoder.format().codec, int32_t(VideoCodec::H265));
    QCOMPARE(QString::fromStdString(decoder.statusText()),
             QString("\n     codec=H265 coded_size=1920x1088 display_size=1920x1080"));
    packets.SetEnabled(false); // as the engine does before stopping
    decoder.Stop();
}

OM_TEST_MAIN(TestViewerCore)
#include "tst_viewercore.moc"
