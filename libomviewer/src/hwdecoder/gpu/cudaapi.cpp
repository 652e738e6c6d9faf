/*
 * Defines the functions declared in cudaapi.h as wrappers that reach the CUDA driver library at
 * run time, so the program needs no link-time dependency on the driver. All of them share one
 * library group, which carries the library's names and its unload function, and one result for the
 * case that an entry point is not bound. A caller uses them like the driver's own functions and
 * checks the CUresult; a machine without the driver shows up as a failed call, not as a program
 * that cannot start.
 */
#include "cudaapi.h"

#include "lazybinding.h"
#include "dllapi/dllapi.h"

namespace dllapi::cuda {

namespace {

// Handed to cudaGroup below as a function without arguments, so it has to name the library itself.
// The string is the same as the group's first name; change the two together.
void unloadAtExit()
{
    dllapi::unload("cuda");
}

// The one group that the wrappers below refer to. It has to be defined ahead of them, and a
// library name changed here changes it for the whole API.
LibraryGroup cudaGroup{"cuda", "nvcuda", unloadAtExit};

// The result for an unbound entry point is one of the driver's own error codes and differs from
// CUDA_SUCCESS, so ordinary error checks catch it. For example, when cuCtxPushCurrent_v2 is not
// bound, CudaContextPush sees a failed push, logs it and later pops nothing.
constexpr CUresult kUnbound = CUDA_ERROR_SHARED_OBJECT_SYMBOL_NOT_FOUND;

} // namespace

// Each line gives the group, the result type, the result when unbound, the driver's function name,
// the parameter list and the argument list that passes the parameters on. The two lists have to
// keep the same order; cuCtxSynchronize takes nothing, so both of its lists are empty. The
// signature has to match cudaapi.h, since a differing parameter type would make a separate
// overload, and also the driver's real function, which is found at run time, where no compiler or
// linker compares the types. The _v2 names are the driver's exported symbols, which NVIDIA's own
// header hides behind macros with the plain names.
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuInit, (unsigned int flags), (flags))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuDriverGetVersion, (int *driverVersion), (driverVersion))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuDeviceGet, (CUdevice *device, int ordinal), (device, ordinal))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuDeviceGetCount, (int *count), (count))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuDeviceGetName, (char *name, int length, CUdevice device), (name, length, device))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuDeviceComputeCapability, (int *major, int *minor, CUdevice device), (major, minor, device))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuDeviceTotalMem_v2, (size_t *bytes, CUdevice device), (bytes, device))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuDeviceGetProperties, (CUdevprop *properties, CUdevice device), (properties, device))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuDeviceGetAttribute, (int *value, CUdevice_attribute attribute, CUdevice device), (value, attribute, device))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuDevicePrimaryCtxRetain, (CUcontext *context, CUdevice device), (context, device))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuDevicePrimaryCtxRelease_v2, (CUdevice device), (device))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuCtxCreate_v2, (CUcontext *context, unsigned int flags, CUdevice device), (context, flags, device))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuCtxDestroy_v2, (CUcontext context), (context))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuCtxAttach, (CUcontext *context, unsigned int flags), (context, flags))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuCtxDetach, (CUcontext context), (context))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuCtxPushCurrent_v2, (CUcontext context), (context))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuCtxPopCurrent_v2, (CUcontext *context), (context))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuCtxSetCurrent, (CUcontext context), (context))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuCtxGetCurrent, (CUcontext *context), (context))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuCtxGetDevice, (CUdevice *device), (device))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuCtxSynchronize, (), ())
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuStreamCreate, (CUstream *stream, unsigned int flags), (stream, flags))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuStreamWaitEvent, (CUstream stream, CUevent event, unsigned int flags), (stream, event, flags))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuStreamQuery, (CUstream stream), (stream))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuStreamSynchronize, (CUstream stream), (stream))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuStreamDestroy_v2, (CUstream stream), (stream))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuGraphicsUnregisterResource, (CUgraphicsResource resource), (resource))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuGraphicsSubResourceGetMappedArray, (CUarray *array, CUgraphicsResource resource, unsigned int arrayIndex, unsigned int mipLevel), (array, resource, arrayIndex, mipLevel))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuGraphicsResourceGetMappedPointer_v2, (CUdeviceptr *pointer, size_t *size, CUgraphicsResource resource), (pointer, size, resource))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuGraphicsResourceSetMapFlags_v2, (CUgraphicsResource resource, unsigned int flags), (resource, flags))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuGraphicsMapResources, (unsigned int count, CUgraphicsResource *resources, CUstream stream), (count, resources, stream))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuGraphicsUnmapResources, (unsigned int count, CUgraphicsResource *resources, CUstream stream), (count, resources, stream))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuGetErrorString, (CUresult error, const char **text), (error, text))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuMemGetInfo_v2, (size_t *freeBytes, size_t *totalBytes), (freeBytes, totalBytes))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuMemsetD8_v2, (CUdeviceptr destination, unsigned char value, size_t count), (destination, value, count))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuMemAlloc_v2, (CUdeviceptr *pointer, size_t bytes), (pointer, bytes))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuMemFree_v2, (CUdeviceptr pointer), (pointer))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuMemcpy, (CUdeviceptr destination, CUdeviceptr source, size_t bytes), (destination, source, bytes))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuMemcpyAsync, (CUdeviceptr destination, CUdeviceptr source, size_t bytes, CUstream stream), (destination, source, bytes, stream))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuMemcpy2D_v2, (const CUDA_MEMCPY2D *copy), (copy))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuMemcpy2DAsync_v2, (const CUDA_MEMCPY2D *copy, CUstream stream), (copy, stream))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuGLCtxCreate_v2, (CUcontext *context, unsigned int flags, CUdevice device), (context, flags, device))
DLLAPI_WRAPPER(cudaGroup, CUresult, kUnbound, cuGraphicsGLRegisterBuffer, (CUgraphicsResource *resource, GLuint buffer, unsigned int flags), (resource, buffer, flags))

} // namespace dllapi::cuda
