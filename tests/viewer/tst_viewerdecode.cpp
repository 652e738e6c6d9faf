#include "avcbitstream.h"
#include "dataqueue.h"
#include "ffmpegaudiodecoder.h"
#include "ffmpegdecodedframe.h"
#include "ffmpegvideodecoder.h"
#include "ffmpegvideosource.h"
#include "logcapture.h"
#include "mediafixtures.h"
#include "omtest.h"
#include "testclock.h"

#include <QElapsedTimer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/avutil.h>
}

using namespace MediaFixtures;

namespace {

struct Picture
{
    int64_t timestamp = 0;
    int width = 0;
    int height = 0;
    QByteArray pixels; // rows of width * 4 bytes (of rowLength bytes for a scaled picture)
    bool scaled = false;
    int planeWidth = 0;
    int planeHeight = 0;
    int rowLength = 0;
    bool planar = false; // pixels then hold the Y, U and V planes packed tightly
    bool planesInBounds = false; // each plane's rows at least as long as its width
};

// Takes pictures as a display would, until count arrived or the time ran out.
QList<Picture> takePictures(DecodedVideoQueue &queue, int count, int timeoutMs)
{
    QList<Picture> pictures;
    QElapsedTimer timer;
    timer.start();
    while (pictures.size() < count && timer.elapsed() < timeoutMs) {
        std::unique_ptr<DecodedVideoFrame> frame = queue.TryDequeue();
        if (!frame) {
            QThread::msleep(5);
            continue;
        }
        auto *picture = dynamic_cast<FfmpegDecodedFrame *>(frame.get());
        if (!picture)
            continue;
        uint8_t *plane = nullptr;
        int rowLength = 0;
        Picture taken;
        taken.timestamp = picture->timestamp();
        taken.width = picture->width();
        taken.height = picture->height();
        taken.scaled = picture->isScaled();
        taken.planeWidth = picture->planeWidth();
        taken.planeHeight = picture->planeHeight();
        const uint8_t *planes[3] = {};
        int rowLengths[3] = {};
        if (picture->lockPlane(plane, rowLength)) {
            taken.pixels
                = QByteArray(reinterpret_cast<const char *>(plane), rowLength * taken.planeHeight);
            taken.planesInBounds = rowLength >= taken.planeWidth * 4 && rowLength % 32 == 0;
        } else if (picture->lockPlanes(planes, rowLengths)) {
            taken.planar = true;
            const int widths[3] = {taken.planeWidth, (taken.planeWidth + 1) / 2,
                                   (taken.planeWidth + 1) / 2};
            const int heights[3] = {taken.planeHeight, (taken.planeHeight + 1) / 2,
                                    (taken.planeHeight + 1) / 2};
            taken.planesInBounds = true;
            for (int i = 0; i < 3; ++i) {
                taken.planesInBounds = taken.planesInBounds && rowLengths[i] >= widths[i]
                    && rowLengths[i] % 32 == 0;
                for (int y = 0; y < heights[i]; ++y)
                    taken.pixels.append(reinterpret_cast<const char *>(planes[i]) + y * rowLengths[i],
                                        widths[i]);
            }
        }
        taken.rowLength = rowLength;
        picture->unlockPlane();
        pictures << taken;
    }
    return pictures;
}

// Mean absolute difference of the first width columns of a picture and a reference.
double difference(const Picture &picture, const QByteArray &reference, int width, int height)
{
    const int rowLength = picture.rowLength;
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        const uchar *row
            = reinterpret_cast<const uchar *>(picture.pixels.constData()) + y * rowLength;
        const uchar *expected
            = reinterpret_cast<const uchar *>(reference.constData()) + y * width * 4;
        for (int x = 0; x < width * 4; ++x) {
            if (x % 4 == 3)
                continue; // alpha
            sum += std::abs(int(row[x]) - int(expected[x]));
        }
    }
    return sum / (width * height * 3);
}

// Mean absolute difference of two pictures of packed planes; 255 when their sizes differ.
double planeDifference(const QByteArray &planes, const QByteArray &reference)
{
    if (planes.size() != reference.size() || planes.isEmpty())
        return 255;
    double sum = 0;
    for (int i = 0; i < planes.size(); ++i)
        sum += std::abs(int(uchar(planes[i])) - int(uchar(reference[i])));
    return sum / planes.size();
}

// A video decoder with its two queues.
struct VideoPipeline
{
    VideoPacketQueue packets{64};
    DecodedVideoQueue pictures{128};
    FfmpegVideoDecoder decoder{&packets, &pictures};

    void feed(std::unique_ptr<VideoPacket> packet)
    {
        QElapsedTimer timer;
        timer.start();
        while (!packets.Enqueue(packet) && timer.elapsed() < 5000)
            QThread::msleep(2);
    }
    ~VideoPipeline()
    {
        packets.SetEnabled(false);
        decoder.Stop();
    }
};

struct AudioPipeline
{
    AudioPacketQueue packets{64};
    DecodedAudioQueue blocks{64};
    FfmpegAudioDecoder decoder{&packets, &blocks};
    QStringList statusLines;
    std::mutex statusMutex;

