/*
 * Ties a block of GPU memory to the lifetime of a frame, so that dropping the frame frees its
 * pixels.
 */
#include "cudadecodedframe.h"

#include "cudaapi.h"
#include "cudacontextpush.h"
#include "cudaerror.h"
#include "logger.h"

// A negative size is reported to the base class as 0 bytes; converted directly, -1 would become
// 18446744073709551615.
CudaDecodedFrame::CudaDecodedFrame(dllapi::cuda::CUcontext context, dllapi::cuda::CUdeviceptr pixels,
                                   int32_t size, int64_t timestamp, int32_t width, int32_t height,
                                   int32_t displayWidth, int32_t displayHeight)
    : DecodedVideoFrame(timestamp, size > 0 ? uint64_t(size) : 0), m_context(context),
      m_pixels(pixels), m_size(size), m_width(width),
      m_height(height), m_displayWidth(displayWidth), m_displayHeight(displayHeight)
{
}

CudaDecodedFrame::~CudaDecodedFrame()
{
    // The GUI thread drops frames with no context of its own current.
    const CudaContextPush push(m_context, __FILE__, __LINE__, __func__);
    // The push object lives until the end of the body, so the context is popped only after the
    // memory has been freed.
    const dllapi::cuda::CUresult result = dllapi::cuda::cuMemFree_v2(m_pixels);
    if (result != dllapi::cuda::CUDA_SUCCESS)
        OMV_LOG(3, CudaError::text("cuMemFree()", result));
}
