// A stand-in for the CUDA driver library with scripted behaviour, for machines without a GPU.
// FAKE_CUDA_INIT_RESULT sets what cuInit returns; FAKE_NVIDIA_SLOW_LOAD makes opening the
// library take a while, so that a second thread arrives during the first call.
//
// Contexts are counted objects with a stack of current contexts per thread, as the driver keeps
// them. Device memory is host memory: a device pointer is the host address of the block. Memory
// calls need a current context; a block is freed only while the context it was allocated in is
// current, otherwise the free fails and the block stays allocated (a leak the counters show).
// The test scripts failures and reads the record of calls through the fakeCuda* functions.

#include "cudarecords.h"
#include "fakescript.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace dllapi::cuda;

namespace dllapi::cuda {

// Gives the opaque CUcontext handle a body, in the namespace where the handle is declared.
// Identifiers start at 1, which leaves 0 free to mean "no context".
struct CUctx_st
{
    int id;
};

} // namespace dllapi::cuda

namespace {

// Kept outside the script, so fakeCudaReset() does not clear it. It is atomic because several
// threads may call cuInit at once.
std::atomic<int> initCalls{0};

// A constructor function runs while the loader is still opening the library, so the 300 ms pass
// inside the load itself, before any entry can be called.
__attribute__((constructor)) void slowLoad()
{
    if (std::getenv("FAKE_NVIDIA_SLOW_LOAD"))
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// Created on first use, which the language makes safe when two threads arrive together.
FakeScript &script()
{
    static FakeScript instance;
    return instance;
}

// The owner is kept as an identifier, not a pointer: identifiers are not reused, whereas a new
// context may get the address of a destroyed one.
struct Allocation
{
    size_t bytes;
    int contextId;
};

struct State
{
    // Guards the fields below across threads. The stack of current contexts needs no lock, being
    // separate for each thread.
    std::mutex mutex;
    std::set<CUcontext> contexts;
    int nextContextId = 1;
    std::map<CUdeviceptr, Allocation> allocations;
    int freesOutsideOwnContext = 0;
    // Fixed figures, 4 GiB free of 8 GiB, until fakeCudaSetMemoryInfo() replaces them; allocating
    // does not lower them.
    size_t freeBytes = size_t(4) << 30;
    size_t totalBytes = size_t(8) << 30;
};

State &state()
{
    static State instance;
    return instance;
}

thread_local std::vector<CUcontext> currentContexts;

CUcontext current()
{
    return currentContexts.empty() ? nullptr : currentContexts.back();
}

int currentId()
{
    const CUcontext context = current();
    return context ? context->id : 0;
}

// Compares the handle without dereferencing it, so it can be asked about a destroyed context. It
// takes the mutex itself and must not be called with the mutex held, as std::mutex is not
// recursive.
bool isLive(CUcontext context)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().contexts.count(context) != 0;
}

} // namespace

extern "C" {

CUresult cuInit(unsigned int)
{
    ++initCalls;
    const char *result = std::getenv("FAKE_CUDA_INIT_RESULT");
    // An unset variable gives 0, which is success; a value of 100 makes cuInit return 100.
    return CUresult(result ? std::atoi(result) : 0);
}

CUresult cuDriverGetVersion(int *version)
{
    *version = 12000;
    return CUDA_SUCCESS;
}

CUresult cuDeviceGetCount(int *count)
{
    *count = 1;
    return CUDA_SUCCESS;
}

CUresult cuDeviceGet(CUdevice *device, int ordinal)
{
    if (ordinal != 0)
        return CUDA_ERROR_INVALID_DEVICE;
    *device = 0;
    return CUDA_SUCCESS;
}

CUresult cuDeviceGetName(char *name, int length, CUdevice)
{
    std::strncpy(name, "Fake GPU", static_cast<size_t>(length));
    return CUDA_SUCCESS;
}

// A new context becomes current on the calling thread.
CUresult cuCtxCreate_v2(CUcontext *context, unsigned int, CUdevice device)
{
    // A nonzero answer from enter() is the scripted failure. It is returned before any state
    // changes, so a failed call leaves no context behind.
    if (const int failure = script().enter("cuCtxCreate_v2"))
        return CUresult(failure);
    if (device != 0)
        return CUDA_ERROR_INVALID_DEVICE;
    CUcontext created = new CUctx_st;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        created->id = state().nextContextId++;
        state().contexts.insert(created);
    }
    currentContexts.push_back(created);
    *context = created;
    script().record("cuCtxCreate_v2 ctx=%d", created->id);
    return CUDA_SUCCESS;
}

