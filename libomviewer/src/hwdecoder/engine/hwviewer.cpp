/*
 * Runs one viewer's pipeline: a source fills the packet queues, the decoders turn packets into
 * pictures and sound, and the display and the audio renderer consume those. Start decides between
 * GPU and software decoding, Init reuses or rebuilds the components to match, and RenderFrame then
 * paints and takes pictures step by step, changing to software decoding when the GPU fails or runs
 * short of memory. The probes, fall-back times and low-memory count in the unnamed namespace are
 * shared by the viewers of the process, so one viewer's fall-back postpones another's.
 */
#include "hwviewer.h"

#include "audiodecoder.h"
#include "audiorenderer.h"
#include "ffmpegaudiodecoder.h"
#include "ffmpegvideodecoder.h"
#include "ffmpegvideosource.h"
#include "glvideodisplay.h"
#include "gpubackend.h"
#include "heaparenas.h"
#include "logger.h"
#include "ormelianvideosource.h"
#include "qtvideodisplay.h"
#include "sdlaudiorenderer.h"
#include "urltext.h"
#include "videodecoder.h"
#include "videodisplay.h"
#include "wallclock.h"
#include "wsormelianvideosource.h"

#include <QDebug>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <exception>
#include <optional>

namespace {

// Before main, while the program has one thread (see HeapArenas): every program that shows a
// viewer links this file.
[[maybe_unused]] const bool heapArenasLimited = HeapArenas::limit();

using SteadyClock = std::chrono::steady_clock;

// Process-wide, GUI thread only.
bool glProbed = false;
bool glUsable = false;
// Stays true after an unsuccessful probe too, so the libraries are looked for once until
// resetProcessState.
bool cudaProbed = false;
bool cudaUsable = false;
bool cudaDriverTooOld = false;
// Empty until the first Start that asks for hardware, which sets it to its own time. Low memory
// therefore cannot cause a fall-back in Start during the first 60 seconds after that either.
std::optional<SteadyClock::time_point> startFallbackTime;
std::optional<SteadyClock::time_point> renderFallbackTime;
// Counts the low-memory render steps of the viewers together: with four of them decoding on the
// GPU, 100 is reached after about 25 steps of each.
int32_t lowMemoryCount = 0;
bool memoryQueryFailureLogged = false;

const char *flag(bool value)
{
    return value ? "1" : "0";
}

uint64_t mebibytes(uint64_t bytes)
{
    // Rounds down: 104857599 bytes, one short of the render floor, is logged as 99.
    return bytes / 1048576;
}

void lowMemoryMessage(uint64_t freeBytes)
{
    qDebug() << "HwViewer: CUDA memory low (" << mebibytes(freeBytes) << "MB) - count: "
             << lowMemoryCount << "/100";
}

// A failed memory query means no usable GPU; said once per process.
bool queryMemory(uint64_t &freeBytes, uint64_t &totalBytes, const char *function)
{
    if (GpuBackend::instance().memoryInfo(freeBytes, totalBytes))
        return true;
    if (!memoryQueryFailureLogged) {
        memoryQueryFailureLogged = true;
        Logger::log(__FILE__, __LINE__, function, 3, "cannot query GPU memory, no usable GPU");
    }
    return false;
}

} // namespace

// The NVIDIA libraries are looked for only when a viewer asks for hardware decoding (Start) or
// the options ask whether it is offered (isCudaUsable), not for every viewer that decodes in
// software.
HwViewer::HwViewer(QOpenGLExtraFunctions *glFunctions) : m_glFunctions(glFunctions)
{
    // Init reads glUsable without probing, so the probe has to be done by then.
    GLInitOnce();
}

HwViewer::~HwViewer()
{
    // The decoder and the display may have been created with the CUDA context, so they go before
    // it is released.
    DestroyComponents();
    if (m_cudaContextCreated)
        CudaRelease();
}

void HwViewer::resetProcessState()
{
    glProbed = false;
    glUsable = false;
    cudaProbed = false;
    cudaUsable = false;
    cudaDriverTooOld = false;
    startFallbackTime.reset();
    renderFallbackTime.reset();
    lowMemoryCount = 0;
    memoryQueryFailureLogged = false;
}

