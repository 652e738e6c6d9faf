#pragma once

#include "dataqueue.h"
#include "mediapacket.h"
#include "renderrequest.h"
#include "retrygate.h"
#include "videodisplay.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class AudioDecoder;
class AudioRenderer;
class AudioVideoSource;
class QOpenGLExtraFunctions;
class VideoDecoder;

// Through this the components of a viewer report to its widget. Calls arrive on the pipeline's
// threads (and, for WebSocket connection states, the GUI thread).
class HwViewerEventListener
{
public:
    virtual ~HwViewerEventListener() = default;
    virtual void onStatus(const std::string &text) = 0;
    // The bytes are valid only during the call.
    virtual void onIcon(const uint8_t *bytes, size_t length) = 0;
    virtual void onMetadata(long tvsec, long tvusec, char type, const std::string &text) = 0;
};

// The engine of one viewer: owns the four queues and the five components (source, video
// decoder, display, audio decoder, audio output), chooses each by URL and mode, starts and
// stops them in a fixed order, runs the per-paint render step and falls back from NVDEC to
// software decoding. GUI thread only.
class HwViewer
{
public:
    // Source kinds by URL, as chosen for reuse.
    enum SourceKind { FfmpegKind = 0, WebSocketKind = 1, HttpKind = 2 };

    static constexpr uint64_t StartMemoryFloor = 52428800;   // 50 MiB
    static constexpr uint64_t RenderMemoryFloor = 104857600; // 100 MiB
    static constexpr int LowMemoryFrames = 100;
    static constexpr std::chrono::seconds FallbackSpacing{60};
    // Render steps with the show flag set before the engine paints.
    static constexpr int32_t ShowHoldSteps = 10;

    explicit HwViewer(QOpenGLExtraFunctions *glFunctions);
    HwViewer(const HwViewer &) = delete;
    HwViewer &operator=(const HwViewer &) = delete;
    virtual ~HwViewer();

    bool Start(const std::string &url, bool hwDecode, bool useGL);
    bool Init(bool video, bool audio, bool hwDecode, bool useGL);
    bool InitMetadataOnly(const std::string &url);
    void Stop();
    void restartSource(const std::string &url);
    int64_t RenderFrame(const RenderRequest &request);
    void ClearQueues();
    void DestroyComponents();

    static void CudaInitOnce();
    static void GLInitOnce();
    static bool isOpenGLUsable();
    static bool isCudaUsable();
    static bool isCudaDriverTooOld();
    static SourceKind sourceKind(const std::string &url);

    // Handed to the source before each start.
    void setListener(HwViewerEventListener *listener) { m_listener = listener; }
    void setCookie(const std::string &cookie) { m_cookie = cookie; }
    void setUser(const std::string &user) { m_user = user; }
    void setPassword(const std::string &password) { m_password = password; }
    void setServerTimeOffset(int64_t milliseconds) { m_serverTimeOffset = milliseconds; }
    void setRetryGate(std::shared_ptr<const RetryGate> gate) { m_retryGate = std::move(gate); }

    void setWindowSize(uint32_t width, uint32_t height);
    void setKeepRatio(bool keep);
    bool keepRatio() const;
    void setAspectRatio(int mode);
    int aspectRatio() const;
    void setUpsideDown(bool upsideDown);
    bool isUpsideDown() const;
    // Each picture is shown that long after it came (-1: after the display's own input delay),
    // kept for the next display: the display's delay is trimmed to it (VideoDisplay::setDelayTrim),
    // the decoder keeps the pictures for it and the sound is held with them.
    void setPictureHold(int64_t micros);
    void setZoom(double zoom);
    void setZoomOrigin(uint32_t x, uint32_t y);
    uint32_t decodedWidth() const;
    uint32_t decodedHeight() const;
    uint32_t fps() const;
    uint32_t frameSize() const;
    uint32_t bandwidth() const;
    int32_t pictureWidth();
    int32_t pictureHeight();
    std::string sourceStatus() const;
    std::string videoDecoderStatus() const;
    std::string videoRendererStatus() const;
    std::string audioDecoderStatus() const;
    std::string audioRendererStatus() const;
    void takeSnapshot(const QString &path, int mode);
    void cancelSnapshot(const QString &path);
    // Told of each snapshot written or failed, by this display and every later one.
    void setSnapshotDone(VideoDisplay::SnapshotDone done);
    void changeColorSpace();
    void adjustContrast(int steps);
    void adjustBrightness(int steps);
    bool isAudioAvailable() const;
    bool isAudioActive() const;
    void setAudioEnabled(bool enabled);

