/*
 * Decodes audio packets with FFmpeg and queues them as interleaved 16-bit stereo at OutputRate.
 * DecodeAudioData() opens the codec on the first data packet, drains the blocks each packet
 * yields, and sends them through convert() into the frame queue. The codec and resampler are used
 * on the decoding thread and are opened and freed under ffmpegMutex(), except when convert()
 * rebuilds the resampler. Status calls read a copied codec text and flags, not the codec itself.
 */
#include "ffmpegaudiodecoder.h"

#include "ffmpegdecodedaudioframe.h"
#include "ffmpeginit.h"
#include "logger.h"
#include "wallclock.h"

#include <climits>
#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace {

AVCodecID codecIdFor(int32_t codec)
{
    switch (codec) {
    case 1: return AV_CODEC_ID_PCM_ALAW;
    case 2: return AV_CODEC_ID_PCM_MULAW;
    // These four codes share one G.726 decoder, which learns its code size from
    // bits_per_coded_sample.
    case 3:
    case 4:
    case 5:
    case 6: return AV_CODEC_ID_ADPCM_G726;
    case 7: return AV_CODEC_ID_AAC;
    case 8: return AV_CODEC_ID_AC3;
    default: return AV_CODEC_ID_NONE;
    }
}

void setChannelLayout(AVChannelLayout &layout, int channels)
{
    // Releases what an earlier layout may hold before it is overwritten. A channel count of zero
    // is then treated as mono.
    av_channel_layout_uninit(&layout);
    switch (channels) {
    case 0:
    case 1: av_channel_layout_from_mask(&layout, AV_CH_LAYOUT_MONO); break;
    case 2: av_channel_layout_from_mask(&layout, AV_CH_LAYOUT_STEREO); break;
    case 6: av_channel_layout_from_mask(&layout, AV_CH_LAYOUT_5POINT1); break;
    default: av_channel_layout_default(&layout, channels); break;
    }
}

// On the library's clock, as every other time of the pipeline, so that a test can hold it.
int64_t nowSeconds()
{
    return wallClockMicros() / 1000000;
}

} // namespace

FfmpegAudioDecoder::FfmpegAudioDecoder(AudioPacketQueue *packetQueue, DecodedAudioQueue *frameQueue)
    : AudioDecoder(packetQueue, frameQueue), m_decodingFrame(av_frame_alloc())
{
    FfmpegInit();
}

FfmpegAudioDecoder::~FfmpegAudioDecoder()
{
    // The thread must end while this class is still whole: its loop finishes with
    // DestroyDecoder(), which is pure virtual in the base, and it uses the codec freed below.
    stopThread();
    if (m_codecContext || m_resampler) {
        std::lock_guard<std::mutex> lock(ffmpegMutex());
        avcodec_free_context(&m_codecContext);
        swr_free(&m_resampler);
    }
    av_frame_free(&m_decodingFrame);
}

int FfmpegAudioDecoder::bitsPerCodedSample(const AudioFormat &format)
{
    if (format.sampleRate == 0 || format.channels == 0)
        return 0;
    // For example, 32000 bit/s at 8000 Hz in one channel gives 4 bits per sample. The check above
    // avoids a division by zero.
    return format.bitRate / format.sampleRate / format.channels;
}

int64_t FfmpegAudioDecoder::outputCapacity(int64_t delay, int inputSamples, int inputRate)
{
    // Rounded up so that the buffer is not a sample short: 160 samples at 8000 Hz with no delay
    // ask for a fiftieth of OutputRate.
    return av_rescale_rnd(delay + inputSamples, OutputRate, inputRate, AV_ROUND_UP);
}

bool FfmpegAudioDecoder::isAudioAvailable() const
{
    return m_running && lastFailureTime() == 0 && m_codecOpen;
}