void HwViewer::backdateFallbacks(std::chrono::seconds by)
{
    for (std::optional<SteadyClock::time_point> *time : {&startFallbackTime, &renderFallbackTime}) {
        // A time that was never set stays unset, and the next check still starts its own 60
        // seconds.
        if (*time)
            **time -= by;
    }
}

void HwViewer::CudaInitOnce()
{
    if (cudaProbed)
        return;
    cudaProbed = true;
    cudaUsable = false;
    cudaDriverTooOld = false;
    GpuBackend &gpu = GpuBackend::instance();
    switch (gpu.probe()) {
    case GpuBackend::Probe::Usable:
        // Decoded on the GPU, pictures this build cannot convert would be shown as garbage.
        cudaUsable = gpu.colorKernelsAvailable();
        if (!cudaUsable)
            OMV_LOG(1, "no CUDA kernels in this build: videos are decoded in software");
        break;
    case GpuBackend::Probe::DriverTooOld: cudaDriverTooOld = true; break;
    case GpuBackend::Probe::Unavailable: break;
    }
}

void HwViewer::GLInitOnce()
{
    if (glProbed)
        return;
    glProbed = true;
    glUsable = false;
    // Qt may back an offscreen surface with a hidden window, so this has to run on the GUI thread
    // with the application object already there.
    QOffscreenSurface surface;
    surface.setFormat(QSurfaceFormat::defaultFormat());
    surface.create();
    // Declared after the surface, so it is destroyed before the surface it was current on.
    QOpenGLContext context;
    context.setFormat(surface.format());
    if (context.create() && context.makeCurrent(&surface)) {
        glUsable = true;
        context.doneCurrent();
    }
}

bool HwViewer::isOpenGLUsable()
{
    GLInitOnce();
    return glUsable;
}

bool HwViewer::isCudaUsable()
{
    GLInitOnce();
    CudaInitOnce();
    return cudaUsable;
}

bool HwViewer::isCudaDriverTooOld()
{
    // Does not probe by itself: the answer is false until CudaInitOnce has run.
    return cudaDriverTooOld;
}

HwViewer::SourceKind HwViewer::sourceKind(const std::string &url)
{
    // The text is searched for anywhere in the URL, and a WebSocket match wins over an HTTP one.
    // An https URL matches neither test and goes to FFmpeg.
    if (url.find("ws://") != std::string::npos || url.find("wss://") != std::string::npos)
        return WebSocketKind;
    if (url.find("ormelian://") != std::string::npos || url.find("http://") != std::string::npos)
        return HttpKind;
    return FfmpegKind;
}

std::string HwViewer::logUrl() const
{
    // Log lines that name the URL use this instead of m_url, to keep user names and passwords out
    // of the log.
    return withoutUserInfo(m_url);
}

void HwViewer::CudaInit()
{
    m_cudaContextCreated = false;
    m_cudaContext = GpuBackend::instance().createContext();
    // After a null context the flag stays false: Init then leaves m_useCuda off, and the next Init
    // that asks for hardware tries again.
    m_cudaContextCreated = m_cudaContext != nullptr;
}

void HwViewer::CudaRelease()
{
    if (m_cudaContext)
        GpuBackend::instance().destroyContext(m_cudaContext);
    m_cudaContext = nullptr;
    m_cudaContextCreated = false;
}

