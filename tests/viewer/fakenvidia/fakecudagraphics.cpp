// The graphics interop, stream and copy entry points of the stand-in CUDA driver. A registered
// OpenGL pixel buffer is backed by a host staging block of the buffer's size: mapping hands it
// out as the device pointer, and unmapping copies it into the real buffer with the OpenGL
// context that is current, so a test sees on screen what was copied. Like the driver, every
// call needs a current CUDA context. The test scripts failures and reads the state through the
// fakeCudaGraphics* functions.

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include "cudarecords.h"
#include "fakescript.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

using namespace dllapi::cuda;

// Zero stands for no current context. enter turns that into an error, and the registration record
// prints the value as ctx.
extern "C" int fakeCudaCurrentContextId();

namespace dllapi::cuda {

// A handle is the address of this object. The staging block is sized once at registration and
// never resized, so the address that mapping hands out stays the same until the resource is
// unregistered.
struct CUgraphicsResource_st
{
    GLuint buffer = 0;
    unsigned int flags = 0;
    std::vector<unsigned char> staging;
    // Set by mapping and cleared by unmapping; the pointer can be asked for only while it is true.
    bool mapped = false;
};

struct CUstream_st
{
    unsigned int flags = 0;
};

} // namespace dllapi::cuda

namespace {

// Built on first use, which C++ makes thread-safe, so no entry point depends on the order in which
// globals are initialised.
FakeScript &script()
{
    static FakeScript instance;
    return instance;
}

// The mutex guards all the other members. The maps own the objects, keyed by their own address, so
// erasing a key also frees the object.
struct State
{
    std::mutex mutex;
    std::map<CUgraphicsResource, std::unique_ptr<CUgraphicsResource_st>> resources;
    std::map<CUstream, std::unique_ptr<CUstream_st>> streams;
    CUcontext primaryContext = nullptr;
    // Retains not yet matched by a release. The primary context exists while this is above zero.
    int primaryRetains = 0;
};

State &state()
{
    static State instance;
    return instance;
}

// The scripted failure of the entry, else CUDA_ERROR_INVALID_CONTEXT without a current context.
CUresult enter(const char *entry)
{
    // Runs first and once per call, because script().enter also counts the call and uses up the
    // scripted skip and times. A call made without a context is therefore counted too.
    if (const int failure = script().enter(entry))
        return CUresult(failure);
    if (fakeCudaCurrentContextId() == 0) {
        script().record("%s without context", entry);
        return CUDA_ERROR_INVALID_CONTEXT;
    }
    return CUDA_SUCCESS;
}

// Looks the handle up by value and does not dereference it, so a stale or foreign handle yields
// null. The caller must hold the state mutex, and keep it while using the result.
CUgraphicsResource_st *resourceOf(CUgraphicsResource handle)
{
    return state().resources.count(handle) ? handle : nullptr;
}

// With an OpenGL context current, the buffer's size; 0 without one.
size_t bufferSize(GLuint buffer)
{
    // The binding point is borrowed and put back afterwards, so the caller's own pixel unpack
    // buffer survives the query.
    GLint bound = 0;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &bound);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    // Stays 0 if OpenGL rejects the query, which leaves the resource with an empty staging block.
    GLint size = 0;
    glGetBufferParameteriv(GL_PIXEL_UNPACK_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(bound));
    return size > 0 ? size_t(size) : 0;
}

void copyIntoBuffer(const CUgraphicsResource_st &resource)
{
    // An empty block comes from a registration that found no size; there is nothing to upload
    // then.
    if (resource.staging.empty())
        return;
    GLint bound = 0;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &bound);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, resource.buffer);
    // Writes the whole block with the size taken at registration. If the buffer has since been
    // given smaller storage, OpenGL refuses the copy.
    glBufferSubData(GL_PIXEL_UNPACK_BUFFER, 0, GLsizeiptr(resource.staging.size()), resource.staging.data());
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(bound));
}

// Device pointers here are plain host addresses, so the copy and fill entry points can work on
// them with the C memory functions.
void *address(CUdeviceptr pointer)
{
    return reinterpret_cast<void *>(static_cast<uintptr_t>(pointer));
}

} // namespace

