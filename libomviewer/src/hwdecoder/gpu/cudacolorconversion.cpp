/*
 * Prepares and starts the NV12 to ARGB conversion on the GPU. computeHueColorMatrix works out the
 * coefficients, uploadColorConstants puts them where the kernels read them, and
 * cudaLaunchNV12toARGB starts a kernel, so the first two have to come before the launch whose
 * colours they set.
 */
#include "cudacolorconversion.h"

#include "cudacolorkernels.h"
#include "logger.h"

#include <cmath>
#include <string>

namespace {

constexpr unsigned int kAlpha = 0xff000000u;

} // namespace

// The hue is an angle in radians; 0 gives the plain matrix of the standard.
void computeHueColorMatrix(int standard, float matrix[9], float hue)
{
    const float s = std::sin(hue);
    const float c = std::cos(hue);
    float gain;
    float redCr;
    float greenCb;
    float greenCr;
    float blueCb;
    switch (standard) {
    case kColorStandardItu601:
        // 1.1644 is 255/219, which stretches video-range luma to the full range; the 709 set
        // leaves luma unscaled.
        gain = 1.1644f;
        redCr = 1.596f;
        greenCb = 0.3918f;
        greenCr = 0.813f;
        blueCb = 2.0172f;
        break;
    case kColorStandardItu709:
        gain = 1.0f;
        redCr = 1.5748f;
        greenCb = 0.18732f;
        greenCr = 0.46812f;
        blueCb = 1.8556f;
        break;
    default:
        // The array keeps its old content, so the caller has to fill it beforehand if the standard
        // may be unknown.
        return;
    }
    // Equals the plain matrix applied to rotated chroma, Cb' = Cb*c - Cr*s and Cr' = Cb*s + Cr*c.
    // With 709 and hue 0 (s = 0, c = 1) the red row is 1, 0, 1.5748 and the green row 1, -0.18732,
    // -0.46812.
    matrix[0] = gain;
    matrix[1] = redCr * s;
    matrix[2] = redCr * c;
    matrix[3] = gain;
    matrix[4] = -greenCb * c - greenCr * s;
    matrix[5] = greenCb * s - greenCr * c;
    matrix[6] = gain;
    matrix[7] = blueCb * c;
    matrix[8] = -blueCb * s;
}

bool uploadColorConstants(const float matrix[9])
{
    const int result = CudaColorKernels::copyConstants(matrix, kAlpha);
    if (result != 0) {
        OMV_LOG(3, "cudaMemcpyToSymbol failed (" + std::to_string(result) + ")");
        return false;
    }
    return true;
}

int cudaLaunchNV12toARGB(unsigned int *source, unsigned long sourcePitch, unsigned int *destination,
                         unsigned long destinationPitch, unsigned int width, unsigned int height,
                         dllapi::cuda::CUstream stream, bool colour)
{
    return CudaColorKernels::launch(colour, source, sourcePitch, destination, destinationPitch, width,
                                    height, stream);
}

bool cudaColorKernelsAvailable()
{
    return CudaColorKernels::available();
}