// Low memory alone does not force software decoding; the last fall-back made here must also be at
// least 60 seconds old. With 40 MiB free, a second Start 20 seconds after the first keeps the GPU,
// while one after 70 seconds falls back and begins a new wait. A failed memory query means
// software at once.
bool HwViewer::Start(const std::string &url, bool hwDecode, bool useGL)
{
    m_url = url;
    OMV_LOG(1, "Start : " + logUrl() + " hwDecode=" + flag(hwDecode));
    bool tryHardware = false;
    if (hwDecode) {
        CudaInitOnce();
        const SteadyClock::time_point now = SteadyClock::now();
        if (!startFallbackTime)
            startFallbackTime = now;
        uint64_t freeBytes = 0;
        uint64_t totalBytes = 0;
        if (!queryMemory(freeBytes, totalBytes, "Start")) {
            tryHardware = false;
        } else if (freeBytes >= StartMemoryFloor) {
            tryHardware = true;
        } else {
            // Whole seconds, rounded down: 59.9 seconds count as 59 and still keep the GPU.
            const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - *startFallbackTime);
            if (elapsed < FallbackSpacing) {
                OMV_LOG(1, "HwViewer::Start - CUDA memory low but recent fallback ("
                               + std::to_string(elapsed.count()) + "s ago) - keeping CUDA for " + logUrl());
                tryHardware = true;
            } else {
                OMV_LOG(1, "HwViewer::Start - CUDA memory low (" + std::to_string(mebibytes(freeBytes))
                               + " MB) - fallback to CPU for " + logUrl());
                startFallbackTime = now;
            }
        }
    }
    // tryHardware is only a wish: Init still decodes in software without OpenGL, usable CUDA or a
    // context.
    const bool result = Init(true, true, tryHardware, useGL);
    OMV_LOG(1, "Start : " + logUrl() + " hwDecode=" + flag(hwDecode) + "  return:" + flag(result));
    return result;
}

bool HwViewer::InitMetadataOnly(const std::string &url)
{
    m_url = url;
    // With both streams off, the queues stay disabled and no decoder, display or audio renderer is
    // started. Only the source runs, for its status, icon and metadata callbacks.
    return Init(false, false, false, false);
}

bool HwViewer::Init(bool video, bool audio, bool hwDecode, bool useGL)
{
    // The context is made once and kept over restarts and fall-backs to software; only the
    // destructor releases it.
    if (hwDecode && cudaProbed && !m_cudaContextCreated)
        CudaInit();
    m_playVideo = video;
    m_playAudio = audio;
    // CUDA decoding is used only together with OpenGL, so losing OpenGL turns both off.
    if (useGL && glUsable) {
        m_useGL = true;
        m_useCuda = hwDecode && cudaUsable && m_cudaContextCreated;
    } else {
        m_useGL = false;
        m_useCuda = false;
        hwDecode = false;
    }
    OMV_LOG(1, "url=" + logUrl() + " mVideo=" + flag(m_playVideo) + " mAudio=" + flag(m_playAudio)
                   + " hwDecode=" + flag(hwDecode) + " mUseCuda=" + flag(m_useCuda));

    if (m_running)
        Stop();
    ClearQueues();
    // Enabled only now because Stop disables all four queues. A stream that is not played keeps
    // its queues disabled.
    m_videoPackets.SetEnabled(m_playVideo);
    m_decodedVideo.SetEnabled(m_playVideo);
    m_audioPackets.SetEnabled(m_playAudio);
    m_decodedAudio.SetEnabled(m_playAudio);

    if (m_source) {
        // m_url is already the new URL while the source still holds its previous one. The object
        // is reused if both URLs need the same class.
        const bool sameKind = sourceKind(m_url) == sourceKind(m_source->url());
        m_source->Stop();
        if (!sameKind)
            m_source.reset();
    }

    GpuBackend &gpu = GpuBackend::instance();
    // The decoder is asked for its real kind, since startVideo may have put a software decoder in
    // place while m_useCuda was set. With no decoder this is false, and the block below has
    // nothing to stop.
    const bool decoderFits = m_videoDecoder && gpu.isHardwareDecoder(m_videoDecoder.get()) == m_useCuda;
    if (!decoderFits) {
        const bool hadDecoder = bool(m_videoDecoder);
        if (m_videoDecoder) {
            m_videoDecoder->Stop();
            m_videoDecoder.reset();
        }
        // startVideo picks the display by the same flag as the decoder, so a change of decoder
        // kind drops the display too and both are made anew.
        if (m_display && (hadDecoder || m_useCuda)) {
            m_display->Stop();
            m_display.reset();
        }
    }

    if (!m_source && !createSource())
        return false;
    if (m_playAudio && !startAudio())
        return false;
    if (m_playVideo && !startVideo())
        return false;

    m_source->setCookie(m_cookie);
    m_source->setUser(m_user);
    m_source->setPassword(m_password);
    m_source->setServerTimeOffset(m_serverTimeOffset);
    m_source->setRetryGate(m_retryGate);
    // Started last, after its settings are in place and the consumers of its packets are running.
    m_source->Start(m_url);
    m_running = true;
    armFirstPicture();
    return true;
}