    AudioPipeline()
    {
        decoder.setStatusCallback([this](const std::string &text) {
            std::lock_guard<std::mutex> lock(statusMutex);
            statusLines << QString::fromStdString(text);
        });
    }
    ~AudioPipeline()
    {
        packets.SetEnabled(false);
        decoder.Stop();
    }
    void feed(std::unique_ptr<AudioPacket> packet)
    {
        QElapsedTimer timer;
        timer.start();
        while (!packets.Enqueue(packet) && timer.elapsed() < 5000)
            QThread::msleep(2);
    }
    QStringList status()
    {
        std::lock_guard<std::mutex> lock(statusMutex);
        return statusLines;
    }
    // Takes the blocks decoded so far into `bytes`; false on a block of a size no frame has.
    bool take(QByteArray &bytes)
    {
        while (std::unique_ptr<DecodedAudioFrame> block = blocks.TryDequeue()) {
            if (block->Size() % 4 != 0)
                return false;
            bytes.append(reinterpret_cast<const char *>(block->Data()), block->Size());
        }
        return true;
    }
    // Feeds the format once more, which the decoder reads only once it has decoded every packet
    // before it, and takes blocks until it has: then every block of those packets is taken,
    // however long the machine took to decode them. "odd block size" on a block of a size no
    // frame has.
    QByteArray finish(const AudioFormat &format)
    {
        QByteArray bytes;
        std::unique_ptr<AudioPacket> marker = audioFormat(format);
        QElapsedTimer timer;
        timer.start();
        while (!packets.Enqueue(marker) && timer.elapsed() < 30000) {
            if (!take(bytes))
                return QByteArray("odd block size");
            QThread::msleep(2);
        }
        while (packets.Count() > 0 && timer.elapsed() < 30000) {
            if (!take(bytes))
                return QByteArray("odd block size");
            QThread::msleep(2);
        }
        return take(bytes) ? bytes : QByteArray("odd block size");
    }
};

// Packets a source hands over, taken from its queues.
struct SourceRecorder
{
    VideoPacketQueue videoPackets{64};
    AudioPacketQueue audioPackets{64};
    FfmpegVideoSource source{&videoPackets, &audioPackets};
    std::vector<std::unique_ptr<VideoPacket>> video;
    std::vector<std::unique_ptr<AudioPacket>> audio;

    ~SourceRecorder() { source.Stop(); }

    // Collects until the predicate holds or the time runs out.
    template <typename Predicate>
    bool collectUntil(Predicate done, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < timeoutMs) {
            bool took = false;
            while (auto packet = videoPackets.TryDequeue()) {
                video.push_back(std::move(packet));
                took = true;
            }
            while (auto packet = audioPackets.TryDequeue()) {
                audio.push_back(std::move(packet));
                took = true;
            }
            if (!took)
                QThread::msleep(2);
        }
        return done();
    }
    int countVideo(int32_t type) const
    {
        int n = 0;
        for (const auto &packet : video)
            n += packet->type == type;
        return n;
    }
};

// A TCP port that accepts connections (the kernel completes them) and never answers.
class SilentPeer
{
public:
    SilentPeer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_socket, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentPeer() { ::close(m_socket); }
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

// An HTTPS server with a throw-away self-signed certificate that serves one file.
class UntrustedHttpsServer
{
public:
    bool open(const QString &folder, const QByteArray &body)
    {
        const QString key = folder + "/key.pem";
        const QString certificate = folder + "/cert.pem";
        if (!MediaFixtures::runProcess("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                                   "-keyout", key, "-out", certificate, "-days",
                                                   "1", "-subj", "/CN=127.0.0.1"}))
            return false;
        QFile keyFile(key);
        QFile certificateFile(certificate);
        if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly))
            return false;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        configuration.setLocalCertificate(QSslCertificate(certificateFile.readAll()));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(configuration);
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, [this, body] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, body, this] {
                    socket->readAll();
                    ++m_requests;
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: video/x-motion-jpeg\r\n\r\n"
                                  + body);
                    socket->disconnectFromHost();
                });
            }
        });
        return m_server.listen(QHostAddress::LocalHost);
    }
    int port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }
    int requests() const { return m_requests; }

private:
    QSslServer m_server;
    int m_connections = 0;
    int m_requests = 0;
};

} // namespace

class TestViewerDecode : public QObject
{
    Q_OBJECT

private:
    QString media(const QString &name) const { return m_media.filePath(name); }

    QTemporaryDir m_media;

private slots:
    void initTestCase();

    void avcParameterSets_data();
    void avcParameterSets();
    void avcUnitsToAnnexB_data();
    void avcUnitsToAnnexB();
    void timestamps_data();
    void timestamps();

    void decodesLikeFfmpeg_data();
    void decodesLikeFfmpeg();
    void rowPaddingIsBlack();
    void scaledToShownSize_data();
    void scaledToShownSize();
    void picturesOutliveTheirDecoder();
    void noPictureWithoutTimestamp();
    void unsupportedVideoCodec();
    void statusTextWhileFormatsChange();

    void audioFormulas();
    void decodesAudio_data();
    void decodesAudio();
    void audioFormatChangeReopens();
    void unsupportedAudioCodec();

    void sourceAnnexBFromMp4();
    void sourceRejectsH265AndRetries();
    void sourceAudioCodecs_data();
    void sourceAudioCodecs();
    void sourceReplaysFileAfterEnd();
    void sourceStopDuringStalledOpen();
    void sourceGivesUpOnSilentPeerWithoutSecrets();
    void sourceRefusesUntrustedTlsPeer();
};