void FfmpegAudioDecoder::CreateDecoder()
{
    const int64_t now = nowSeconds();
    // Each data packet comes here while no codec is open, so a recorded failure blocks further
    // tries until the clock's second changes.
    if (now == lastFailureTime())
        return;
    const AudioFormat audio = format();
    const AVCodecID id = codecIdFor(audio.codec);
    if (id == AV_CODEC_ID_NONE) {
        OMV_LOG(3, "unsupported audio codec");
        setLastFailure(now, "unsupported audio codec");
        return;
    }
    const AVCodec *decoder = avcodec_find_decoder(id);
    if (!decoder)
        return;
    if (m_codecContext)
        DestroyDecoder();
    AVCodecContext *context = avcodec_alloc_context3(decoder);
    if (!context)
        return;
    // Set before the open, because raw formats such as A-law carry neither rate nor channel count
    // in their data.
    context->sample_rate = audio.sampleRate;
    context->bit_rate = audio.bitRate;
    context->bits_per_coded_sample = bitsPerCodedSample(audio);
    setChannelLayout(context->ch_layout, audio.channels);

    {
        std::lock_guard<std::mutex> lock(ffmpegMutex());
        if (avcodec_open2(context, decoder, nullptr) < 0) {
            OMV_LOG(3, "avcodec_open error");
            setLastFailure(now, "codec init error");
            avcodec_free_context(&context);
            return;
        }
        // Stored only after a successful open, so a non-null m_codecContext means a usable codec.
        m_codecContext = context;
        // A failure here does not undo the codec: convert() tries again when a block's layout
        // differs from the recorded one.
        if (!m_resampler && !createResampler(nullptr))
            OMV_LOG(3, "audio resampling init failed");
    }
    m_codecOpen = true;
    char text[256];
    avcodec_string(text, sizeof text, m_codecContext, 0);
    {
        std::lock_guard<std::mutex> lock(m_codecTextMutex);
        m_codecText = text;
    }
    clearLastFailure();
    reportStatus("audiodec true");
}

void FfmpegAudioDecoder::DestroyDecoder()
{
    {
        std::lock_guard<std::mutex> lock(ffmpegMutex());
        m_codecOpen = false;
        avcodec_free_context(&m_codecContext);
        swr_free(&m_resampler);
        // No block with samples matches these values, so the next one makes convert() build a new
        // resampler.
        m_resamplerRate = 0;
        m_resamplerFormat = -1;
        m_resamplerChannels = 0;
    }
    {
        std::lock_guard<std::mutex> lock(m_codecTextMutex);
        m_codecText.clear();
    }
    // Sent after both locks are released, so the callback runs without them. It also goes out when
    // no codec was open, as on a first format packet.
    reportStatus("audiodec false");
}

// Builds the resampler from the block's own layout, or from the codec's before any block.
bool FfmpegAudioDecoder::createResampler(const AVFrame *input)
{
    swr_free(&m_resampler);
    const AVChannelLayout &inLayout = input ? input->ch_layout : m_codecContext->ch_layout;
    const int inFormat = input ? input->format : m_codecContext->sample_fmt;
    const int inRate = input ? input->sample_rate : m_codecContext->sample_rate;
    // Recorded before the checks, so a layout that fails is not tried again for every block that
    // has it.
    m_resamplerRate = inRate;
    m_resamplerFormat = inFormat;
    m_resamplerChannels = inLayout.nb_channels;
    if (inRate <= 0 || inFormat < 0 || inLayout.nb_channels <= 0)
        return false;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&m_resampler, &stereo, AV_SAMPLE_FMT_S16, OutputRate,
                            const_cast<AVChannelLayout *>(&inLayout), AVSampleFormat(inFormat),
                            inRate, 0, nullptr)
            < 0
        || !m_resampler || swr_init(m_resampler) < 0) {
        // Leaves m_resampler null after a failed init, so convert() can take a non-null one as
        // ready.
        swr_free(&m_resampler);
        return false;
    }
    return true;
}

