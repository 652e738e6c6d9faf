#include "cudacolorconversion.h"
#include "cudacolorkernels.h"

__constant__ unsigned int constAlpha;
__constant__ float constHueColorSpaceMat[9];

namespace {

__device__ unsigned int clampByte(float value)
{
    return static_cast<unsigned int>(fminf(fmaxf(value + 0.5f, 0.0f), 255.0f));
}

// A luma gain above 1 expands studio range, whose black sits at 16.
__device__ void convertPixel(float luma, float cb, float cr, unsigned int *pixel)
{
    const float *m = constHueColorSpaceMat;
    const float y = m[0] > 1.0f ? luma - 16.0f : luma;
    const unsigned int red = clampByte(m[0] * y + m[1] * cb + m[2] * cr);
    const unsigned int green = clampByte(m[3] * y + m[4] * cb + m[5] * cr);
    const unsigned int blue = clampByte(m[6] * y + m[7] * cb + m[8] * cr);
    *pixel = constAlpha | (red << 16) | (green << 8) | blue;
}

} // namespace

// Pitches are in bytes; the chroma plane (Cb, Cr interleaved) follows height rows of luma.
__global__ void NV12ToARGB(unsigned int *srcImage, unsigned long nSourcePitch,
                           unsigned int *dstImage, unsigned long nDestPitch, unsigned int width,
                           unsigned int height)
{
    const unsigned int x = (blockIdx.x * blockDim.x + threadIdx.x) * 2;
    const unsigned int y = blockIdx.y * blockDim.y + threadIdx.y;
    if (x >= width || y >= height)
        return;
    const unsigned char *source = reinterpret_cast<const unsigned char *>(srcImage);
    const unsigned char *lumaRow = source + y * nSourcePitch;
    const unsigned char *chromaRow = source + (height + y / 2) * nSourcePitch;
    const float cb = chromaRow[x] - 128.0f;
    const float cr = chromaRow[x + 1] - 128.0f;
    unsigned int *row = reinterpret_cast<unsigned int *>(reinterpret_cast<unsigned char *>(dstImage)
                                                         + y * nDestPitch);
    convertPixel(lumaRow[x], cb, cr, row + x);
    if (x + 1 < width)
        convertPixel(lumaRow[x + 1], cb, cr, row + x + 1);
}

__global__ void Passthru(unsigned int *srcImage, unsigned long nSourcePitch, unsigned int *dstImage,
                         unsigned long nDestPitch, unsigned int width, unsigned int height)
{
    const unsigned int x = (blockIdx.x * blockDim.x + threadIdx.x) * 2;
    const unsigned int y = blockIdx.y * blockDim.y + threadIdx.y;
    if (x >= width || y >= height)
        return;
    const unsigned char *lumaRow = reinterpret_cast<const unsigned char *>(srcImage) + y * nSourcePitch;
    unsigned int *row = reinterpret_cast<unsigned int *>(reinterpret_cast<unsigned char *>(dstImage)
                                                         + y * nDestPitch);
    for (unsigned int i = 0; i < 2 && x + i < width; ++i) {
        const unsigned int grey = lumaRow[x + i];
        row[x + i] = constAlpha | (grey << 16) | (grey << 8) | grey;
    }
}

namespace CudaColorKernels {

bool available()
{
    return true;
}

int copyConstants(const float matrix[9], unsigned int alpha)
{
    const cudaError_t matrixResult = cudaMemcpyToSymbol(constHueColorSpaceMat, matrix,
                                                        9 * sizeof(float), 0, cudaMemcpyHostToDevice);
    const cudaError_t alphaResult = cudaMemcpyToSymbol(constAlpha, &alpha, sizeof(alpha), 0,
                                                       cudaMemcpyHostToDevice);
    return matrixResult != cudaSuccess ? matrixResult : alphaResult;
}

int launch(bool colour, unsigned int *source, unsigned long sourcePitch, unsigned int *destination,
           unsigned long destinationPitch, unsigned int width, unsigned int height, void *stream)
{
    const ConversionGrid grid = conversionGrid(width, height);
    const dim3 blocks(grid.x, grid.y, 1);
    const dim3 threads(kConversionBlockWidth, kConversionBlockHeight, 1);
    const cudaStream_t cudaStream = static_cast<cudaStream_t>(stream);
    if (colour)
        NV12ToARGB<<<blocks, threads, 0, cudaStream>>>(source, sourcePitch, destination,
                                                       destinationPitch, width, height);
    else
        Passthru<<<blocks, threads, 0, cudaStream>>>(source, sourcePitch, destination,
                                                     destinationPitch, width, height);
    return cudaGetLastError();
}

const char *errorString(int code)
{
    return cudaGetErrorString(static_cast<cudaError_t>(code));
}

} // namespace CudaColorKernels
