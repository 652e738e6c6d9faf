#include "gpubackend.h"

#include "logger.h"
#include "videodecoder.h"
#include "videodisplay.h"

namespace {

// A machine without the NVIDIA libraries.
class NoGpuBackend : public GpuBackend
{
public:
    Probe probe() override
    {
        OMV_LOG(3, "cannot load cuda/nvcuda");
        return Probe::Unavailable;
    }
    void *createContext() override
    {
        Logger::log(__FILE__, __LINE__, "CudaInit", 3, "cuCtxCreate error : CUDA library not loaded");
        return nullptr;
    }
    void destroyContext(void *) override {}
    bool memoryInfo(uint64_t &freeBytes, uint64_t &totalBytes) override
    {
        // Zeroed so that the caller's variables hold defined values even though the query fails.
        freeBytes = 0;
        totalBytes = 0;
        return false;
    }
    std::unique_ptr<VideoDecoder> createDecoder(void *, VideoPacketQueue *, DecodedVideoQueue *) override
    {
        return nullptr;
    }
    std::unique_ptr<VideoDisplay> createDisplay(void *, DecodedVideoQueue *, QOpenGLExtraFunctions *) override
    {
        return nullptr;
    }
    bool isHardwareDecoder(const VideoDecoder *) const override { return false; }
    bool isHardwareDisplay(const VideoDisplay *) const override { return false; }
    bool displayFailed(const VideoDisplay *) const override { return false; }
    void changeColorSpace(VideoDecoder *) override {}
};

std::unique_ptr<GpuBackend> &current()
{
    static std::unique_ptr<GpuBackend> backend = std::make_unique<NoGpuBackend>();
    return backend;
}

} // namespace

GpuBackend &GpuBackend::instance()
{
    return *current();
}

void GpuBackend::install(std::unique_ptr<GpuBackend> backend)
{
    current() = backend ? std::move(backend) : std::make_unique<NoGpuBackend>();
}
