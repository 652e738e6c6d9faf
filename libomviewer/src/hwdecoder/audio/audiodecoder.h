#pragma once

#include "dataqueue.h"
#include "mediapacket.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Base of the audio decoders: owns the decoding thread, which takes packets from the
// audio-packet queue, keeps the stream's format and hands data packets to the concrete decoder.
class AudioDecoder
{
public:
    using StatusCallback = std::function<void(const std::string &text)>;

    AudioDecoder(AudioPacketQueue *packetQueue, DecodedAudioQueue *frameQueue);
    AudioDecoder(const AudioDecoder &) = delete;
    AudioDecoder &operator=(const AudioDecoder &) = delete;
    // The concrete destructor stops the thread and releases its codec first.
    virtual ~AudioDecoder();

    virtual void Start();
    virtual void Stop();
    virtual std::string statusText() const = 0;
    virtual bool isAudioAvailable() const { return false; }
    // Called before Start; the callback runs on the decoding thread.
    virtual void setStatusCallback(StatusCallback callback);

    bool isRunning() const { return m_running; }
    // Whole seconds since the epoch of the last failed decoder creation, 0 = none.
    int64_t lastFailureTime() const { return m_lastFailureTime; }
    std::string lastFailureText() const;

protected:
    virtual void DecodeAudioData(const AudioPacket &packet) = 0;
    void DecodeThread();
    virtual void CreateDecoder() = 0;
    virtual void DestroyDecoder() = 0;

    AudioFormat format() const { return m_format; }
    void setLastFailure(int64_t seconds, const std::string &text);
    void clearLastFailure() { m_lastFailureTime = 0; }
    void reportStatus(const std::string &text) const;
    void stopThread();

    std::unique_ptr<std::thread> m_thread;
    std::atomic<bool> m_running{false};
    AudioPacketQueue *const m_packetQueue;
    DecodedAudioQueue *const m_frameQueue;

private:
    AudioFormat m_format; // written and read on the decoding thread only
    std::atomic<int64_t> m_lastFailureTime{0};
    mutable std::mutex m_failureMutex;
    std::string m_lastFailureText;
    StatusCallback m_statusCallback;
};