void HwViewer::armFirstPicture()
{
    m_startedAt = wallClockMicros();
    // RenderFrame sets this once the display took a picture, so repainting one left from before a
    // restart is not logged as the first.
    m_pictureTaken = false;
}

void HwViewer::logFirstPicture()
{
    if (m_startedAt == 0)
        return;
    OMV_LOG(1, "first picture shown : " + logUrl() + " after "
                   + std::to_string((wallClockMicros() - m_startedAt) / 1000) + " ms");
    m_startedAt = 0;
}

bool HwViewer::createSource()
{
    try {
        switch (sourceKind(m_url)) {
        case WebSocketKind:
            m_source = std::make_unique<WSOrmelianVideoSource>(&m_videoPackets, &m_audioPackets);
            break;
        case HttpKind:
            m_source = std::make_unique<OrmelianVideoSource>(&m_videoPackets, &m_audioPackets);
            break;
        case FfmpegKind:
            m_source = std::make_unique<FfmpegVideoSource>(&m_videoPackets, &m_audioPackets);
            break;
        }
        m_source->setStatusCallback([this](const std::string &text) {
            // Callbacks may run on other threads, so the atomic pointer is loaded once, then
            // tested and used through the local copy. A second load could yield null after the
            // test. The listener must outlive a call already under way.
            if (HwViewerEventListener *listener = m_listener)
                listener->onStatus(text);
        });
        m_source->setIconCallback([this](const uint8_t *bytes, size_t length) {
            if (HwViewerEventListener *listener = m_listener)
                listener->onIcon(bytes, length);
        });
        m_source->setMetadataCallback([this](long tvsec, long tvusec, char type, const std::string &text) {
            if (HwViewerEventListener *listener = m_listener)
                listener->onMetadata(tvsec, tvusec, type, text);
        });
    } catch (const std::exception &) {
        OMV_LOG(3, "A/V source creation failed");
        // Tears down everything, not just the source, so that the next Init builds from nothing
        // and RenderFrame returns 0.
        DestroyComponents();
        return false;
    }
    return true;
}

bool HwViewer::startAudio()
{
    try {
        // Decoder and renderer survive Stop and are only started again here, so the status
        // callback is set once per decoder.
        if (!m_audioDecoder) {
            m_audioDecoder = std::make_unique<FfmpegAudioDecoder>(&m_audioPackets, &m_decodedAudio);
            m_audioDecoder->setStatusCallback([this](const std::string &text) {
                if (HwViewerEventListener *listener = m_listener)
                    listener->onStatus(text);
            });
        }
        m_audioDecoder->Start();
        if (!m_audioRenderer)
            m_audioRenderer = std::make_unique<SDLAudioRenderer>(&m_decodedAudio);
        m_audioRenderer->setHold(delayTrim());
        m_audioRenderer->Start();
    } catch (const std::exception &) {
        OMV_LOG(3, "audio decoder or renderer creation failed");
        // The source that Init made or kept goes as well, so hasSource() is false after this
        // failure.
        DestroyComponents();
        return false;
    }
    return true;
}

