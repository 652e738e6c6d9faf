#pragma once

#include "cudatypes.h"

#include <string>

// How a failing CUDA driver or NVDEC call is logged: "<prefix> (<code>) : <name of the code>".
namespace CudaError {

// The driver's name of the code, or "CUDA_ERROR not found!" for a code it does not know.
const char *name(int code);
std::string text(const std::string &prefix, dllapi::cuda::CUresult result);

} // namespace CudaError
