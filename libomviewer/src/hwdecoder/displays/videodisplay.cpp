/*
 * Carries decoded frames from the queue into the ring and measures how well they keep time.
 * IntakeFrame has HoldFrame take a frame into m_heldFrame, then PlaceFrame rebuilds the ring if
 * sizes changed, stamps the write slot and updates the statistics. The derived display moves the
 * frame into that slot, and AdvanceRing makes it the one to paint. Times are in microseconds; a
 * picture is due at its timestamp minus m_clockOffset plus heldDelay().
 */
#include "videodisplay.h"

#include "ffmpegdecodedframe.h"
#include "logger.h"
#include "wallclock.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRect>

#include <sstream>
#include <utility>

VideoDisplay::VideoDisplay(DecodedVideoQueue *frameQueue) : m_frameQueue(frameQueue) {}

VideoDisplay::~VideoDisplay() = default;

void VideoDisplay::Start()
{
    Reset();
}

void VideoDisplay::Stop()
{
    ReleaseImages();
}

void VideoDisplay::SetWindowSize(uint32_t width, uint32_t height)
{
    m_windowWidth = width;
    m_windowHeight = height;
}

void VideoDisplay::StepContrast(int) {}

void VideoDisplay::StepBrightness(int) {}

void VideoDisplay::AdvanceRing()
{
    // Unsigned arithmetic turns a read index of -1 into 0: with two slots, write 0 and read -1
    // become 1 and 0, then 0 and 1.
    m_writeIndex = int32_t((uint32_t(m_writeIndex) + 1) % m_ringSize);
    m_readIndex = int32_t((uint32_t(m_readIndex) + 1) % m_ringSize);
}

int64_t VideoDisplay::heldDelay() const
{
    // A trim of -180000 on the default 200000 would leave 20000, so 40000 is used.
    return std::max(MinInputDelay, m_inputDelay + m_delayTrim);
}

int64_t VideoDisplay::FrameDelay() const
{
    return m_frameDelay;
}

void VideoDisplay::Paint(const RenderRequest &) {}

bool VideoDisplay::Render()
{
    return false;
}

std::string VideoDisplay::StatusText() const
{
    std::ostringstream text;
    text << "\n     window=" << m_windowWidth << "x" << m_windowHeight << " image=" << m_imageWidth
         << "x" << m_imageHeight;
    if (m_keepRatio)
        text << " keepratio";
    if (m_upsideDown)
        text << " upsidedown";
    text << "\n     input_queue=" << heldDelay() / 1000
         << "ms, length cur=" << m_frameQueue->Count() << " mean=" << m_meanQueueLength
         << " max=" << m_maxQueueLength << "\n     rendered fps=" << m_fps
         << " late=" << m_lateFrames << "/" << m_windowFrames;
    if (m_windowFrames != 0)
        text << " (" << m_lateFrames * 100 / m_windowFrames << "%)";
    text << " mean_late=" << m_meanLate / 1000;
    return text.str();
}

void VideoDisplay::TakeSnapshot(const QString &path, int mode)
{
    if (path.isEmpty()) {
        m_keptImage = QImage();
        m_imageMode = mode;
        return;
    }
    // A kept picture is written at once, with no flash and with the mode argument ignored;
    // otherwise the path waits for HandleSnapshot.
    if (!m_keptImage.isNull()) {
        SaveSnapshot(m_keptImage, path);
        return;
    }
    // Snapshots asked for before a picture came all get that picture.
    m_snapshotPaths.append(path);
    m_flashCount = 0;
}

void VideoDisplay::CancelSnapshot(const QString &path)
{
    m_snapshotPaths.removeAll(path);
}

void VideoDisplay::SaveSnapshot(const QImage &image, const QString &path)
{
    QFile file(path);
    QString error;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = file.errorString();
    } else {
        QImageWriter writer(&file, QFileInfo(path).suffix().toLatin1());
        // A full disk shows in the file only once its buffered bytes are flushed.
        const bool written = writer.write(image);
        // The flush error comes first because it names the disk's trouble; the writer's own error
        // covers the rest, such as a suffix with no image format. Either way the partial file is
        // removed below.
        if (!file.flush())
            error = file.errorString();
        else if (!written)
            error = writer.errorString();
        file.close();
        if (!error.isEmpty())
            file.remove();
    }
    if (!error.isEmpty())
        OMV_LOG(3, "cannot write snapshot " + path.toStdString() + ": " + error.toStdString());
    if (m_snapshotDone)
        m_snapshotDone(path, error);
}

