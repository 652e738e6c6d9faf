// Measures the viewer library on this machine: software decoder throughput against FFmpeg's own
// command-line decoder, a live mosaic of N streams through full engines, stop latency per source
// kind, and latency and memory bounds while the display stalls. Prints a table and writes a CSV.
#include "ffmpegvideodecoder.h"
#include "httpmediaserver.h"
#include "hwviewer.h"
#include "mediapacketwriter.h"
#include "ormelianvideosource.h"
#include "videodisplay.h"
#include "audiovideosource.h"
#include "wsmediaserver.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace W = MediaPacketWriter;

namespace {

struct Row
{
    QString measurement;
    QString item;
    double value;
    QString unit;
    QString note;
};

QList<Row> rows;

void record(const QString &measurement, const QString &item, double value, const QString &unit,
            const QString &note = QString())
{
    rows.append({measurement, item, value, unit, note});
    std::printf("%-22s %-34s %12.2f %-8s %s\n", qPrintable(measurement), qPrintable(item), value,
                qPrintable(unit), qPrintable(note));
    std::fflush(stdout);
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Turns stream packets into pipeline packets without any congestion rule.
class Splitter : public OrmelianVideoSource
{
public:
    explicit Splitter(VideoPacketQueue *queue) : OrmelianVideoSource(queue, &m_audio) { m_running = true; }
    ~Splitter() override { m_running = false; }
    void feed(const QByteArray &bytes)
    {
        setWindow(0, uint64_t(bytes.size()));
        DecodePacket(reinterpret_cast<const uint8_t *>(bytes.constData()));
    }

private:
    AudioPacketQueue m_audio{64};
};

std::vector<std::unique_ptr<VideoPacket>> pipelinePackets(const QByteArray &stream, int width, int height)
{
    VideoPacketQueue all(1000000);
    {
        Splitter splitter(&all);
        for (const QByteArray &p : W::fromAnnexB('H', stream, quint32(width), quint32(height), 25, 1000000))
            splitter.feed(p);
    }
    std::vector<std::unique_ptr<VideoPacket>> packets;
    while (auto p = all.TryDequeue())
        packets.push_back(std::move(p));
    return packets;
}

void decoderThroughput(const QString &clip, int width, int height)
{
    QFile file(clip);
    if (!file.open(QIODevice::ReadOnly)) {
        record("decoder", clip, 0, "", "clip missing");
        return;
    }
    std::vector<std::unique_ptr<VideoPacket>> packets = pipelinePackets(file.readAll(), width, height);
    const int frames = int(packets.size()) - 2;

    VideoPacketQueue input(64);
    DecodedVideoQueue output(128);
    std::atomic<int> pictures{0};
    std::atomic<bool> draining{true};
    std::thread drain([&] {
        while (draining || output.Count() > 0) {
            if (output.TryDequeue())
                ++pictures;
            else
                std::this_thread::yield();
        }
    });
    FfmpegVideoDecoder decoder(&input, &output);
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    decoder.Start();
    for (auto &p : packets) {
        while (!input.Enqueue(p))
            std::this_thread::yield();
    }
    while (input.Count() > 0)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double wall = timer.elapsed() / 1000.0 - 0.05;
    // The idle drain thread spins, so CPU is taken from the decoder's wall time instead.
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    input.SetEnabled(false);
    decoder.Stop();
    draining = false;
    drain.join();
    const QString name = QString("%1 (%2x%3, %4 frames)").arg(QFileInfo(clip).fileName()).arg(width).arg(height).arg(frames);
    record("decoder", name + " ours", pictures / wall, "fps", QString("%1 pictures, cpu %2 s incl. drain").arg(pictures.load()).arg(cpu, 0, 'f', 2));

    const double childBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer reference;
    reference.start();
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-threads", "1", "-i", clip, "-pix_fmt",
                            "bgra", "-sws_flags", "fast_bilinear", "-f", "null", "-"});
    ffmpeg.waitForFinished(600000);
    const double refWall = reference.elapsed() / 1000.0;
    const double refCpu = cpuSeconds(RUSAGE_CHILDREN) - childBefore;
    record("decoder", name + " ffmpeg -threads 1", frames / refWall, "fps",
           QString("cpu %1 s; ours/ffmpeg wall ratio %2").arg(refCpu, 0, 'f', 2).arg(wall / refWall, 0, 'f', 2));
}

struct Viewer
{
    std::unique_ptr<HttpMediaServer> server;
    std::unique_ptr<HwViewer> engine;
    QImage image{320, 180, QImage::Format_RGB32};
};

void renderAll(std::vector<Viewer> &viewers, bool paint = true)
{
    const QRect rect(0, 0, 320, 180);
    for (Viewer &v : viewers) {
        QPainter painter(&v.image);
        const QRect zoom(0, 0, int(v.engine->decodedWidth()), int(v.engine->decodedHeight()));
        RenderRequest request;
        request.show = paint;
        request.painter = &painter;
        request.imageRect = &rect;
        request.zoomWindow = &zoom;
        v.engine->RenderFrame(request);
    }
}

std::vector<Viewer> startViewers(int n, const QByteArray &stream, int width, int height)
{
    std::vector<Viewer> viewers;
    viewers.resize(size_t(n));
    const qint64 start = QDateTime::currentMSecsSinceEpoch() * 1000;
    const QList<QByteArray> packets = W::fromAnnexB('H', stream, quint32(width), quint32(height), 25, start);
    for (Viewer &v : viewers) {
        v.server = std::make_unique<HttpMediaServer>();
        v.server->setScript(HttpMediaServer::paced(packets, 25), false);
        v.engine = std::make_unique<HwViewer>(nullptr);
        v.engine->setWindowSize(320, 180);
        v.engine->Start(QString("http://127.0.0.1:%1/live").arg(v.server->port()).toStdString(), false, false);
    }
    return viewers;
}

