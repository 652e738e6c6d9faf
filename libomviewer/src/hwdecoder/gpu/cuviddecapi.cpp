/*
 * Defines the decoder's entry points as thin forwarding functions whose addresses are looked up on
 * their first call. They share one library group, so whichever runs first loads the library for
 * all of them. If that load fails, each returns the same error code from then on.
 */
#include "cuviddecapi.h"

#include "lazybinding.h"
#include "dllapi/dllapi.h"

namespace dllapi::cuda {

namespace {

// std::atexit takes a plain function without arguments, so the name is fixed here. It must stay
// equal to the group's base name, under which the library was loaded.
void unloadAtExit()
{
    dllapi::unload("cuviddec");
}

LibraryGroup cuvidDecGroup{"cuviddec", "nvcuvid", unloadAtExit};

// An unbound entry looks to callers like an ordinary CUDA failure, so a check against CUDA_SUCCESS
// covers it.
constexpr CUresult kUnbound = CUDA_ERROR_SHARED_OBJECT_SYMBOL_NOT_FOUND;

} // namespace

DLLAPI_WRAPPER(cuvidDecGroup, CUresult, kUnbound, cuvidCreateDecoder, (CUvideodecoder *decoder, CUVIDDECODECREATEINFO *createInfo), (decoder, createInfo))
DLLAPI_WRAPPER(cuvidDecGroup, CUresult, kUnbound, cuvidDestroyDecoder, (CUvideodecoder decoder), (decoder))
DLLAPI_WRAPPER(cuvidDecGroup, CUresult, kUnbound, cuvidDecodePicture, (CUvideodecoder decoder, CUVIDPICPARAMS *picture), (decoder, picture))
DLLAPI_WRAPPER(cuvidDecGroup, CUresult, kUnbound, cuvidMapVideoFrame64, (CUvideodecoder decoder, int pictureIndex, unsigned long long *devicePointer, unsigned int *pitch, CUVIDPROCPARAMS *processing), (decoder, pictureIndex, devicePointer, pitch, processing))
DLLAPI_WRAPPER(cuvidDecGroup, CUresult, kUnbound, cuvidUnmapVideoFrame64, (CUvideodecoder decoder, unsigned long long devicePointer), (decoder, devicePointer))
DLLAPI_WRAPPER(cuvidDecGroup, CUresult, kUnbound, cuvidGetVideoFrameSurface, (CUvideodecoder decoder, int pictureIndex, void **surface), (decoder, pictureIndex, surface))
DLLAPI_WRAPPER(cuvidDecGroup, CUresult, kUnbound, cuvidCtxLockCreate, (CUvideoctxlock *lock, CUcontext context), (lock, context))
DLLAPI_WRAPPER(cuvidDecGroup, CUresult, kUnbound, cuvidCtxLockDestroy, (CUvideoctxlock lock), (lock))
DLLAPI_WRAPPER(cuvidDecGroup, CUresult, kUnbound, cuvidCtxLock, (CUvideoctxlock lock, unsigned int flags), (lock, flags))
DLLAPI_WRAPPER(cuvidDecGroup, CUresult, kUnbound, cuvidCtxUnlock, (CUvideoctxlock lock, unsigned int flags), (lock, flags))

} // namespace dllapi::cuda