void TestViewerDecode::initTestCase()
{
    QVERIFY(m_media.isValid());
    const QStringList h264{"-c:v", "libx264", "-bf", "0", "-pix_fmt", "yuv420p"};
    QVERIFY(makeVideoClip(media("clip.h264"), 320, 240, h264 + QStringList{"-f", "h264"}));
    QVERIFY(makeVideoClip(media("clip.mp4"), 320, 240, h264));
    QVERIFY(makeVideoClip(media("clip.hevc"), 320, 240,
                          {"-c:v", "libx265", "-x265-params", "log-level=none:bframes=0",
                           "-pix_fmt", "yuv420p", "-f", "hevc"}));
    QVERIFY(makeVideoClip(
        media("clip.mkv"), 320, 240,
        {"-c:v", "libx265", "-x265-params", "log-level=none", "-pix_fmt", "yuv420p"}));
    QVERIFY(makeVideoClip(media("clip.m4v"), 320, 240, {"-c:v", "mpeg4", "-bf", "0", "-f", "m4v"}));
    QVERIFY(makeVideoClip(media("clip.mjpeg"), 320, 240,
                          {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-f", "mjpeg"}));
    QVERIFY(makeVideoClip(media("odd.mjpeg"), 322, 240,
                          {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-f", "mjpeg"}));
    QVERIFY(makeAudioVideoClip(media("alaw.mkv"), {"-c:a", "pcm_alaw"}));
    QVERIFY(makeAudioVideoClip(media("mulaw.mkv"), {"-c:a", "pcm_mulaw"}));
    QVERIFY(makeAudioVideoClip(media("g726.mkv"), {"-c:a", "g726", "-b:a", "32k"}));
    QVERIFY(makeAudioVideoClip(media("aac.mkv"), {"-c:a", "aac", "-ar", "16000"}));
    QVERIFY(makeAudioVideoClip(media("ac3.mkv"), {"-c:a", "ac3", "-ar", "48000", "-ac", "2"}));
}

void TestViewerDecode::avcParameterSets_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("annexB");
    QTest::addColumn<int>("lengthSize");

    const QByteArray start("\0\0\0\1", 4);
    const QByteArray sps("\x67\x42\x00\x1e", 4);
    const QByteArray pps("\x68\xce", 2);
    const QByteArray head("\x01\x42\x00\x1e\xff", 5);
    QTest::newRow("one SPS, one PPS")
        << head + QByteArray("\xe1\x00\x04", 3) + sps + QByteArray("\x01\x00\x02", 3) + pps << true
        << start + sps + start + pps << 4;
    QByteArray twoByteLengths
        = head + QByteArray("\xe1\x00\x04", 3) + sps + QByteArray("\x01\x00\x02", 3) + pps;
    twoByteLengths[4] = char(0xfd);
    QTest::newRow("2-byte lengths") << twoByteLengths << true << start + sps + start + pps << 2;
    QTest::newRow("SPS length beyond the record")
        << head + QByteArray("\xe1\x00\x40", 3) + sps << false << QByteArray() << 4;
    QTest::newRow("PPS count missing")
        << head + QByteArray("\xe1\x00\x04", 3) + sps << false << start + sps << 4;
    QTest::newRow("PPS cut short")
        << head + QByteArray("\xe1\x00\x04", 3) + sps + QByteArray("\x01\x00\x09", 3) + pps << false
        << start + sps << 4;
    QTest::newRow("too short") << QByteArray("\x01\x42", 2) << false << QByteArray() << 4;
    QTest::newRow("not a record") << QByteArray("\x00\x00\x01\x67\x42\x00", 6) << false
                                  << QByteArray() << 4;
}

void TestViewerDecode::avcParameterSets()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, valid);
    QFETCH(QByteArray, annexB);
    QFETCH(int, lengthSize);
    std::vector<uint8_t> out;
    int units = 0;
    QCOMPARE(AvcBitstream::parameterSets(reinterpret_cast<const uint8_t *>(record.constData()),
                                         size_t(record.size()), out, units),
             valid);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.data()), int(out.size())), annexB);
    QCOMPARE(units, lengthSize);
}

void TestViewerDecode::avcUnitsToAnnexB_data()
{
    QTest::addColumn<QByteArray>("units");
    QTest::addColumn<int>("lengthSize");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("annexB");

    const QByteArray start("\0\0\0\1", 4);
    QTest::newRow("two units, 4-byte lengths")
        << QByteArray("\0\0\0\2\x65\x88\0\0\0\1\x41", 11) << 4 << true
        << start + QByteArray("\x65\x88", 2) + start + QByteArray("\x41", 1);
    QTest::newRow("1-byte lengths")
        << QByteArray("\x02\x65\x88", 3) << 1 << true << start + QByteArray("\x65\x88", 2);
    QTest::newRow("length beyond the packet") << QByteArray("\0\0\0\2\x65\x88\0\0\x10\0\x41", 11)
                                              << 4 << false << start + QByteArray("\x65\x88", 2);
    QTest::newRow("length field cut short")
        << QByteArray("\0\0\0\1\x65\0\0", 7) << 4 << false << start + QByteArray("\x65", 1);
    QTest::newRow("unsupported length size")
        << QByteArray("\0\1\x65", 3) << 3 << false << QByteArray();
}

void TestViewerDecode::avcUnitsToAnnexB()
{
    QFETCH(QByteArray, units);
    QFETCH(int, lengthSize);
    QFETCH(bool, valid);
    QFETCH(QByteArray, annexB);
    std::vector<uint8_t> out;
    QCOMPARE(AvcBitstream::toAnnexB(reinterpret_cast<const uint8_t *>(units.constData()),
                                    size_t(units.size()), lengthSize, out),
             valid);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.data()), int(out.size())), annexB);
}

