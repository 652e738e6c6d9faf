#pragma once

#include <cstddef>

// Our own declarations of the CUDA driver and NVDEC types that the viewer library passes through
// the run-time bound entry points. Handles are opaque pointers; the parameter records are
// completed where the decoder fills them in.
namespace dllapi::cuda {

enum CUresult : int {
    CUDA_SUCCESS = 0,
    CUDA_ERROR_INVALID_VALUE = 1,
    CUDA_ERROR_OUT_OF_MEMORY = 2,
    CUDA_ERROR_NOT_INITIALIZED = 3,
    CUDA_ERROR_NO_DEVICE = 100,
    CUDA_ERROR_INVALID_DEVICE = 101,
    CUDA_ERROR_INVALID_CONTEXT = 201,
    CUDA_ERROR_MAP_FAILED = 205,
    CUDA_ERROR_SHARED_OBJECT_SYMBOL_NOT_FOUND = 302,
    CUDA_ERROR_INVALID_HANDLE = 400,
    CUDA_ERROR_NOT_FOUND = 500,
    CUDA_ERROR_NOT_READY = 600,
    CUDA_ERROR_LAUNCH_FAILED = 719,
    CUDA_ERROR_NOT_SUPPORTED = 801,
    CUDA_ERROR_UNKNOWN = 999,
};

using CUdevice = int;
using CUdeviceptr = unsigned long long;
using GLuint = unsigned int;

struct CUctx_st;
struct CUstream_st;
struct CUevent_st;
struct CUarray_st;
struct CUgraphicsResource_st;
struct CUvideoctxlock_st;
using CUcontext = CUctx_st *;
using CUstream = CUstream_st *;
using CUevent = CUevent_st *;
using CUarray = CUarray_st *;
using CUgraphicsResource = CUgraphicsResource_st *;
using CUvideoctxlock = CUvideoctxlock_st *;
using CUvideodecoder = void *;
using CUvideosource = void *;
using CUvideoparser = void *;

// Device attributes are passed through by number.
enum CUdevice_attribute : int {};

enum cudaVideoState : int {
    cudaVideoState_Error = -1,
    cudaVideoState_Stopped = 0,
    cudaVideoState_Started = 1,
};

struct CUdevprop;
struct CUDA_MEMCPY2D;
struct CUVIDDECODECREATEINFO;
struct CUVIDPICPARAMS;
struct CUVIDPROCPARAMS;
struct CUVIDSOURCEPARAMS;
struct CUVIDEOFORMAT;
struct CUAUDIOFORMAT;
struct CUVIDPARSERPARAMS;
struct CUVIDSOURCEDATAPACKET;

} // namespace dllapi::cuda
