/*
 * Decodes compressed packets with libavcodec and turns the pictures into pooled BGRA or planar YUV
 * planes for the output queue. DecodeVideoData() creates the codec when needed, feeds it and
 * collects its pictures; convertAndEnqueue() crops, scales and wraps each one for
 * EnqueuePicture(). A plane travels with its frame's buffer reference and returns to the pool when
 * the last reference goes, possibly after the decoder itself is gone. Codec opening and closing
 * are serialised by ffmpegMutex(), and the status text has a mutex of its own.
 */
#include "ffmpegvideodecoder.h"

#include "ffmpegdecodedframe.h"
#include "ffmpeginit.h"
#include "logger.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// What av_image_alloc adds behind a plane for the scaler's widest stores.
constexpr size_t PlaneSlack = 16 + 64 - 1;

AVCodecID codecIdFor(int32_t codec)
{
    switch (codec) {
    case VideoCodec::MPEG1: return AV_CODEC_ID_MPEG1VIDEO;
    case VideoCodec::MPEG2: return AV_CODEC_ID_MPEG2VIDEO;
    case VideoCodec::MPEG4: return AV_CODEC_ID_MPEG4;
    case VideoCodec::VC1: return AV_CODEC_ID_VC1;
    case VideoCodec::H264: return AV_CODEC_ID_H264;
    case VideoCodec::H265: return AV_CODEC_ID_HEVC;
    case VideoCodec::JPEG: return AV_CODEC_ID_MJPEG;
    default: return AV_CODEC_ID_NONE;
    }
}

// Shared by the pools of all decoders and atomic, because planes can be allocated and freed on
// different threads.
std::atomic<uint64_t> poolBytes{0};

// The size travels in the opaque pointer itself, so no extra record has to be allocated for it.
void freePooledPlanes(void *size, uint8_t *data)
{
    poolBytes -= uint64_t(reinterpret_cast<uintptr_t>(size));
    av_free(data);
}

// The pool's allocator: av_buffer_alloc's, counted.
AVBufferRef *allocatePooledPlanes(void *, size_t size)
{
    auto *data = static_cast<uint8_t *>(av_malloc(size));
    if (!data)
        return nullptr;
    AVBufferRef *buffer = av_buffer_create(data, size, freePooledPlanes,
                                           reinterpret_cast<void *>(uintptr_t(size)), 0);
    if (!buffer) {
        av_free(data);
        return nullptr;
    }
    // Counted only once the buffer exists, since freePooledPlanes() will subtract the same size;
    // the failure path above frees the data directly.
    poolBytes += size;
    return buffer;
}

} // namespace

uint64_t FfmpegVideoDecoder::pooledBytes()
{
    return poolBytes;
}

FfmpegVideoDecoder::FfmpegVideoDecoder(VideoPacketQueue *videoPackets,
                                       DecodedVideoQueue *decodedVideo)
    : VideoDecoder(videoPackets, decodedVideo), m_decodingFrame(av_frame_alloc())
{
    FfmpegInit();
}

FfmpegVideoDecoder::~FfmpegVideoDecoder()
{
    // The thread must end while this class is still intact, because it calls the overrides and
    // uses the codec, scaler and pool released below.
    stopThread();
    DestroyDecoder();
    av_frame_free(&m_decodingFrame);
    sws_freeContext(m_scaler);
    av_buffer_pool_uninit(&m_planes);
}

