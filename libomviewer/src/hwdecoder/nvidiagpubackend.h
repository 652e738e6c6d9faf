#pragma once

// The client includes this header without the library's stage folders on its include path.
#include "engine/gpubackend.h"
#include "gpu/cudatypes.h"

// The GPU backend of machines with the NVIDIA driver: the driver and the decoder libraries are
// opened at run time, so without them the probe fails cleanly and the viewers decode in software.
// GUI thread only.
class NvidiaGpuBackend : public GpuBackend
{
public:
    // The oldest driver (as cuDriverGetVersion counts) that the hardware path accepts.
    static constexpr int MinimumDriverVersion = 12000;

    Probe probe() override;
    bool colorKernelsAvailable() const override;
    // The new context is popped again at once, so that nothing stays current on the GUI thread:
    // the decoder and the display push it around each of their CUDA calls.
    void *createContext() override;
    void destroyContext(void *context) override;
    // Free and total memory of device 0, queried in its primary context.
    bool memoryInfo(uint64_t &freeBytes, uint64_t &totalBytes) override;

    std::unique_ptr<VideoDecoder> createDecoder(void *context, VideoPacketQueue *packets,
                                                DecodedVideoQueue *pictures) override;
    std::unique_ptr<VideoDisplay> createDisplay(void *context, DecodedVideoQueue *pictures,
                                                QOpenGLExtraFunctions *functions) override;
    bool isHardwareDecoder(const VideoDecoder *decoder) const override;
    bool isHardwareDisplay(const VideoDisplay *display) const override;
    bool displayFailed(const VideoDisplay *display) const override;
    void changeColorSpace(VideoDecoder *decoder) override;

private:
    dllapi::cuda::CUdevice m_device = 0;
    bool m_deviceFound = false;
    // Retained on the first memory query and kept for the process's life: releasing it at exit
    // would call into a driver library that may already be unloaded.
    dllapi::cuda::CUcontext m_primaryContext = nullptr;
};