void renderFor(std::vector<Viewer> &viewers, int ms, bool paint = true)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        renderAll(viewers, paint);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void mosaicLoad(const QByteArray &stream, int width, int height)
{
    for (int n : {1, 4, 9, 16}) {
        std::vector<Viewer> viewers = startViewers(n, stream, width, height);
        renderFor(viewers, 1500); // warm-up: connections, first key frames, jitter buffer
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        QElapsedTimer timer;
        timer.start();
        renderFor(viewers, 4000);
        const double cpu = (cpuSeconds(RUSAGE_SELF) - cpuBefore) / (timer.elapsed() / 1000.0) * 100.0;
        double fps = 0;
        uint64_t dropped = 0;
        int64_t late = 0;
        for (Viewer &v : viewers) {
            fps += v.engine->display() ? v.engine->display()->fps() : 0;
            dropped += v.engine->source()->dropped();
            late += v.engine->display() ? v.engine->display()->lateFrames() : 0;
        }
        record("mosaic", QString("N=%1 rendered fps per viewer").arg(n), fps / n, "fps",
               QString("cpu %1 %/stream, dropped %2, late %3").arg(cpu / n, 0, 'f', 1).arg(dropped).arg(late));
        QElapsedTimer stop;
        stop.start();
        for (Viewer &v : viewers)
            v.engine->Stop();
        record("stop latency", QString("HTTP streaming, N=%1, mean").arg(n), double(stop.elapsed()) / n, "ms");
    }
}

void stopLatency()
{
    // WebSocket: Stop only asks the worker; the engine's destruction waits for it.
    WsMediaServer ws{QString()};
    {
        HwViewer engine(nullptr);
        engine.Start(QString("ws://127.0.0.1:%1/live").arg(ws.port()).toStdString(), false, false);
        spin(300);
        QElapsedTimer timer;
        timer.start();
        engine.Stop();
        record("stop latency", "WebSocket connected", timer.nsecsElapsed() / 1e6, "ms");
    }
    // FFmpeg source on a peer that accepts the connection and never answers.
    const int peer = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(peer, reinterpret_cast<sockaddr *>(&address), sizeof address);
    listen(peer, 4);
    socklen_t size = sizeof address;
    getsockname(peer, reinterpret_cast<sockaddr *>(&address), &size);
    {
        HwViewer engine(nullptr);
        engine.Start(QString("rtsp://127.0.0.1:%1/stalled").arg(ntohs(address.sin_port)).toStdString(), false, false);
        spin(500);
        QElapsedTimer timer;
        timer.start();
        engine.Stop();
        record("stop latency", "FFmpeg source, stalled peer", timer.nsecsElapsed() / 1e6, "ms");
    }
    close(peer);
    {
        HwViewer engine(nullptr);
        engine.Start("http://10.255.255.1:8000/blackholed", false, false);
        spin(200);
        QElapsedTimer timer;
        timer.start();
        engine.Stop();
        record("stop latency", "HTTP source, connecting", timer.nsecsElapsed() / 1e6, "ms");
    }
}

void displayStall(const QByteArray &stream, int width, int height)
{
    std::vector<Viewer> viewers = startViewers(1, stream, width, height);
    HwViewer &engine = *viewers[0].engine;
    renderFor(viewers, 2000);
    VideoDisplay *display = engine.display();
    const double lateBefore = display ? display->meanLate() / 1000.0 : 0;
    // The display stops taking pictures (hidden widget): the stale rule must bound the backlog.
    uint64_t maxPictures = 0;
    uint64_t maxPackets = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000) {
        maxPictures = std::max(maxPictures, engine.decodedVideoQueue().Count());
        maxPackets = std::max(maxPackets, engine.videoPacketQueue().Count());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    timer.restart();
    int64_t firstRender = -1;
    while (timer.elapsed() < 3000) {
        renderAll(viewers);
        if (firstRender < 0 && engine.decodedVideoQueue().LastActivity() != 0)
            firstRender = timer.elapsed();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double lateAfter = display ? display->meanLate() / 1000.0 : 0;
    record("display stall 3 s", "max decoded pictures waiting", double(maxPictures), "pictures", "bound 128");
    record("display stall 3 s", "max packets waiting", double(maxPackets), "packets", "bound 64");
    record("display stall 3 s", "mean lateness before / after", lateAfter - lateBefore, "ms",
           QString("before %1 ms, after %2 ms").arg(lateBefore, 0, 'f', 1).arg(lateAfter, 0, 'f', 1));
    engine.Stop();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    // The library's log lines would drown the table.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: viewerbench CLIP_1080P CLIP_360P OUTPUT_CSV\n");
        return 2;
    }
    std::printf("%-22s %-34s %12s %-8s %s\n", "measurement", "item", "value", "unit", "note");
    decoderThroughput(args[1], 1920, 1080);
    decoderThroughput(args[2], 640, 360);
    const QByteArray live = readFile(args[2]);
    mosaicLoad(live, 640, 360);
    stopLatency();
    displayStall(live, 640, 360);

    QFile csv(args[3]);
    if (csv.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QTextStream out(&csv);
        out << "measurement,item,value,unit,note\n";
        for (const Row &r : std::as_const(rows))
            out << r.measurement << ",\"" << r.item << "\"," << r.value << "," << r.unit << ",\"" << r.note << "\"\n";
    }
    return 0;
}
