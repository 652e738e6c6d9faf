/*
 * For each clip, run reads the coded packets once, pushes them through a decoder in this process,
 * then has the ffmpeg tool decode the same file, and adds the medians to the table in
 * milliseconds. Three threads share the work on our side: the caller feeds packets, the decoder's
 * thread is the one measured, and a display thread empties the output queue. A run that fails
 * gives a negative time; if all runs of a kind fail, the median is NaN.
 */
#include "decoderbench.h"

#include "benchtable.h"
#include "distribution.h"
#include "ffmpegvideodecoder.h"
#include "mediafixtures.h"
#include "processstats.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The software decoder with its thread's CPU clock in reach.
class MeasuredDecoder : public FfmpegVideoDecoder
{
public:
    using FfmpegVideoDecoder::FfmpegVideoDecoder;
    // Without a thread there is no clock and the result is -1, so it has to be read between Start
    // and Stop.
    double cpuSeconds() const { return m_thread ? ProcessStats::threadCpuSeconds(m_thread->native_handle()) : -1; }
};

} // namespace

DecoderBench::DecoderBench(BenchTable &table, int repeats) : m_table(table), m_repeats(repeats) {}

void DecoderBench::run(const Clip &clip)
{
    const MediaFixtures::StreamInfo stream = MediaFixtures::readStream(clip.path, false);
    const int frames = int(stream.packets.size());
    // Failed runs (negative) are left out.
    auto addRun = [](Distribution &runs, double seconds) {
        if (seconds >= 0)
            runs.add(seconds * 1000);
    };
    Distribution ours, single, threaded;
    int pictures = 0;
    for (int i = 0; i < m_repeats; ++i)
        addRun(ours, oursPerPicture(clip, stream.packets, pictures));
    // Alternating the two kinds spreads a slow change in the machine's load over both.
    for (int i = 0; i < m_repeats; ++i) {
        addRun(single, ffmpegPerPicture(clip, true, frames));
        addRun(threaded, ffmpegPerPicture(clip, false, frames));
    }
    const double oursMs = ours.median();
    const double singleMs = single.median();
    const double threadedMs = threaded.median();
    const QString what = QString("%1 %2x%3").arg(clip.name).arg(clip.width).arg(clip.height);
    // The picture count is that of the last run, while the time is the median of all.
    m_table.add("decoder CPU", what + ": ours", oursMs, "ms/picture",
                QString("%1 of %2 pictures out, median of %3 runs").arg(pictures).arg(frames).arg(m_repeats));
    // With ours at 4.4 ms and the tool at 4.0 ms the ratio is 1.10, just within the aim.
    m_table.add("decoder CPU", what + ": ffmpeg -threads 1", singleMs, "ms/picture",
                QString("ours / this = %1 (aim <= 1.10)").arg(oursMs / singleMs, 0, 'f', 2));
    m_table.add("decoder CPU", what + ": ffmpeg default threads", threadedMs, "ms/picture",
                QString("ours / this = %1").arg(oursMs / threadedMs, 0, 'f', 2));
}

double DecoderBench::oursPerPicture(const Clip &clip, const QList<QByteArray> &packets, int &pictures)
{
    if (packets.isEmpty())
        return -1;
    VideoPacketQueue input(64);
    DecodedVideoQueue output(128);
    MeasuredDecoder decoder(&input, &output);
    std::atomic<int> taken{0};
    std::atomic<bool> draining{true};
    // Takes pictures as a display would; it sleeps when there is nothing, and its CPU is not
    // counted anyway.
    std::thread display([&] {
        while (draining) {
            if (output.TryDequeue())
                ++taken;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    decoder.Start();
    // Taken after Start, so what the thread used before this reading is not charged to the
    // pictures.
    const double before = decoder.cpuSeconds();
    // Waits while the queue refuses the packet, then offers the same pointer again; this relies on
    // Enqueue leaving it untouched when it returns false.
    auto feed = [&input](std::unique_ptr<VideoPacket> packet) {
        while (!input.Enqueue(packet))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // The format goes first, as it carries the codec and size the data packets belong to.
    feed(MediaFixtures::videoFormat(clip.codec, clip.width, clip.height));
    for (int i = 0; i < packets.size(); ++i)
        feed(MediaFixtures::videoData(packets[i], int64_t(i + 1) * 40000, PacketFlag::HasTimestamp));
    // Done when every packet was taken and the thread's clock stands still (it waits for more).
    double last = -1;
    double now = decoder.cpuSeconds();
    while (input.Count() > 0 || now != last) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        last = now;
        now = decoder.cpuSeconds();
    }
    // The last clock reading is already in now, since the thread is gone after Stop. The display
    // thread keeps emptying the output until the decoder has stopped, and must be joined before
    // the locals it uses by reference go away.
    input.SetEnabled(false);
    decoder.Stop();
    draining = false;
    display.join();
    // Pictures taken by the display thread plus those still queued when it ended.
    pictures = taken + int(output.Count());
    return (now - before) / packets.size();
}

double DecoderBench::ffmpegPerPicture(const Clip &clip, bool oneThread, int frames)
{
    QStringList common{"-hide_banner", "-loglevel", "error", "-nostdin"};
    // Placed before -i, the option applies to the decoding of the input.
    if (oneThread)
        common << "-threads" << "1";
    common << "-i" << clip.path;
    // Converts to BGRA, as our decoder does, and throws the result away.
    const QStringList work{"-pix_fmt", "bgra", "-sws_flags", "fast_bilinear", "-f", "null", "-"};
    const double all = ProcessStats::runForCpuSeconds("ffmpeg", common + work);
    const double first = ProcessStats::runForCpuSeconds("ffmpeg", common + QStringList{"-frames:v", "1"} + work);
    if (all < 0 || first < 0 || frames < 2)
        return -1;
    // With 101 frames, 2.1 s for all and 0.1 s for the first, this is 2.0 / 100 = 0.02 s per
    // picture. Fewer than two frames would leave nothing to divide by.
    return (all - first) / (frames - 1);
}