AVFrame *FfmpegAudioDecoder::convert(const AVFrame *input)
{
    if (input->nb_samples <= 0)
        return nullptr;
    const bool layoutChanged = input->sample_rate != m_resamplerRate
                               || input->format != m_resamplerFormat
                               || input->ch_layout.nb_channels != m_resamplerChannels;
    if (layoutChanged && !createResampler(input))
        Logger::log(__FILE__, __LINE__, "DecodeAudioData", 3, "audio resampling init failed");

    AVFrame *output = av_frame_alloc();
    if (!output)
        return nullptr;

    if (m_resampler) {
        const int inRate = m_resamplerRate;
        // Counts the samples the resampler still holds from earlier blocks, which may come out
        // together with this one.
        const int64_t capacity
            = outputCapacity(swr_get_delay(m_resampler, inRate), input->nb_samples, inRate);
        // A stereo frame of 16-bit samples takes four bytes, so the limit keeps the byte count
        // within an int.
        if (capacity <= 0 || capacity > INT_MAX / 4
            || av_samples_alloc(output->data, output->linesize, OutputChannels, int(capacity),
                                AV_SAMPLE_FMT_S16, 0)
                   < 0) {
            av_frame_free(&output);
            return nullptr;
        }
        int converted
            = swr_convert(m_resampler, output->data, int(capacity),
                          const_cast<const uint8_t **>(input->extended_data), input->nb_samples);
        if (converted < 0)
            converted = 0;
        // linesize[0] carries the bytes really filled, not those allocated: 480 converted samples
        // in two channels make 1920. A failed conversion gives a block of zero bytes.
        output->linesize[0] = converted * 2 * OutputChannels;
        return output;
    }

    // Without a resampler only blocks that already are what the output plays can go on;
    // anything else would be played as noise.
    if (input->format != AV_SAMPLE_FMT_S16 || input->ch_layout.nb_channels != OutputChannels
        || input->sample_rate != OutputRate) {
        av_frame_free(&output);
        return nullptr;
    }
    const int bytes = input->nb_samples * 2 * OutputChannels;
    // Allocated apart from the frame's own buffer references, as in the resampler path, so
    // av_frame_free() alone does not release it.
    output->data[0] = static_cast<uint8_t *>(av_malloc(size_t(bytes)));
    if (!output->data[0]) {
        av_frame_free(&output);
        return nullptr;
    }
    memcpy(output->data[0], input->data[0], size_t(bytes));
    output->linesize[0] = bytes;
    return output;
}

void FfmpegAudioDecoder::DecodeAudioData(const AudioPacket &packet)
{
    if (!m_codecContext) {
        CreateDecoder();
        if (!m_codecContext)
            return;
    }
    // AVPacket holds its size in an int, so a larger packet is dropped rather than cut.
    if (packet.size > uint64_t(INT_MAX))
        return;
    AVPacket *avPacket = av_packet_alloc();
    if (!avPacket)
        return;
    // The data is only borrowed: no buffer reference is set, so av_packet_free() leaves it to the
    // AudioPacket.
    avPacket->data = packet.data;
    avPacket->size = int(packet.size);
    avPacket->pts = AV_NOPTS_VALUE;
    avPacket->dts = AV_NOPTS_VALUE;
    avcodec_send_packet(m_codecContext, avPacket);

    // One packet can yield several blocks or none, so the codec is drained until it asks for more
    // input or fails. All blocks of a packet get that packet's timestamp.
    for (;;) {
        const int result = avcodec_receive_frame(m_codecContext, m_decodingFrame);
        if (result == AVERROR_EOF) {
            // After the end of a stream the codec refuses packets until it is flushed.
            avcodec_flush_buffers(m_codecContext);
            break;
        }
        if (result != 0)
            break;
        // When the queue is full or disabled the block is dropped, but decoding goes on, so the
        // codec's state keeps up with the stream.
        if (m_running && m_frameQueue->IsEnabled()
            && m_frameQueue->Count() < m_frameQueue->Capacity()) {
            if (AVFrame *output = convert(m_decodingFrame)) {
                std::unique_ptr<DecodedAudioFrame> block(
                    new (std::nothrow) FfmpegDecodedAudioFrame(output, packet.timestamp));
                if (!block) {
                    OMV_LOG(3, "cannot allocate ffmpeg decoded audio frame");
                    // Without the block nobody has taken over the output, so the samples are freed
                    // first and then the frame that points to them.
                    av_freep(&output->data[0]);
                    av_frame_free(&output);
                } else {
                    m_frameQueue->Enqueue(block);
                }
            }
        }
        av_frame_unref(m_decodingFrame);
    }
    av_packet_free(&avPacket);
}

std::string FfmpegAudioDecoder::statusText() const
{
    std::string text = "FfmpegAudioDecoder: ";
    text += m_running ? "running" : "stopped";
    const int64_t failure = lastFailureTime();
    if (m_running && failure != 0)
        text += " last failure=" + std::to_string(failure) + " (" + lastFailureText() + ")";
    // The text is written on the decoding thread, so a status call from another thread needs the
    // lock to read it.
    std::lock_guard<std::mutex> lock(m_codecTextMutex);
    if (!m_codecText.empty())
        text += "\n     " + m_codecText;
    return text;
}