CUresult cuCtxDestroy_v2(CUcontext context)
{
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // Erasing the handle first means that a second destroy of the same context returns here,
        // before its identifier would be read from freed memory.
        if (state().contexts.erase(context) == 0)
            return CUDA_ERROR_INVALID_CONTEXT;
    }
    script().record("cuCtxDestroy_v2 ctx=%d", context->id);
    if (current() == context)
        currentContexts.pop_back();
    delete context;
    return CUDA_SUCCESS;
}

CUresult cuCtxPushCurrent_v2(CUcontext context)
{
    if (const int failure = script().enter("cuCtxPushCurrent_v2"))
        return CUresult(failure);
    if (!isLive(context))
        return CUDA_ERROR_INVALID_CONTEXT;
    currentContexts.push_back(context);
    script().record("cuCtxPushCurrent_v2 ctx=%d", context->id);
    return CUDA_SUCCESS;
}

CUresult cuCtxPopCurrent_v2(CUcontext *context)
{
    if (currentContexts.empty())
        return CUDA_ERROR_INVALID_CONTEXT;
    const CUcontext popped = currentContexts.back();
    currentContexts.pop_back();
    // The caller may pass null when it does not need the popped context.
    if (context)
        *context = popped;
    script().record("cuCtxPopCurrent_v2 ctx=%d", popped->id);
    return CUDA_SUCCESS;
}

CUresult cuCtxGetCurrent(CUcontext *context)
{
    *context = current();
    return CUDA_SUCCESS;
}

CUresult cuCtxSetCurrent(CUcontext context)
{
    if (context && !isLive(context))
        return CUDA_ERROR_INVALID_CONTEXT;
    // Replaces the top of the stack instead of adding to it: with contexts 1 and 2 stacked,
    // setting 3 leaves 1 and 3, and setting null leaves only 1.
    if (!currentContexts.empty())
        currentContexts.pop_back();
    if (context)
        currentContexts.push_back(context);
    return CUDA_SUCCESS;
}

CUresult cuCtxSynchronize(void)
{
    if (const int failure = script().enter("cuCtxSynchronize"))
        return CUresult(failure);
    // Copies in this library are finished when they return, so there is nothing to wait for; a
    // current context is still required.
    return current() ? CUDA_SUCCESS : CUDA_ERROR_INVALID_CONTEXT;
}

CUresult cuMemGetInfo_v2(size_t *freeBytes, size_t *totalBytes)
{
    if (const int failure = script().enter("cuMemGetInfo_v2"))
        return CUresult(failure);
    if (!current())
        return CUDA_ERROR_INVALID_CONTEXT;
    std::lock_guard<std::mutex> lock(state().mutex);
    *freeBytes = state().freeBytes;
    *totalBytes = state().totalBytes;
    return CUDA_SUCCESS;
}

CUresult cuMemAlloc_v2(CUdeviceptr *pointer, size_t bytes)
{
    if (const int failure = script().enter("cuMemAlloc_v2")) {
        // A refused request is recorded with its size and result, so a test can see what was asked
        // for even though nothing was allocated.
        script().record("cuMemAlloc_v2 bytes=%zu ctx=%d result=%d", bytes, currentId(), failure);
        return CUresult(failure);
    }
    const int contextId = currentId();
    // An identifier of 0 means no current context. That error takes precedence over a size of
    // zero.
    if (contextId == 0 || bytes == 0)
        return contextId == 0 ? CUDA_ERROR_INVALID_CONTEXT : CUDA_ERROR_INVALID_VALUE;
    // The block is zeroed, so reading it before any copy gives zeros.
    void *block = std::calloc(1, bytes);
    if (!block)
        return CUDA_ERROR_OUT_OF_MEMORY;
    *pointer = reinterpret_cast<CUdeviceptr>(block);
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().allocations[*pointer] = Allocation{bytes, contextId};
    }
    script().record("cuMemAlloc_v2 bytes=%zu ctx=%d", bytes, contextId);
    return CUDA_SUCCESS;
}

