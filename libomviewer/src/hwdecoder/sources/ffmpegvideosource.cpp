/*
 * Runs a libavformat demuxer on the source's thread and turns what it reads into format, data and
 * end-of-stream packets. DemuxThread opens the URL, announces audio and video, queues the
 * parameter sets and only then enters the read loop, so formats go ahead of the data they
 * describe. The stream indexes and pointers set by the announce methods decide which packets
 * readPackets forwards. Stopping works through isRunning, which both the read loop and FFmpeg's
 * interrupt callback ask.
 */
#include "ffmpegvideosource.h"

#include "avcbitstream.h"
#include "ffmpeginit.h"
#include "logger.h"
#include "urltext.h"

#include <cstring>
#include <new>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

const char *const SystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

int32_t videoCodecFor(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_MPEG2VIDEO: return VideoCodec::MPEG2;
    case AV_CODEC_ID_MPEG4: return VideoCodec::MPEG4;
    case AV_CODEC_ID_H264: return VideoCodec::H264;
    case AV_CODEC_ID_MJPEG: return VideoCodec::JPEG;
    default: return VideoCodec::None;
    }
}

// 0 marks a codec that announceAudio turns away. The other numbers go into AudioFormat::codec, the
// same field that OrmelianVideoSource fills, so the two sets have to stay in step.
int32_t audioCodecFor(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_PCM_MULAW: return 2;
    case AV_CODEC_ID_ADPCM_G726: return 3;
    case AV_CODEC_ID_AAC: return 7;
    case AV_CODEC_ID_AC3: return 8;
    default: return 0;
    }
}

// The YUVJ formats are the full-range twins of the YUV ones with the same subsampling, so each
// pair shares a value. On 0 announceVideo logs the format and keeps the chroma it already had.
int32_t chromaFor(int pixelFormat)
{
    switch (pixelFormat) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P: return VideoChroma::YUV420;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P: return VideoChroma::YUV422;
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P: return VideoChroma::YUV444;
    case AV_PIX_FMT_GRAY8: return VideoChroma::Monochrome;
    default: return 0;
    }
}

bool startsWith(const std::string &text, const char *prefix)
{
    // compare cuts the range to the text's length, so a text shorter than the prefix just compares
    // unequal.
    return text.compare(0, strlen(prefix), prefix) == 0;
}

// The demuxer's options: RTSP media interleaved on the RTSP connection, bounded waits on a
// silent peer, and TLS peers verified against the system's trust store.
AVDictionary *demuxerOptions(const std::string &url)
{
    AVDictionary *options = nullptr;
    av_dict_set(&options, "rtsp_transport", "tcp", 0);
    const std::string timeout = std::to_string(FfmpegVideoSource::IoTimeoutMicros);
    // The same limit goes in under two names because FFmpeg's protocols and demuxers do not agree
    // on one. Options the opened input does not know stay in the dictionary and do not fail the
    // open; DemuxThread frees them.
    av_dict_set(&options, "rw_timeout", timeout.c_str(), 0);
    av_dict_set(&options, "timeout", timeout.c_str(), 0);
    if (startsWith(url, "https:") || startsWith(url, "rtsps:") || startsWith(url, "tls:")) {
        av_dict_set(&options, "tls_verify", "1", 0);
        // The bundle is named only when it can be opened; verification stays switched on either
        // way.
        if (FILE *bundle = fopen(SystemCaBundle, "r")) {
            fclose(bundle);
            av_dict_set(&options, "ca_file", SystemCaBundle, 0);
        }
    }
    return options;
}

} // namespace

FfmpegVideoSource::FfmpegVideoSource(VideoPacketQueue *videoPackets, AudioPacketQueue *audioPackets)
    : AudioVideoSource(videoPackets, audioPackets)
{
    FfmpegInit();
}

FfmpegVideoSource::~FfmpegVideoSource()
{
    // Called here, while DemuxThread and the stream fields of this class still exist; by the time
    // the base destructor runs they are gone.
    Stop();
}

std::string FfmpegVideoSource::statusText() const
{
    return std::string("FfmpegVideoSource: ") + (isRunning() ? "running" : "stopped")
           + " url=" + withoutUserInfo(url()) + AudioVideoSource::statusText();
}

int64_t FfmpegVideoSource::timestampMicros(int64_t pts, int64_t dts, int timeBaseNum,
                                           int timeBaseDen)
{
    // The presentation time is preferred and the decoding time stands in when it is missing.
    const int64_t time = pts != AV_NOPTS_VALUE ? pts : dts != AV_NOPTS_VALUE ? dts : 0;
    if (timeBaseDen == 0)
        return 0;
    // Multiplying before dividing keeps the precision, and 128 bits hold a product that may not
    // fit in 64. A time of 45000 in a base of 1/90000 gives 45000 * 1000000 / 90000 = 500000.
    return int64_t(__int128(time) * timeBaseNum * 1000000 / timeBaseDen);
}

