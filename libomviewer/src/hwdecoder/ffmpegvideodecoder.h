#pragma once

#include "videodecoder.h"

#include <mutex>
#include <string>

struct AVCodecContext;
struct AVFrame;
struct SwsContext;

// Software video decoder: libavcodec decoding, libswscale conversion to BGRA.
class FfmpegVideoDecoder : public VideoDecoder
{
public:
    FfmpegVideoDecoder(VideoPacketQueue *videoPackets, DecodedVideoQueue *decodedVideo);
    ~FfmpegVideoDecoder() override;

    std::string statusText() const override;

protected:
    void DecodeVideoData(const VideoPacket &packet) override;
    void CreateDecoder() override;
    void DestroyDecoder() override;

private:
    void convertAndEnqueue(int64_t timestamp);
    void describeCodec();

    AVCodecContext *m_codecContext = nullptr;
    AVFrame *m_decodingFrame = nullptr;
    SwsContext *m_scaler = nullptr;
    int32_t m_sendErrors = 0;

    // The GUI thread reads the codec description from this copy, never from the context,
    // which the decoding thread frees on every format change.
    mutable std::mutex m_codecTextMutex;
    std::string m_codecText;
    int m_describedWidth = -1;
    int m_describedHeight = -1;
    int m_describedFormat = -1;
};
