#pragma once

// The device side of the colour conversion: the compiled kernels, or a stand-in that fails
// every call when the program was built without a CUDA compiler.
namespace CudaColorKernels {

// The runtime's error code when there are no kernels in the program.
constexpr int kNoKernels = 209;

bool available();
// Returns the error code of the first copy that failed, 0 when both succeeded.
int copyConstants(const float matrix[9], unsigned int alpha);
int launch(bool colour, unsigned int *source, unsigned long sourcePitch, unsigned int *destination,
           unsigned long destinationPitch, unsigned int width, unsigned int height, void *stream);
// The runtime's description of one of its error codes.
const char *errorString(int code);

} // namespace CudaColorKernels
