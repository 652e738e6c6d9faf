/*
 * Brackets a scope with a push and a pop on the calling thread's context stack, so the object has
 * to be destroyed on the thread that created it.
 */
#include "cudacontextpush.h"

#include "cudaapi.h"
#include "cudaerror.h"
#include "logger.h"

using namespace dllapi::cuda;

// The text pointers are kept, not copied, and have to outlive the object; string literals and
// __func__ do.
CudaContextPush::CudaContextPush(CUcontext context, const char *file, int line, const char *function,
                                 const char *pushPrefix, const char *popPrefix)
    : m_file(file), m_line(line), m_function(function), m_popPrefix(popPrefix)
{
    const CUresult result = cuCtxPushCurrent_v2(context);
    m_pushed = result == CUDA_SUCCESS;
    if (!m_pushed)
        Logger::log(m_file, m_line, m_function, 3, CudaError::text(pushPrefix, result));
}

CudaContextPush::~CudaContextPush()
{
    if (!m_pushed)
        return;
    // The pop takes whatever is on top, so pushes and pops inside the scope have to balance.
    CUcontext popped = nullptr;
    const CUresult result = cuCtxPopCurrent_v2(&popped);
    if (result != CUDA_SUCCESS)
        Logger::log(m_file, m_line, m_function, 3, CudaError::text(m_popPrefix, result));
}