void TestViewerDecode::timestamps_data()
{
    QTest::addColumn<qint64>("pts");
    QTest::addColumn<qint64>("dts");
    QTest::addColumn<int>("num");
    QTest::addColumn<int>("den");
    QTest::addColumn<qint64>("micros");

    QTest::newRow("90 kHz video") << qint64(180000) << qint64(AV_NOPTS_VALUE) << 1 << 90000
                                  << qint64(2000000);
    QTest::newRow("8 kHz audio") << qint64(16000) << qint64(AV_NOPTS_VALUE) << 1 << 8000
                                 << qint64(2000000);
    QTest::newRow("decoding time only")
        << qint64(AV_NOPTS_VALUE) << qint64(900) << 1 << 90000 << qint64(10000);
    QTest::newRow("no time") << qint64(AV_NOPTS_VALUE) << qint64(AV_NOPTS_VALUE) << 1 << 90000
                             << qint64(0);
    QTest::newRow("millisecond time base") << qint64(1) << qint64(0) << 1 << 1000 << qint64(1000);
    QTest::newRow("no overflow") << qint64(200000000000000LL) << qint64(0) << 1 << 90000
                                 << qint64(2222222222222222LL);
}

void TestViewerDecode::timestamps()
{
    QFETCH(qint64, pts);
    QFETCH(qint64, dts);
    QFETCH(int, num);
    QFETCH(int, den);
    QFETCH(qint64, micros);
    QCOMPARE(qint64(FfmpegVideoSource::timestampMicros(pts, dts, num, den)), micros);
}

void TestViewerDecode::decodesLikeFfmpeg_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("codec");
    QTest::newRow("H.264") << "clip.h264" << int(VideoCodec::H264);
    QTest::newRow("H.265") << "clip.hevc" << int(VideoCodec::H265);
    QTest::newRow("MPEG-4") << "clip.m4v" << int(VideoCodec::MPEG4);
    QTest::newRow("MJPEG") << "clip.mjpeg" << int(VideoCodec::JPEG);
}

void TestViewerDecode::decodesLikeFfmpeg()
{
    QFETCH(QString, file);
    QFETCH(int, codec);
    const StreamInfo stream = readStream(media(file), false);
    QVERIFY(stream.packets.size() >= 20);
    const QList<QByteArray> reference = referencePictures(media(file), 320, 240);
    QCOMPARE(reference.size(), stream.packets.size());

    VideoPipeline pipeline;
    pipeline.decoder.Start();
    pipeline.feed(videoFormat(codec, 320, 240));
    // Taken as they come, as a display would: the decoder keeps only the newest few pictures
    // waiting.
    QList<Picture> pictures;
    for (int i = 0; i < stream.packets.size(); ++i) {
        pipeline.feed(videoData(stream.packets[i], (i + 1) * 40000, PacketFlag::HasTimestamp));
        QTRY_COMPARE(pipeline.packets.Count(), uint64_t(0));
        pictures += takePictures(pipeline.pictures, int(pipeline.pictures.Count()), 1000);
    }
    pictures += takePictures(pipeline.pictures, int(stream.packets.size() - pictures.size()), 10000);
    QVERIFY2(pictures.size() >= stream.packets.size() - 2,
             qPrintable(QString::number(pictures.size())));

    for (const Picture &picture : pictures) {
        QCOMPARE(picture.width, 320);
        QCOMPARE(picture.height, 240);
        // Pictures leave the codec in order; each carries the time of the packet that
        // completed it, at or after its own.
        const int packetIndex = int(picture.timestamp / 40000) - 1;
        QVERIFY(packetIndex >= 0 && packetIndex < reference.size());
        double best = 1e9;
        for (int k = qMax(0, packetIndex - 3); k <= packetIndex; ++k)
            best = qMin(best, difference(picture, reference[k], 320, 240));
        QVERIFY2(
            best < 1.5,
            qPrintable(QString("picture at %1: difference %2").arg(picture.timestamp).arg(best)));
    }
    QVERIFY(pipeline.decoder.statusText().find("codec=") != std::string::npos);
}

void TestViewerDecode::rowPaddingIsBlack()
{
    const StreamInfo stream = readStream(media("odd.mjpeg"), false);
    const QList<QByteArray> reference = referencePictures(media("odd.mjpeg"), 322, 240);
    QVERIFY(!stream.packets.isEmpty());

    VideoPipeline pipeline;
    pipeline.decoder.Start();
    pipeline.feed(videoFormat(VideoCodec::JPEG, 322, 240));
    for (int i = 0; i < 5; ++i)
        pipeline.feed(videoData(stream.packets[i], (i + 1) * 40000, PacketFlag::HasTimestamp));
    const QList<Picture> pictures = takePictures(pipeline.pictures, 5, 5000);
    QCOMPARE(pictures.size(), 5);
    for (int i = 0; i < pictures.size(); ++i) {
        const Picture &picture = pictures[i];
        // 322 pixels of 4 bytes in rows aligned to 32 bytes: 328 pixels per row.
        QCOMPARE(picture.width, 328);
        QCOMPARE(picture.height, 240);
        QVERIFY(difference(picture, reference[i], 322, 240) < 1.5);
        for (int y = 0; y < picture.height; ++y) {
            const QByteArray padding = picture.pixels.mid(y * 328 * 4 + 322 * 4, 6 * 4);
            QVERIFY2(padding == QByteArray(24, '\0'), qPrintable(QString("row %1").arg(y)));
        }
    }
}

