/*
 * Finds the first CUDA device and makes the contexts, decoders and displays that work on it.
 * probe() has to come first: it fills m_device, which createContext() uses, and sets
 * m_deviceFound, without which memoryInfo() refuses. Contexts cross the interface as untyped
 * pointers and are cast back here, so only those from createContext() may be passed in. Questions
 * about a decoder or display are answered from its dynamic type, so software ones and null
 * pointers are accepted too.
 */
#include "nvidiagpubackend.h"

#include "cudaapi.h"
#include "cudacolorconversion.h"
#include "cudacontextpush.h"
#include "cudaerror.h"
#include "cudavideodecoder.h"
#include "cudavideodisplay.h"
#include "dllapi/dllapi.h"
#include "logger.h"

using namespace dllapi::cuda;

namespace {

// Logs under one fixed function name, so the lines of the probe can be found together.
void probeLog(int level, const std::string &text)
{
    Logger::log(__FILE__, __LINE__, "CudaInitOnce", level, text);
}

} // namespace

GpuBackend::Probe NvidiaGpuBackend::probe()
{
    // Cleared first, so that a repeated probe that fails also turns memoryInfo() off.
    m_deviceFound = false;
    // The names tried are not listed one by one: a machine without the driver is told once.
    if (!dllapi::ensureLoadedQuietly("nvcuda") && !dllapi::ensureLoadedQuietly("cuda")) {
        probeLog(3, "cannot load cuda/nvcuda: the NVIDIA driver library (libcuda.so) is missing, "
                    "videos are decoded in software");
        return Probe::Unavailable;
    }
    // The driver interface requires cuInit before its device and context calls.
    CUresult result = cuInit(0);
    if (result != CUDA_SUCCESS) {
        probeLog(3, "cuInit error : " + std::to_string(result));
        return Probe::Unavailable;
    }
    int count = 0;
    if (cuDeviceGetCount(&count) != CUDA_SUCCESS || count < 1) {
        probeLog(3, "cannot find cuda device");
        return Probe::Unavailable;
    }
    result = cuDeviceGet(&m_device, 0);
    if (result != CUDA_SUCCESS) {
        probeLog(3, "cuDeviceGet error : " + std::to_string(result));
        return Probe::Unavailable;
    }
    // The buffer starts zeroed and the call is told of one byte less, so the name stays terminated
    // even when cut at 79 characters.
    char name[80] = {};
    result = cuDeviceGetName(name, int(sizeof name) - 1, m_device);
    if (result != CUDA_SUCCESS) {
        probeLog(3, "cuDeviceGetName error : " + std::to_string(result));
        return Probe::Unavailable;
    }
    // Set before the version check: with a driver that is too old for decoding, memory queries
    // still work.
    m_deviceFound = true;
    probeLog(1, std::string("using GPU : ") + name);
    // A version that cannot be read counts as 0 and so ends as DriverTooOld. For example, 11040 is
    // below 12000 and is refused, while 12000 itself passes.
    int version = 0;
    if (cuDriverGetVersion(&version) != CUDA_SUCCESS)
        version = 0;
    if (version >= MinimumDriverVersion)
        return Probe::Usable;
    probeLog(1, "current cuda version : " + std::to_string(version) + "  minimum cuda version : "
                    + std::to_string(MinimumDriverVersion));
    return Probe::DriverTooOld;
}

bool NvidiaGpuBackend::colorKernelsAvailable() const
{
    return cudaColorKernelsAvailable();
}

void *NvidiaGpuBackend::createContext()
{
    CUcontext context = nullptr;
    const CUresult result = cuCtxCreate_v2(&context, 4 /* blocking synchronisation */, m_device);
    if (result != CUDA_SUCCESS) {
        Logger::log(__FILE__, __LINE__, "CudaInit", 3, "cuCtxCreate error : " + std::to_string(result));
        return nullptr;
    }
    // cuCtxCreate leaves the new context current on the calling thread. A failed pop is only
    // logged, and the context is still handed out.
    CUcontext popped = nullptr;
    const CUresult popResult = cuCtxPopCurrent_v2(&popped);
    if (popResult != CUDA_SUCCESS)
        Logger::log(__FILE__, __LINE__, "CudaInit", 3, CudaError::text("cuCtxPopCurrent failed", popResult));
    return context;
}

void NvidiaGpuBackend::destroyContext(void *context)
{
    const CUresult result = cuCtxDestroy_v2(static_cast<CUcontext>(context));
    if (result != CUDA_SUCCESS)
        Logger::log(__FILE__, __LINE__, "CudaRelease", 3, CudaError::text("cuCtxDestroy failed", result));
}

// Both results are zeroed first, so a caller that ignores a false return reads 0 and not stale
// numbers.
bool NvidiaGpuBackend::memoryInfo(uint64_t &freeBytes, uint64_t &totalBytes)
{
    freeBytes = 0;
    totalBytes = 0;
    if (!m_deviceFound)
        return false;
    if (!m_primaryContext) {
        const CUresult result = cuDevicePrimaryCtxRetain(&m_primaryContext, m_device);
        if (result != CUDA_SUCCESS) {
            // Kept null after a failure, so the next query tries to retain the context again.
            m_primaryContext = nullptr;
            OMV_LOG(3, CudaError::text("cuDevicePrimaryCtxRetain failed", result));
            return false;
        }
    }
    CudaContextPush push(m_primaryContext, __FILE__, __LINE__, __func__);
    if (!push.pushed())
        return false;
    // The driver writes size_t values, so locals receive them and the caller's variables change
    // only on success.
    size_t available = 0;
    size_t total = 0;
    const CUresult result = cuMemGetInfo_v2(&available, &total);
    if (result != CUDA_SUCCESS) {
        OMV_LOG(3, CudaError::text("cuMemGetInfo failed", result));
        return false;
    }
    freeBytes = available;
    totalBytes = total;
    return true;
}

std::unique_ptr<VideoDecoder> NvidiaGpuBackend::createDecoder(void *context, VideoPacketQueue *packets,
                                                              DecodedVideoQueue *pictures)
{
    return std::make_unique<CudaVideoDecoder>(static_cast<CUcontext>(context), packets, pictures);
}

std::unique_ptr<VideoDisplay> NvidiaGpuBackend::createDisplay(void *context, DecodedVideoQueue *pictures,
                                                              QOpenGLExtraFunctions *functions)
{
    return std::make_unique<CudaVideoDisplay>(static_cast<CUcontext>(context), pictures, functions);
}

bool NvidiaGpuBackend::isHardwareDecoder(const VideoDecoder *decoder) const
{
    return dynamic_cast<const CudaVideoDecoder *>(decoder) != nullptr;
}

bool NvidiaGpuBackend::isHardwareDisplay(const VideoDisplay *display) const
{
    return dynamic_cast<const CudaVideoDisplay *>(display) != nullptr;
}

// A CUDA display counts as failed also while its resources are not ready, so the answer means
// something only once they have been set up. For other displays and for null it is false.
bool NvidiaGpuBackend::displayFailed(const VideoDisplay *display) const
{
    const auto *cuda = dynamic_cast<const CudaVideoDisplay *>(display);
    return cuda && (!cuda->CudaResourcesReady() || cuda->CudaFailed());
}

void NvidiaGpuBackend::changeColorSpace(VideoDecoder *decoder)
{
    if (auto *cuda = dynamic_cast<CudaVideoDecoder *>(decoder))
        cuda->changeColorSpace();
}
