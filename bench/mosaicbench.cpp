/*
 * Measures one mosaic over a fixed window of time. run() primes the process, takes a memory
 * baseline, lets the viewers warm up, and then reads the cumulative counters before and after the
 * measured window, so that the results are differences. During the window, timers on the GUI
 * thread collect latencies and the memory peak, which works because the event loop runs there. The
 * figures go to the table as four rows with notes and once more as a matrix row.
 */
#include "mosaicbench.h"

#include "benchtable.h"
#include "distribution.h"
#include "mosaic.h"
#include "processstats.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <malloc.h>
#include <pthread.h>

namespace {

// Often enough that a viewer rarely paints two pictures between two samples.
const int SampleMillis = 5;
const double MiB = 1048576.0;

double loadAverage()
{
    // The first field is the load average over one minute; -1 stands for a file that cannot be
    // opened.
    QFile file("/proc/loadavg");
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

MosaicBench::MosaicBench(BenchTable &table, pid_t xServer, const QSize &windowSize)
    : m_table(table), m_xServer(xServer), m_windowSize(windowSize)
{
    m_table.setMatrixHeader(matrixHeader());
}

QStringList MosaicBench::matrixHeader()
{
    return {"stream", "viewers", "display", "shown /s/viewer", "CPU % of a core/stream",
            "CPU ms/shown picture", "RSS MB/stream", "latency p50 ms", "p95 ms", "max ms",
            "GUI thread % of a core", "rasterizer % of a core", "X server % of a core", "load start", "load end"};
}

void MosaicBench::run(const QString &url, const QString &streamName, int decoderType, int viewers,
                      int warmupMs, int windowMs)
{
    // Priming comes before the memory baseline, so that what the process loads once is part of the
    // baseline and not charged to the first mosaic measured.
    Mosaic::primeOnce(url);
    malloc_trim(0); // what earlier runs freed does not count for this one
    const double loadStart = loadAverage();
    const uint64_t before = ProcessStats::residentBytes();
    Mosaic mosaic(decoderType, viewers, url, m_windowSize.width(), m_windowSize.height());
    Mosaic::runEventLoop(warmupMs);

    // These counters have been running since the mosaic was built, warm-up included, so their
    // values here are subtracted at the end.
    const uint64_t shownBefore = mosaic.picturesShown();
    const uint64_t passedBefore = mosaic.picturesPassedOver();
    const uint64_t passesBefore = mosaic.windowPaints();
    const double paintBefore = mosaic.windowPaintSeconds();
    const double cpuBefore = ProcessStats::cpuSeconds();
    // This thread also runs the event loop below, so its CPU time is that of the widgets' event
    // handling and painting.
    const double guiBefore = ProcessStats::threadCpuSeconds(pthread_self());
    const double rasterBefore = ProcessStats::namedThreadsCpuSeconds("llvmpipe");
    // A negative value marks the X server as not measured, either because no process was given or
    // because its figures could not be read.
    const double xBefore = m_xServer > 0 ? ProcessStats::processCpuSeconds(m_xServer) : -1;
    Distribution latency;
    uint64_t mostResident = 0;
    mosaic.paintedLatencies(); // what was painted during the warm-up does not count
    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    // The lambda holds references to locals of run(). It fires only while an event loop runs, and
    // the timer is stopped before the results are read.
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        for (int64_t micros : mosaic.paintedLatencies())
            latency.add(micros / 1000.0);
    });
    QTimer memory;
    // The peak is sampled every 100 ms, so a shorter spike can be missed.
    QObject::connect(&memory, &QTimer::timeout,
                     [&] { mostResident = std::max(mostResident, ProcessStats::residentBytes()); });
    QElapsedTimer wall;
    wall.start();
    sampler.start(SampleMillis);
    memory.start(100);
    Mosaic::runEventLoop(windowMs);
    sampler.stop();
    memory.stop();
    // Rates are divided by the time that really passed, since a busy GUI thread can leave the
    // event loop later than asked.
    const double seconds = wall.elapsed() / 1000.0;
    const double cpu = ProcessStats::cpuSeconds() - cpuBefore;
    const double passes = double(mosaic.windowPaints() - passesBefore) / seconds;
    const double paintWall = (mosaic.windowPaintSeconds() - paintBefore) / seconds;
    const double gui = ProcessStats::threadCpuSeconds(pthread_self()) - guiBefore;
    // Threads that end within the window take their time with them: a lower bound.
    const double raster = ProcessStats::namedThreadsCpuSeconds("llvmpipe") - rasterBefore;
    // If the second reading fails, it is -1 minus a value that is not negative. The result stays
    // below 0 and is shown as missing.
    const double xCpu = xBefore >= 0 ? ProcessStats::processCpuSeconds(m_xServer) - xBefore : -1;
    const uint64_t resident = ProcessStats::residentBytes();
    const double loadEnd = loadAverage();