void TestViewerDecode::scaledToShownSize_data()
{
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<bool>("planarOutput");
    QTest::addColumn<bool>("scaled");
    QTest::newRow("smaller") << QSize(160, 120) << false << true;
    QTest::newRow("odd width") << QSize(157, 99) << false << true;
    QTest::newRow("none given") << QSize(0, 0) << false << false;
    QTest::newRow("larger") << QSize(640, 480) << false << false;
    QTest::newRow("as large") << QSize(320, 240) << false << false;
    QTest::newRow("wider only") << QSize(400, 120) << false << false;
    // Sizes beyond any picture's, as an invalid QSize turned unsigned gives them: full pictures.
    QTest::newRow("beyond every size") << QSize(-1, -1) << false << false;
    // For a display that converts planar pictures itself, only the scaled ones come planar.
    QTest::newRow("planar, smaller") << QSize(160, 120) << true << true;
    QTest::newRow("planar, odd sizes") << QSize(157, 99) << true << true;
    QTest::newRow("planar, one pixel wide") << QSize(1, 7) << true << true;
    QTest::newRow("planar, larger") << QSize(640, 480) << true << false;
    QTest::newRow("planar, none given") << QSize(0, 0) << true << false;
}

void TestViewerDecode::scaledToShownSize()
{
    QFETCH(QSize, shown);
    QFETCH(bool, planarOutput);
    QFETCH(bool, scaled);
    const StreamInfo stream = readStream(media("clip.mjpeg"), false);
    const QSize plane = scaled ? shown : QSize(320, 240);
    const bool planar = planarOutput && scaled;
    const QList<QByteArray> reference
        = planar ? referencePlanarPictures(media("clip.mjpeg"), plane.width(), plane.height())
                 : referencePictures(media("clip.mjpeg"), plane.width(), plane.height(), scaled);
    QVERIFY(reference.size() >= 5);

    VideoPipeline pipeline;
    pipeline.decoder.setOutputSize(uint32_t(shown.width()), uint32_t(shown.height()));
    pipeline.decoder.setPlanarOutput(planarOutput);
    pipeline.decoder.Start();
    pipeline.feed(videoFormat(VideoCodec::JPEG, 320, 240));
    for (int i = 0; i < 5; ++i)
        pipeline.feed(videoData(stream.packets[i], (i + 1) * 40000, PacketFlag::HasTimestamp));
    const QList<Picture> pictures = takePictures(pipeline.pictures, 5, 5000);
    QCOMPARE(pictures.size(), 5);
    for (int i = 0; i < pictures.size(); ++i) {
        const Picture &picture = pictures[i];
        // Scaled or not, a picture gives the full picture's sizes: the viewer's geometry does
        // not follow the cell.
        QCOMPARE(picture.width, 320);
        QCOMPARE(picture.height, 240);
        QCOMPARE(picture.scaled, scaled);
        QCOMPARE(QSize(picture.planeWidth, picture.planeHeight), scaled ? shown : QSize(320, 240));
        QCOMPARE(picture.planar, planar);
        QVERIFY(picture.planesInBounds);
        // Planar, the planes as the tool scales them: a row or plane out of place differs by
        // tens.
        const double error = planar ? planeDifference(picture.pixels, reference[i])
                                    : difference(picture, reference[i], plane.width(), plane.height());
        QVERIFY2(error < 2.0,
                 qPrintable(QString("picture %1: difference %2").arg(i).arg(error)));
    }
}

void TestViewerDecode::picturesOutliveTheirDecoder()
{
    // The planes come from the decoder's pool; pictures still queued or shown when the decoder
    // goes (and the pool with it) stay valid until they are freed themselves.
    const StreamInfo stream = readStream(media("clip.mjpeg"), false);
    std::vector<std::unique_ptr<DecodedVideoFrame>> kept;
    {
        VideoPipeline pipeline;
        pipeline.decoder.Start();
        pipeline.feed(videoFormat(VideoCodec::JPEG, 320, 240));
        for (int i = 0; i < 4; ++i) {
            if (i == 2)
                pipeline.decoder.setOutputSize(100, 80); // a second pool for the new size
            pipeline.feed(videoData(stream.packets[i], (i + 1) * 40000, PacketFlag::HasTimestamp));
            QElapsedTimer timer;
            timer.start();
            std::unique_ptr<DecodedVideoFrame> frame;
            while (!(frame = pipeline.pictures.TryDequeue()) && timer.elapsed() < 5000)
                QThread::msleep(2);
            QVERIFY(frame);
            kept.push_back(std::move(frame));
        }
    }
    for (const auto &frame : kept) {
        auto *picture = dynamic_cast<FfmpegDecodedFrame *>(frame.get());
        QVERIFY(picture);
        uint8_t *plane = nullptr;
        int rowLength = 0;
        QVERIFY(picture->lockPlane(plane, rowLength));
        // The pixels are still readable; a sanitizer run would catch a freed plane here.
        QVERIFY(std::count(plane, plane + rowLength * picture->planeHeight(), 0) < rowLength * picture->planeHeight());
    }
    QCOMPARE(dynamic_cast<FfmpegDecodedFrame *>(kept[3].get())->planeWidth(), 100);
    kept.clear();
}

