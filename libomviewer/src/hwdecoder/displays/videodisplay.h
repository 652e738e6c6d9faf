#pragma once

#include "dataqueue.h"
#include "displayimage.h"
#include "renderrequest.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class FfmpegDecodedFrame;

// Base of the displays: takes decoded frames from the decoded-video queue into a ring of two
// images, works out when the next render step is due, and carries the picture settings, the
// snapshot request and the timing statistics. GUI thread only.
class VideoDisplay
{
public:
    static constexpr uint32_t RingSize = 2;
    static constexpr int64_t DefaultInputDelay = 200000;
    static constexpr int64_t LateMicros = 33333;
    // The shortest a picture is held back, whatever the trim: what smooths its arrival.
    static constexpr int64_t MinInputDelay = 40000;

    // Told of each snapshot once it is written or has failed: its path and, on failure, why.
    using SnapshotDone = std::function<void(const QString &path, const QString &error)>;

    explicit VideoDisplay(DecodedVideoQueue *frameQueue);
    VideoDisplay(const VideoDisplay &) = delete;
    VideoDisplay &operator=(const VideoDisplay &) = delete;
    virtual ~VideoDisplay();

    virtual void Start();
    virtual void Stop();
    virtual void SetWindowSize(uint32_t width, uint32_t height);
    virtual void StepContrast(int steps);
    virtual void StepBrightness(int steps);
    virtual void AdvanceRing();
    virtual int64_t FrameDelay() const;
    virtual void Paint(const RenderRequest &request);
    virtual bool Render();
    virtual std::string StatusText() const;
    virtual void TakeSnapshot(const QString &path, int mode);
    // The snapshot asked for at that path is no longer wanted: no later picture is written there.
    void CancelSnapshot(const QString &path);
    virtual void ReleaseImages();
    virtual void Reset();
    virtual bool ImagesReady() const;
    virtual void InitImages();
    virtual DisplayImage *WriteImage() const;
    virtual DisplayImage *ReadImage() const;
    virtual void UpdateTiming(DisplayImage *image);
    virtual void UpdateFps(DisplayImage *image);
    // The size, in device pixels, that the decoder may scale the pictures down to for this
    // display: the image rectangle (the window until there is one), or 0 x 0 while full pictures
    // are needed (zoom, an armed snapshot, a kept copy of every picture).
    virtual QSize OutputSize(const RenderRequest &request) const;
    // Whether the display draws scaled pictures that come as planar YUV (it converts them while
    // drawing); the others take BGRA only.
    virtual bool TakesPlanarPictures() const { return false; }

    // Picture settings the engine writes directly.
    bool keepRatio() const { return m_keepRatio; }
    void setKeepRatio(bool keep) { m_keepRatio = keep; }
    bool upsideDown() const { return m_upsideDown; }
    void setUpsideDown(bool upsideDown) { m_upsideDown = upsideDown; }
    int32_t aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(int32_t mode) { m_aspectRatio = mode; }
    double zoom() const { return m_zoom; }
    void setZoom(double zoom) { m_zoom = zoom; }
    void setZoomOrigin(uint32_t x, uint32_t y)
    {
        m_zoomX = x;
        m_zoomY = y;
    }
    void setClockOffset(int64_t micros) { m_clockOffset = micros; }

