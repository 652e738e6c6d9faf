/*
 * Runs the decoding loop on its own thread: format packets replace the stored format and drop the
 * codec, data packets go to the concrete decoder. Start() does nothing while a thread object
 * exists, and stopThread() joins and clears it, so a decoder can be started again.
 */
#include "audiodecoder.h"

#include "logger.h"

#include <new>

AudioDecoder::AudioDecoder(AudioPacketQueue *packetQueue, DecodedAudioQueue *frameQueue)
    : m_packetQueue(packetQueue), m_frameQueue(frameQueue)
{}

AudioDecoder::~AudioDecoder()
{
    stopThread();
}

void AudioDecoder::Start()
{
    if (m_thread)
        return;
    // Set before the thread exists, because its loop tests the flag first and would otherwise end
    // at once.
    m_running = true;
    try {
        m_thread.reset(new std::thread(&AudioDecoder::DecodeThread, this));
    } catch (...) {
        OMV_LOG(3, "canot allocate AudioDecoder thread");
        m_running = false;
    }
}

void AudioDecoder::Stop()
{
    stopThread();
}

void AudioDecoder::stopThread()
{
    m_running = false;
    if (!m_thread)
        return;
    if (m_thread->joinable())
        m_thread->join();
    m_thread.reset();
}

void AudioDecoder::setStatusCallback(StatusCallback callback)
{
    m_statusCallback = std::move(callback);
}

std::string AudioDecoder::lastFailureText() const
{
    std::lock_guard<std::mutex> lock(m_failureMutex);
    return m_lastFailureText;
}

void AudioDecoder::setLastFailure(int64_t seconds, const std::string &text)
{
    std::lock_guard<std::mutex> lock(m_failureMutex);
    // The text is stored before the time, so whoever sees the new time does not read the previous
    // failure's text.
    m_lastFailureText = text;
    m_lastFailureTime = seconds;
}

void AudioDecoder::reportStatus(const std::string &text) const
{
    if (m_statusCallback)
        m_statusCallback(text);
}

void AudioDecoder::DecodeThread()
{
    while (m_running) {
        std::unique_ptr<AudioPacket> packet;
        const DequeueResult result = m_packetQueue->Dequeue(packet);
        if (result == DequeueResult::Stopped) {
            m_running = false;
            break;
        }
        if (result == DequeueResult::Nothing)
            continue;
        if (packet->type == PacketType::Format) {
            // The old codec does not fit the new format; creating the next one is left to
            // DecodeAudioData().
            DestroyDecoder();
            m_format = packet->format;
        } else if (packet->type == PacketType::Data) {
            DecodeAudioData(*packet);
        }
    }
    DestroyDecoder();
}
