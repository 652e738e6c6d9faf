#pragma once

#include "cudatypes.h"

// NV12 pictures in GPU memory to 32-bit pixels 0xAARRGGBB (bytes blue, green, red, alpha in
// memory) through a colour matrix with a hue rotation. Runs on the decoding thread.

// Colour standards of the matrix.
constexpr int kColorStandardItu601 = 1;
constexpr int kColorStandardItu709 = 2;

// Each thread converts two adjacent pixels of one row; a block covers 64 x 16 pixels.
constexpr unsigned int kConversionBlockWidth = 32;
constexpr unsigned int kConversionBlockHeight = 16;

struct ConversionGrid
{
    unsigned int x;
    unsigned int y;
};

constexpr ConversionGrid conversionGrid(unsigned int width, unsigned int height)
{
    return {(width + 2 * kConversionBlockWidth - 1) / (2 * kConversionBlockWidth),
            (height + kConversionBlockHeight - 1) / kConversionBlockHeight};
}

// Fills the nine coefficients, row by row (red, green, blue from Y, Cb, Cr); an unknown
// standard leaves the matrix untouched.
void computeHueColorMatrix(int standard, float matrix[9], float hue);

// Copies the matrix and the alpha word into the kernels' constants; false (logged) on failure.
bool uploadColorConstants(const float matrix[9]);

// Starts the conversion on the stream without waiting for it: the colour kernel, or grey from
// luma when colour is false. Returns the CUDA runtime's error code, 0 on success.
int cudaLaunchNV12toARGB(unsigned int *source, unsigned long sourcePitch, unsigned int *destination,
                         unsigned long destinationPitch, unsigned int width, unsigned int height,
                         dllapi::cuda::CUstream stream, bool colour);

// False when the program was built without the device code.
bool cudaColorKernelsAvailable();
