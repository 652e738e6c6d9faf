#pragma once

#include "dataqueue.h"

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

protected:
    virtual void RenderAudioData(const DecodedAudioFrame &block) = 0;
    void RenderThread();
    virtual void CreateRenderer() = 0;
    virtual void DestroyRenderer() = 0;
    void stopThread();

    std::unique_ptr<std::thread> m_thread;
    std::atomic<bool> m_running{false};
    DecodedAudioQueue *const m_frameQueue;
};
