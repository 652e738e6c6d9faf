/*
 * Stands in for the device code in a build without a CUDA compiler: copying and launching fail at
 * once with kNoKernels and leave their arguments untouched.
 */
#include "cudacolorkernels.h"

namespace CudaColorKernels {

bool available()
{
    return false;
}

int copyConstants(const float *, unsigned int)
{
    return kNoKernels;
}

int launch(bool, unsigned int *, unsigned long, unsigned int *, unsigned long, unsigned int,
           unsigned int, void *)
{
    return kNoKernels;
}

const char *errorString(int code)
{
    return code == kNoKernels ? "no CUDA kernels in this build" : "unknown error";
}

} // namespace CudaColorKernels