void TestViewerDecode::noPictureWithoutTimestamp()
{
    const StreamInfo stream = readStream(media("clip.h264"), false);
    VideoPipeline pipeline;
    pipeline.decoder.Start();
    pipeline.feed(videoFormat(VideoCodec::H264, 320, 240));
    // Decoded to keep the references, but nothing is shown.
    for (int i = 0; i < 10; ++i)
        pipeline.feed(
            videoData(stream.packets[i], 0, i == 3 ? 0u : uint32_t(PacketFlag::HasTimestamp)));
    for (int i = 10; i < 15; ++i)
        pipeline.feed(videoData(stream.packets[i], (i + 1) * 40000, 0));
    for (int i = 15; i < 20; ++i)
        pipeline.feed(videoData(stream.packets[i], (i + 1) * 40000, PacketFlag::HasTimestamp));
    const QList<Picture> pictures = takePictures(pipeline.pictures, 6, 3000);
    QCOMPARE(pictures.size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(pictures[i].timestamp, qint64(16 + i) * 40000);
}

void TestViewerDecode::unsupportedVideoCodec()
{
    LogCapture log;
    const StreamInfo stream = readStream(media("clip.h264"), false);
    VideoPipeline pipeline;
    pipeline.decoder.Start();
    pipeline.feed(videoFormat(9, 320, 240));
    for (int i = 0; i < 3; ++i)
        pipeline.feed(videoData(stream.packets[i], (i + 1) * 40000, PacketFlag::HasTimestamp));
    QTRY_COMPARE(log.count("unsupported video codec"), 3);
    QVERIFY(takePictures(pipeline.pictures, 1, 200).isEmpty());
}

// The GUI thread reads the status while the decoding thread rebuilds its codec on every
// format packet; the text must come from a copy, never from a freed context.
void TestViewerDecode::statusTextWhileFormatsChange()
{
    const StreamInfo stream = readStream(media("clip.mjpeg"), false);
    VideoPipeline pipeline;
    pipeline.decoder.Start();
    std::atomic<bool> feeding{true};
    std::thread feeder([&] {
        for (int round = 0; round < 40; ++round) {
            pipeline.feed(videoFormat(VideoCodec::JPEG, 320, 240));
            pipeline.feed(videoData(stream.packets[round % stream.packets.size()],
                                    (round + 1) * 40000, PacketFlag::HasTimestamp));
        }
        feeding = false;
    });
    int described = 0;
    while (feeding) {
        const std::string text = pipeline.decoder.statusText();
        QVERIFY(text.rfind("FfmpegVideoDecoder: running", 0) == 0);
        described += text.find("mjpeg") != std::string::npos;
        pipeline.pictures.Clear();
    }
    feeder.join();
    QTRY_VERIFY(pipeline.decoder.statusText().find("mjpeg") != std::string::npos);
    pipeline.packets.SetEnabled(false);
    pipeline.decoder.Stop();
    QCOMPARE(pipeline.decoder.statusText(), std::string("FfmpegVideoDecoder: stopped"));
}

void TestViewerDecode::audioFormulas()
{
    AudioFormat g726;
    g726.bitRate = 32000;
    g726.sampleRate = 8000;
    g726.channels = 1;
    QCOMPARE(FfmpegAudioDecoder::bitsPerCodedSample(g726), 4);
    g726.bitRate = 16000;
    QCOMPARE(FfmpegAudioDecoder::bitsPerCodedSample(g726), 2);
    g726.channels = 0;
    QCOMPARE(FfmpegAudioDecoder::bitsPerCodedSample(g726), 0);
    QCOMPARE(FfmpegAudioDecoder::outputCapacity(0, 160, 8000), qint64(882));
    QCOMPARE(FfmpegAudioDecoder::outputCapacity(16, 1024, 48000), qint64(956));
}

void TestViewerDecode::decodesAudio_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("codec");
    QTest::newRow("G.711 A-law") << "alaw.mkv" << 1;
    QTest::newRow("G.711 mu-law") << "mulaw.mkv" << 2;
    QTest::newRow("G.726 32 kbit/s") << "g726.mkv" << 5;
    QTest::newRow("AAC") << "aac.mkv" << 7;
    QTest::newRow("AC-3") << "ac3.mkv" << 8;
}

// One second of a 440 Hz tone comes out as about one second of S16 stereo at 44.1 kHz that is
// not silent and holds the same tone in both channels.
void TestViewerDecode::decodesAudio()
{
    QFETCH(QString, file);
    QFETCH(int, codec);
    const StreamInfo stream = readStream(media(file), true);
    QVERIFY(!stream.packets.isEmpty());

    AudioPipeline pipeline;
    pipeline.decoder.Start();
    AudioFormat format;
    format.codec = codec;
    format.sampleRate = stream.sampleRate;
    format.channels = stream.channels;
    format.bitRate = stream.bitRate;
    pipeline.feed(audioFormat(format));
    QByteArray output;
    for (int i = 0; i < stream.packets.size(); ++i) {
        pipeline.feed(audioData(stream.packets[i], i * 20000));
        QVERIFY(pipeline.take(output));
    }
    output += pipeline.finish(format);
    QVERIFY(pipeline.status().contains("audiodec true"));

    const int frames = output.size() / 4;
    QVERIFY2(frames > 44100 * 0.85 && frames < 44100 * 1.1, qPrintable(QString::number(frames)));
    const qint16 *samples = reinterpret_cast<const qint16 *>(output.constData());
    double energy = 0;
    // Crossings counted with a margin, so that coding noise around zero does not count.
    int zeroCrossings = 0;
    int sign = 0;
    for (int i = 0; i < frames; ++i) {
        const int left = samples[2 * i];
        QVERIFY(std::abs(left - samples[2 * i + 1]) < 2);
        energy += double(left) * left;
        const int now = left > 1000 ? 1 : left < -1000 ? -1 : sign;
        zeroCrossings += sign != 0 && now != sign;
        sign = now;
    }
    QVERIFY(std::sqrt(energy / frames) > 1000);
    const double frequency = zeroCrossings / 2.0 / (frames / 44100.0);
    QVERIFY2(std::abs(frequency - 440) < 40, qPrintable(QString::number(frequency)));
}

