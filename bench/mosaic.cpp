/*
 * Builds a window of live viewer widgets in a grid and reads back from their displays what they
 * painted. The paint counts and timestamps live in the displays; a viewer without an engine has no
 * display and is left out of the sums. An event filter on the window times its paint passes.
 * Nothing moves unless the GUI thread's event loop runs, so callers alternate runEventLoop() with
 * the readers. paintedLatencies() changes state: what one call returns, the next does not return
 * again.
 */
#include "mosaic.h"

#include "hwdecoderwidget.h"
#include "hwviewer.h"
#include "omviewer.h"
#include "videodisplay.h"
#include "wallclock.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QTimer>
#include <QWidget>

#include <cmath>

// Times the window's update requests: each paints every dirty viewer and flushes the window.
struct Mosaic::PaintTimer : QObject
{
    uint64_t passes = 0;
    double seconds = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return false;
        QElapsedTimer timer;
        timer.start();
        // Handling the event here puts the whole pass between the two clock readings; returning
        // true then keeps Qt from delivering the same event a second time.
        watched->event(event);
        seconds += timer.nsecsElapsed() / 1e9;
        ++passes;
        return true;
    }
};

namespace {

VideoDisplay *displayOf(OmViewer *viewer)
{
    HwViewer *engine = viewer->view()->engine();
    return engine ? engine->display() : nullptr;
}

} // namespace

Mosaic::Mosaic(int decoderType, int viewers, const QString &url, int width, int height)
    : m_paintTimer(std::make_unique<PaintTimer>()), m_window(std::make_unique<QWidget>())
{
    m_window->installEventFilter(m_paintTimer.get());
    auto *grid = new QGridLayout(m_window.get());
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    // The smallest square that holds the viewers: for 5, the root 2.24 rounds up to 3 columns, and
    // viewer 4 lands in row 1, column 1.
    const int columns = int(std::ceil(std::sqrt(double(viewers))));
    for (int i = 0; i < viewers; ++i) {
        auto *viewer = new OmViewer(decoderType);
        viewer->setIndex(i);
        grid->addWidget(viewer, i / columns, i % columns);
        m_viewers.push_back(viewer);
    }
    m_window->resize(width, height);
    m_window->show();
    for (OmViewer *viewer : m_viewers)
        viewer->setUrl(url);
}

// Members go in reverse order of declaration, so the window and its viewers are gone before the
// paint timer that filters the window's events.
Mosaic::~Mosaic() = default;

uint64_t Mosaic::windowPaints() const
{
    return m_paintTimer->passes;
}

double Mosaic::windowPaintSeconds() const
{
    return m_paintTimer->seconds;
}

void Mosaic::setVisible(bool visible)
{
    m_window->setVisible(visible);
}

QList<int64_t> Mosaic::paintedLatencies()
{
    QList<int64_t> values;
    // New entries start at 0, so a display whose count is still 0 has nothing new to report.
    m_paintedSeen.resize(m_viewers.size());
    for (size_t i = 0; i < m_viewers.size(); ++i) {
        const VideoDisplay *display = displayOf(m_viewers[i]);
        if (!display || display->paintedFrames() == m_paintedSeen[i])
            continue;
        // If the count rose by 3 since the last call, one latency is returned, that of the latest
        // picture. Sampling often keeps such gaps rare.
        m_paintedSeen[i] = display->paintedFrames();
        if (display->paintedTimestamp() > 0)
            values << display->paintedAt() - display->paintedTimestamp();
    }
    return values;
}

QList<int64_t> Mosaic::ages() const
{
    QList<int64_t> values;
    const int64_t now = wallClockMicros();
    for (OmViewer *viewer : m_viewers) {
        const VideoDisplay *display = displayOf(viewer);
        if (display && display->paintedTimestamp() > 0)
            values << now - display->paintedTimestamp();
    }
    return values;
}

QStringList Mosaic::reportsOlderThan(int64_t micros) const
{
    QStringList reports;
    const int64_t now = wallClockMicros();
    for (OmViewer *viewer : m_viewers) {
        const VideoDisplay *display = displayOf(viewer);
        // A timestamp of 0 makes the age equal to the clock reading itself, so such a viewer is
        // reported here, while ages() leaves it out.
        if (!display || now - display->paintedTimestamp() > micros)
            reports << QString("viewer %1: %2").arg(viewer->index()).arg(viewer->statusReport());
    }
    return reports;
}

uint64_t Mosaic::picturesShown() const
{
    uint64_t sum = 0;
    for (OmViewer *viewer : m_viewers) {
        if (const VideoDisplay *display = displayOf(viewer))
            sum += display->paintedFrames();
    }
    return sum;
}

uint64_t Mosaic::picturesPassedOver() const
{
    uint64_t sum = 0;
    for (OmViewer *viewer : m_viewers) {
        if (const VideoDisplay *display = displayOf(viewer))
            sum += display->skippedFrames();
    }
    return sum;
}

int Mosaic::openGLViewers() const
{
    int count = 0;
    for (OmViewer *viewer : m_viewers) {
        const HwViewer *engine = viewer->view()->engine();
        count += engine && engine->isUsingGL() ? 1 : 0;
    }
    return count;
}

void Mosaic::primeOnce(const QString &url)
{
    static bool primed = false;
    if (primed)
        return;
    // Later calls return at once, whatever their URL. The primer window closes when this call
    // ends.
    primed = true;
    Mosaic primer(1, 1, url, 320, 180);
    runEventLoop(2000);
}

void Mosaic::runEventLoop(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}
