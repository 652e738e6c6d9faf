#pragma once

#include "cudatypes.h"

#include <string>

// The colour-conversion step of the NVDEC decoder: the upload of the colour matrix and the launch
// of the NV12 to ARGB conversion. runtime() runs the embedded CUDA kernels; a machine without a
// GPU can put another implementation in its place.
class CudaColorConverter
{
public:
    virtual ~CudaColorConverter() = default;

    virtual void uploadMatrix(const float matrix[9]) = 0;
    // Starts the conversion on the stream; returns 0 on success, else an error code.
    virtual int convert(unsigned int *source, unsigned long sourcePitch, unsigned int *destination,
                        unsigned long destinationPitch, unsigned int width, unsigned int height,
                        dllapi::cuda::CUstream stream, bool colour) = 0;
    // The description of an error code that convert returned.
    virtual std::string errorText(int code) const = 0;

    static CudaColorConverter &runtime();
};
