/*
 * Plays a mosaic for a number of minutes and disturbs it on a fixed timetable within each. One
 * sampler timer runs throughout and fills the latency, the memory peak and the recovery times; the
 * minute loop clears these, arms the disturbances, runs the event loop for 60 s and reports.
 * Sampler and disturbances run on the GUI thread, one after the other, so the state they share
 * needs no lock. The mosaic lives through the whole run, so memory growth shows from minute to
 * minute.
 */
#include "soakbench.h"

#include "benchtable.h"
#include "distribution.h"
#include "ffmpegvideodecoder.h"
#include "livestreamserver.h"
#include "mosaic.h"
#include "processstats.h"
#include "wallclock.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const int SampleMillis = 50;
const int64_t RecoveredMicros = 300000;
const int64_t GiveUpMicros = 15000000;
const double MiB = 1048576.0;

// One stall: when it ended, and how long the viewers took to be current again (NaN: not yet).
struct Stall
{
    QString name;
    int64_t endMicros = 0;
    double recovery = NAN;
};

QString recoveryText(const Stall &stall)
{
    // A recovery still NaN when the minute is reported was not seen by the sampler.
    return std::isnan(stall.recovery) ? QString("%1 not within 15 s").arg(stall.name)
                                      : QString("%1 %2 s").arg(stall.name).arg(stall.recovery, 0, 'f', 2);
}

} // namespace

SoakBench::SoakBench(BenchTable &table, LiveStreamServer &server, int viewers)
    : m_table(table), m_server(server), m_viewers(viewers)
{
}

void SoakBench::run(int minutes)
{
    const QString url = QString::fromLatin1(m_server.url());
    Mosaic::primeOnce(url);
    malloc_trim(0);
    Mosaic mosaic(0, m_viewers, url, 1600, 900);
    Mosaic::runEventLoop(3000);

    bool hidden = false;
    Distribution latency;
    uint64_t mostResident = 0;
    QList<Stall> stalls;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        mostResident = std::max(mostResident, ProcessStats::residentBytes());
        // A hidden window is expected to fall behind, so neither latencies nor recoveries are
        // taken until it shows again. Memory is still sampled.
        if (hidden)
            return;
        for (int64_t micros : mosaic.paintedLatencies())
            latency.add(micros / 1000.0);
        const QList<int64_t> values = mosaic.ages();
        const int64_t now = wallClockMicros();
        // ages() omits viewers that have yet to paint, so the sizes must match before the oldest
        // picture counts. The size test also comes first to keep max_element's result from being
        // read for an empty list when there are viewers.
        const bool current = values.size() == mosaic.viewers()
            && *std::max_element(values.begin(), values.end()) < RecoveredMicros;
        for (Stall &stall : stalls) {
            // The end of a network stall is noted in advance, so samples before it must not count:
            // the viewers may still look current then. For a stall that ended at 10.00 s, a first
            // good sample at 10.45 s sets 0.45 s, and later samples leave it alone.
            if (std::isnan(stall.recovery) && now >= stall.endMicros && now - stall.endMicros < GiveUpMicros
                && current)
                stall.recovery = (now - stall.endMicros) / 1e6;
        }
    });
    sampler.start(SampleMillis);

    for (int minute = 1; minute <= minutes; ++minute) {
        // The sampler keeps running between minutes, so clearing these is what separates one
        // minute's figures from the next.
        latency.clear();
        stalls.clear();
        mostResident = 0;
        const uint64_t shownBefore = mosaic.picturesShown();
        QElapsedTimer wall;
        wall.start();
        // The four timers fire at 15, 30, 45 and 50 s, inside the 60 s the event loop runs below.
        // They must stay within it, or a disturbance would land in the next minute's figures.
        QTimer::singleShot(15000, [&] {
            // Sleeping here blocks the GUI thread, sampler included. The end is read after the
            // sleep, so recovery counts from when the thread is free again.
            QThread::msleep(2000); // a paint that takes 2 s
            stalls.append({"GUI stall 2 s", wallClockMicros()});
        });
        QTimer::singleShot(30000, [&] {
            m_server.stall(2000);
            // The end lies 2000000 microseconds ahead and must match the 2000 ms given to stall().
            stalls.append({"network stall 2 s", wallClockMicros() + 2000000});
        });
        QTimer::singleShot(45000, [&] {
            hidden = true;
            mosaic.setVisible(false);
        });
        QTimer::singleShot(50000, [&] {
            mosaic.setVisible(true);
            hidden = false;
            stalls.append({"hidden 5 s", wallClockMicros()});
        });
        Mosaic::runEventLoop(60000);
        const double seconds = wall.elapsed() / 1000.0;
        // The disturbances are part of the time divided by, so this rate falls below the stream's
        // when pictures are lost to them.
        const double shown = double(mosaic.picturesShown() - shownBefore) / seconds / mosaic.viewers();
        QStringList recoveries;
        for (const Stall &stall : std::as_const(stalls))
            recoveries << recoveryText(stall);
        const QString what = QString("%1 x 720p25, minute %2").arg(mosaic.viewers()).arg(minute);
        m_table.add("soak", what + ": latency median", latency.median(), "ms",
                    QString("p95 %1, max %2 ms; back under 300 ms after: %3 (aim <= 2 s)")
                        .arg(latency.percentile(95), 0, 'f', 0)
                        .arg(latency.max(), 0, 'f', 0)
                        .arg(recoveries.join(", ")));
        // A viewer that stopped showing pictures says why in its own words.
        for (const QString &report : mosaic.reportsOlderThan(GiveUpMicros))
            std::fprintf(stderr, "soak, minute %d, a viewer showing a picture older than 15 s:\n%s\n",
                         minute, qPrintable(report));
        const uint64_t resident = ProcessStats::residentBytes();
        const ProcessStats::Heap heap = ProcessStats::heap();
        // arg() fills the lowest number left, so the values follow the numbers and not the text:
        // the pool size comes last for %6, though it is printed before %5.
        m_table.add("soak", what + ": RSS per stream", double(resident) / MiB / mosaic.viewers(),
                    "MB",
                    QString("whole process / viewers; most %1 MB; malloc: %2 MB in use, %3 MB "
                            "held in %4 arenas; the decoders' picture pools %6 MB; %5 pictures "
                            "shown/s/viewer")
                        .arg(double(mostResident) / MiB / mosaic.viewers(), 0, 'f', 1)
                        .arg(double(heap.inUse) / MiB, 0, 'f', 1)
                        .arg(double(heap.held) / MiB, 0, 'f', 1)
                        .arg(heap.arenas)
                        .arg(shown, 0, 'f', 1)
                        .arg(double(FfmpegVideoDecoder::pooledBytes()) / MiB, 0, 'f', 1));
    }
}