void TestViewerDecode::audioFormatChangeReopens()
{
    const StreamInfo stream = readStream(media("mulaw.mkv"), true);
    AudioPipeline pipeline;
    pipeline.decoder.Start();
    AudioFormat format;
    format.codec = 2;
    format.sampleRate = 8000;
    format.channels = 1;
    pipeline.feed(audioFormat(format));
    pipeline.feed(audioData(stream.packets[0], 1));
    QTRY_COMPARE(pipeline.status(), QStringList({"audiodec false", "audiodec true"}));
    QTRY_VERIFY(pipeline.decoder.isAudioAvailable());
    QVERIFY(pipeline.decoder.statusText().find("\n     Audio: pcm_mulaw") != std::string::npos);

    format.codec = 1;
    pipeline.feed(audioFormat(format));
    QTRY_COMPARE(pipeline.status().size(), 3);
    QCOMPARE(pipeline.status().last(), QString("audiodec false"));
    pipeline.feed(audioData(stream.packets[1], 2));
    QTRY_COMPARE(pipeline.status().size(), 4);
    QCOMPARE(pipeline.status().last(), QString("audiodec true"));
    QVERIFY(pipeline.decoder.statusText().find("pcm_alaw") != std::string::npos);

    pipeline.packets.SetEnabled(false);
    pipeline.decoder.Stop();
    QVERIFY(!pipeline.decoder.isAudioAvailable());
    QCOMPARE(pipeline.status().last(), QString("audiodec false"));
}

void TestViewerDecode::unsupportedAudioCodec()
{
    // Held still, so that the packets below fall within one second however slowly they go.
    TestClock clock;
    LogCapture log;
    AudioPipeline pipeline;
    pipeline.decoder.Start();
    AudioFormat format;
    format.codec = 9;
    format.sampleRate = 8000;
    format.channels = 1;
    pipeline.feed(audioFormat(format));
    for (int i = 0; i < 5; ++i)
        pipeline.feed(audioData(QByteArray(160, '\x55'), i));
    // finish() returns once the decoder has read what was fed before it.
    QCOMPARE(pipeline.finish(format), QByteArray());
    QCOMPARE(log.count("unsupported audio codec"), 1);
    QVERIFY(!pipeline.decoder.isAudioAvailable());
    const std::string status = pipeline.decoder.statusText();
    QVERIFY2(status.rfind("FfmpegAudioDecoder: running last failure=", 0) == 0, status.c_str());
    QVERIFY(status.find(" (unsupported audio codec)") != std::string::npos);

    // A second later it tries once more, and fails once more.
    TestClock::advance(1000000);
    for (int i = 5; i < 8; ++i)
        pipeline.feed(audioData(QByteArray(160, '\x55'), i));
    QCOMPARE(pipeline.finish(format), QByteArray());
    QCOMPARE(log.count("unsupported audio codec"), 2);
    QVERIFY(!pipeline.decoder.isAudioAvailable());
}

void TestViewerDecode::sourceAnnexBFromMp4()
{
    SourceRecorder recorder;
    recorder.source.Start(media("clip.mp4").toStdString());
    QVERIFY(recorder.collectUntil(
        [&] {
            return recorder.video.size() >= 12;
        },
        5000));
    recorder.source.Stop();

    const VideoPacket &format = *recorder.video[0];
    QCOMPARE(format.type, int32_t(PacketType::Format));
    QCOMPARE(format.format.codec, int32_t(VideoCodec::H264));
    QCOMPARE(format.format.chroma, int32_t(VideoChroma::YUV420));
    QCOMPARE(format.format.right, 320);
    QCOMPARE(format.format.bottom, 240);
    QCOMPARE(format.format.codedWidth, 320);

    const VideoPacket &parameterSets = *recorder.video[1];
    QCOMPARE(parameterSets.type, int32_t(PacketType::Data));
    QCOMPARE(parameterSets.flags, 0u);
    const QByteArray sets(reinterpret_cast<const char *>(parameterSets.data),
                          int(parameterSets.size));
    QVERIFY(sets.startsWith(QByteArray("\0\0\0\1\x67", 5)));
    QVERIFY(sets.contains(QByteArray("\0\0\0\1\x68", 5)));

    int64_t previous = -1;
    for (size_t i = 2; i < 12; ++i) {
        const VideoPacket &packet = *recorder.video[i];
        QCOMPARE(packet.type, int32_t(PacketType::Data));
        QCOMPARE(packet.flags, uint32_t(PacketFlag::HasTimestamp));
        QVERIFY(AvcBitstream::startsWithStartCode(packet.data, packet.size));
        if (previous >= 0)
            QCOMPARE(packet.timestamp - previous, int64_t(40000));
        previous = packet.timestamp;
    }

    // The whole path: what the source hands over decodes to the clip's pictures.
    VideoPipeline pipeline;
    pipeline.decoder.Start();
    for (auto &packet : recorder.video)
        pipeline.feed(std::move(packet));
    QVERIFY(takePictures(pipeline.pictures, 8, 5000).size() >= 8);
}

void TestViewerDecode::sourceRejectsH265AndRetries()
{
    LogCapture log;
    SourceRecorder recorder;
    recorder.source.Start(media("clip.mkv").toStdString());
    const QString line = QString("video codec not handled : %1").arg(int(AV_CODEC_ID_HEVC));
    QTRY_COMPARE_WITH_TIMEOUT(log.count(line), 2, 3000);
    recorder.source.Stop();
    recorder.collectUntil(
        [] {
            return false;
        },
        10);
    QCOMPARE(recorder.countVideo(PacketType::Data), 0);
    QCOMPARE(recorder.countVideo(PacketType::Format), 0);
}

