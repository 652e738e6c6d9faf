/*
 * Runs a stream source on a thread of its own and feeds its packets to the video and audio queues.
 * Start launches ThreadMain, which repeats the derived class's DemuxThread with a pause between
 * cycles until m_running clears; Stop clears it and joins. During a cycle the derived class passes
 * packets to the Enqueue methods, which measure the stream and refuse or drop packets when the
 * decoder falls behind. Formats, URL and retry gate are shared under m_formatMutex, while the
 * counters are atomics that can be read without it.
 */
#include "audiovideosource.h"

#include "logger.h"
#include "wallclock.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace {

const int64_t ReconnectPauseMicros = 500000;
// Short slices so that Stop does not wait out the whole pause, and a gate's release is seen soon.
const int64_t PauseSliceMicros = 10000;
// For this long after the first packet, predicted pictures are not dropped merely because the
// queue is full.
const int64_t PredictedGraceMicros = 2000000;

} // namespace

// The queues are not owned and are used without a null check, so both must outlive the source.
AudioVideoSource::AudioVideoSource(VideoPacketQueue *videoPackets, AudioPacketQueue *audioPackets)
    : m_videoPackets(videoPackets), m_audioPackets(audioPackets)
{
}

AudioVideoSource::~AudioVideoSource()
{
    // Normally already stopped by the derived destructor; never leave a thread running.
    m_running = false;
    if (m_thread && m_thread->joinable())
        m_thread->join();
}

void AudioVideoSource::Start(const std::string &url)
{
    // The old thread has to be joined first: the samples and their count are plain fields that it
    // writes while running.
    Stop();
    ResetStatistics();
    if (m_thread)
        return;
    storeUrl(url);
    // An empty URL names no stream (a viewer being closed or cleared): nothing to connect to,
    // and no cycle that could only report it as invalid.
    if (url.empty())
        return;
    // Set before the thread exists, since a cycle that finds it false has its packets refused and
    // is not repeated.
    m_running = true;
    try {
        m_thread = std::make_unique<std::thread>(&AudioVideoSource::ThreadMain, this);
    } catch (const std::bad_alloc &) {
        m_thread.reset();
    } catch (const std::system_error &) {
        m_thread.reset();
    }
    if (!m_thread) {
        OMV_LOG(3, "cannot allocate VideoSource thread");
        m_running = false;
    }
}

// Blocks until the current DemuxThread call returns, so a derived class must watch m_running. It
// must not be called on the source's own thread, for instance from a callback, because a thread
// cannot join itself.
void AudioVideoSource::Stop()
{
    m_running = false;
    if (m_thread) {
        if (m_thread->joinable())
            m_thread->join();
        m_thread.reset();
    }
}

VideoFormat AudioVideoSource::videoFormat() const
{
    std::lock_guard<std::mutex> lock(m_formatMutex);
    return m_videoFormat;
}

void AudioVideoSource::pictureSize(int32_t &width, int32_t &height) const
{
    // Works on one copy, so that both sides come from the same format even if the source's thread
    // replaces it meanwhile.
    const VideoFormat format = videoFormat();
    width = format.right - format.left;
    height = format.bottom - format.top;
}

// No lock guards the callbacks, which the source's thread reads, so they are to be set before
// Start.
void AudioVideoSource::setStatusCallback(StatusCallback callback)
{
    m_statusCallback = std::move(callback);
}

void AudioVideoSource::setIconCallback(IconCallback callback)
{
    m_iconCallback = std::move(callback);
}

void AudioVideoSource::setMetadataCallback(MetadataCallback callback)
{
    m_metadataCallback = std::move(callback);
}

std::string AudioVideoSource::statusText() const
{
    std::string state;
    switch (m_connectionState.load()) {
    case Connecting: state = "connecting"; break;
    case Connected: state = "connected"; break;
    case Disconnected: state = "disconnected"; break;
    default: break;
    }
    // Offsets are in microseconds, packet time minus local clock. With an offset of -120000 and a
    // base of -100000 the text says -120ms and a drift of -20ms. Until the base is set it is 0,
    // and the drift equals the whole offset.
    const int64_t offset = m_clockOffset;
    const int64_t base = m_clockOffsetBase;
    std::string text = "\n     status=" + state;
    text += " clock_offset=" + std::to_string(offset / 1000) + "ms";
    text += " drift=" + std::to_string((offset - base) / 1000) + "ms";
    text += "\n     fps=" + std::to_string(m_fps.load());
    text += " size=" + std::to_string(m_meanFrameSize.load());
    text += " bandwidth=" + std::to_string(m_bandwidth.load()) + "kB/s";
    text += "\n     output_queue_length cur=" + std::to_string(m_videoPackets->Count());
    text += " mean=" + std::to_string(m_meanQueueLength.load());
    text += " max=" + std::to_string(m_maxQueueLength.load());
    text += "\n     dropped=" + std::to_string(m_dropped.load());
    text += " delayed_decoder_full=" + std::to_string(m_decoderFull.load());
    return text;
}

