/*
 * Implements the CUDA colour kernel interface without kernels: available() is false and the other
 * calls return kNoKernels.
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

} // namespace CudaColorKernels