extern "C" {

CUresult cuCtxCreate_v2(CUcontext *context, unsigned int flags, CUdevice device);
CUresult cuCtxPopCurrent_v2(CUcontext *context);
CUresult cuCtxPushCurrent_v2(CUcontext context);
CUresult cuCtxDestroy_v2(CUcontext context);
CUresult cuMemcpy2D_v2(const CUDA_MEMCPY2D *copy);

CUresult cuGraphicsGLRegisterBuffer(CUgraphicsResource *resource, GLuint buffer, unsigned int flags)
{
    if (const CUresult failure = enter("cuGraphicsGLRegisterBuffer"))
        return failure;
    if (!resource || buffer == 0)
        return CUDA_ERROR_INVALID_VALUE;
    auto entry = std::make_unique<CUgraphicsResource_st>();
    entry->buffer = buffer;
    entry->flags = flags;
    // Needs the OpenGL context that owns the buffer to be current. It runs before the state mutex
    // is taken, as it touches only the new object.
    entry->staging.assign(bufferSize(buffer), 0);
    std::lock_guard<std::mutex> lock(state().mutex);
    *resource = entry.get();
    // std::move is only a cast here; the pointer is moved inside the assignment, after entry.get()
    // has supplied the key.
    state().resources[entry.get()] = std::move(entry);
    script().record("cuGraphicsGLRegisterBuffer buffer=%u flags=%u ctx=%d", buffer, flags,
                    fakeCudaCurrentContextId());
    return CUDA_SUCCESS;
}

CUresult cuGraphicsUnregisterResource(CUgraphicsResource resource)
{
    if (const CUresult failure = enter("cuGraphicsUnregisterResource"))
        return failure;
    std::lock_guard<std::mutex> lock(state().mutex);
    // Erasing frees the staging block, so a pointer obtained from mapping must not be used any
    // more. A resource that is still mapped goes without being copied into its buffer.
    return state().resources.erase(resource) ? CUDA_SUCCESS : CUDA_ERROR_INVALID_HANDLE;
}

CUresult cuGraphicsMapResources(unsigned int count, CUgraphicsResource *resources, CUstream)
{
    if (const CUresult failure = enter("cuGraphicsMapResources"))
        return failure;
    std::lock_guard<std::mutex> lock(state().mutex);
    // Handles are taken in order and the first bad one ends the call, leaving those before it
    // mapped. The same handle listed twice fails at its second place with 208.
    for (unsigned int i = 0; i < count; ++i) {
        CUgraphicsResource_st *entry = resourceOf(resources[i]);
        if (!entry)
            return CUDA_ERROR_INVALID_HANDLE;
        if (entry->mapped)
            return CUresult(208); // already mapped
        entry->mapped = true;
    }
    return CUDA_SUCCESS;
}

CUresult cuGraphicsResourceGetMappedPointer_v2(CUdeviceptr *pointer, size_t *size, CUgraphicsResource resource)
{
    if (const CUresult failure = enter("cuGraphicsResourceGetMappedPointer_v2"))
        return failure;
    std::lock_guard<std::mutex> lock(state().mutex);
    CUgraphicsResource_st *entry = resourceOf(resource);
    if (!entry)
        return CUDA_ERROR_INVALID_HANDLE;
    if (!entry->mapped)
        return CUresult(211); // not mapped
    *pointer = reinterpret_cast<uintptr_t>(entry->staging.data());
    *size = entry->staging.size();
    return CUDA_SUCCESS;
}

CUresult cuGraphicsUnmapResources(unsigned int count, CUgraphicsResource *resources, CUstream)
{
    if (const CUresult failure = enter("cuGraphicsUnmapResources"))
        return failure;
    std::lock_guard<std::mutex> lock(state().mutex);
    for (unsigned int i = 0; i < count; ++i) {
        CUgraphicsResource_st *entry = resourceOf(resources[i]);
        if (!entry)
            return CUDA_ERROR_INVALID_HANDLE;
        if (!entry->mapped)
            return CUresult(211); // not mapped
        entry->mapped = false;
        // The OpenGL context must be current on this thread. The upload happens within the call,
        // so the buffer is up to date when it returns.
        copyIntoBuffer(*entry);
    }
    return CUDA_SUCCESS;
}

CUresult cuStreamCreate(CUstream *stream, unsigned int flags)
{
    if (const CUresult failure = enter("cuStreamCreate"))
        return failure;
    auto entry = std::make_unique<CUstream_st>();
    entry->flags = flags;
    std::lock_guard<std::mutex> lock(state().mutex);
    *stream = entry.get();
    state().streams[entry.get()] = std::move(entry);
    script().record("cuStreamCreate flags=%u", flags);
    return CUDA_SUCCESS;
}

CUresult cuStreamDestroy_v2(CUstream stream)
{
    if (const CUresult failure = enter("cuStreamDestroy_v2"))
        return failure;
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().streams.erase(stream) ? CUDA_SUCCESS : CUDA_ERROR_INVALID_HANDLE;
}

CUresult cuStreamSynchronize(CUstream)
{
    // Copies finish before their call returns, so there is nothing to wait for; only the scripted
    // failure and the context are checked.
    return enter("cuStreamSynchronize");
}

CUresult cuMemcpyAsync(CUdeviceptr destination, CUdeviceptr source, size_t bytes, CUstream)
{
    if (const CUresult failure = enter("cuMemcpyAsync"))
        return failure;
    // memmove lets the two ranges overlap. Both must be host addresses valid for the given number
    // of bytes.
    std::memmove(address(destination), address(source), bytes);
    script().record("cuMemcpyAsync bytes=%zu", bytes);
    return CUDA_SUCCESS;
}

CUresult cuMemcpy(CUdeviceptr destination, CUdeviceptr source, size_t bytes)
{
    if (const CUresult failure = enter("cuMemcpy"))
        return failure;
    std::memmove(address(destination), address(source), bytes);
    return CUDA_SUCCESS;
}

// Copies at once: the stand-in has no asynchronous work.
CUresult cuMemcpy2DAsync_v2(const CUDA_MEMCPY2D *copy, CUstream)
{
    // Only the scripted failure is checked here; any other check and the result come from
    // cuMemcpy2D_v2.
    if (const int failure = script().enter("cuMemcpy2DAsync_v2"))
        return CUresult(failure);
    return cuMemcpy2D_v2(copy);
}

CUresult cuMemsetD8_v2(CUdeviceptr destination, unsigned char value, size_t count)
{
    if (const CUresult failure = enter("cuMemsetD8_v2"))
        return failure;
    std::memset(address(destination), value, count);
    return CUDA_SUCCESS;
}

// The primary context is an ordinary context of the stand-in, made on the first retain.
CUresult cuDevicePrimaryCtxRetain(CUcontext *context, CUdevice device)
{
    // Uses the script directly instead of enter, since retaining must work while no context is
    // current.
    if (const int failure = script().enter("cuDevicePrimaryCtxRetain"))
        return CUresult(failure);
    // Held across the creation, so two threads retaining at once share one context. The mutex is
    // not recursive: the context functions called below must not come back to an entry that locks
    // it.
    std::lock_guard<std::mutex> lock(state().mutex);
    if (!state().primaryContext) {
        if (const CUresult created = cuCtxCreate_v2(&state().primaryContext, 0, device))
            return created;
        // Creating a context also makes it current, whereas retaining must not change the caller's
        // current context, so it is popped again.
        CUcontext popped = nullptr;
        cuCtxPopCurrent_v2(&popped);
    }
    ++state().primaryRetains;
    *context = state().primaryContext;
    return CUDA_SUCCESS;
}

CUresult cuDevicePrimaryCtxRelease_v2(CUdevice)
{
    if (const int failure = script().enter("cuDevicePrimaryCtxRelease_v2"))
        return CUresult(failure);
    std::lock_guard<std::mutex> lock(state().mutex);
    // Keeps the count from going below zero when there are more releases than retains.
    if (state().primaryRetains == 0)
        return CUDA_ERROR_INVALID_VALUE;
    // After two retains the first release takes the count from 2 to 1 and keeps the context; the
    // second reaches 0 and destroys it. The pointer is cleared so that a later retain makes a new
    // one.
    if (--state().primaryRetains == 0) {
        cuCtxDestroy_v2(state().primaryContext);
        state().primaryContext = nullptr;
    }
    return CUDA_SUCCESS;
}

// Test controls.

void fakeCudaGraphicsSetFailure(const char *entry, int result, int skip, int times)
{
    // The name must be spelled as the entry point passes it to enter. With skip 1 and times 2 the
    // first call succeeds, the second and third fail, and the fourth succeeds again.
    script().setFailure(entry, result, skip, times);
}

// Forgets failures, calls and the record; resources and streams stay.
void fakeCudaGraphicsReset()
{
    // The primary context and its retain count stay as well, so a test has to balance its own
    // retains.
    script().reset();
}

const char *fakeCudaGraphicsLog()
{
    return script().log();
}

int fakeCudaGraphicsCalls(const char *entry)
{
    // Includes calls that failed by script or for lack of a context.
    return script().calls(entry);
}

int fakeCudaGraphicsLiveResources()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return int(state().resources.size());
}

int fakeCudaGraphicsLiveStreams()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return int(state().streams.size());
}

// The staging block of the resource registered for an OpenGL buffer, null when there is none.
const unsigned char *fakeCudaGraphicsStaging(GLuint buffer, size_t *size, unsigned int *flags)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    // The map is keyed by handle, so the buffer has to be searched for. If it is registered twice,
    // the entry with the lower handle is found. Without a match, size and flags are left
    // untouched.
    for (const auto &entry : state().resources) {
        if (entry.second->buffer == buffer) {
            *size = entry.second->staging.size();
            *flags = entry.second->flags;
            return entry.second->staging.data();
        }
    }
    return nullptr;
}

}
