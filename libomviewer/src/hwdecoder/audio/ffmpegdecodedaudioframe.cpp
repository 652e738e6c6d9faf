/*
 * Gives an audio block read access to a converted AVFrame and releases it. The sample buffer is
 * freed separately because av_frame_free releases only buffers the frame holds by reference.
 */
#include "ffmpegdecodedaudioframe.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

FfmpegDecodedAudioFrame::FfmpegDecodedAudioFrame(AVFrame *samples, int64_t timestamp)
    : DecodedAudioFrame(timestamp), m_samples(samples)
{}

FfmpegDecodedAudioFrame::~FfmpegDecodedAudioFrame()
{
    if (m_samples) {
        av_freep(&m_samples->data[0]);
        av_frame_free(&m_samples);
    }
}

int32_t FfmpegDecodedAudioFrame::Size() const
{
    return m_samples ? m_samples->linesize[0] : 0;
}

const uint8_t *FfmpegDecodedAudioFrame::Data() const
{
    return m_samples ? m_samples->data[0] : nullptr;
}
