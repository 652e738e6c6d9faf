#pragma once

#include "cudatypes.h"
#include "decodedframe.h"

#include <cstdint>

// A picture of the NVDEC decoder, already converted to 32-bit ARGB pixels in device memory
// (rows of width × 4 bytes). The display copies it into a pixel buffer without leaving the GPU.
// The pixels belong to the given context, which is made current while they are freed, whichever
// thread drops the frame.
class CudaDecodedFrame : public DecodedVideoFrame
{
public:
    // Takes ownership of pixels, allocated in context.
    CudaDecodedFrame(dllapi::cuda::CUcontext context, dllapi::cuda::CUdeviceptr pixels, int32_t size,
                     int64_t timestamp, int32_t width, int32_t height, int32_t displayWidth,
                     int32_t displayHeight);
    ~CudaDecodedFrame() override;

    CudaDecodedFrame(const CudaDecodedFrame &) = delete;
    CudaDecodedFrame &operator=(const CudaDecodedFrame &) = delete;

    dllapi::cuda::CUdeviceptr pixels() const { return m_pixels; }
    int32_t size() const { return m_size; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t displayWidth() const { return m_displayWidth; }
    int32_t displayHeight() const { return m_displayHeight; }

private:
    dllapi::cuda::CUcontext m_context;
    dllapi::cuda::CUdeviceptr m_pixels;
    int32_t m_size;
    int32_t m_width;
    int32_t m_height;
    int32_t m_displayWidth;
    int32_t m_displayHeight;
};
