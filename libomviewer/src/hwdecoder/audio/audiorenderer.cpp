/*
 * Takes decoded blocks from the queue on its own thread, holds each until it is due and passes it
 * to the concrete output. The output is destroyed on that same thread when the loop ends.
 */
#include "audiorenderer.h"

#include "logger.h"
#include "wallclock.h"

#include <algorithm>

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
        if (result != DequeueResult::Taken)
            continue;
        waitForHold(*block);
        // The wait also ends on a stop, and a block cut short that way is not played.
        if (m_running)
            RenderAudioData(*block);
    }
    DestroyRenderer();
}

void AudioRenderer::waitForHold(const DecodedAudioFrame &block)
{
    const int64_t hold = m_hold;
    if (hold <= 0)
        return;
    // A block that came a while ago has waited already; one stamped in the future by a
    // sender's clock that jumped waits no longer than the hold.
    const int64_t now = wallClockMicros();
    // With a hold of 200000 and a block that came 50000 microseconds ago, 150000 remain to wait.
    const int64_t due = std::min(block.Timestamp() - m_clockOffset + hold, now + hold);
    // Sleeping 10 ms at most at a time lets a stop or a hold set to zero end the wait quickly.
    for (int64_t left = due - now; left > 0 && m_running && m_hold > 0; left = due - wallClockMicros())
        sleepMicros(std::min<int64_t>(left, 10000));
}