    bool isActive() const { return m_active; }
    uint32_t imageWidth() const { return m_imageWidth; }
    uint32_t imageHeight() const { return m_imageHeight; }
    uint32_t frameWidth() const { return m_frameWidth; }
    uint32_t frameHeight() const { return m_frameHeight; }
    uint32_t fps() const { return m_fps; }
    // Pictures placed into the ring since the start: each is painted at the next step.
    uint32_t frameCount() const { return m_frameCount; }
    int64_t inputDelay() const { return m_inputDelay; }
    // Added to the input delay (negative takes from it, down to MinInputDelay), so that the
    // pictures show that much later or sooner: what keeps a cell of a synchronized mosaic on its
    // bar between seeks. Held back later, each picture is taken only once it is due. Kept over
    // a restart of the stream; whoever set it sets it back.
    void setDelayTrim(int64_t micros) { m_delayTrim = micros; }
    // The input delay with the trim: how long after it came a picture is due.
    int64_t heldDelay() const;
    // After a render step that took no picture because the trim holds the next one back: how
    // long until it is due; 0 otherwise.
    int64_t heldBackFor() const { return m_heldBackFor; }
    int32_t contrastSteps() const { return m_contrastSteps; }
    int32_t brightnessSteps() const { return m_brightnessSteps; }
    int64_t lateFrames() const { return m_lateFrames; }
    int64_t windowFrames() const { return m_windowFrames; }
    int64_t meanLate() const { return m_meanLate; }
    // Pictures passed over because a later one was due already.
    uint64_t skippedFrames() const { return m_skippedFrames; }
    // Distinct pictures painted since construction, the timestamp of the last one and the wall
    // time of its first paint: what reached the screen, where frameCount counts what was taken.
    uint64_t paintedFrames() const { return m_paintedFrames; }
    int64_t paintedTimestamp() const { return m_paintedTimestamp; }
    int64_t paintedAt() const { return m_paintedAt; }
    // How long after it came the last picture painted reached the screen: its hold and what a
    // busy GUI thread added. -1 before the first paint since the start.
    int64_t paintLag() const { return m_paintLag; }
    int32_t imageMode() const { return m_imageMode; }
    const QImage &keptImage() const { return m_keptImage; }
    // The snapshots waiting for the next picture, in the order they were asked for.
    const QStringList &snapshotPaths() const { return m_snapshotPaths; }
    void setSnapshotDone(SnapshotDone done) { m_snapshotDone = std::move(done); }

protected:
    // The frame intake shared by the software displays: takes (or keeps holding) a frame,
    // rebuilds the ring on a size change and stamps the write image. Returns the software
    // frame now to be placed into the returned write image, or null.
    FfmpegDecodedFrame *IntakeFrame(DisplayImage *&writeImage);
    // Takes a frame from the queue unless one is held, passing over every picture that a
    // later due one supersedes; false while the queue is disabled or empty (even with a frame
    // held) or when nothing came.
    bool HoldFrame();
    // Rebuilds the ring when the held frame's sizes differ (or the ring is incomplete), then
    // stamps the write image with the frame's timestamp and updates the timing. Returns the
    // write image, or null when none is ready (the frame stays held).
    DisplayImage *PlaceFrame(uint32_t width, uint32_t height, uint32_t displayWidth,
                             uint32_t displayHeight, int64_t timestamp);
    // The image class a display keeps in its ring.
    virtual bool IsOwnImage(const DisplayImage *image) const = 0;

    // Writes a snapshot and tells the snapshot listener; a failure is also logged with the path.
    void SaveSnapshot(const QImage &image, const QString &path);
    // The armed snapshot is taken from this picture, or else it is kept while imageMode is 1.
    void HandleSnapshot(const QImage &picture);
    // Called by Paint once it drew the image.
    void NotePainted(const DisplayImage &image);

    bool m_active = false;
    DecodedVideoQueue *const m_frameQueue;
    uint32_t m_windowWidth = 0;
    uint32_t m_windowHeight = 0;
    uint32_t m_frameWidth = 0;
    uint32_t m_frameHeight = 0;
    uint32_t m_imageWidth = 0;
    uint32_t m_imageHeight = 0;
    const uint32_t m_ringSize = RingSize;
    std::vector<std::unique_ptr<DisplayImage>> m_images;
    int32_t m_writeIndex = -1;
    int32_t m_readIndex = -1;
    bool m_keepRatio = true;
    bool m_upsideDown = false;
    double m_zoom = 1.0;
    uint32_t m_zoomX = 0;
    uint32_t m_zoomY = 0;
    int64_t m_inputDelay = DefaultInputDelay;
    int64_t m_meanQueueLength = 0;
    int64_t m_maxQueueLength = 0;
    int64_t m_frameDelay = 0;
    int32_t m_brightnessSteps = 0;
    int32_t m_contrastSteps = 16;
    int64_t m_fpsTimestamps[25] = {};
    uint32_t m_frameCount = 0;
    uint32_t m_fps = 0;
    int64_t m_clockOffset = 0;
    int64_t m_lateFrames = 0;
    int64_t m_windowFrames = 0;
    int64_t m_meanLate = 0;
    uint64_t m_skippedFrames = 0;
    uint64_t m_paintedFrames = 0;
    int64_t m_paintedTimestamp = 0;
    int64_t m_paintedAt = 0;
    int64_t m_paintLag = -1;
    int64_t m_delayTrim = 0;
    int64_t m_heldBackFor = 0;
    int32_t m_aspectRatio = -1;
    int32_t m_flashCount = 3;
    QStringList m_snapshotPaths;
    SnapshotDone m_snapshotDone;
    int32_t m_imageMode = 0;
    QImage m_keptImage;
    // Taken from the queue and not yet placed; survives Stop and Reset.
    std::unique_ptr<DecodedVideoFrame> m_heldFrame;
};
