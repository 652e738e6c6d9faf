/*
 * Shows decoded CUDA frames through OpenGL by copying their pixels into the pixel buffers of a
 * ring of images. Start creates the stream used for the copies; Render then holds a frame, finds a
 * slot for it, maps the slot's buffer, copies, unmaps and lets the frame go. Work on device memory
 * or registered buffers is done with m_context pushed, which is why several overrides only wrap
 * the base method. Snapshots take a separate path through host memory.
 */
#include "cudavideodisplay.h"

#include "cudaapi.h"
#include "cudacontextpush.h"
#include "cudadecodedframe.h"
#include "cudaerror.h"
#include "cudarecords.h"
#include "gldisplayimage.h"
#include "logger.h"

#include <QImage>

#include <algorithm>
#include <vector>

using namespace dllapi::cuda;

CudaVideoDisplay::CudaVideoDisplay(CUcontext context, DecodedVideoQueue *frameQueue,
                                   QOpenGLExtraFunctions *functions)
    : GLVideoDisplay(frameQueue, functions), m_context(context)
{
    m_inputDelay = CudaInputDelay;
}

CudaVideoDisplay::~CudaVideoDisplay()
{
    // Done here because in the base destructors the overrides of this class, which push the
    // context, no longer apply.
    FreeCudaResources();
}

void CudaVideoDisplay::Start()
{
    GLVideoDisplay::Start();
    InitCudaResources();
}

bool CudaVideoDisplay::InitCudaResources()
{
    // Stop keeps the stream, so a later Start finds it ready and must not create a second one.
    if (m_ready)
        return true;
    CudaContextPush push(m_context, __FILE__, __LINE__, __func__);
    const CUresult result = cuStreamCreate(&m_stream, CU_STREAM_NON_BLOCKING);
    if (result != CUDA_SUCCESS) {
        m_stream = nullptr;
        OMV_LOG(3, CudaError::text("cuStreamCreate failed", result));
        return false;
    }
    m_ready = true;
    return true;
}

// Images and held frame go before the stream, all under one pushed context. The null check and the
// reset handle make repeated calls harmless.
void CudaVideoDisplay::FreeCudaResources()
{
    m_ready = false;
    CudaContextPush push(m_context, __FILE__, __LINE__, __func__);
    // Named explicitly to bypass the override here, which would push the context a second time.
    VideoDisplay::ReleaseImages();
    // The held frame's device memory belongs to this context too.
    m_heldFrame.reset();
    if (m_stream) {
        const CUresult result = cuStreamDestroy_v2(m_stream);
        if (result != CUDA_SUCCESS)
            OMV_LOG(3, CudaError::text("cuStreamDestroy failed", result));
        m_stream = nullptr;
    }
}

// Releases only the images; the stream and m_ready stay for the next Start.
void CudaVideoDisplay::Stop()
{
    CudaContextPush push(m_context, __FILE__, __LINE__, __func__, "cuCtxPushCurrent()", "cuCtxPopCurrent()");
    VideoDisplay::ReleaseImages();
}

void CudaVideoDisplay::ReleaseImages()
{
    // The engine also releases the ring on its own (restarting the source); unregistering the
    // pixel buffers needs the context.
    CudaContextPush push(m_context, __FILE__, __LINE__, __func__);
    VideoDisplay::ReleaseImages();
}

void CudaVideoDisplay::Reset()
{
    GLVideoDisplay::Reset();
    // Set again after the base's Reset, so that the CUDA delay holds whatever the base leaves
    // there.
    m_inputDelay = CudaInputDelay;
}

void CudaVideoDisplay::InitImages()
{
    CudaContextPush push(m_context, __FILE__, __LINE__, __func__);
    GLVideoDisplay::InitImages();
}

bool CudaVideoDisplay::PrepareImage(ImageGL &image)
{
    image.Create(m_frameWidth, m_frameHeight, m_imageWidth, m_imageHeight, m_glFunctions, true, m_stream);
    bool failed = false;
    image.Fill(failed, 128); // mid-grey until the first frame
    if (failed)
        m_failed = true;
    return !failed;
}

