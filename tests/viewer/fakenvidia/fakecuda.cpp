// A stand-in for the CUDA driver library with scripted behaviour, for machines without a GPU.
// FAKE_CUDA_INIT_RESULT sets what cuInit returns; FAKE_NVIDIA_SLOW_LOAD makes opening the
// library take a while, so that a second thread arrives during the first call.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

std::atomic<int> initCalls{0};

__attribute__((constructor)) void slowLoad()
{
    if (std::getenv("FAKE_NVIDIA_SLOW_LOAD"))
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

} // namespace

extern "C" {

int cuInit(unsigned int)
{
    ++initCalls;
    const char *result = std::getenv("FAKE_CUDA_INIT_RESULT");
    return result ? std::atoi(result) : 0;
}

int cuDriverGetVersion(int *version)
{
    *version = 12000;
    return 0;
}

int cuDeviceGetCount(int *count)
{
    *count = 1;
    return 0;
}

int cuDeviceGetName(char *name, int length, int)
{
    std::strncpy(name, "Fake GPU", static_cast<size_t>(length));
    return 0;
}

int fakeCudaInitCalls()
{
    return initCalls;
}

}