void FfmpegVideoDecoder::CreateDecoder()
{
    const int32_t codec = videoFormat().codec;
    // No format has been received yet; the codec context stays null and the packet is skipped.
    if (codec == VideoCodec::None)
        return;
    const AVCodecID id = codecIdFor(codec);
    if (id == AV_CODEC_ID_NONE) {
        OMV_LOG(3, "unsupported video codec");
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
    const size_t configSize = configurationSize();
    if (configSize > 0 && configSize < size_t(INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) {
        // libavcodec may read past the end of the extradata, so it needs zeroed padding behind it.
        // The size check above keeps the padded total within int.
        context->extradata
            = static_cast<uint8_t *>(av_mallocz(configSize + AV_INPUT_BUFFER_PADDING_SIZE));
        if (context->extradata) {
            memcpy(context->extradata, configuration(), configSize);
            context->extradata_size = int(configSize);
        }
    }
    context->pix_fmt = AV_PIX_FMT_YUV420P;

    // Locked only here because DestroyDecoder() above takes the same mutex, which is not
    // recursive.
    std::lock_guard<std::mutex> lock(ffmpegMutex());
    AVDictionary *options = nullptr;
    av_dict_set(&options, "refcounted_frames", "1", 0);
    const int result = avcodec_open2(context, decoder, &options);
    // Entries the codec did not recognise are left in the dictionary, so it is freed whether or
    // not opening succeeded.
    av_dict_free(&options);
    if (result < 0) {
        OMV_LOG(3, "avcodec_open error");
        avcodec_free_context(&context);
        return;
    }
    // Set only after a successful open: the other methods take a non-null context to be ready for
    // use.
    m_codecContext = context;
    // Values that no real size matches, so that describeCodec() publishes the new codec's text
    // even if its size equals the previous one's.
    m_describedWidth = m_describedHeight = m_describedFormat = -1;
    describeCodec();
}

void FfmpegVideoDecoder::DestroyDecoder()
{
    std::lock_guard<std::mutex> lock(ffmpegMutex());
    if (!m_codecContext)
        return;
    avcodec_free_context(&m_codecContext);
    // Lock order is ffmpegMutex() first, then the text mutex, as when CreateDecoder() calls
    // describeCodec().
    std::lock_guard<std::mutex> textLock(m_codecTextMutex);
    m_codecText.clear();
}

// Refreshes the published description when the codec learnt a new size or pixel format.
void FfmpegVideoDecoder::describeCodec()
{
    if (!m_codecContext)
        return;
    if (m_codecContext->width == m_describedWidth && m_codecContext->height == m_describedHeight
        && m_codecContext->pix_fmt == m_describedFormat)
        return;
    m_describedWidth = m_codecContext->width;
    m_describedHeight = m_codecContext->height;
    m_describedFormat = m_codecContext->pix_fmt;
    char text[256];
    // Formatted before locking, so the GUI thread waits only for the copy.
    avcodec_string(text, sizeof text, m_codecContext, 0);
    std::lock_guard<std::mutex> lock(m_codecTextMutex);
    m_codecText = text;
}

void FfmpegVideoDecoder::DecodeVideoData(const VideoPacket &packet)
{
    // Ten failed sends in a row rebuild the codec at the next packet; a successful send resets the
    // count.
    if (!m_codecContext || m_sendErrors > 9) {
        m_sendErrors = 0;
        CreateDecoder();
        if (!m_codecContext)
            return;
    }
    // AVPacket holds its size as an int, so a larger payload cannot be passed on.
    if (packet.size > uint64_t(INT_MAX))
        return;

    AVPacket *avPacket = av_packet_alloc();
    if (!avPacket)
        return;
    // Not reference-counted: libavcodec copies the payload into a padded buffer of its own.
    avPacket->data = packet.data;
    avPacket->size = int(packet.size);
    avPacket->pts = AV_NOPTS_VALUE;
    avPacket->dts = AV_NOPTS_VALUE;

    const bool intra = packet.flags & PacketFlag::Intra;
    int passes = 1;
    bool drain = false;
    // FlushRepeat sends an intra packet twice, so the second copy can push out a picture the codec
    // held back after the first. FlushDrain instead drains the codec after the first copy.
    // Non-intra packets get a single pass either way.
    if (packet.flags & PacketFlag::FlushRepeat) {
        passes = intra ? 2 : 1;
    } else if ((packet.flags & PacketFlag::FlushDrain) && intra) {
        passes = 2;
        drain = true;
    }

    // Pictures without a usable timestamp are still decoded, since later pictures may refer to
    // them, but they are not shown.
    const bool keepPictures = (packet.flags & PacketFlag::HasTimestamp) && packet.timestamp != 0;
    for (int pass = 0; pass < passes; ++pass) {
        if (avcodec_send_packet(m_codecContext, avPacket) < 0)
            ++m_sendErrors;
        else
            m_sendErrors = 0;

        // One packet can yield no picture or several, so the loop reads until the codec asks for
        // more input or reports the end of a drain.
        for (;;) {
            const int result = avcodec_receive_frame(m_codecContext, m_decodingFrame);
            if (result == AVERROR_EOF) {
                // Leaves draining mode, as the codec would refuse further packets otherwise. The
                // flush also drops the reference pictures, and the second pass restores them by
                // sending the intra packet again.
                avcodec_flush_buffers(m_codecContext);
                break;
            }
            if (drain) {
                // Entering draining mode forces the held picture out at once.
                avcodec_send_packet(m_codecContext, nullptr);
                drain = false;
                // The result still belongs to the receive call before the drain, so a picture
                // delivered there is handled now, before the next receive overwrites it.
                if (result == 0) {
                    if (keepPictures)
                        convertAndEnqueue(packet.timestamp);
                    av_frame_unref(m_decodingFrame);
                }
                continue;
            }
            if (result < 0)
                break;
            if (keepPictures)
                convertAndEnqueue(packet.timestamp);
            av_frame_unref(m_decodingFrame);
        }
    }
    // Frees only the AVPacket: without a buffer reference, the payload stays with the VideoPacket.
    av_packet_free(&avPacket);
}

void FfmpegVideoDecoder::convertAndEnqueue(int64_t timestamp)
{
    describeCodec();
    if (m_decodedVideo->IsEnabled() && m_decodedVideo->DequeueAlternate() > 0)
        sleepMicros(5000);
    // Checked after the pause, because the decoder may have been stopped or the queue disabled
    // meanwhile. Returning here saves the cost of a conversion that could not be queued.
    if (!m_running || !m_decodedVideo->IsEnabled()
        || m_decodedVideo->Count() >= m_decodedVideo->Capacity())
        return;

    av_frame_apply_cropping(m_decodingFrame, 0);
    // The frame's own size and format, not the context's: they differ after cropping and
    // across mid-stream changes, and the scaler must never read outside the frame's planes.
    const int width = m_decodingFrame->width;
    const int height = m_decodingFrame->height;
    const AVPixelFormat sourceFormat = AVPixelFormat(m_decodingFrame->format);
    if (width <= 0 || height <= 0 || sourceFormat == AV_PIX_FMT_NONE)
        return;

    // Scaled down to the size shown when that is smaller in both directions; a full picture
    // otherwise (and whenever the display needs one: zoom, snapshots).
    uint32_t shownWidth = 0;
    uint32_t shownHeight = 0;
    outputSize(shownWidth, shownHeight);
    // Both sides must be strictly smaller: 1920x1080 shown at 640x360 is scaled, but shown at
    // 1920x540 it is kept full.
    const bool scaled = shownWidth > 0 && shownHeight > 0 && shownWidth < uint32_t(width)
        && shownHeight < uint32_t(height);
    const int planeWidth = scaled ? int(shownWidth) : width;
    const int planeHeight = scaled ? int(shownHeight) : height;
    // Planar output applies only to scaled pictures; a full picture is BGRA even when planar
    // output is requested.
    const AVPixelFormat outputFormat = scaled && planarOutput() ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGRA;
    // Reuses the scaler while sizes and formats stay the same, and otherwise frees it and builds
    // another. The result must replace m_scaler, as the old pointer may no longer be valid.
    m_scaler = sws_getCachedContext(m_scaler, width, height, sourceFormat, planeWidth, planeHeight,
                                    outputFormat, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    int planeSize = 0;
    AVFrame *converted
        = m_scaler ? pooledPicture(planeWidth, planeHeight, outputFormat, planeSize) : nullptr;
    if (!converted)
        return;
    sws_scale(m_scaler, m_decodingFrame->data, m_decodingFrame->linesize, 0, height,
              converted->data, converted->linesize);
    // A full picture 1366 pixels wide has 5464 bytes of pixels in rows of 5472, leaving 8 bytes to
    // clear. The count assumes 4 bytes per pixel, which holds because only full BGRA pictures use
    // it.
    const int rowBytes = planeWidth * 4;
    const int paddingBytes = converted->linesize[0] - rowBytes;
    if (!scaled && paddingBytes > 0) {
        // The row padding of a full picture is shown as part of it: neither old pixels of a
        // reused plane nor what the scaler writes beyond the width may appear there.
        for (int y = 0; y < height; ++y)
            memset(converted->data[0] + size_t(y) * converted->linesize[0] + rowBytes, 0,
                   size_t(paddingBytes));
    }
    converted->format = outputFormat;
    // A full picture reports its row length in pixels, so 1366 becomes 1368; a scaled one reports
    // the pixels its plane really shows.
    converted->width = scaled ? planeWidth : converted->linesize[0] / 4;
    converted->height = planeHeight;
    // The full picture's sizes, as a full picture would give them.
    const int pictureWidth = FFALIGN(width * 4, 32) / 4;

    std::unique_ptr<DecodedVideoFrame> frame(
        scaled ? new (std::nothrow) FfmpegDecodedFrame(converted, timestamp, uint64_t(planeSize),
                                                       pictureWidth, height)
               : new (std::nothrow) FfmpegDecodedFrame(converted, timestamp, uint64_t(planeSize)));
    if (!frame) {
        Logger::log(__FILE__, __LINE__, "DecodeVideoData", 3,
                    "cannot allocate ffmpeg decoded frame");
        // No FfmpegDecodedFrame took ownership, so the frame is released here, which also returns
        // its plane to the pool.
        av_frame_free(&converted);
        return;
    }
    EnqueuePicture(frame);
}

AVFrame *FfmpegVideoDecoder::pooledPicture(int width, int height, int format, int &pictureBytes)
{
    // BGRA rows hold whole groups of 8 pixels (32 bytes); YUV rows are aligned to 32 bytes each.
    const auto pixelFormat = AVPixelFormat(format);
    const int alignedWidth = pixelFormat == AV_PIX_FMT_BGRA ? FFALIGN(width, 8) : width;
    // At 640x360, BGRA needs 640 * 4 * 360 = 921600 bytes, and YUV 4:2:0 needs 230400 + 2 * 57600
    // = 345600.
    pictureBytes = av_image_get_buffer_size(pixelFormat, alignedWidth, height, 32);
    if (pictureBytes <= 0)
        return nullptr;
    // The pool depends only on the byte count: BGRA pictures of 640x360 and 360x640 share one, as
    // the plane layout is set per frame below.
    if (pictureBytes != m_poolBytes) {
        // Planes of the old size still out are freed when they come back. The scaler's vector
        // stores may run a little past the last row, as av_image_alloc allows for.
        av_buffer_pool_uninit(&m_planes);
        m_planes = av_buffer_pool_init2(size_t(pictureBytes) + PlaneSlack, nullptr,
                                        allocatePooledPlanes, nullptr);
        // Zero after a failure makes the next picture try to create the pool again.
        m_poolBytes = m_planes ? pictureBytes : 0;
    }
    if (!m_planes)
        return nullptr;
    AVFrame *picture = av_frame_alloc();
    if (!picture)
        return nullptr;
    // Storing the reference in the frame makes av_frame_free() return the plane, on the error path
    // below as well as after display.
    picture->buf[0] = av_buffer_pool_get(m_planes);
    if (!picture->buf[0]
        || av_image_fill_arrays(picture->data, picture->linesize, picture->buf[0]->data,
                                pixelFormat, alignedWidth, height, 32)
               < 0) {
        av_frame_free(&picture);
        return nullptr;
    }
    return picture;
}

std::string FfmpegVideoDecoder::statusText() const
{
    std::string text = "FfmpegVideoDecoder: ";
    if (!m_running)
        return text + "stopped";
    text += "running" + VideoDecoder::statusText();
    // Only the text mutex is taken, so a status query does not wait for a codec being opened or
    // closed.
    std::lock_guard<std::mutex> lock(m_codecTextMutex);
    if (!m_codecText.empty())
        text += "\n     " + m_codecText;
    return text;
}