void AudioVideoSource::restart(const std::string &url)
{
    Start(url);
}

void AudioVideoSource::storeUrl(const std::string &url)
{
    std::lock_guard<std::mutex> lock(m_formatMutex);
    m_url = url;
}

std::string AudioVideoSource::url() const
{
    std::lock_guard<std::mutex> lock(m_formatMutex);
    return m_url;
}

void AudioVideoSource::setVideoFormat(const VideoFormat &format)
{
    std::lock_guard<std::mutex> lock(m_formatMutex);
    m_videoFormat = format;
}

void AudioVideoSource::setAudioFormat(const AudioFormat &format)
{
    std::lock_guard<std::mutex> lock(m_formatMutex);
    m_audioFormat = format;
}

AudioFormat AudioVideoSource::audioFormat() const
{
    std::lock_guard<std::mutex> lock(m_formatMutex);
    return m_audioFormat;
}

void AudioVideoSource::reportStatus(const std::string &text) const
{
    if (m_statusCallback)
        m_statusCallback(text);
}

void AudioVideoSource::reportIcon(const uint8_t *bytes, size_t length) const
{
    if (m_iconCallback)
        m_iconCallback(bytes, length);
}

void AudioVideoSource::reportMetadata(long tvsec, long tvusec, char kind,
                                      const std::string &text) const
{
    if (m_metadataCallback)
        m_metadataCallback(tvsec, tvusec, kind, text);
}

void AudioVideoSource::setRetryGate(std::shared_ptr<const RetryGate> gate)
{
    // A running source picks up the new gate at its next pause, not in one already begun.
    std::lock_guard<std::mutex> lock(m_formatMutex);
    m_retryGate = std::move(gate);
}

void AudioVideoSource::ThreadMain()
{
    int failures = 0;
    for (;;) {
        m_delivered = false;
        DemuxThread();
        m_connectionState = Disconnected;
        if (!m_running)
            return;
        // Counts cycles in a row without a picture. Three such cycles give 1, 2, 3; a cycle that
        // delivered and then ended gives 1 again, so the gate sees a fresh first failure.
        failures = m_delivered ? 1 : failures + 1;
        waitBeforeRetry(failures);
        if (!m_running)
            return;
    }
}

void AudioVideoSource::waitBeforeRetry(int failures)
{
    std::shared_ptr<const RetryGate> gate;
    {
        std::lock_guard<std::mutex> lock(m_formatMutex);
        // The copy keeps the gate alive for the whole wait, even if setRetryGate replaces it, and
        // the mutex is not held while sleeping.
        gate = m_retryGate;
    }
    const int64_t pause = gate ? gate->pauseMicros(failures) : ReconnectPauseMicros;
    bool held = false;
    // Without a hold, a pause of 500000 takes 50 slices. Once the gate has held the source, the
    // pause no longer matters: the wait lasts as long as the hold and ends at the first check
    // after its release.
    for (int64_t waited = 0; m_running; waited += PauseSliceMicros) {
        if (gate && gate->isHeld())
            held = true;
        else if (held || waited >= pause)
            return;
        sleepMicros(PauseSliceMicros);
    }
}

void AudioVideoSource::ResetStatistics()
{
    // The samples themselves can stay, as a zero m_recordedCount keeps old ones out of the sums.
    // Clearing m_firstPacketTime also starts the grace for predicted pictures anew. Drop and queue
    // length figures are kept.
    m_clockOffsetBase = 0;
    m_firstPacketTime = 0;
    m_clockOffset = 0;
    m_recordedCount = 0;
    m_fps = 0;
    m_meanFrameSize = 0;
    m_bandwidth = 0;
    m_decoderFull = 0;
}

