#pragma once

#include "dataqueue.h"
#include "mediapacket.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Base of the video decoders: owns the decoding thread, which takes packets from the
// video-packet queue, keeps the current format and codec configuration, discards pictures
// nobody displays and hands data packets to the concrete decoder.
class VideoDecoder
{
public:
    VideoDecoder(VideoPacketQueue *videoPackets, DecodedVideoQueue *decodedVideo);
    VideoDecoder(const VideoDecoder &) = delete;
    VideoDecoder &operator=(const VideoDecoder &) = delete;
    // The concrete destructor stops the thread and releases its codec first.
    virtual ~VideoDecoder();

    virtual void Start();
    virtual void Stop();
    virtual std::string statusText() const;

    bool isRunning() const { return m_running; }
    // The size the pictures are shown at, set by the GUI thread at every render step: a decoder
    // that can scales them down to it, so that nobody converts, queues or uploads pixels that
    // are never seen. 0 x 0: full pictures.
    void setOutputSize(uint32_t width, uint32_t height)
    {
        m_outputSize = uint64_t(width) << 32 | height;
    }
    void outputSize(uint32_t &width, uint32_t &height) const
    {
        const uint64_t size = m_outputSize;
        width = uint32_t(size >> 32);
        height = uint32_t(size);
    }
    // Whether the display draws planar YUV 4:2:0 itself: a decoder that can then hands it the
    // pictures it scales down in that form, which spares their conversion to BGRA here and
    // uploads 1.5 bytes a pixel instead of 4. Full pictures stay BGRA (snapshots, zoom).
    void setPlanarOutput(bool planar) { m_planarOutput = planar; }
    bool planarOutput() const { return m_planarOutput; }
    // Whole seconds since the epoch of the last decoder failure, 0 = none.
    int64_t lastFailureTime() const { return m_lastFailureTime; }
    std::string lastFailureText() const;

    // Display-idle limit and picture count of the stale-output rule.
    static constexpr int64_t StaleOutputMicros = 1500000;
    static constexpr uint64_t StaleOutputPictures = 10;
    // The decoded pictures a viewer keeps: what the display holds back (its input delay of
    // 200 to 250 ms) plus a frame or two, at the rate they come (the stream's, until a few have
    // come; twice it at x2), weighed in bytes.
    static constexpr int64_t HoldBackMicros = 320000;
    static constexpr uint64_t MinPicturesAhead = 4;
    static constexpr double MaxBudgetRate = 60.0;
    // What a display held back longer keeps at most for that: a synchronized mosaic of 1080p
    // cells drawn at full size would otherwise hold gigabytes. Past it the oldest pictures
    // waiting go, and the display shows the next one due.
    static constexpr uint64_t MaxExtraHoldBackBytes = uint64_t(64) << 20;
    uint64_t pictureBudget(uint64_t pictureBytes) const;
    // The display holds its pictures back this much longer (its trim): they are kept for it.
    void setExtraHoldBack(int64_t micros) { m_extraHoldBack = micros; }

protected:
    // Decodes one data packet and enqueues the resulting pictures.
    virtual void DecodeVideoData(const VideoPacket &packet) = 0;
    void DecodeThread();
    // Queues a finished picture within pictureBudget: the oldest waiting pictures make room,
    // since a display that let them pile up would only skip them. False when refused (the
    // picture stays with the caller).
    bool EnqueuePicture(std::unique_ptr<DecodedVideoFrame> &frame);
    // Builds the codec for videoFormat() and the configuration.
    virtual void CreateDecoder() = 0;
    // Releases the codec; harmless when there is none.
    virtual void DestroyDecoder() = 0;

    VideoFormat videoFormat() const;
    const uint8_t *configuration() const { return m_configuration; }
    size_t configurationSize() const { return m_configurationSize; }
    void setLastFailure(int64_t seconds, const std::string &text);
    void setLastFailureTime(int64_t seconds) { m_lastFailureTime = seconds; }

    // For concrete destructors: stops the thread before the codec goes.
    void stopThread();

    std::unique_ptr<std::thread> m_thread;
    std::atomic<bool> m_running{false};
    VideoPacketQueue *const m_videoPackets;
    DecodedVideoQueue *const m_decodedVideo;

private:
    void handlePacket(const VideoPacket &packet);
    void replaceConfiguration(const VideoPacket &packet);

    mutable std::mutex m_stateMutex; // format and failure text are read on the GUI thread
    VideoFormat m_videoFormat;
    std::string m_lastFailureText;
    uint8_t *m_configuration = nullptr; // malloc'ed copy of the last parameter sets
    size_t m_configurationSize = 0;
    std::atomic<int64_t> m_lastFailureTime{0};
    std::atomic<uint64_t> m_outputSize{0};
    std::atomic<int64_t> m_extraHoldBack{0};
    // The timestamps of the last pictures decoded (decoding thread only): the rate they come at.
    static constexpr size_t ArrivalCount = 16;
    int64_t m_arrivals[ArrivalCount] = {};
    size_t m_arrived = 0;
    std::atomic<bool> m_planarOutput{false};
};
