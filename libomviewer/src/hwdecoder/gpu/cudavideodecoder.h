#pragma once

#include "cudarecords.h"
#include "videodecoder.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class CudaColorConverter;

// Hardware video decoder: feeds the packets to the NVCUVID parser and the NVDEC decoder, converts
// every decoded NV12 picture into ARGB pixels in device memory and queues it as a
// CudaDecodedFrame. The parser's callbacks run on the decoding thread, inside the parse call.
// A failure that the engine must answer with software decoding sets lastFailureTime.
class CudaVideoDecoder : public VideoDecoder
{
public:
    // The context is the viewer's and is not owned; neither is the converter.
    CudaVideoDecoder(dllapi::cuda::CUcontext context, VideoPacketQueue *videoPackets,
                     DecodedVideoQueue *decodedVideo,
                     CudaColorConverter *converter = nullptr);
    ~CudaVideoDecoder() override;

    std::string statusText() const override;
    // Cycles ITU-709 (HD), ITU-601 (SD), black and white; the next converted picture shows it.
    void changeColorSpace();

    // Decode surfaces of the NVDEC decoder for a stream (codec numbers of VideoCodec).
    static int decodeSurfaces(int32_t codec, int32_t width, int32_t height);

    // Pictures are repeated this often after a flush, so that the parser outputs one at once.
    static constexpr int FlushRepetitions = 5;

protected:
    void DecodeVideoData(const VideoPacket &packet) override;
    void CreateDecoder() override;
    void DestroyDecoder() override;

private:
    static int HandleVideoSequence(void *userData, dllapi::cuda::CUVIDEOFORMAT *format);
    static int HandlePictureDecode(void *userData, dllapi::cuda::CUVIDPICPARAMS *picture);
    static int HandlePictureDisplay(void *userData, dllapi::cuda::CUVIDPARSERDISPINFO *display);
    int HandleVideoSequence(const dllapi::cuda::CUVIDEOFORMAT &format);
    int HandlePictureDecode(dllapi::cuda::CUVIDPICPARAMS *picture);
    void HandlePictureDisplay(const dllapi::cuda::CUVIDPARSERDISPINFO &display);
    void PostProcessFrame(dllapi::cuda::CUdeviceptr source, unsigned int sourcePitch,
                          dllapi::cuda::CUdeviceptr destination, unsigned int destinationPitch,
                          int32_t width, int32_t height);

    void Flush(const VideoPacket &packet);
    void SaveParameterSets(const VideoPacket &packet);
    // Hands one payload to the parser, with the timestamp of timing; a failure is logged with
    // the prefix.
    void Parse(const uint8_t *payload, uint64_t size, const VideoPacket &timing,
               const char *errorPrefix);

    // Guards the two parameter records, which statusText reads on the GUI thread.
    mutable std::mutex m_parametersMutex;
    dllapi::cuda::CUVIDDECODECREATEINFO m_createInfo{};
    dllapi::cuda::CUVIDPARSERPARAMS m_parserParams{};
    dllapi::cuda::CUvideodecoder m_decoder = nullptr;
    dllapi::cuda::CUvideoctxlock m_contextLock = nullptr;
    dllapi::cuda::CUvideoparser m_parser = nullptr;
    const dllapi::cuda::CUcontext m_context;
    dllapi::cuda::CUstream m_stream = nullptr;
    int32_t m_displayWidth = 0;
    int32_t m_displayHeight = 0;
    bool m_flushPending = false;
    // VPS, SPS, PPS: copies with payloads of their own; an empty slot has size 0.
    VideoPacket m_savedParameterSets[3];
    std::atomic<bool> m_matrixDirty{true};
    std::atomic<int32_t> m_colorSpaceIndex{0};
    std::atomic<int32_t> m_colorStandard{2};
    std::atomic<bool> m_color{true};
    CudaColorConverter *const m_converter;
};
