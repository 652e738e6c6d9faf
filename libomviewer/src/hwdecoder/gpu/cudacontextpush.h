#pragma once

#include "cudatypes.h"

// Pushes a CUDA context onto the calling thread for the lifetime of the object and pops it
// again. A failed push or pop is logged at level 3 under the caller's file and function with
// the given prefix; after a failed push nothing is popped, so the thread's stack stays intact.
class CudaContextPush
{
public:
    CudaContextPush(dllapi::cuda::CUcontext context, const char *file, int line, const char *function,
                    const char *pushPrefix = "cuCtxPushCurrent failed",
                    const char *popPrefix = "cuCtxPopCurrent failed");
    ~CudaContextPush();
    CudaContextPush(const CudaContextPush &) = delete;
    CudaContextPush &operator=(const CudaContextPush &) = delete;

    bool pushed() const { return m_pushed; }

private:
    const char *m_file;
    int m_line;
    const char *m_function;
    const char *m_popPrefix;
    bool m_pushed = false;
};