void VideoDisplay::HandleSnapshot(const QImage &picture)
{
    if (!m_snapshotPaths.isEmpty()) {
        // The list is emptied before saving, so a listener that asks for another snapshot from its
        // callback adds to the new list, not to the one being walked.
        const QStringList paths = std::exchange(m_snapshotPaths, QStringList());
        for (const QString &path : paths)
            SaveSnapshot(picture, path);
    } else if (m_imageMode == 1) {
        // A deep copy, since the picture may wrap the pixels of a frame that the ring drops later.
        m_keptImage = picture.copy();
    }
}

QSize VideoDisplay::OutputSize(const RenderRequest &request) const
{
    // 0 x 0, not an invalid size: the decoder takes the sizes as unsigned numbers.
    if (m_zoom > 1.0 || !m_snapshotPaths.isEmpty() || m_imageMode == 1)
        return QSize(0, 0);
    // Before the first picture has laid out the image rectangle, the window bounds it: the
    // first pictures are then no larger than what follows, and drawn stretched into place.
    const QSize shown = request.imageRect && !request.imageRect->isEmpty()
                            ? request.imageRect->size()
                            : QSize(int(m_windowWidth), int(m_windowHeight));
    if (shown.isEmpty())
        return QSize(0, 0);
    // Adding 0.5 rounds to the nearest pixel: at a ratio of 1.25, 333 gives 416 (from 416.25) and
    // 335 gives 419 (from 418.75).
    return QSize(int(shown.width() * request.pixelRatio + 0.5),
                 int(shown.height() * request.pixelRatio + 0.5));
}

void VideoDisplay::NotePainted(const DisplayImage &image)
{
    // Repaints of one picture keep its first paint time; the count check lets a first picture with
    // timestamp 0 through.
    if (image.timestamp == m_paintedTimestamp && m_paintedFrames > 0)
        return;
    m_paintedTimestamp = image.timestamp;
    m_paintedAt = wallClockMicros();
    ++m_paintedFrames;
    // The picture came when its timestamp, on this machine's clock, says.
    m_paintLag = m_paintedAt - (image.timestamp - m_clockOffset);
}

void VideoDisplay::ReleaseImages()
{
    m_images.clear();
    m_writeIndex = -1;
    m_readIndex = -1;
}

// The zeroed sizes make PlaceFrame rebuild the ring for the next frame. The clock offset, delay
// trim, held frame, waiting snapshots and painted count are not touched, so they carry over a
// restart.
void VideoDisplay::Reset()
{
    m_active = true;
    m_keepRatio = true;
    m_upsideDown = false;
    m_zoom = 1.0;
    m_windowWidth = m_windowHeight = 0;
    m_frameWidth = m_frameHeight = 0;
    m_imageWidth = m_imageHeight = 0;
    m_writeIndex = m_readIndex = -1;
    m_zoomX = m_zoomY = 0;
    m_inputDelay = DefaultInputDelay;
    m_paintLag = -1;
    m_meanQueueLength = m_maxQueueLength = 0;
    m_brightnessSteps = 0;
    m_contrastSteps = 16;
    m_frameCount = 0;
    m_lateFrames = m_windowFrames = m_meanLate = 0;
    m_aspectRatio = -1;
}

bool VideoDisplay::ImagesReady() const
{
    if (m_ringSize == 0 || m_images.size() != m_ringSize)
        return false;
    for (const auto &image : m_images) {
        if (!image)
            return false;
    }
    return true;
}

void VideoDisplay::InitImages()
{
    // The ring stays empty here: a derived display has to fill it with m_ringSize images and set
    // the write index, or PlaceFrame returns null.
    ReleaseImages();
}

DisplayImage *VideoDisplay::WriteImage() const
{
    if (m_writeIndex < 0 || size_t(m_writeIndex) >= m_images.size())
        return nullptr;
    return m_images[size_t(m_writeIndex)].get();
}

DisplayImage *VideoDisplay::ReadImage() const
{
    if (m_readIndex < 0 || size_t(m_readIndex) >= m_images.size())
        return nullptr;
    return m_images[size_t(m_readIndex)].get();
}

void VideoDisplay::UpdateTiming(DisplayImage *image)
{
    const int64_t now = wallClockMicros();
    // A picture that came 50 ms ago with a hold of 200 ms is due in 150 ms; a negative result
    // means it is late.
    m_frameDelay = image->timestamp - m_clockOffset + heldDelay() - now;
    // This runs before AdvanceRing, so the read slot still has the previous picture. Their spacing
    // caps the wait: pictures 40 ms apart turn 150 ms into 40.
    if (const DisplayImage *shown = ReadImage()) {
        const int64_t interval = image->timestamp - shown->timestamp;
        if (interval < m_frameDelay)
            m_frameDelay = interval;
    }
    const int64_t length = int64_t(uint32_t(m_frameQueue->Count()));
    m_meanQueueLength = (m_meanQueueLength + length) / 2;
    if (length > m_maxQueueLength)
        m_maxQueueLength = length;
    if (m_frameDelay < -LateMicros) {
        ++m_lateFrames;
        // The delay is negative here, so subtracting it adds the lateness: two frames 60000 late
        // take the mean from 0 to 30000, then 45000.
        m_meanLate = (m_meanLate - m_frameDelay) / 2;
    }
    if (++m_windowFrames > 100) {
        m_windowFrames = 1;
        m_lateFrames = 0;
        m_meanLate = 0;
    }
}

