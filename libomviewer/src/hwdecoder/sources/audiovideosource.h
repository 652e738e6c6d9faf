#pragma once

#include "dataqueue.h"
#include "mediapacket.h"
#include "retrygate.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Base of the stream sources: owns the source's thread, its connection parameters and
// listener callbacks, hands packets to the engine's queues and keeps the stream statistics.
class AudioVideoSource
{
public:
    using StatusCallback = std::function<void(const std::string &text)>;
    using IconCallback = std::function<void(const uint8_t *bytes, size_t length)>;
    using MetadataCallback =
        std::function<void(long tvsec, long tvusec, char kind, const std::string &text)>;

    // Connection states kept in connectionState.
    enum ConnectionState : int32_t { Disconnected = 0, Connecting = 1, Connected = 2 };

    AudioVideoSource(VideoPacketQueue *videoPackets, AudioPacketQueue *audioPackets);
    AudioVideoSource(const AudioVideoSource &) = delete;
    AudioVideoSource &operator=(const AudioVideoSource &) = delete;
    // A derived class stops its thread in its own destructor.
    virtual ~AudioVideoSource();

    virtual void Start(const std::string &url);
    virtual void Stop();
    virtual VideoFormat videoFormat() const;
    virtual void pictureSize(int32_t &width, int32_t &height) const;
    virtual void setStatusCallback(StatusCallback callback);
    virtual void setIconCallback(IconCallback callback);
    virtual void setMetadataCallback(MetadataCallback callback);
    virtual std::string statusText() const;
    virtual void restart(const std::string &url);
    virtual std::string url() const;

    // Written by the engine before Start.
    void setCookie(const std::string &cookie) { m_cookie = cookie; }
    void setUser(const std::string &user) { m_user = user; }
    void setPassword(const std::string &password) { m_password = password; }
    void setServerTimeOffset(int64_t milliseconds) { m_serverTimeOffset = milliseconds; }
    // Without a gate, a failed or ended stream is tried again every half second.
    void setRetryGate(std::shared_ptr<const RetryGate> gate);

    // Statistics, read from any thread.
    uint32_t fps() const { return m_fps; }
    uint32_t meanFrameSize() const { return m_meanFrameSize; }
    uint32_t bandwidth() const { return m_bandwidth; }
    uint32_t dropped() const { return m_dropped; }
    uint32_t decoderFull() const { return m_decoderFull; }
    uint32_t meanQueueLength() const { return m_meanQueueLength; }
    uint32_t maxQueueLength() const { return m_maxQueueLength; }
    int32_t connectionState() const { return m_connectionState; }
    int64_t clockOffset() const { return m_clockOffset; }
    int64_t clockOffsetBase() const { return m_clockOffsetBase; }
    int64_t firstPacketTime() const { return m_firstPacketTime; }
    int64_t lastVideoPacketTime() const { return m_lastVideoPacketTime; }
    bool isRunning() const { return m_running; }

    // Used by the concrete sources on their own thread.
    bool EnqueueVideoPacket(std::unique_ptr<VideoPacket> &packet);
    bool EnqueueAudioPacket(std::unique_ptr<AudioPacket> &packet);
    void UpdateStatistics(const VideoPacket &packet);
    void ResetStatistics();

protected:
    // One connection cycle: open, read and decode until the connection ends or running clears.
    virtual void DemuxThread() = 0;
    void ThreadMain();
    // Between two cycles: the gate's pause, or until the gate lets go once it held the source.
    void waitBeforeRetry(int failures);

    void setVideoFormat(const VideoFormat &format);
    void setAudioFormat(const AudioFormat &format);
    AudioFormat audioFormat() const;
    void setConnectionState(int32_t state) { m_connectionState = state; }
    void resetDropped() { m_dropped = 0; }
    void storeUrl(const std::string &url);
    void clearLastVideoPacketTime() { m_lastVideoPacketTime = 0; }

    // Callers on the source's thread; each does nothing while its callback is empty.
    void reportStatus(const std::string &text) const;
    void reportIcon(const uint8_t *bytes, size_t length) const;
    void reportMetadata(long tvsec, long tvusec, char kind, const std::string &text) const;

    std::string cookie() const { return m_cookie; }
    std::string user() const { return m_user; }
    std::string password() const { return m_password; }
    int64_t serverTimeOffset() const { return m_serverTimeOffset; }

    std::unique_ptr<std::thread> m_thread;
    std::atomic<bool> m_running{false};
    VideoPacketQueue *const m_videoPackets;
    AudioPacketQueue *const m_audioPackets;

private:
    struct Sample
    {
        uint64_t size = 0;
        int64_t timestamp = 0;
        int64_t clockDelta = 0;
    };
    static constexpr uint32_t SampleCount = 50;

    mutable std::mutex m_formatMutex; // formats and url are read on the GUI thread
    VideoFormat m_videoFormat;
    AudioFormat m_audioFormat;
    std::string m_url;
    std::string m_cookie;
    std::string m_user;
    std::string m_password;
    std::atomic<int64_t> m_serverTimeOffset{0};
    std::shared_ptr<const RetryGate> m_retryGate; // under m_formatMutex
    // The current cycle has queued a picture.
    std::atomic<bool> m_delivered{false};

    StatusCallback m_statusCallback;
    IconCallback m_iconCallback;
    MetadataCallback m_metadataCallback;

    Sample m_samples[SampleCount];
    uint32_t m_recordedCount = 0;
    std::atomic<uint32_t> m_fps{0};
    std::atomic<uint32_t> m_meanFrameSize{0};
    std::atomic<uint32_t> m_bandwidth{0};
    std::atomic<uint32_t> m_dropped{0};
    std::atomic<uint32_t> m_decoderFull{0};
    std::atomic<uint32_t> m_meanQueueLength{0};
    std::atomic<uint32_t> m_maxQueueLength{0};
    std::atomic<int32_t> m_connectionState{Disconnected};
    std::atomic<int64_t> m_clockOffsetBase{0};
    std::atomic<int64_t> m_clockOffset{0};
    std::atomic<int64_t> m_firstPacketTime{0};
    std::atomic<int64_t> m_lastVideoPacketTime{0};
};