// FFmpeg calls this while it blocks and aborts the operation on a nonzero result. It is static
// because FFmpeg takes a plain function pointer; opaque brings the object back.
int FfmpegVideoSource::interruptCallback(void *opaque)
{
    return static_cast<FfmpegVideoSource *>(opaque)->isRunning() ? 0 : 1;
}

// Returns 0 with an opened codecContext that the caller must free, or a negative error with
// streamIndex untouched and no context left behind. The decoder is opened only to learn details
// such as the pixel or sample format; the packets themselves are passed on still coded.
int FfmpegVideoSource::open_codec_context(int &streamIndex, AVFormatContext *context,
                                          AVCodecContext *&codecContext, int mediaType)
{
    const AVMediaType type = AVMediaType(mediaType);
    const int index = av_find_best_stream(context, type, -1, -1, nullptr, 0);
    if (index < 0) {
        OMV_LOG(3, "av_find_best_stream error");
        return index;
    }
    const AVStream *stream = context->streams[index];
    const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    const char *typeName = av_get_media_type_string(type);
    // The type lookup may give null, from which a std::string must not be built.
    const std::string name = typeName ? typeName : "unknown";
    if (!decoder) {
        OMV_LOG(3, "Failed to find " + name + " codec");
        return AVERROR(EINVAL);
    }
    codecContext = avcodec_alloc_context3(decoder);
    if (!codecContext)
        return AVERROR(ENOMEM);
    int result = avcodec_parameters_to_context(codecContext, stream->codecpar);
    if (result >= 0) {
        AVDictionary *options = nullptr;
        av_dict_set(&options, "refcounted_frames", "1", 0);
        // Opening a codec is serialized by the shared ffmpegMutex; the announce methods take the
        // same mutex when they free the context.
        std::lock_guard<std::mutex> lock(ffmpegMutex());
        result = avcodec_open2(codecContext, decoder, &options);
        av_dict_free(&options);
    }
    if (result < 0) {
        OMV_LOG(3, "Failed to open " + name + " codec");
        avcodec_free_context(&codecContext);
        return result;
    }
    streamIndex = index;
    return 0;
}

// Missing audio is not an error: without a stream, a decoder or a handled codec m_audioStream
// stays null and DemuxThread goes on with video alone. The index and pointer are set last, once
// the codec is known to be handled, so readPackets never forwards audio that has no format.
void FfmpegVideoSource::announceAudio(AVFormatContext *context)
{
    AVCodecContext *codecContext = nullptr;
    m_audioStreamIndex = -1;
    m_audioStream = nullptr;
    int index = -1;
    if (open_codec_context(index, context, codecContext, AVMEDIA_TYPE_AUDIO) < 0)
        return;
    AVStream *stream = context->streams[index];
    AudioFormat format;
    format.channels = stream->codecpar->ch_layout.nb_channels;
    format.sampleRate = stream->codecpar->sample_rate;
    format.bitRate = int32_t(uint32_t(stream->codecpar->bit_rate));
    // Comes from the opened decoder, so it has to be read before the context is freed below.
    format.sampleFormat = codecContext->sample_fmt;
    format.codec = audioCodecFor(stream->codecpar->codec_id);
    {
        std::lock_guard<std::mutex> lock(ffmpegMutex());
        avcodec_free_context(&codecContext);
    }
    if (format.codec == 0) {
        Logger::log(__FILE__, __LINE__, "DemuxThread", 3,
                    "audio codec not handled : " + std::to_string(stream->codecpar->codec_id));
        return;
    }
    m_audioStreamIndex = index;
    m_audioStream = stream;
    setAudioFormat(format);
}