CUresult cuMemFree_v2(CUdeviceptr pointer)
{
    if (const int failure = script().enter("cuMemFree_v2"))
        return CUresult(failure);
    const int contextId = currentId();
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        auto it = state().allocations.find(pointer);
        if (it == state().allocations.end())
            return CUDA_ERROR_INVALID_VALUE;
        // A block of context 1 freed while 2 is current is refused and counted. With no current
        // context the identifier is 0, which matches no owner, so that free is refused as well.
        if (it->second.contextId != contextId) {
            ++state().freesOutsideOwnContext;
            script().record("cuMemFree_v2 ctx=%d owner=%d refused", contextId, it->second.contextId);
            return CUDA_ERROR_INVALID_CONTEXT;
        }
        // The entry leaves the map under the lock, so if two threads free the same pointer only
        // one of them reaches std::free.
        state().allocations.erase(it);
    }
    std::free(reinterpret_cast<void *>(pointer));
    script().record("cuMemFree_v2 ctx=%d", contextId);
    return CUDA_SUCCESS;
}

CUresult cuMemcpy2D_v2(const CUDA_MEMCPY2D *copy)
{
    if (const int failure = script().enter("cuMemcpy2D_v2"))
        return CUresult(failure);
    if (!current())
        return CUDA_ERROR_INVALID_CONTEXT;
    if (copy->srcMemoryType == CU_MEMORYTYPE_ARRAY || copy->dstMemoryType == CU_MEMORYTYPE_ARRAY)
        return CUDA_ERROR_NOT_SUPPORTED;
    // Device addresses are host addresses here, so both kinds of memory end up as plain pointers,
    // and one memcpy loop serves every direction.
    const auto *source = static_cast<const unsigned char *>(
        copy->srcMemoryType == CU_MEMORYTYPE_HOST ? copy->srcHost
                                                  : reinterpret_cast<const void *>(copy->srcDevice));
    auto *destination = static_cast<unsigned char *>(
        copy->dstMemoryType == CU_MEMORYTYPE_HOST ? copy->dstHost
                                                  : reinterpret_cast<void *>(copy->dstDevice));
    if (!source || !destination)
        return CUDA_ERROR_INVALID_VALUE;
    // The pitch is the distance in bytes between row starts. With dstPitch 256, dstY 2 and
    // dstXInBytes 16, the first row lands at offset 528 and the second at 784.
    for (size_t row = 0; row < copy->Height; ++row) {
        std::memcpy(destination + (copy->dstY + row) * copy->dstPitch + copy->dstXInBytes,
                    source + (copy->srcY + row) * copy->srcPitch + copy->srcXInBytes,
                    copy->WidthInBytes);
    }
    script().record("cuMemcpy2D_v2 width=%zu height=%zu", copy->WidthInBytes, copy->Height);
    return CUDA_SUCCESS;
}

// Test controls.

int fakeCudaInitCalls()
{
    return initCalls;
}

// The entry must be spelled as in the enter() calls, suffix included, such as "cuMemAlloc_v2".
// Entries that never call enter(), such as cuCtxDestroy_v2, cannot be made to fail this way.
void fakeCudaSetFailure(const char *entry, int result, int skip, int times)
{
    script().setFailure(entry, result, skip, times);
}

// Forgets failures, calls and the record; contexts and allocations stay.
void fakeCudaReset()
{
    // The count of cuInit calls and the memory figures also outlive a reset.
    script().reset();
    std::lock_guard<std::mutex> lock(state().mutex);
    state().freesOutsideOwnContext = 0;
}

const char *fakeCudaLog()
{
    return script().log();
}

int fakeCudaCalls(const char *entry)
{
    return script().calls(entry);
}

// Counts blocks of all contexts. Destroying a context does not remove its blocks, so those it left
// behind still show up here.
int fakeCudaLiveAllocations()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return static_cast<int>(state().allocations.size());
}

int fakeCudaFreesOutsideOwnContext()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().freesOutsideOwnContext;
}

// The identifier of the context current on the calling thread, 0 for none.
int fakeCudaCurrentContextId()
{
    return currentId();
}

// Reads the identifier from the object itself, so the context must not have been destroyed yet.
int fakeCudaContextId(CUcontext context)
{
    return context ? context->id : 0;
}

// Changes what cuMemGetInfo_v2 reports and nothing else; cuMemAlloc_v2 does not check requests
// against it.
void fakeCudaSetMemoryInfo(size_t freeBytes, size_t totalBytes)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().freeBytes = freeBytes;
    state().totalBytes = totalBytes;
}

}
