#pragma once

#include "audiodecoder.h"

#include <atomic>
#include <mutex>
#include <string>

struct AVCodecContext;
struct AVFrame;
struct SwrContext;

// Decodes audio with libavcodec and converts it with libswresample to what the audio output
// plays: interleaved signed 16-bit stereo at 44100 Hz.
class FfmpegAudioDecoder : public AudioDecoder
{
public:
    static constexpr int OutputRate = 44100;
    static constexpr int OutputChannels = 2;

    FfmpegAudioDecoder(AudioPacketQueue *packetQueue, DecodedAudioQueue *frameQueue);
    ~FfmpegAudioDecoder() override;

    std::string statusText() const override;
    bool isAudioAvailable() const override;

    // Bits per coded sample given to the codec: what tells the G.726 rates apart.
    static int bitsPerCodedSample(const AudioFormat &format);
    // Output samples for a block of inputSamples at inputRate with delay samples still held.
    static int64_t outputCapacity(int64_t delay, int inputSamples, int inputRate);

protected:
    void DecodeAudioData(const AudioPacket &packet) override;
    void CreateDecoder() override;
    void DestroyDecoder() override;

private:
    bool createResampler(const AVFrame *input);
    AVFrame *convert(const AVFrame *input);

    AVCodecContext *m_codecContext = nullptr;
    AVFrame *m_decodingFrame = nullptr;
    SwrContext *m_resampler = nullptr;
    // What the resampler was built for; a block in another layout rebuilds it.
    int m_resamplerRate = 0;
    int m_resamplerFormat = -1;
    int m_resamplerChannels = 0;

    std::atomic<bool> m_codecOpen{false};
    mutable std::mutex m_codecTextMutex;
    std::string m_codecText; // copy of the codec description for the GUI thread
};
