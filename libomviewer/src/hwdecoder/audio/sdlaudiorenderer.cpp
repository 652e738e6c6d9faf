/*
 * Queues decoded audio blocks on an SDL device that is opened on demand. RenderAudioData() holds
 * m_deviceMutex from the open check to the queueing call, and CreateRenderer() relies on that
 * lock. DestroyRenderer() takes the lock itself, so code that already holds it must call
 * destroyLocked() instead.
 */
#include "sdlaudiorenderer.h"

#include "logger.h"

#include <SDL.h>

namespace {

std::string sdlError()
{
    const char *error = SDL_GetError();
    return error ? error : "";
}

} // namespace

SDLAudioRenderer::SDLAudioRenderer(DecodedAudioQueue *frameQueue) : AudioRenderer(frameQueue) {}

SDLAudioRenderer::~SDLAudioRenderer()
{
    // Stopping comes before locking: RenderAudioData() needs the same mutex, so waiting for its
    // thread while holding it could deadlock.
    stopThread();
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    destroyLocked();
}

std::string SDLAudioRenderer::statusText() const
{
    return std::string("SDLAudioRenderer: ") + (m_deviceOpen ? "running" : "stopped");
}

void SDLAudioRenderer::setEnabled(bool enabled)
{
    // The flag is cleared before the device closes, so a block that arrives afterwards cannot
    // reopen it: CreateRenderer() returns early.
    m_enabled = enabled;
    if (!enabled)
        DestroyRenderer();
}

void SDLAudioRenderer::RenderAudioData(const DecodedAudioFrame &block)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    if (!m_deviceOpen) {
        CreateRenderer();
        if (!m_deviceOpen)
            return;
    }
    const int32_t size = block.Size();
    const uint8_t *data = block.Data();
    if (size <= 0 || !data)
        return;
    // One second takes 44100 * 2 * 2 = 176400 bytes, so the limit of 88200 is half a second. The
    // new block is dropped, and the queued audio plays on.
    if (SDL_GetQueuedAudioSize(m_device) > MaxQueuedBytes) {
        if (!m_overflowLogged) {
            OMV_LOG(3, "audio output queue full, dropping audio");
            m_overflowLogged = true;
        }
        return;
    }
    // Rearms the message, so each run of dropped blocks is logged once.
    m_overflowLogged = false;
    if (SDL_QueueAudio(m_device, data, uint32_t(size)) != 0)
        OMV_LOG(3, "SDL_QueueAudio error : " + sdlError());
}

// Called with m_deviceMutex held.
void SDLAudioRenderer::CreateRenderer()
{
    if (!m_enabled)
        return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        OMV_LOG(3, "SDL_InitSubSystem error : " + sdlError());
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = Frequency;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = Channels;
    wanted.samples = BufferSamples;
    wanted.callback = nullptr;
    SDL_AudioSpec obtained{};
    // With no allowed changes, SDL converts from the requested format itself if the hardware
    // differs, so blocks can be queued unconverted.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_device != 0) {
        // SDL opens devices paused; without this call queued audio would never play.
        SDL_PauseAudioDevice(m_device, 0);
        OMV_LOG(1, "audio device " + std::to_string(m_device) + " opened");
        OMV_LOG(1, "audio device params : channels=" + std::to_string(obtained.channels)
                       + " freq=" + std::to_string(obtained.freq)
                       + " format=" + std::to_string(obtained.format)
                       + " samples=" + std::to_string(obtained.samples)
                       + " size=" + std::to_string(obtained.size));
        m_deviceOpen = true;
    } else {
        OMV_LOG(3, "SDL_OpenAudioDevice error : " + sdlError());
        m_deviceOpen = false;
    }
}

void SDLAudioRenderer::DestroyRenderer()
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    destroyLocked();
}

void SDLAudioRenderer::destroyLocked()
{
    m_deviceOpen = false;
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device);
        Logger::log(__FILE__, __LINE__, "DestroyRenderer", 1,
                    "audio device " + std::to_string(m_device) + " closed");
        // Zero marks the device as closed, which makes a repeated call harmless.
        m_device = 0;
    }
}
