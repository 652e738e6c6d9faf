#pragma once

#include "audiovideosource.h"

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVStream;

// Opens every URL that is not the system's own stream (RTSP cameras, media files) with
// libavformat and hands the coded packets to the engine's queues.
class FfmpegVideoSource : public AudioVideoSource
{
public:
    // Longest time opening the input or one read may block on a silent peer.
    static constexpr int64_t IoTimeoutMicros = 5000000;

    FfmpegVideoSource(VideoPacketQueue *videoPackets, AudioPacketQueue *audioPackets);
    ~FfmpegVideoSource() override;

    std::string statusText() const override;

    // Timestamp in microseconds of a packet time in the given time base (0 without a time).
    static int64_t timestampMicros(int64_t pts, int64_t dts, int timeBaseNum, int timeBaseDen);

protected:
    void DemuxThread() override;

private:
    static int interruptCallback(void *opaque);
    int open_codec_context(int &streamIndex, AVFormatContext *context,
                           AVCodecContext *&codecContext, int mediaType);
    bool announceVideo(AVFormatContext *context, int &lengthSize,
                       std::vector<uint8_t> &parameterSets);
    void announceAudio(AVFormatContext *context);
    void readPackets(AVFormatContext *context, int lengthSize);
    void queueVideoData(const uint8_t *data, size_t size, int64_t timestamp, uint32_t flags);

    int m_videoStreamIndex = -1;
    int m_audioStreamIndex = -1;
    AVStream *m_videoStream = nullptr;
    AVStream *m_audioStream = nullptr;
};