// False means that no video stream can be used, and DemuxThread then reads nothing at all, audio
// included. On success lengthSize is 0 when packets pass unchanged and 1, 2 or 4 when they need
// toAnnexB, and parameterSets is empty when there is nothing to send ahead of the frames.
bool FfmpegVideoSource::announceVideo(AVFormatContext *context, int &lengthSize,
                                      std::vector<uint8_t> &parameterSets)
{
    AVCodecContext *codecContext = nullptr;
    m_videoStreamIndex = -1;
    m_videoStream = nullptr;
    int index = -1;
    if (open_codec_context(index, context, codecContext, AVMEDIA_TYPE_VIDEO) < 0) {
        Logger::log(__FILE__, __LINE__, "DemuxThread", 3, "could not find video stream");
        return false;
    }
    AVStream *stream = context->streams[index];
    const AVCodecParameters *parameters = stream->codecpar;
    // Starts from the format already stored, so its chroma survives when the pixel format has no
    // match below.
    VideoFormat format = videoFormat();
    format.frameRateNum = codecContext->framerate.num;
    format.frameRateDen = codecContext->framerate.den;
    // The coded size may be larger than the picture: 1080p H.264 is coded as 1920x1088, while
    // right and bottom stay at 1920 and 1080.
    format.codedWidth = codecContext->coded_width;
    format.codedHeight = codecContext->coded_height;
    format.left = 0;
    format.top = 0;
    format.right = parameters->width;
    format.bottom = parameters->height;
    // Copied out now because the context that holds it is freed in the next block.
    const int pixelFormat = codecContext->pix_fmt;
    {
        std::lock_guard<std::mutex> lock(ffmpegMutex());
        avcodec_free_context(&codecContext);
    }
    format.codec = videoCodecFor(parameters->codec_id);
    if (format.codec == VideoCodec::None) {
        Logger::log(__FILE__, __LINE__, "DemuxThread", 3,
                    "video codec not handled : " + std::to_string(parameters->codec_id));
        return false;
    }
    const int32_t chroma = chromaFor(pixelFormat);
    if (chroma == 0)
        Logger::log(__FILE__, __LINE__, "DemuxThread", 3,
                    "unsupported pixel format : " + std::to_string(pixelFormat));
    else
        format.chroma = chroma;
    m_videoStreamIndex = index;
    m_videoStream = stream;
    setVideoFormat(format);

    // Running out of memory costs only this packet; the stream is still announced and read.
    std::unique_ptr<VideoPacket> formatPacket(new (std::nothrow) VideoPacket);
    if (formatPacket) {
        formatPacket->type = PacketType::Format;
        formatPacket->format = format;
        EnqueueVideoPacket(formatPacket);
    } else {
        Logger::log(__FILE__, __LINE__, "DemuxThread", 3, "cannot allocate video format packet");
    }

    // Length-prefixed H.264 is rewritten only when the stream announced it with an AVC
    // configuration record; Annex-B streams pass unchanged.
    lengthSize = 0;
    parameterSets.clear();
    if (format.codec == VideoCodec::H264 && parameters->extradata
        && parameters->extradata_size > 0) {
        const uint8_t *extradata = parameters->extradata;
        const size_t extradataSize = size_t(parameters->extradata_size);
        // Headers that begin with a start code are Annex-B already and are kept as they are, with
        // lengthSize left at 0. Otherwise a first byte of 1 is the version of a configuration
        // record; extradata of any other shape is ignored.
        if (AvcBitstream::startsWithStartCode(extradata, extradataSize)) {
            parameterSets.assign(extradata, extradata + extradataSize);
        } else if (extradata[0] == 1) {
            // Even on failure lengthSize holds 1, 2 or 4, so packets are still converted and the
            // units read before the fault are still sent.
            if (!AvcBitstream::parameterSets(extradata, extradataSize, parameterSets, lengthSize))
                Logger::log(__FILE__, __LINE__, "DemuxThread", 3,
                            "malformed AVC configuration record");
        }
    }
    return true;
}

// The bytes are copied because their source does not last: it is either FFmpeg's packet, released
// after each read, or the annexB vector, overwritten by the next packet. If the copy cannot be
// allocated, the packet is still queued, but without data.
void FfmpegVideoSource::queueVideoData(const uint8_t *data, size_t size, int64_t timestamp,
                                       uint32_t flags)
{
    std::unique_ptr<VideoPacket> packet(new (std::nothrow) VideoPacket);
    // Time 0 together with no flags is what DemuxThread passes for the parameter sets, while
    // frames always come with HasTimestamp; the log text is chosen by that.
    if (!packet) {
        Logger::log(__FILE__, __LINE__, "DemuxThread", 3,
                    timestamp == 0 && flags == 0 ? "cannot allocate stream param packet"
                                                 : "cannot allocate decoded data packet");
        return;
    }
    packet->type = PacketType::Data;
    packet->timestamp = timestamp;
    packet->flags = flags;
    if (size > 0) {
        packet->data = static_cast<uint8_t *>(malloc(size));
        if (packet->data) {
            memcpy(packet->data, data, size);
            packet->size = size;
        } else {
            Logger::log(__FILE__, __LINE__, "DemuxThread", 3,
                        "cannot allocate decoded data packet");
        }
    }
    EnqueueVideoPacket(packet);
}

