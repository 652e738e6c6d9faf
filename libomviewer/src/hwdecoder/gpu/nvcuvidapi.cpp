/*
 * Defines the parser and video source entry points as forwarding functions that bind on first use.
 * They have a library group of their own, so loading and failing here is independent of the
 * decoder entry points, even where both end up at the same library.
 */
#include "nvcuvidapi.h"

#include "lazybinding.h"
#include "dllapi/dllapi.h"

namespace dllapi::cuda {

namespace {

// Registered by the group's first call whether or not the load succeeded, so it can also run when
// nothing was opened.
void unloadAtExit()
{
    dllapi::unload("nvcuvid");
}

LibraryGroup nvcuvidGroup{"nvcuvid", "nvcuvid", unloadAtExit};

// Failure value of the wrappers that return a CUresult. cuvidGetVideoSourceState returns a state
// instead and answers cudaVideoState_Error when unbound.
constexpr CUresult kUnbound = CUDA_ERROR_SHARED_OBJECT_SYMBOL_NOT_FOUND;

} // namespace

DLLAPI_WRAPPER(nvcuvidGroup, CUresult, kUnbound, cuvidCreateVideoSource, (CUvideosource *source, const char *fileName, CUVIDSOURCEPARAMS *parameters), (source, fileName, parameters))
DLLAPI_WRAPPER(nvcuvidGroup, CUresult, kUnbound, cuvidCreateVideoSourceW, (CUvideosource *source, const wchar_t *fileName, CUVIDSOURCEPARAMS *parameters), (source, fileName, parameters))
DLLAPI_WRAPPER(nvcuvidGroup, CUresult, kUnbound, cuvidDestroyVideoSource, (CUvideosource source), (source))
DLLAPI_WRAPPER(nvcuvidGroup, CUresult, kUnbound, cuvidSetVideoSourceState, (CUvideosource source, cudaVideoState state), (source, state))
DLLAPI_WRAPPER(nvcuvidGroup, cudaVideoState, cudaVideoState_Error, cuvidGetVideoSourceState, (CUvideosource source), (source))
DLLAPI_WRAPPER(nvcuvidGroup, CUresult, kUnbound, cuvidGetSourceVideoFormat, (CUvideosource source, CUVIDEOFORMAT *format, unsigned int flags), (source, format, flags))
DLLAPI_WRAPPER(nvcuvidGroup, CUresult, kUnbound, cuvidGetSourceAudioFormat, (CUvideosource source, CUAUDIOFORMAT *format, unsigned int flags), (source, format, flags))
DLLAPI_WRAPPER(nvcuvidGroup, CUresult, kUnbound, cuvidCreateVideoParser, (CUvideoparser *parser, CUVIDPARSERPARAMS *parameters), (parser, parameters))
DLLAPI_WRAPPER(nvcuvidGroup, CUresult, kUnbound, cuvidParseVideoData, (CUvideoparser parser, CUVIDSOURCEDATAPACKET *packet), (parser, packet))
DLLAPI_WRAPPER(nvcuvidGroup, CUresult, kUnbound, cuvidDestroyVideoParser, (CUvideoparser parser), (parser))

} // namespace dllapi::cuda