void TestViewerDecode::sourceAudioCodecs_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("codec");
    QTest::newRow("A-law is played without audio") << "alaw.mkv" << 0;
    QTest::newRow("mu-law") << "mulaw.mkv" << 2;
    QTest::newRow("G.726") << "g726.mkv" << 3;
    QTest::newRow("AAC") << "aac.mkv" << 7;
    QTest::newRow("AC-3") << "ac3.mkv" << 8;
}

void TestViewerDecode::sourceAudioCodecs()
{
    QFETCH(QString, file);
    QFETCH(int, codec);
    LogCapture log;
    SourceRecorder recorder;
    recorder.source.Start(media(file).toStdString());
    QVERIFY(recorder.collectUntil(
        [&] {
            return recorder.countVideo(PacketType::EndOfStream) > 0;
        },
        5000));
    recorder.source.Stop();
    if (codec == 0) {
        QVERIFY(recorder.audio.empty());
        QCOMPARE(log.count(QString("audio codec not handled : %1").arg(int(AV_CODEC_ID_PCM_ALAW))),
                 1);
        return;
    }
    QVERIFY(recorder.audio.size() > 2);
    QCOMPARE(recorder.audio[0]->type, int32_t(PacketType::Format));
    QCOMPARE(recorder.audio[0]->format.codec, codec);
    QVERIFY(recorder.audio[0]->format.sampleRate > 0);
    QCOMPARE(recorder.audio[1]->type, int32_t(PacketType::Data));
    QVERIFY(recorder.audio[1]->size > 0);
}

void TestViewerDecode::sourceReplaysFileAfterEnd()
{
    SourceRecorder recorder;
    QElapsedTimer timer;
    timer.start();
    recorder.source.Start(media("clip.mjpeg").toStdString());
    QVERIFY(recorder.collectUntil(
        // Up to the first picture of the replay, which the checks below read.
        [&] {
            return recorder.countVideo(PacketType::Format) >= 2 && recorder.video.size() > 28;
        },
        5000));
    recorder.source.Stop();
    QVERIFY(timer.elapsed() >= 450);
    // Format, 25 pictures, end of stream, then the same again.
    QCOMPARE(recorder.video[0]->type, int32_t(PacketType::Format));
    QCOMPARE(recorder.video[26]->type, int32_t(PacketType::EndOfStream));
    QCOMPARE(recorder.video[27]->type, int32_t(PacketType::Format));
    QVERIFY(recorder.video.size() > 28);
    QCOMPARE(recorder.video[28]->timestamp, recorder.video[1]->timestamp);
}

// Stop must not wait for FFmpeg's own time-outs on a peer that accepted and stays silent.
void TestViewerDecode::sourceStopDuringStalledOpen()
{
    SilentPeer peer;
    SourceRecorder recorder;
    recorder.source.Start(QString("rtsp://127.0.0.1:%1/live").arg(peer.port()).toStdString());
    QThread::msleep(300);
    QElapsedTimer timer;
    timer.start();
    recorder.source.Stop();
    QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(recorder.source.statusText().rfind("FfmpegVideoSource: stopped", 0), size_t(0));
}

void TestViewerDecode::sourceGivesUpOnSilentPeerWithoutSecrets()
{
    LogCapture log;
    SilentPeer peer;
    SourceRecorder recorder;
    const QString url = QString("rtsp://admin:s3cret@127.0.0.1:%1/live").arg(peer.port());
    recorder.source.Start(url.toStdString());
    QTRY_VERIFY_WITH_TIMEOUT(log.count("could not open source ") > 0, 8000);
    const std::string status = recorder.source.statusText();
    recorder.source.Stop();
    QVERIFY(log.count(QString("could not open source rtsp://127.0.0.1:%1/live").arg(peer.port()))
            > 0);
    QCOMPARE(log.count("s3cret"), 0);
    QVERIFY(status.find("s3cret") == std::string::npos);
    QVERIFY(status.find(" url=rtsp://127.0.0.1:") != std::string::npos);
}

// FFmpeg's TLS layer accepts any certificate unless told to verify the peer.
void TestViewerDecode::sourceRefusesUntrustedTlsPeer()
{
    QFile clip(media("clip.mjpeg"));
    QVERIFY(clip.open(QIODevice::ReadOnly));
    UntrustedHttpsServer server;
    if (!server.open(m_media.path(), clip.readAll()))
        QSKIP("no TLS server on this machine");
    LogCapture log;
    SourceRecorder recorder;
    recorder.source.Start(
        QString("https://127.0.0.1:%1/clip.mjpeg").arg(server.port()).toStdString());
    QTRY_VERIFY_WITH_TIMEOUT(log.count("could not open source https://127.0.0.1:") > 0, 5000);
    recorder.source.Stop();
    // The server counts a connection once its side of the handshake is done, which on a busy
    // machine may come after the source has given up.
    QTRY_VERIFY_WITH_TIMEOUT(server.connections() > 0, 5000);
    QCOMPARE(server.requests(), 0);
    recorder.collectUntil(
        [] {
            return false;
        },
        10);
    QCOMPARE(recorder.countVideo(PacketType::Format), 0);
}

OM_TEST_MAIN(TestViewerDecode)
#include "tst_viewerdecode.moc"
