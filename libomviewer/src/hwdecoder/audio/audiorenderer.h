#pragma once

#include "dataqueue.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

// Base of the audio outputs: owns the rendering thread, which takes decoded audio blocks from
// the decoded-audio queue and hands them to the concrete output.
class AudioRenderer
{
public:
    explicit AudioRenderer(DecodedAudioQueue *frameQueue);
    AudioRenderer(const AudioRenderer &) = delete;
    AudioRenderer &operator=(const AudioRenderer &) = delete;
    // The concrete destructor stops the thread first.
    virtual ~AudioRenderer();

    virtual void Start();
    // Ends the thread together with the disabling of the queue, which the engine does first.
    virtual void Stop();
    virtual std::string statusText() const = 0;
    virtual bool isDeviceOpen() const { return false; }
    virtual void setEnabled(bool) {}
    // The pictures are held back this much longer than they would be (the display's trim): the
    // sound is held with them, as far as its queue holds (MaxHoldMicros).
    void setHold(int64_t micros) { m_hold = std::clamp<int64_t>(micros, 0, MaxHoldMicros); }
    // The sender's clock less this machine's, as the source measures it: when a block came.
    void setClockOffset(int64_t micros) { m_clockOffset = micros; }
    static constexpr int64_t MaxHoldMicros = 1000000;

protected:
    virtual void RenderAudioData(const DecodedAudioFrame &block) = 0;
    void RenderThread();
    // Waits, while the thread runs, until the block is due by the hold.
    void waitForHold(const DecodedAudioFrame &block);
    virtual void CreateRenderer() = 0;
    virtual void DestroyRenderer() = 0;
    void stopThread();

    std::unique_ptr<std::thread> m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<int64_t> m_hold{0};
    std::atomic<int64_t> m_clockOffset{0};
    DecodedAudioQueue *const m_frameQueue;
};
