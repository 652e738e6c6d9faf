#include "mosaic.h"

#include "hwdecoderwidget.h"
#include "hwviewer.h"
#include "omviewer.h"
#include "videodisplay.h"
#include "wallclock.h"

#include <QEventLoop>
#include <QGridLayout>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace {

VideoDisplay *displayOf(OmViewer *viewer)
{
    HwViewer *engine = viewer->view()->engine();
    return engine ? engine->display() : nullptr;
}

} // namespace

Mosaic::Mosaic(int decoderType, int viewers, const QString &url, int width, int height)
    : m_window(std::make_unique<QWidget>())
{
    auto *grid = new QGridLayout(m_window.get());
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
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

Mosaic::~Mosaic() = default;

void Mosaic::setVisible(bool visible)
{
    m_window->setVisible(visible);
}

QList<int64_t> Mosaic::latencies() const
{
    QList<int64_t> values;
    const int64_t now = wallClockMicros();
    for (OmViewer *viewer : m_viewers) {
        const VideoDisplay *display = displayOf(viewer);
        const DisplayImage *shown = display ? display->ReadImage() : nullptr;
        if (shown && shown->timestamp > 0)
            values << now - shown->timestamp;
    }
    return values;
}

QStringList Mosaic::reportsOlderThan(int64_t micros) const
{
    QStringList reports;
    const int64_t now = wallClockMicros();
    for (OmViewer *viewer : m_viewers) {
        const VideoDisplay *display = displayOf(viewer);
        const DisplayImage *shown = display ? display->ReadImage() : nullptr;
        if (!shown || now - shown->timestamp > micros)
            reports << QString("viewer %1: %2").arg(viewer->index()).arg(viewer->statusReport());
    }
    return reports;
}

uint64_t Mosaic::picturesShown() const
{
    uint64_t sum = 0;
    for (OmViewer *viewer : m_viewers) {
        if (const VideoDisplay *display = displayOf(viewer))
            sum += display->frameCount();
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