    bool isRunning() const { return m_running; }
    bool isUsingCuda() const { return m_useCuda; }
    bool isUsingGL() const { return m_useGL; }
    bool hasSource() const { return bool(m_source); }
    VideoFormat sourceVideoFormat() const;
    std::string url() const { return m_url; }

    // The components, for the widget's overlays and for tests.
    AudioVideoSource *source() const { return m_source.get(); }
    VideoDecoder *videoDecoder() const { return m_videoDecoder.get(); }
    VideoDisplay *display() const { return m_display.get(); }
    AudioDecoder *audioDecoder() const { return m_audioDecoder.get(); }
    AudioRenderer *audioRenderer() const { return m_audioRenderer.get(); }
    VideoPacketQueue &videoPacketQueue() { return m_videoPackets; }
    DecodedVideoQueue &decodedVideoQueue() { return m_decodedVideo; }
    AudioPacketQueue &audioPacketQueue() { return m_audioPackets; }
    DecodedAudioQueue &decodedAudioQueue() { return m_decodedAudio; }

    // Forgets the process-wide probes and fall-back clocks (tests).
    static void resetProcessState();
    // Moves the last fall-backs back by that much, as if that time had passed (tests).
    static void backdateFallbacks(std::chrono::seconds by);

private:
    void CudaInit();
    void CudaRelease();
    bool createSource();
    bool startAudio();
    bool startVideo();
    // What the display's input delay is trimmed by to hold the pictures as set.
    int64_t delayTrim() const;
    bool softwareRestart();
    // false: fall back to software now.
    bool checkGpuMemory();
    std::string logUrl() const;
    // A start or restart logs its first painted picture once, with the time it took.
    void armFirstPicture();
    void logFirstPicture();

    std::string m_url;
    std::string m_cookie;
    std::string m_user;
    std::string m_password;
    int64_t m_serverTimeOffset = 0;
    std::shared_ptr<const RetryGate> m_retryGate;
    VideoPacketQueue m_videoPackets{64};
    DecodedVideoQueue m_decodedVideo{128};
    AudioPacketQueue m_audioPackets{64};
    DecodedAudioQueue m_decodedAudio{64};
    std::unique_ptr<AudioVideoSource> m_source;
    std::unique_ptr<AudioDecoder> m_audioDecoder;
    std::unique_ptr<AudioRenderer> m_audioRenderer;
    std::unique_ptr<VideoDecoder> m_videoDecoder;
    std::unique_ptr<VideoDisplay> m_display;
    VideoDisplay::SnapshotDone m_snapshotDone;
    std::atomic<HwViewerEventListener *> m_listener{nullptr};
    uint32_t m_windowWidth = 0;
    uint32_t m_windowHeight = 0;
    int32_t m_pictureWidth = 0;
    int32_t m_pictureHeight = 0;
    std::atomic<bool> m_running{false};
    bool m_useGL = false;
    bool m_useCuda = false;
    bool m_playVideo = false;
    bool m_playAudio = false;
    int32_t m_aspectRatio = -1;
    bool m_keepRatio = true;
    int64_t m_pictureHold = -1;
    int32_t m_showCount = 0;
    // The wall time of the start, 0 once its first picture was logged.
    int64_t m_startedAt = 0;
    // The ring took a picture since the start.
    bool m_pictureTaken = false;
    bool m_upsideDown = false;
    void *m_cudaContext = nullptr;
    bool m_cudaContextCreated = false;
    QOpenGLExtraFunctions *m_glFunctions;
};