    const QString display = decoderType == 0 ? "Qt display" : "OpenGL display";
    const QString what = QString("%1, %2 x %3").arg(display).arg(viewers).arg(streamName);
    QString gl;
    // With OpenGL asked for, some viewers may still draw without it; the note keeps such a row
    // from being read as a pure OpenGL result.
    if (decoderType != 0 && mosaic.openGLViewers() < viewers)
        gl = QString("; only %1 viewers drew with OpenGL").arg(mosaic.openGLViewers());
    const uint64_t painted = mosaic.picturesShown() - shownBefore;
    // With 4 viewers, 1000 pictures in 10 s give 1000 / 10 / 4 = 25 per second and viewer.
    const double shown = double(painted) / seconds / viewers;
    const double passed = double(mosaic.picturesPassedOver() - passedBefore) / seconds / viewers;
    // With 4 viewers, 2 s of CPU time in a window of 10 s give 2 / 10 / 4 * 100 = 5 % of a core
    // per stream.
    const double cpuPerStream = cpu / seconds / viewers * 100;
    // Without a painted picture there is no cost per picture, and NAN keeps that apart from a cost
    // of 0.
    const double cpuPerPicture = painted > 0 ? cpu * 1000 / double(painted) : NAN;
    // The whole process is divided, baseline included, so the share per stream falls as viewers
    // are added; the note on the row gives the baseline.
    const double rssPerStream = double(resident) / MiB / viewers;
    m_table.add("mosaic", what + ": pictures shown", shown, "/s/viewer",
                QString("aim >= 24.5; distinct pictures painted; %1 passed over/s/viewer; window painted "
                        "%2 times/s, %3 % of the time%4")
                    .arg(passed, 0, 'f', 1)
                    .arg(passes, 0, 'f', 0)
                    .arg(paintWall * 100, 0, 'f', 0)
                    .arg(gl));
    QString xNote;
    if (xCpu >= 0)
        xNote = QString("; X server %1 % of a core in all").arg(xCpu / seconds * 100, 0, 'f', 0);
    m_table.add("mosaic", what + ": CPU per stream", cpuPerStream, "% of a core",
                QString("whole process / viewers; %1 ms per shown picture; GUI thread %2 %, Mesa's "
                        "rasterizer threads %3 % of a core in all%4")
                    .arg(cpuPerPicture, 0, 'f', 2)
                    .arg(gui / seconds * 100, 0, 'f', 0)
                    .arg(raster / seconds * 100, 0, 'f', 0)
                    .arg(xNote));
    m_table.add("mosaic", what + ": RSS per stream", rssPerStream, "MB",
                QString("whole process at the end / viewers; most %1 MB; %2 MB before the mosaic")
                    .arg(double(mostResident) / MiB / viewers, 0, 'f', 1)
                    .arg(double(before) / MiB, 0, 'f', 0));
    m_table.add("mosaic", what + ": latency to paint, median", latency.median(), "ms",
                QString("p95 %1, max %2 ms (%3 pictures); aim p95 <= 300")
                    .arg(latency.percentile(95), 0, 'f', 0)
                    .arg(latency.max(), 0, 'f', 0)
                    .arg(latency.count()));
    // The values must stay in the order of matrixHeader(), which names these 15 columns.
    // Per-thread and X server figures are for the whole mosaic, not per viewer.
    m_table.addMatrixRow({streamName, QString::number(viewers), display, number(shown, 1),
                          number(cpuPerStream, 1), number(cpuPerPicture, 2), number(rssPerStream, 1),
                          number(latency.median(), 0), number(latency.percentile(95), 0),
                          number(latency.max(), 0), number(gui / seconds * 100, 0), number(raster / seconds * 100, 0), xCpu >= 0 ? number(xCpu / seconds * 100, 0) : "n/a",
                          number(loadStart, 1), number(loadEnd, 1)});
}
