/*
 * Runs the decoding thread that a concrete decoder plugs into. DecodeThread() takes packets from
 * the input queue and handlePacket() applies them in order: data goes to DecodeVideoData(), a
 * flush empties the output queue and a format change closes the codec. Finished pictures come back
 * through EnqueuePicture(), which makes room in the output queue by a byte budget derived from the
 * picture rate. The format and failure text are guarded by m_stateMutex because other threads may
 * read them.
 */
#include "videodecoder.h"

#include "logger.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

namespace {

const char *codecName(int32_t codec)
{
    switch (codec) {
    case VideoCodec::MPEG1: return "MPEG1";
    case VideoCodec::MPEG2: return "MPEG2";
    case VideoCodec::MPEG4: return "MPEG4";
    case VideoCodec::VC1: return "VC1";
    case VideoCodec::H264: return "H264";
    case VideoCodec::H265: return "H265";
    case VideoCodec::JPEG: return "JPEG";
    default: return "unknown";
    }
}

std::string unsignedText(int32_t value)
{
    // Negative values print as large unsigned numbers: -1 gives 4294967295.
    return std::to_string(static_cast<uint32_t>(value));
}

} // namespace

VideoDecoder::VideoDecoder(VideoPacketQueue *videoPackets, DecodedVideoQueue *decodedVideo)
    : m_videoPackets(videoPackets), m_decodedVideo(decodedVideo)
{
}

VideoDecoder::~VideoDecoder()
{
    // The concrete destructor normally joined already; a running thread would call into a
    // destroyed object.
    m_running = false;
    if (m_thread && m_thread->joinable())
        m_thread->join();
    free(m_configuration);
    m_configuration = nullptr;
    m_configurationSize = 0;
}

void VideoDecoder::Start()
{
    // A thread that ended by itself still leaves m_thread set, so Stop() must come before another
    // Start().
    if (m_thread)
        return;
    // Set before the thread exists, or its loop could see false and end at once.
    m_running = true;
    try {
        m_thread = std::make_unique<std::thread>(&VideoDecoder::DecodeThread, this);
    } catch (const std::bad_alloc &) {
        m_thread.reset();
    } catch (const std::system_error &) {
        m_thread.reset();
    }
    if (!m_thread) {
        OMV_LOG(3, "canot allocate VideoDecoder thread");
        m_running = false;
    }
}

void VideoDecoder::Stop()
{
    stopThread();
}

void VideoDecoder::stopThread()
{
    // The loop checks this flag between packets, so the join lasts until the current dequeue or
    // decode returns.
    m_running = false;
    if (m_thread) {
        if (m_thread->joinable())
            m_thread->join();
        m_thread.reset();
    }
}

std::string VideoDecoder::statusText() const
{
    const VideoFormat format = videoFormat();
    return std::string("\n     codec=") + codecName(format.codec) + " coded_size="
        + unsignedText(format.codedWidth) + "x" + unsignedText(format.codedHeight)
        + " display_size=" + unsignedText(format.right) + "x" + unsignedText(format.bottom);
}

std::string VideoDecoder::lastFailureText() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_lastFailureText;
}

VideoFormat VideoDecoder::videoFormat() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_videoFormat;
}

void VideoDecoder::setLastFailure(int64_t seconds, const std::string &text)
{
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_lastFailureText = text;
    }
    m_lastFailureTime = seconds;
}

uint64_t VideoDecoder::pictureBudget(uint64_t pictureBytes) const
{
    const VideoFormat format = videoFormat();
    double rate = 25.0; // what the servers' JPEG streams claim, and a fair guess without a rate
    if (format.frameRateNum > 0 && format.frameRateDen > 0)
        rate = double(format.frameRateNum) / format.frameRateDen;
    // The measured rate replaces the declared one once two pictures are known. Five timestamps
    // spanning 160000 microseconds hold 4 intervals, which gives 25 pictures per second.
    const size_t known = std::min(m_arrived, ArrivalCount);
    if (known >= 2) {
        const int64_t newest = m_arrivals[(m_arrived - 1) % ArrivalCount];
        const int64_t oldest = m_arrivals[(m_arrived - known) % ArrivalCount];
        // Equal or backward timestamps keep the declared rate and avoid a division by zero or a
        // negative rate.
        if (newest > oldest)
            rate = double(known - 1) * 1000000.0 / double(newest - oldest);
    }
    rate = std::min(rate, MaxBudgetRate);
    const auto pictures = uint64_t(std::ceil(rate * double(HoldBackMicros) / 1000000.0));
    const auto held = uint64_t(std::ceil(rate * double(std::max<int64_t>(m_extraHoldBack, 0)) / 1000000.0));
    // The regular share has a minimum in pictures, while the extra hold-back has a maximum in
    // bytes. Both counts round up: 100000 extra microseconds at 25 per second is 2.5, so 3
    // pictures.
    return std::max(pictures, MinPicturesAhead) * pictureBytes + std::min(held * pictureBytes, MaxExtraHoldBackBytes);
}

bool VideoDecoder::EnqueuePicture(std::unique_ptr<DecodedVideoFrame> &frame)
{
    if (!frame)
        return false;
    // Recorded before the budget is computed, so this picture already counts towards the rate; the
    // ring overwrites its oldest entry when full.
    m_arrivals[m_arrived % ArrivalCount] = frame->timestamp();
    ++m_arrived;
    m_decodedVideo->MakeRoom(frame->bytes(), pictureBudget(frame->bytes()));
    return m_decodedVideo->Enqueue(frame);
}

void VideoDecoder::DecodeThread()
{
    while (m_running) {
        std::unique_ptr<VideoPacket> packet;
        const DequeueResult result = m_videoPackets->Dequeue(packet);
        if (result == DequeueResult::Stopped) {
            m_running = false;
            break;
        }
        // Going round again rechecks m_running, which is how a stop request is noticed while no
        // packets arrive.
        if (result == DequeueResult::Nothing)
            continue;
        handlePacket(*packet);
    }
    // The codec is closed on the thread that used it, whichever way the loop ended.
    DestroyDecoder();
}

void VideoDecoder::handlePacket(const VideoPacket &packet)
{
    switch (packet.type) {
    case PacketType::Data:
        // Stored before decoding, so a codec created for this very packet already gets the new
        // parameter sets.
        if (packet.flags & PacketFlag::ParameterSets)
            replaceConfiguration(packet);
        // Pictures that waited this long are stale: show a fresh one after the pause.
        m_decodedVideo->ClearIfIdle(StaleOutputMicros, StaleOutputPictures);
        DecodeVideoData(packet);
        break;
    case PacketType::Flush:
        m_decodedVideo->Clear();
        break;
    case PacketType::Format: {
        // The old codec goes before the new format is published. The configuration is kept until a
        // packet with parameter sets replaces it.
        DestroyDecoder();
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_videoFormat = packet.format;
        break;
    }
    default:
        break;
    }
}

void VideoDecoder::replaceConfiguration(const VideoPacket &packet)
{
    free(m_configuration);
    // Pointer and size are reset together, so an empty packet or a failed allocation leaves a
    // consistent empty configuration.
    m_configuration = nullptr;
    m_configurationSize = 0;
    if (!packet.data || packet.size == 0)
        return;
    m_configuration = static_cast<uint8_t *>(malloc(packet.size));
    if (!m_configuration)
        return;
    // Copied because the packet is released after handling, while the configuration must last for
    // later codec creations.
    memcpy(m_configuration, packet.data, packet.size);
    m_configurationSize = packet.size;
}
