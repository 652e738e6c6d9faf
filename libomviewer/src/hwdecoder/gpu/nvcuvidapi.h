#pragma once

#include "cudatypes.h"

#include <cstddef>

// The NVCUVID parser and video source interface, bound at run time to "nvcuvid".
// An entry point that cannot be bound writes one line to standard error and fails.
static_assert(sizeof(wchar_t) == 4, "file names of video sources are 32-bit characters");

namespace dllapi::cuda {

CUresult cuvidCreateVideoSource(CUvideosource *source, const char *fileName, CUVIDSOURCEPARAMS *parameters);
CUresult cuvidCreateVideoSourceW(CUvideosource *source, const wchar_t *fileName, CUVIDSOURCEPARAMS *parameters);
CUresult cuvidDestroyVideoSource(CUvideosource source);
CUresult cuvidSetVideoSourceState(CUvideosource source, cudaVideoState state);
cudaVideoState cuvidGetVideoSourceState(CUvideosource source);
CUresult cuvidGetSourceVideoFormat(CUvideosource source, CUVIDEOFORMAT *format, unsigned int flags);
CUresult cuvidGetSourceAudioFormat(CUvideosource source, CUAUDIOFORMAT *format, unsigned int flags);
CUresult cuvidCreateVideoParser(CUvideoparser *parser, CUVIDPARSERPARAMS *parameters);
CUresult cuvidParseVideoData(CUvideoparser parser, CUVIDSOURCEDATAPACKET *packet);
CUresult cuvidDestroyVideoParser(CUvideoparser parser);

} // namespace dllapi::cuda
