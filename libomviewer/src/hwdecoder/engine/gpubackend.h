#pragma once

#include "dataqueue.h"

#include <cstdint>
#include <memory>

class QOpenGLExtraFunctions;
class VideoDecoder;
class VideoDisplay;

// What the engine needs of the NVIDIA side: the process-wide probe, per-viewer contexts, the
// GPU memory query and the hardware decoder and display. Without an installed backend the
// machine counts as having no usable GPU.
class GpuBackend
{
public:
    enum class Probe { Unavailable, DriverTooOld, Usable };

    virtual ~GpuBackend() = default;

    // Loads the driver, finds device 0 and checks the driver version; logs its own lines.
    virtual Probe probe() = 0;
    // False when this build cannot convert the hardware decoder's pictures for display (it was
    // made without the colour conversion kernels): the viewers then decode in software.
    virtual bool colorKernelsAvailable() const { return true; }
    // A new context on device 0, or null (the failure is logged).
    virtual void *createContext() = 0;
    virtual void destroyContext(void *context) = 0;
    // False when the query failed; the figures are then meaningless.
    virtual bool memoryInfo(uint64_t &freeBytes, uint64_t &totalBytes) = 0;

    virtual std::unique_ptr<VideoDecoder> createDecoder(void *context, VideoPacketQueue *packets,
                                                        DecodedVideoQueue *pictures) = 0;
    virtual std::unique_ptr<VideoDisplay> createDisplay(void *context, DecodedVideoQueue *pictures,
                                                        QOpenGLExtraFunctions *functions) = 0;
    virtual bool isHardwareDecoder(const VideoDecoder *decoder) const = 0;
    virtual bool isHardwareDisplay(const VideoDisplay *display) const = 0;
    // The display's GPU resources are not ready or have failed.
    virtual bool displayFailed(const VideoDisplay *display) const = 0;
    virtual void changeColorSpace(VideoDecoder *decoder) = 0;

    // The backend the engines use; installed once at start-up, before the first engine.
    static GpuBackend &instance();
    static void install(std::unique_ptr<GpuBackend> backend);
};
