/*
 * Connects the converter interface to the CUDA kernels by forwarding each call to the conversion
 * functions, so the decoder depends on the interface alone.
 */
#include "cudacolorconverter.h"

#include "cudacolorconversion.h"
#include "cudacolorkernels.h"

namespace {

class RuntimeColorConverter : public CudaColorConverter
{
public:
    // The interface returns nothing here: a failed upload shows only in the log line that
    // uploadColorConstants writes.
    void uploadMatrix(const float matrix[9]) override { uploadColorConstants(matrix); }

    int convert(unsigned int *source, unsigned long sourcePitch, unsigned int *destination,
                unsigned long destinationPitch, unsigned int width, unsigned int height,
                dllapi::cuda::CUstream stream, bool colour) override
    {
        return cudaLaunchNV12toARGB(source, sourcePitch, destination, destinationPitch, width, height,
                                    stream, colour);
    }

    std::string errorText(int code) const override { return CudaColorKernels::errorString(code); }
};

} // namespace

CudaColorConverter &CudaColorConverter::runtime()
{
    // Built on the first call and shared by all callers; it holds no state of its own.
    static RuntimeColorConverter converter;
    return converter;
}
