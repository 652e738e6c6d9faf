#pragma once

#include "cudatypes.h"

// The NVDEC decoder interface, bound at run time to its library ("cuviddec", also tried as "nvcuvid").
// An entry point that cannot be bound writes one line to standard error and fails.
namespace dllapi::cuda {

CUresult cuvidCreateDecoder(CUvideodecoder *decoder, CUVIDDECODECREATEINFO *createInfo);
CUresult cuvidDestroyDecoder(CUvideodecoder decoder);
CUresult cuvidDecodePicture(CUvideodecoder decoder, CUVIDPICPARAMS *picture);
CUresult cuvidMapVideoFrame64(CUvideodecoder decoder, int pictureIndex, unsigned long long *devicePointer, unsigned int *pitch, CUVIDPROCPARAMS *processing);
CUresult cuvidUnmapVideoFrame64(CUvideodecoder decoder, unsigned long long devicePointer);
CUresult cuvidGetVideoFrameSurface(CUvideodecoder decoder, int pictureIndex, void **surface);
CUresult cuvidCtxLockCreate(CUvideoctxlock *lock, CUcontext context);
CUresult cuvidCtxLockDestroy(CUvideoctxlock lock);
CUresult cuvidCtxLock(CUvideoctxlock lock, unsigned int flags);
CUresult cuvidCtxUnlock(CUvideoctxlock lock, unsigned int flags);

} // namespace dllapi::cuda