void VideoDisplay::UpdateFps(DisplayImage *image)
{
    if (!image)
        return;
    const uint32_t capacity = 25;
    m_fpsTimestamps[m_frameCount % capacity] = image->timestamp;
    const uint32_t stored = m_frameCount + 1 < capacity ? m_frameCount + 1 : capacity;
    const int64_t newest = image->timestamp;
    // Until 25 stamps are in, slot 0 is the oldest; after that it is the slot to be overwritten
    // next. With m_frameCount at 30 the newest is in slot 5 and the oldest in slot 6.
    const int64_t oldest
        = stored < capacity ? m_fpsTimestamps[0] : m_fpsTimestamps[(m_frameCount + 1) % capacity];
    // A single stamp or equal stamps span no time to divide by. Otherwise 25 stamps 40 ms apart
    // span 24 intervals, and 24 / 0.96 s gives 25.
    if (stored <= 1 || newest == oldest)
        m_fps = 0;
    else
        m_fps = uint32_t((stored - 1) / ((newest - oldest) / 1000000.0));
    ++m_frameCount;
}

FfmpegDecodedFrame *VideoDisplay::IntakeFrame(DisplayImage *&writeImage)
{
    writeImage = nullptr;
    if (!m_active || !HoldFrame())
        return nullptr;
    auto *frame = dynamic_cast<FfmpegDecodedFrame *>(m_heldFrame.get());
    if (!frame)
        return nullptr;
    // The frame remains in m_heldFrame after this; the caller has to move it out, or the next step
    // places it again.
    writeImage = PlaceFrame(uint32_t(frame->width()), uint32_t(frame->height()),
                            uint32_t(frame->displayWidth()), uint32_t(frame->displayHeight()),
                            frame->timestamp());
    return writeImage ? frame : nullptr;
}

bool VideoDisplay::HoldFrame()
{
    m_heldBackFor = 0;
    if (!m_frameQueue->IsEnabled() || m_frameQueue->Count() == 0)
        return false;
    if (!m_heldFrame) {
        // A picture is skipped when the next one is due already: shown one by one, late
        // pictures would keep the display as far behind as the queue is long.
        const int64_t now = wallClockMicros();
        const int64_t delay = heldDelay() - m_clockOffset;
        // Lives outside the lambda so that the due time of the last picture asked about is still
        // there to work out m_heldBackFor.
        int64_t due = 0;
        const auto isDue = [now, delay, &due](const DecodedVideoFrame &next) {
            due = next.timestamp() + delay;
            return due <= now;
        };
        uint32_t skipped = 0;
        // Held back further than the display would, a picture is taken only once it is due:
        // every step (a repaint for an overlay too) would otherwise show the next one.
        m_heldFrame = m_frameQueue->TryDequeueLatest(isDue, skipped, m_delayTrim > 0);
        m_skippedFrames += skipped;
        if (!m_heldFrame && m_delayTrim > 0 && m_frameQueue->Count() > 0)
            m_heldBackFor = std::max<int64_t>(due - now, 1000); // a whole ms: the timer's step
    }
    return m_heldFrame != nullptr;
}

DisplayImage *VideoDisplay::PlaceFrame(uint32_t width, uint32_t height, uint32_t displayWidth,
                                       uint32_t displayHeight, int64_t timestamp)
{
    // An incomplete ring also comes this way, so a failed allocation is tried again on the next
    // step. The sizes are stored before InitImages, which may need them.
    if (!ImagesReady() || width != m_frameWidth || height != m_frameHeight
        || displayWidth != m_imageWidth || displayHeight != m_imageHeight) {
        m_frameWidth = width;
        m_frameHeight = height;
        m_imageWidth = displayWidth;
        m_imageHeight = displayHeight;
        InitImages();
        if (!ImagesReady())
            return nullptr;
    }
    DisplayImage *image = WriteImage();
    if (!image || !IsOwnImage(image))
        return nullptr;
    image->timestamp = timestamp;
    UpdateTiming(image);
    UpdateFps(image);
    return image;
}