bool HwViewer::startVideo()
{
    GpuBackend &gpu = GpuBackend::instance();
    try {
        // A decoder still present has passed Init's check and matches m_useCuda.
        if (!m_videoDecoder) {
            if (m_useCuda)
                m_videoDecoder = gpu.createDecoder(m_cudaContext, &m_videoPackets, &m_decodedVideo);
            // Also the way out when the backend returns no decoder. m_useCuda stays true then,
            // which is why RenderFrame asks for the decoder's kind.
            if (!m_videoDecoder)
                m_videoDecoder = std::make_unique<FfmpegVideoDecoder>(&m_videoPackets, &m_decodedVideo);
        }
        m_videoDecoder->Start();
        if (!m_display) {
            if (m_useGL && m_useCuda)
                m_display = gpu.createDisplay(m_cudaContext, &m_decodedVideo, m_glFunctions);
            // Without m_glFunctions the Qt display is chosen even though m_useGL is true.
            if (!m_display && m_useGL && m_glFunctions)
                m_display = std::make_unique<GLVideoDisplay>(&m_decodedVideo, m_glFunctions);
            if (!m_display)
                m_display = std::make_unique<QtVideoDisplay>(&m_decodedVideo);
        }
        // The display decides the picture layout, so this has to wait until it exists and be
        // repeated for each new one.
        m_videoDecoder->setPlanarOutput(m_display->TakesPlanarPictures());
        m_display->setSnapshotDone(m_snapshotDone);
        m_display->Start();
        // A display just created knows none of the viewer's settings, so the stored ones are
        // handed over at each start. Zoom, contrast and brightness are not stored here and are not
        // restored.
        m_display->SetWindowSize(m_windowWidth, m_windowHeight);
        m_display->setAspectRatio(m_aspectRatio);
        m_display->setKeepRatio(m_keepRatio);
        m_display->setUpsideDown(m_upsideDown);
        m_display->setDelayTrim(delayTrim());
        // Worked out after the display exists, because delayTrim depends on its input delay.
        m_videoDecoder->setExtraHoldBack(delayTrim());
    } catch (const std::exception &) {
        OMV_LOG(3, "video decoder or renderer creation failed");
        DestroyComponents();
        return false;
    }
    return true;
}

// Keeps the components, so that Init can reuse them, and leaves the queues disabled until Init
// enables them. Can be called with components absent, as DestroyComponents does before the first
// start.
void HwViewer::Stop()
{
    m_running = false;
    m_videoPackets.SetEnabled(false);
    m_decodedVideo.SetEnabled(false);
    m_audioPackets.SetEnabled(false);
    m_decodedAudio.SetEnabled(false);
    if (m_source)
        m_source->Stop();
    if (m_audioDecoder)
        m_audioDecoder->Stop();
    if (m_audioRenderer)
        m_audioRenderer->Stop();
    if (m_videoDecoder)
        m_videoDecoder->Stop();
    if (m_display)
        m_display->Stop();
    // Cleared after the components were stopped; clearing earlier could leave behind what they
    // still added.
    ClearQueues();
}

void HwViewer::ClearQueues()
{
    m_videoPackets.Clear();
    m_decodedVideo.Clear();
    m_audioPackets.Clear();
    m_decodedAudio.Clear();
}

void HwViewer::DestroyComponents()
{
    // Everything is stopped before anything is destroyed. Each member is then emptied by the move
    // before its object dies, so code called during a destructor finds null rather than a
    // half-destroyed component. The order runs from the source towards the outputs.
    Stop();
    std::unique_ptr<AudioVideoSource> source = std::move(m_source);
    source.reset();
    std::unique_ptr<AudioDecoder> audioDecoder = std::move(m_audioDecoder);
    audioDecoder.reset();
    std::unique_ptr<AudioRenderer> audioRenderer = std::move(m_audioRenderer);
    audioRenderer.reset();
    std::unique_ptr<VideoDecoder> videoDecoder = std::move(m_videoDecoder);
    videoDecoder.reset();
    std::unique_ptr<VideoDisplay> display = std::move(m_display);
    display.reset();
}

// Changes the stream without Init, so the decoders, display and queues carry on. The source object
// is kept too, so the new URL must be of a kind that its class can play.
void HwViewer::restartSource(const std::string &url)
{
    if (!m_source)
        return;
    m_url = url;
    m_source->restart(url);
    // Drops what the old stream had queued. Done before the restart, it would let the old stream
    // add more.
    ClearQueues();
    // Pictures the display already took have left the queues, so clearing those does not reach
    // them.
    if (m_display)
        m_display->ReleaseImages();
    armFirstPicture();
}