bool CudaVideoDisplay::Render()
{
    return CopyDecodedFrameToTexture();
}

bool CudaVideoDisplay::CopyDecodedFrameToTexture()
{
    // Gives false when there is nothing to show.
    if (!HoldFrame())
        return false;
    // The queue carries the general frame type; a frame of another kind gives null and is not
    // drawn.
    auto *frame = dynamic_cast<CudaDecodedFrame *>(m_heldFrame.get());
    if (!frame)
        return false;
    auto *slot = static_cast<GLDisplayImage *>(
        PlaceFrame(uint32_t(frame->width()), uint32_t(frame->height()), uint32_t(frame->displayWidth()),
                   uint32_t(frame->displayHeight()), frame->timestamp()));
    // Without a slot the frame stays held, so a later call can still show it.
    if (!slot)
        return false;
    CudaContextPush push(m_context, __FILE__, __LINE__, __func__);
    if (ImageGL *image = slot->image.get()) {
        void *mapped = nullptr;
        uint64_t size = 0;
        bool failed = false;
        image->Map(mapped, size, failed);
        if (mapped) {
            // Never more than the pixel buffer holds, whatever size the frame claims.
            const size_t bytes = size_t(std::min<uint64_t>(uint64_t(std::max(frame->size(), 0)), size));
            const CUresult result
                = cuMemcpyAsync(CUdeviceptr(reinterpret_cast<uintptr_t>(mapped)), frame->pixels(), bytes, m_stream);
            if (result != CUDA_SUCCESS)
                OMV_LOG(3, CudaError::text("cuMemcpy()", result));
            // Done while the frame is still held, as the snapshot reads the frame's own device
            // memory.
            if (!m_snapshotPaths.isEmpty() || m_imageMode == 1)
                ReadBackSnapshot(*frame);
        } else if (failed) {
            m_failed = true;
        }
        image->Unmap();
    }
    // Let go even if the copy failed, so a bad frame is not tried again.
    m_heldFrame.reset();
    return true;
}

void CudaVideoDisplay::ReadBackSnapshot(const CudaDecodedFrame &frame)
{
    // From the frame's own pixels: the pixel buffer is registered write-discard, so what CUDA
    // reads back from it is undefined.
    const uint64_t bytes = uint64_t(m_frameWidth) * m_frameHeight * 4;
    // A smaller frame would be read past its end. The sign is tested first because the cast would
    // turn a negative size into a huge one.
    if (frame.size() < 0 || uint64_t(frame.size()) < bytes)
        return;
    std::vector<uint8_t> host(bytes);
    // The blocking copy, so that host is filled before the image below reads it.
    const CUresult result = cuMemcpy(CUdeviceptr(reinterpret_cast<uintptr_t>(host.data())), frame.pixels(), bytes);
    if (result != CUDA_SUCCESS) {
        OMV_LOG(3, CudaError::text("cuMemcpy() snapshot", result));
        return;
    }
    // The view only wraps host, with rows of m_frameWidth * 4 bytes. The copy below crops it, say
    // from 1920x1088 to 1920x1080, and owns its pixels, so it outlives the vector.
    const QImage view(host.data(), int(m_frameWidth), int(m_frameHeight), int(m_frameWidth * 4),
                      QImage::Format_RGB32);
    HandleSnapshot(view.copy(0, 0, int(m_imageWidth), int(m_imageHeight)));
}

bool CudaVideoDisplay::CudaResourcesReady() const
{
    if (!m_ready)
        return false;
    // Slots without an image do not count against readiness; with an empty ring m_ready alone
    // decides.
    for (const auto &image : m_images) {
        const auto *slot = dynamic_cast<const GLDisplayImage *>(image.get());
        if (slot && slot->image && !slot->image->IsCudaReady())
            return false;
    }
    return true;
}

std::string CudaVideoDisplay::StatusPrefix() const
{
    return "Cuda" + GLVideoDisplay::StatusPrefix();
}
