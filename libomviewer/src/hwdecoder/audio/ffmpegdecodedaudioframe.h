#pragma once

#include "decodedframe.h"

struct AVFrame;

// One block of interleaved signed 16-bit stereo samples at 44100 Hz.
class FfmpegDecodedAudioFrame : public DecodedAudioFrame
{
public:
    // Takes ownership of samples: its first data pointer (av_malloc'ed) holds the samples and
    // its first line size their byte count.
    FfmpegDecodedAudioFrame(AVFrame *samples, int64_t timestamp);
    ~FfmpegDecodedAudioFrame() override;

    FfmpegDecodedAudioFrame(const FfmpegDecodedAudioFrame &) = delete;
    FfmpegDecodedAudioFrame &operator=(const FfmpegDecodedAudioFrame &) = delete;

    int32_t Size() const override;
    const uint8_t *Data() const override;

private:
    AVFrame *m_samples;
};
