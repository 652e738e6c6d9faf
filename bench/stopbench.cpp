/*
 * Measures how long HwViewer::Stop blocks its caller, for five kinds of source in turn. For each
 * kind, measure() runs timeStop() the requested number of times; each run starts a fresh engine,
 * waits until a predicate says it has reached the wanted state, and times only the Stop call. The
 * results go to the table as one row holding the maximum, with the median in the note. The waits
 * run the event loop of the calling thread, which also drives the timer that feeds the WebSocket
 * clients.
 */
#include "stopbench.h"

#include "audiovideosource.h"
#include "benchtable.h"
#include "distribution.h"
#include "hwviewer.h"
#include "mosaic.h"
#include "stalledlistener.h"
#include "wallclock.h"
#include "wsmediaserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QtEndian>

namespace {

bool decoding(HwViewer &engine)
{
    return engine.decodedVideoQueue().Count() > 0;
}

bool connecting(HwViewer &engine)
{
    return engine.source() && engine.source()->connectionState() == AudioVideoSource::Connecting;
}

// Waits for the condition with the GUI's events running (the WebSocket source lives there).
bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is evaluated once more after the loop, so it has to bear repeating: the RTSP
    // predicate runs its runEventLoop(500) twice. The time limit is looked at only between
    // evaluations and cannot interrupt one.
    while (!condition() && timer.elapsed() < timeoutMs)
        Mosaic::runEventLoop(10);
    return condition();
}

} // namespace

StopBench::StopBench(BenchTable &table, const QString &liveUrl, const QList<QByteArray> &packets,
                     const QString &clipPath, int repeats)
    : m_table(table), m_liveUrl(liveUrl), m_packets(packets), m_clipPath(clipPath), m_repeats(repeats)
{
}

void StopBench::run()
{
    measure("HTTP, streaming", m_liveUrl.toStdString(), decoding, 3000);

    StalledListener full(StalledListener::FullAcceptQueue);
    if (full.isReady()) {
        // Held in its connect waits: the one place the source does not look at its stop flag
        // for 100 ms at a time.
        measure("HTTP, connecting (full accept queue)",
                QString("http://127.0.0.1:%1/live/1").arg(full.port()).toStdString(),
                [](HwViewer &engine) {
                    if (!connecting(engine))
                        return false;
                    // The second look rejects an attempt that connected or failed in the meantime.
                    Mosaic::runEventLoop(250); // well into the waits
                    return connecting(engine);
                },
                2000);
    } else {
        m_table.add("stop latency", "HTTP, connecting (full accept queue)", NAN, "ms",
                    "the accept queue could not be filled");
    }

    webSocket();

    StalledListener silent(StalledListener::SilentPeer);
    measure("FFmpeg, RTSP peer that never answers",
            QString("rtsp://127.0.0.1:%1/stalled").arg(silent.port()).toStdString(),
            [](HwViewer &) {
                Mosaic::runEventLoop(500); // the source is blocked in its open by then
                return true;
            },
            1000);
    measure("FFmpeg, file", m_clipPath.toStdString(), decoding, 3000);
}

double StopBench::timeStop(const std::string &url, const std::function<bool(HwViewer &)> &ready,
                           int waitMs, bool &reached)
{
    HwViewer engine(nullptr);
    engine.setWindowSize(640, 360);
    engine.Start(url, false, false);
    reached = waitFor([&] { return ready(engine); }, waitMs);
    // The clock starts after the wait, so start-up is not in the figure. The engine is destroyed
    // after the result is computed, so its destructor is not in it either: 2,500,000 ns gives 2.5
    // ms.
    QElapsedTimer timer;
    timer.start();
    engine.Stop();
    return timer.nsecsElapsed() / 1e6;
}

void StopBench::measure(const QString &kind, const std::string &url,
                        const std::function<bool(HwViewer &)> &ready, int waitMs)
{
    Distribution stops;
    int notReady = 0;
    for (int i = 0; i < m_repeats; ++i) {
        bool reached = false;
        // A stop counts even when the state was not reached in time; the note then says how many
        // did.
        stops.add(timeStop(url, ready, waitMs, reached));
        notReady += reached ? 0 : 1;
    }
    QString note = QString("median %1 ms, %2 stops").arg(stops.median(), 0, 'f', 1).arg(stops.count());
    if (notReady > 0)
        note += QString("; %1 of them before the state was reached").arg(notReady);
    m_table.add("stop latency", kind + ": max", stops.max(), "ms", note);
}

void StopBench::webSocket()
{
    WsMediaServer server{QString()};
    // One packet per message: the header and parameters to every new client, then the frames
    // at 25 per second, stamped with the time they are sent.
    QList<QByteArray> prologue, frames;
    // The size test comes first because it guards the bytes read here and the two 4-byte fields
    // written later at offsets 6 and 10, which end at byte 14.
    for (const QByteArray &p : std::as_const(m_packets))
        (p.size() >= 14 && p[0] == 'H' && (p[5] == 'I' || p[5] == 'P') ? frames : prologue) << p;
    int next = 0;
    qsizetype clientsSeen = 0;
    QTimer pacer;
    QObject::connect(&pacer, &QTimer::timeout, [&] {
        if (server.openClients() == 0 || frames.isEmpty())
            return;
        // Each repeat opens a new client, so a changed handshake count sends the prologue again,
        // ahead of that client's first frame in the same tick.
        if (server.handshakes().size() != clientsSeen) {
            clientsSeen = server.handshakes().size();
            server.sendAll(prologue);
        }
        // A copy: writing through data() detaches it, so the stored packet keeps its own bytes.
        QByteArray frame = frames[next++ % frames.size()];
        const int64_t now = wallClockMicros();
        // Seconds, then the remaining microseconds, both big-endian: 5,250,000 becomes 5 and
        // 250,000.
        qToBigEndian(quint32(now / 1000000), frame.data() + 6);
        qToBigEndian(quint32(now % 1000000), frame.data() + 10);
        server.send(frame);
    });
    pacer.start(40);
    measure("WebSocket, streaming", QString("ws://127.0.0.1:%1/live/1").arg(server.port()).toStdString(),
            decoding, 3000);
}