void AudioVideoSource::UpdateStatistics(const VideoPacket &packet)
{
    if (packet.type != PacketType::Data || !(packet.flags & PacketFlag::HasTimestamp)
        || packet.timestamp == 0)
        return;
    const uint32_t k = m_recordedCount;
    const uint32_t i = k % SampleCount;
    m_samples[i].size = packet.size;
    m_samples[i].timestamp = packet.timestamp;
    m_samples[i].clockDelta = packet.timestamp - wallClockMicros();

    // Until the ring is full the newest sample stays out of the sums, so n packets match n
    // intervals: at 25 pictures a second, k = 10 gives 10 packets over 0.4 s, hence 25. With a
    // full ring all 50 are summed over 49 intervals, 1.96 s, and 25.5 is cut to 25.
    const uint32_t n = std::min(k, SampleCount);
    uint64_t sizeSum = 0;
    if (k == 0) {
        m_meanFrameSize = 0;
        m_clockOffset = 0;
    } else {
        int64_t deltaSum = 0;
        for (uint32_t j = 0; j < n; ++j) {
            sizeSum += m_samples[j].size;
            deltaSum += m_samples[j].clockDelta;
        }
        m_meanFrameSize = static_cast<uint32_t>(sizeSum / n);
        m_clockOffset = deltaSum / static_cast<int64_t>(n);
        // The base is taken from the first full ring, at the 51st sample, so that drift is
        // measured against a settled mean.
        if (m_clockOffsetBase == 0 && k >= SampleCount)
            m_clockOffsetBase = m_clockOffset.load();
    }

    // In a full ring the slot after the one just written holds the oldest sample.
    const int64_t oldest = k < SampleCount ? m_samples[0].timestamp
                                           : m_samples[(k + 1) % SampleCount].timestamp;
    const int64_t newest = m_samples[i].timestamp;
    // Equal timestamps, as with the very first sample, would mean a division by zero.
    if (oldest != newest) {
        const double span = double(newest - oldest) / 1000000.0;
        m_bandwidth = static_cast<uint32_t>(double(sizeSum / 1024) / span);
        m_fps = static_cast<uint32_t>(double(n) / span);
    } else {
        m_fps = 0;
        m_bandwidth = 0;
    }
    m_recordedCount = k + 1;
}

bool AudioVideoSource::EnqueueVideoPacket(std::unique_ptr<VideoPacket> &packet)
{
    if (!packet)
        return false;
    // Comes before UpdateStatistics so that this packet can be the first sample of the new series.
    if (packet->flags & PacketFlag::ParameterSets)
        ResetStatistics();
    UpdateStatistics(*packet);
    // Set ahead of the queue checks: a picture that is then dropped still shows that the
    // connection worked.
    if (packet->type == PacketType::Data)
        m_delivered = true;

    const uint32_t n = static_cast<uint32_t>(m_videoPackets->Count());
    // A running mean that gives the latest length half the weight: a mean of 8 and a length of 4
    // make 6.
    m_meanQueueLength = (m_meanQueueLength + n) / 2;
    if (n > m_maxQueueLength)
        m_maxQueueLength = n;

    const int64_t now = wallClockMicros();
    auto full = [this] { return m_videoPackets->Count() >= m_videoPackets->Capacity(); };
    // The first packet after a reset starts the grace. Later, predicted pictures are dropped here
    // while the queue is disabled or full; other packets go on and may still find room.
    if (m_firstPacketTime == 0) {
        m_firstPacketTime = now;
    } else if ((packet->flags & PacketFlag::Predicted) && now - m_firstPacketTime > PredictedGraceMicros
               && (!m_videoPackets->IsEnabled() || full())) {
        ++m_dropped;
        return false;
    }
    if (!m_videoPackets->IsEnabled())
        return false;
    if (full())
        ++m_decoderFull;
    m_dropped += m_videoPackets->DequeueAlternate();
    m_lastVideoPacketTime = now;
    // Checked again because Stop or a disabled queue may have come in meanwhile.
    if (!m_running || !m_videoPackets->IsEnabled())
        return false;
    if (m_videoPackets->Count() < m_videoPackets->Capacity())
        return m_videoPackets->Enqueue(packet);
    return false;
}

// Leaves m_delivered alone, so a cycle that brought only audio counts as a failure in ThreadMain.
// On the early returns the packet stays with the caller.
bool AudioVideoSource::EnqueueAudioPacket(std::unique_ptr<AudioPacket> &packet)
{
    if (!packet || !m_audioPackets->IsEnabled())
        return false;
    m_videoPackets->DequeueAlternate();
    if (!m_running || !m_audioPackets->IsEnabled())
        return false;
    if (m_audioPackets->Count() < m_audioPackets->Capacity())
        return m_audioPackets->Enqueue(packet);
    return false;
}
