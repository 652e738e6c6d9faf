#pragma once

#include "videodecoder.h"

#include <mutex>
#include <string>

struct AVBufferPool;
struct AVCodecContext;
struct AVFrame;
struct SwsContext;

// Software video decoder: libavcodec decoding, libswscale conversion to BGRA, scaled down to the
// size the pictures are shown at when that is smaller (and left planar YUV then, for a display
// that asks so). The planes come from a pool, so a steady stream allocates no memory per
// picture.
class FfmpegVideoDecoder : public VideoDecoder
{
public:
    FfmpegVideoDecoder(VideoPacketQueue *videoPackets, DecodedVideoQueue *decodedVideo);
    ~FfmpegVideoDecoder() override;

    std::string statusText() const override;
    // The bytes that the picture pools of all software decoders hold, in pictures out or
    // waiting for reuse: a pool keeps as many pictures as were ever out at once.
    static uint64_t pooledBytes();

protected:
    void DecodeVideoData(const VideoPacket &packet) override;
    void CreateDecoder() override;
    void DestroyDecoder() override;

private:
    void convertAndEnqueue(int64_t timestamp);
    void describeCodec();
    // A frame with pooled planes of the given size and format (BGRA or YUV 4:2:0), rows aligned
    // to 32 bytes; null when out of memory.
    AVFrame *pooledPicture(int width, int height, int format, int &pictureBytes);

    AVCodecContext *m_codecContext = nullptr;
    AVFrame *m_decodingFrame = nullptr;
    SwsContext *m_scaler = nullptr;
    AVBufferPool *m_planes = nullptr; // freed once its last plane is returned
    int m_poolBytes = 0;
    int32_t m_sendErrors = 0;

    // The GUI thread reads the codec description from this copy, never from the context,
    // which the decoding thread frees on every format change.
    mutable std::mutex m_codecTextMutex;
    std::string m_codecText;
    int m_describedWidth = -1;
    int m_describedHeight = -1;
    int m_describedFormat = -1;
};