// From 100 MiB free upwards the viewer stays on the GPU and the count restarts. From 50 up to 100
// MiB it falls back once 100 low steps have been counted, and below 50 MiB without waiting for the
// count. Both fall-backs also need 60 seconds since the last one of any viewer.
bool HwViewer::checkGpuMemory()
{
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
    // A failed query ignores the spacing and leaves the shared fall-back time as it is.
    if (!queryMemory(freeBytes, totalBytes, "RenderFrame"))
        return false;
    const SteadyClock::time_point now = SteadyClock::now();
    // The first check starts the wait, so low memory cannot cause a fall-back in the first 60
    // seconds of checking.
    if (!renderFallbackTime)
        renderFallbackTime = now;
    const bool spaced = now - *renderFallbackTime >= FallbackSpacing;

    if (freeBytes >= RenderMemoryFloor) {
        if (lowMemoryCount > 0)
            qDebug() << "HwViewer: CUDA memory recovered (" << mebibytes(freeBytes)
                     << "MB) - resetting counter from " << lowMemoryCount;
        lowMemoryCount = 0;
        return true;
    }
    if (freeBytes >= StartMemoryFloor) {
        ++lowMemoryCount;
        // With a steady 80 MiB, steps 1 to 99 end here, logging at 1, 25, 50 and 75; step 100 goes
        // on to the spacing test.
        if (lowMemoryCount < LowMemoryFrames) {
            if (lowMemoryCount == 1 || lowMemoryCount % 25 == 0)
                lowMemoryMessage(freeBytes);
            return true;
        }
        if (spaced) {
            Logger::log(__FILE__, __LINE__, "RenderFrame", 3,
                        "CUDA memory low (" + std::to_string(mebibytes(freeBytes)) + "MB free) for "
                            + std::to_string(lowMemoryCount) + " frames - fallback to CPU for " + logUrl());
            qDebug() << "HwViewer::RenderFrame [PERSISTENT] Free memory: " << freeBytes << " Bytes, "
                     << "Total memory: " << totalBytes << " Bytes";
            // Count and time are shared, so after this low memory moves no other rendering viewer
            // to software for 60 seconds.
            lowMemoryCount = 0;
            renderFallbackTime = now;
            return false;
        }
        // While a recent fall-back blocks this one the count runs on past 100, so the first low
        // step after the wait falls back.
        if (lowMemoryCount % 25 == 0)
            lowMemoryMessage(freeBytes);
        return true;
    }
    if (spaced) {
        Logger::log(__FILE__, __LINE__, "RenderFrame", 3,
                    "CUDA memory CRITICAL (" + std::to_string(mebibytes(freeBytes))
                        + "MB free) - IMMEDIATE fallback to CPU for " + logUrl());
        qDebug() << "HwViewer::RenderFrame [CRITICAL] Free memory: " << freeBytes << " Bytes, "
                 << "Total memory: " << totalBytes << " Bytes";
        lowMemoryCount = 0;
        renderFallbackTime = now;
        return false;
    }
    // These steps count as well: if free memory then rises to 80 MiB, the count may already be
    // past 100 and only the spacing is left to wait for.
    ++lowMemoryCount;
    if (lowMemoryCount == 1 || lowMemoryCount % 25 == 0)
        lowMemoryMessage(freeBytes);
    return true;
}

bool HwViewer::softwareRestart()
{
    Stop();
    // Passing false for hwDecode clears m_useCuda, which makes Init replace a hardware decoder and
    // its display. The source is stopped and reused, as the URL is unchanged.
    Init(m_playVideo, m_playAudio, false, m_useGL);
    // Init's result is not needed: Stop cleared m_running, and only an Init that reached its end
    // sets it again.
    return m_running && m_display && m_source;
}

