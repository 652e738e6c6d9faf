#include "mosaicbench.h"

#include "benchtable.h"
#include "distribution.h"
#include "mosaic.h"
#include "processstats.h"

#include <QElapsedTimer>
#include <QTimer>

#include <malloc.h>

namespace {

const int SampleMillis = 20;
const double MiB = 1048576.0;

} // namespace

MosaicBench::MosaicBench(BenchTable &table, const QString &url, const QString &streamName, pid_t xServer)
    : m_table(table), m_url(url), m_streamName(streamName), m_xServer(xServer)
{
}

void MosaicBench::run(int decoderType, int viewers, int warmupMs, int windowMs)
{
    Mosaic::primeOnce(m_url);
    malloc_trim(0); // what earlier runs freed does not count for this one
    const uint64_t baseline = ProcessStats::residentBytes();
    Mosaic mosaic(decoderType, viewers, m_url, 1600, 900);
    Mosaic::runEventLoop(warmupMs);

    const uint64_t shownBefore = mosaic.picturesShown();
    const uint64_t passedBefore = mosaic.picturesPassedOver();
    const double cpuBefore = ProcessStats::cpuSeconds();
    const double xBefore = m_xServer > 0 ? ProcessStats::processCpuSeconds(m_xServer) : -1;
    Distribution latency;
    uint64_t mostResident = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        for (int64_t micros : mosaic.latencies())
            latency.add(micros / 1000.0);
        mostResident = std::max(mostResident, ProcessStats::residentBytes());
    });
    QElapsedTimer wall;
    wall.start();
    sampler.start(SampleMillis);
    Mosaic::runEventLoop(windowMs);
    sampler.stop();
    const double seconds = wall.elapsed() / 1000.0;
    const double cpu = ProcessStats::cpuSeconds() - cpuBefore;
    const double xCpu = xBefore >= 0 ? ProcessStats::processCpuSeconds(m_xServer) - xBefore : -1;
    const uint64_t resident = ProcessStats::residentBytes();

    const QString display = decoderType == 0 ? "Qt display" : "OpenGL display";
    const QString what = QString("%1, %2 x %3").arg(display).arg(viewers).arg(m_streamName);
    QString gl;
    if (decoderType != 0 && mosaic.openGLViewers() < viewers)
        gl = QString("; only %1 viewers drew with OpenGL").arg(mosaic.openGLViewers());
    const double shown = double(mosaic.picturesShown() - shownBefore) / seconds / viewers;
    const double passed = double(mosaic.picturesPassedOver() - passedBefore) / seconds / viewers;
    m_table.add("mosaic", what + ": pictures shown", shown, "/s/viewer",
                QString("aim 25; %1 passed over/s/viewer%2").arg(passed, 0, 'f', 1).arg(gl));
    QString xNote;
    if (xCpu >= 0)
        xNote = QString("; X server %1 % of a core in all").arg(xCpu / seconds * 100, 0, 'f', 0);
    m_table.add("mosaic", what + ": CPU per stream", cpu / seconds / viewers * 100, "% of a core",
                QString("whole process / viewers%1").arg(xNote));
    m_table.add("mosaic", what + ": RSS per stream", double(resident - baseline) / MiB / viewers, "MB",
                QString("end of window; most %1 MB; aim <= 50")
                    .arg(double(mostResident - baseline) / MiB / viewers, 0, 'f', 1));
    m_table.add("mosaic", what + ": latency median", latency.median(), "ms",
                QString("p95 %1, max %2 ms (%3 samples)")
                    .arg(latency.percentile(95), 0, 'f', 0)
                    .arg(latency.max(), 0, 'f', 0)
                    .arg(latency.count()));
}
