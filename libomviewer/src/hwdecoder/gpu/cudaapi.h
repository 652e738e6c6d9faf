/*
 * Declares the driver calls under their exported names, including the _v2 suffixes, inside a
 * namespace that keeps them apart from NVIDIA's own declarations. The calls report through
 * CUresult and deliver values through pointer parameters, which are meaningful only after
 * CUDA_SUCCESS. Contexts are current per thread, so a call that works on the current context
 * depends on what its own thread has pushed or set before.
 */
#pragma once

#include "cudatypes.h"

#include <cstddef>

// The CUDA driver API, bound at run time to the driver library ("cuda", also tried as "nvcuda").
// An entry point that cannot be bound writes one line to standard error and fails.
namespace dllapi::cuda {

// Has to succeed before devices, contexts or memory are used; the driver requires flags to be 0.
CUresult cuInit(unsigned int flags);
CUresult cuDriverGetVersion(int *driverVersion);
CUresult cuDeviceGet(CUdevice *device, int ordinal);
CUresult cuDeviceGetCount(int *count);
CUresult cuDeviceGetName(char *name, int length, CUdevice device);
CUresult cuDeviceComputeCapability(int *major, int *minor, CUdevice device);
CUresult cuDeviceTotalMem_v2(size_t *bytes, CUdevice device);
CUresult cuDeviceGetProperties(CUdevprop *properties, CUdevice device);
CUresult cuDeviceGetAttribute(int *value, CUdevice_attribute attribute, CUdevice device);
// Each successful retain needs one cuDevicePrimaryCtxRelease_v2 for the same device.
CUresult cuDevicePrimaryCtxRetain(CUcontext *context, CUdevice device);
CUresult cuDevicePrimaryCtxRelease_v2(CUdevice device);
// Also makes the new context current on the calling thread.
CUresult cuCtxCreate_v2(CUcontext *context, unsigned int flags, CUdevice device);
CUresult cuCtxDestroy_v2(CUcontext context);
CUresult cuCtxAttach(CUcontext *context, unsigned int flags);
CUresult cuCtxDetach(CUcontext context);
CUresult cuCtxPushCurrent_v2(CUcontext context);
CUresult cuCtxPopCurrent_v2(CUcontext *context);
CUresult cuCtxSetCurrent(CUcontext context);
CUresult cuCtxGetCurrent(CUcontext *context);
CUresult cuCtxGetDevice(CUdevice *device);
CUresult cuCtxSynchronize(void);
CUresult cuStreamCreate(CUstream *stream, unsigned int flags);
CUresult cuStreamWaitEvent(CUstream stream, CUevent event, unsigned int flags);
CUresult cuStreamQuery(CUstream stream);
CUresult cuStreamSynchronize(CUstream stream);
CUresult cuStreamDestroy_v2(CUstream stream);
CUresult cuGraphicsUnregisterResource(CUgraphicsResource resource);
// The array may be used only while the resource is mapped, between cuGraphicsMapResources and
// cuGraphicsUnmapResources.
CUresult cuGraphicsSubResourceGetMappedArray(CUarray *array, CUgraphicsResource resource, unsigned int arrayIndex, unsigned int mipLevel);
CUresult cuGraphicsResourceGetMappedPointer_v2(CUdeviceptr *pointer, size_t *size, CUgraphicsResource resource);
CUresult cuGraphicsResourceSetMapFlags_v2(CUgraphicsResource resource, unsigned int flags);
CUresult cuGraphicsMapResources(unsigned int count, CUgraphicsResource *resources, CUstream stream);
CUresult cuGraphicsUnmapResources(unsigned int count, CUgraphicsResource *resources, CUstream stream);
CUresult cuGetErrorString(CUresult error, const char **text);
CUresult cuMemGetInfo_v2(size_t *freeBytes, size_t *totalBytes);
CUresult cuMemsetD8_v2(CUdeviceptr destination, unsigned char value, size_t count);
// Allocates in the calling thread's current context; the memory is given back with cuMemFree_v2.
CUresult cuMemAlloc_v2(CUdeviceptr *pointer, size_t bytes);
CUresult cuMemFree_v2(CUdeviceptr pointer);
CUresult cuMemcpy(CUdeviceptr destination, CUdeviceptr source, size_t bytes);
// May return before the copy is done, so both blocks have to stay allocated until the stream has
// passed it.
CUresult cuMemcpyAsync(CUdeviceptr destination, CUdeviceptr source, size_t bytes, CUstream stream);
CUresult cuMemcpy2D_v2(const CUDA_MEMCPY2D *copy);
CUresult cuMemcpy2DAsync_v2(const CUDA_MEMCPY2D *copy, CUstream stream);
CUresult cuGLCtxCreate_v2(CUcontext *context, unsigned int flags, CUdevice device);
// Needs the OpenGL context that owns the buffer to be current on the calling thread.
CUresult cuGraphicsGLRegisterBuffer(CUgraphicsResource *resource, GLuint buffer, unsigned int flags);

} // namespace dllapi::cuda