int64_t HwViewer::RenderFrame(const RenderRequest &request)
{
    if (!m_running || !m_display || !m_source)
        return 0;
    if (m_useCuda) {
        GpuBackend &gpu = GpuBackend::instance();
        // False when the backend gave no decoder and software took its place; GPU memory is not
        // checked then.
        const bool hardwareDecoder = m_videoDecoder && gpu.isHardwareDecoder(m_videoDecoder.get());
        bool fallBack = false;
        if (hardwareDecoder && m_videoDecoder->lastFailureTime() != 0) {
            OMV_LOG(3, "cuda decoder failed, fallback to software decoding for " + logUrl());
            fallBack = true;
        } else if (gpu.isHardwareDisplay(m_display.get()) && gpu.displayFailed(m_display.get())) {
            OMV_LOG(3, "cuda display failed, fallback to software decoding for " + logUrl());
            fallBack = true;
        } else if (hardwareDecoder) {
            fallBack = !checkGpuMemory();
        }
        // After a successful fall-back the same step goes on with the new decoder and display, so
        // no pointer to the old ones may be kept across this line.
        if (fallBack && !softwareRestart())
            return 0;
    }

    // Picture and sound get the same offset at each step, so they work from one clock.
    m_display->setClockOffset(m_source->clockOffset());
    if (m_audioRenderer)
        m_audioRenderer->setClockOffset(m_source->clockOffset());
    if (m_videoDecoder && request.imageRect) {
        const QSize shown = m_display->OutputSize(request);
        m_videoDecoder->setOutputSize(uint32_t(shown.width()), uint32_t(shown.height()));
    }
    if (request.show) {
        // The first ten shown steps paint nothing and the eleventh paints. A single step without
        // the show flag starts the count again.
        if (++m_showCount > ShowHoldSteps) {
            m_display->Paint(request);
            // Painting comes before Render, so a picture taken in this step is painted in the next
            // one at the earliest.
            if (m_pictureTaken)
                logFirstPicture();
        }
    } else {
        m_showCount = 0;
    }
    // With no picture taken the ring must not advance, and the caller gets the hold time instead
    // of the frame delay.
    if (!m_display->Render())
        return m_display->heldBackFor();
    m_pictureTaken = true;
    m_display->AdvanceRing();
    return m_display->FrameDelay();
}

void HwViewer::setWindowSize(uint32_t width, uint32_t height)
{
    // Stored even without a display, for startVideo to hand to the next one.
    m_windowWidth = width;
    m_windowHeight = height;
    if (m_display)
        m_display->SetWindowSize(width, height);
}

void HwViewer::setKeepRatio(bool keep)
{
    m_keepRatio = keep;
    if (m_display)
        m_display->setKeepRatio(keep);
}

bool HwViewer::keepRatio() const
{
    // Reads the display, not m_keepRatio, so the answer is false without a display even if true is
    // stored.
    return m_display ? m_display->keepRatio() : false;
}

void HwViewer::setPictureHold(int64_t micros)
{
    m_pictureHold = micros;
    // One trim goes to sound, decoder and display alike, so a new hold shifts them together.
    const int64_t trim = delayTrim();
    if (m_audioRenderer)
        m_audioRenderer->setHold(trim);
    if (m_videoDecoder)
        m_videoDecoder->setExtraHoldBack(trim);
    if (m_display)
        m_display->setDelayTrim(trim);
}

// Gives the difference between the wanted hold and the display's own delay, in microseconds. A
// hold of 500000 with an input delay of 200000 gives 300000; a hold of 100000 gives -100000, which
// shortens the delay. A negative hold means no trim. Before a display exists, the default delay
// stands in for its own.
int64_t HwViewer::delayTrim() const
{
    if (m_pictureHold < 0)
        return 0;
    return m_pictureHold - (m_display ? m_display->inputDelay() : VideoDisplay::DefaultInputDelay);
}

void HwViewer::setAspectRatio(int mode)
{
    m_aspectRatio = mode;
    if (m_display)
        m_display->setAspectRatio(mode);
}

int HwViewer::aspectRatio() const
{
    return m_display ? m_display->aspectRatio() : -1;
}

void HwViewer::setUpsideDown(bool upsideDown)
{
    m_upsideDown = upsideDown;
    if (m_display)
        m_display->setUpsideDown(upsideDown);
}

