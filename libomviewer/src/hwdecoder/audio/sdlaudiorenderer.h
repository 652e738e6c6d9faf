#pragma once

#include "audiorenderer.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// Plays decoded audio (interleaved S16 stereo at 44100 Hz) on SDL's default output device in
// push mode. The device opens with the first block while output is enabled and closes when
// output is disabled or the thread ends.
class SDLAudioRenderer : public AudioRenderer
{
public:
    static constexpr int Frequency = 44100;
    static constexpr int Channels = 2;
    static constexpr int BufferSamples = 2048;
    // Half a second of audio: more waiting in SDL's queue only adds delay and memory.
    static constexpr uint32_t MaxQueuedBytes = Frequency * Channels * 2 / 2;

    explicit SDLAudioRenderer(DecodedAudioQueue *frameQueue);
    ~SDLAudioRenderer() override;

    std::string statusText() const override;
    bool isDeviceOpen() const override { return m_deviceOpen; }
    void setEnabled(bool enabled) override;

protected:
    void RenderAudioData(const DecodedAudioFrame &block) override;
    void CreateRenderer() override;
    void DestroyRenderer() override;

private:
    void destroyLocked();

    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_deviceOpen{false};
    uint32_t m_device = 0;
    bool m_overflowLogged = false;
    // Opening, closing and queueing never overlap: setEnabled(false) closes the device from
    // the GUI thread while the rendering thread may be queueing.
    std::mutex m_deviceMutex;
};