// Forwards packets until the source stops or av_read_frame returns an error; the end of a file
// counts as one too, so both end the loop in the same way. Packets of streams other than the two
// chosen ones are dropped.
void FfmpegVideoSource::readPackets(AVFormatContext *context, int lengthSize)
{
    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return;
    std::vector<uint8_t> annexB;
    while (isRunning() && av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == m_audioStreamIndex && m_audioStream) {
            const int64_t timestamp
                = timestampMicros(packet->pts, packet->dts, m_audioStream->time_base.num,
                                  m_audioStream->time_base.den);
            std::unique_ptr<AudioPacket> audio(new (std::nothrow) AudioPacket);
            // An empty audio packet is dropped without a log, since only a failed allocation is
            // reported below.
            if (audio && packet->size > 0) {
                audio->data = static_cast<uint8_t *>(malloc(size_t(packet->size)));
                if (audio->data) {
                    memcpy(audio->data, packet->data, size_t(packet->size));
                    audio->size = uint64_t(packet->size);
                    audio->timestamp = timestamp;
                    EnqueueAudioPacket(audio);
                } else {
                    Logger::log(__FILE__, __LINE__, "DemuxThread", 3,
                                "cannot allocate audio packet len = "
                                    + std::to_string(packet->size));
                }
            } else if (!audio) {
                Logger::log(__FILE__, __LINE__, "DemuxThread", 3,
                            "cannot allocate audio packet len = " + std::to_string(packet->size));
            }
        } else if (packet->stream_index == m_videoStreamIndex && m_videoStream) {
            const int64_t timestamp
                = timestampMicros(packet->pts, packet->dts, m_videoStream->time_base.num,
                                  m_videoStream->time_base.den);
            const size_t size = size_t(packet->size);
            // A packet that already has start codes must not be converted again: with 4-byte
            // lengths, 00 00 00 01 would be read as a unit of one byte.
            if (lengthSize > 0 && !AvcBitstream::startsWithStartCode(packet->data, size)) {
                if (!AvcBitstream::toAnnexB(packet->data, size, lengthSize, annexB))
                    Logger::log(__FILE__, __LINE__, "DemuxThread", 3,
                                "malformed H.264 unit length");
                // A malformed length costs only the rest of its packet, as the units in front of
                // it are still queued.
                if (!annexB.empty())
                    queueVideoData(annexB.data(), annexB.size(), timestamp,
                                   PacketFlag::HasTimestamp);
            } else {
                queueVideoData(packet->data, size, timestamp, PacketFlag::HasTimestamp);
            }
        }
        // Each av_read_frame hands over a new reference; without this release the packet buffers
        // would pile up.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
}

void FfmpegVideoSource::DemuxThread()
{
    const std::string sourceUrl = url();
    // Allocated by hand, not left to avformat_open_input, so that the interrupt callback is in
    // place before the open, which can block itself.
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return;
    // Stop must never wait on a stalled peer: every blocking FFmpeg call checks running.
    context->interrupt_callback.callback = &FfmpegVideoSource::interruptCallback;
    context->interrupt_callback.opaque = this;

    AVDictionary *options = demuxerOptions(sourceUrl);
    const int opened = avformat_open_input(&context, sourceUrl.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        // An open that a stop cut short is no failure of the source and is not logged.
        if (isRunning())
            Logger::log(__FILE__, __LINE__, "DemuxThread", 3,
                        "could not open source " + withoutUserInfo(sourceUrl));
        return; // avformat_open_input freed the context
    }

    int lengthSize = 0;
    std::vector<uint8_t> parameterSets;
    if (avformat_find_stream_info(context, nullptr) < 0) {
        Logger::log(__FILE__, __LINE__, "DemuxThread", 3, "Could not find stream information");
    } else if (isRunning()) {
        // Audio is looked up first, but its format packet waits until the video has been accepted,
        // so nothing is queued for a source that will not be read.
        announceAudio(context);
        if (announceVideo(context, lengthSize, parameterSets)) {
            if (m_audioStream) {
                std::unique_ptr<AudioPacket> formatPacket(new (std::nothrow) AudioPacket);
                if (formatPacket) {
                    formatPacket->type = PacketType::Format;
                    formatPacket->format = audioFormat();
                    EnqueueAudioPacket(formatPacket);
                } else {
                    Logger::log(__FILE__, __LINE__, "DemuxThread", 3,
                                "cannot allocate audio format packet");
                }
            }
            // Sent as a data packet with no flags and time 0, as parameter sets have no time of
            // their own.
            if (!parameterSets.empty())
                queueVideoData(parameterSets.data(), parameterSets.size(), 0, 0);
            readPackets(context, lengthSize);
            // Queued however the read loop ended, be it the end of the file, an error or a stop.
            std::unique_ptr<VideoPacket> endPacket(new (std::nothrow) VideoPacket);
            if (endPacket) {
                endPacket->type = PacketType::EndOfStream;
                EnqueueVideoPacket(endPacket);
            } else {
                Logger::log(__FILE__, __LINE__, "DemuxThread", 3,
                            "cannot allocate end of stream packet");
            }
        }
    }
    // Both pointers lead into the context, so they are cleared before it is closed.
    m_videoStream = nullptr;
    m_audioStream = nullptr;
    m_videoStreamIndex = -1;
    m_audioStreamIndex = -1;
    avformat_close_input(&context);
}