bool HwViewer::isUpsideDown() const
{
    return m_display ? m_display->upsideDown() : false;
}

void HwViewer::setZoom(double zoom)
{
    // Not stored: without a display the value is lost, and a later display does not get it.
    if (m_display)
        m_display->setZoom(zoom);
}

void HwViewer::setZoomOrigin(uint32_t x, uint32_t y)
{
    if (m_display)
        m_display->setZoomOrigin(x, y);
}

uint32_t HwViewer::decodedWidth() const
{
    return m_display ? m_display->imageWidth() : 0;
}

uint32_t HwViewer::decodedHeight() const
{
    return m_display ? m_display->imageHeight() : 0;
}

uint32_t HwViewer::fps() const
{
    return m_source ? m_source->fps() : 0;
}

uint32_t HwViewer::frameSize() const
{
    return m_source ? m_source->meanFrameSize() : 0;
}

uint32_t HwViewer::bandwidth() const
{
    return m_source ? m_source->bandwidth() : 0;
}

int32_t HwViewer::pictureWidth()
{
    if (!m_source)
        return 0;
    // Fetches both dimensions but returns one, so a width and a height read in turn can belong to
    // different sizes if the stream changes between the calls.
    m_source->pictureSize(m_pictureWidth, m_pictureHeight);
    return m_pictureWidth;
}

int32_t HwViewer::pictureHeight()
{
    if (!m_source)
        return 0;
    m_source->pictureSize(m_pictureWidth, m_pictureHeight);
    return m_pictureHeight;
}

VideoFormat HwViewer::sourceVideoFormat() const
{
    return m_source ? m_source->videoFormat() : VideoFormat();
}

std::string HwViewer::sourceStatus() const
{
    return m_source ? m_source->statusText() : "(no source)";
}

std::string HwViewer::videoDecoderStatus() const
{
    return m_videoDecoder ? m_videoDecoder->statusText() : "(no video decoder)";
}

std::string HwViewer::videoRendererStatus() const
{
    return m_display ? m_display->StatusText() : "(no video renderer)";
}

std::string HwViewer::audioDecoderStatus() const
{
    return m_audioDecoder ? m_audioDecoder->statusText() : "(no audio decoder)";
}

std::string HwViewer::audioRendererStatus() const
{
    return m_audioRenderer ? m_audioRenderer->statusText() : "(no audio renderer)";
}

void HwViewer::takeSnapshot(const QString &path, int mode)
{
    // Without a display the request is dropped and m_snapshotDone is not called.
    if (m_display)
        m_display->TakeSnapshot(path, mode);
}

void HwViewer::cancelSnapshot(const QString &path)
{
    if (m_display)
        m_display->CancelSnapshot(path);
}

void HwViewer::setSnapshotDone(VideoDisplay::SnapshotDone done)
{
    m_snapshotDone = std::move(done);
    // Passes the stored member because done has been moved from. The member stays for later
    // displays.
    if (m_display)
        m_display->setSnapshotDone(m_snapshotDone);
}

void HwViewer::changeColorSpace()
{
    // Does nothing for a software decoder, even while m_useCuda is set.
    if (m_videoDecoder && GpuBackend::instance().isHardwareDecoder(m_videoDecoder.get()))
        GpuBackend::instance().changeColorSpace(m_videoDecoder.get());
}

void HwViewer::adjustContrast(int steps)
{
    if (m_display)
        m_display->StepContrast(steps);
}

void HwViewer::adjustBrightness(int steps)
{
    if (m_display)
        m_display->StepBrightness(steps);
}

bool HwViewer::isAudioAvailable() const
{
    return m_audioDecoder ? m_audioDecoder->isAudioAvailable() : false;
}

bool HwViewer::isAudioActive() const
{
    return m_audioRenderer ? m_audioRenderer->isDeviceOpen() : false;
}

void HwViewer::setAudioEnabled(bool enabled)
{
    // Not remembered: a call before the audio renderer exists has no effect on the one made later.
    if (m_audioRenderer)
        m_audioRenderer->setEnabled(enabled);
}
