#include "audiorenderer.h"

#include "logger.h"

AudioRenderer::AudioRenderer(DecodedAudioQueue *frameQueue) : m_frameQueue(frameQueue) {}

AudioRenderer::~AudioRenderer()
{
    stopThread();
}

void AudioRenderer::Start()
{
    if (m_thread)
        return;
    try {
        m_thread.reset(new std::thread(&AudioRenderer::RenderThread, this));
    } catch (...) {
        OMV_LOG(3, "canot allocate AudioRenderer thread");
    }
}

void AudioRenderer::Stop()
{
    stopThread();
}

void AudioRenderer::stopThread()
{
    m_running = false;
    if (!m_thread)
        return;
    if (m_thread->joinable())
        m_thread->join();
    m_thread.reset();
}

void AudioRenderer::RenderThread()
{
    m_running = true;
    while (m_running) {
        std::unique_ptr<DecodedAudioFrame> block;
        const DequeueResult result = m_frameQueue->Dequeue(block);
        if (result == DequeueResult::Stopped) {
            m_running = false;
            break;
        }
        if (result == DequeueResult::Taken)
            RenderAudioData(*block);
    }
    DestroyRenderer();
}
