#pragma once

#include "cudatypes.h"
#include "glvideodisplay.h"

class CudaDecodedFrame;

// The OpenGL display of the NVDEC decoder: its frames are already 32-bit pixels in device
// memory and are copied straight into CUDA-registered pixel buffers, so a picture never leaves
// the GPU. Runs on the GUI thread with the widget's OpenGL context current; every CUDA call
// runs with the viewer's CUDA context pushed.
class CudaVideoDisplay : public GLVideoDisplay
{
public:
    // A longer hold-back than the software displays' before a frame is shown.
    static constexpr int64_t CudaInputDelay = 250000;

    // The context is the viewer's and stays its owner's.
    CudaVideoDisplay(dllapi::cuda::CUcontext context, DecodedVideoQueue *frameQueue,
                     QOpenGLExtraFunctions *functions);
    ~CudaVideoDisplay() override;

    void Start() override;
    void Stop() override;
    bool Render() override;
    void ReleaseImages() override;
    void Reset() override;
    void InitImages() override;

    // Creates the copy stream unless it exists; false (logged) when that failed.
    bool InitCudaResources();
    // The stream exists and every pixel buffer of the ring is registered with CUDA.
    bool CudaResourcesReady() const;
    // Mapping or filling a pixel buffer has failed; it never turns back.
    bool CudaFailed() const { return m_failed; }

protected:
    bool PrepareImage(ImageGL &image) override;
    std::string StatusPrefix() const override;

private:
    bool CopyDecodedFrameToTexture();
    // The armed snapshot, or the kept image, read back from the frame's device pixels.
    void ReadBackSnapshot(const CudaDecodedFrame &frame);
    void FreeCudaResources();

    dllapi::cuda::CUcontext m_context;
    dllapi::cuda::CUstream m_stream = nullptr;
    bool m_ready = false;
    bool m_failed = false;
};
