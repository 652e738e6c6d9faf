#pragma once

#include "decodedframe.h"
#include "logger.h"
#include "mediapacket.h"
#include "wallclock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <string>

// What a blocking take returned.
enum class DequeueResult {
    Taken,   // an element was moved out
    Nothing, // woken without an element; the consumer loops
    Stopped, // the queue is disabled; the consumer ends its loop
};

// Elements that thinning must keep: without format changes, flushes, end markers and parameter
// sets the decoder would be left unconfigured or at a stale size until the next reconnection.
inline bool isSparedFromThinning(const VideoPacket &packet)
{
    return packet.type != PacketType::Data || (packet.flags & PacketFlag::ParameterSets);
}
inline bool isSparedFromThinning(const AudioPacket &) { return false; }
inline bool isSparedFromThinning(const DecodedVideoFrame &) { return false; }
inline bool isSparedFromThinning(const DecodedAudioFrame &) { return false; }

// Memory an element holds, for the queues' byte count.
inline uint64_t queuedBytes(const VideoPacket &packet) { return packet.size; }
inline uint64_t queuedBytes(const AudioPacket &packet) { return packet.size; }
inline uint64_t queuedBytes(const DecodedVideoFrame &frame) { return frame.bytes(); }
inline uint64_t queuedBytes(const DecodedAudioFrame &frame)
{
    return frame.Size() > 0 ? uint64_t(frame.Size()) : 0;
}

// Bounded FIFO between exactly one producer thread and one consumer thread. The element
// count, the bytes the elements hold, the enabled flag and the last consumer activity are
// atomics so that capacity checks and statistics need no lock.
template <typename T>
class DataQueue
{
public:
    explicit DataQueue(uint32_t capacity) : m_capacity(capacity) {}
    DataQueue(const DataQueue &) = delete;
    DataQueue &operator=(const DataQueue &) = delete;

    virtual ~DataQueue()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_count = 0;
        m_bytes = 0;
        m_items.clear();
    }

    // Takes ownership on success; a refused element stays with the caller.
    bool Enqueue(std::unique_ptr<T> &element)
    {
        if (!element || !m_enabled || m_count >= m_capacity)
            return false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_lastActivity == 0)
                m_lastActivity = wallClockMicros();
            m_bytes += queuedBytes(*element);
            m_items.push_back(std::move(element));
            ++m_count;
        }
        m_condition.notify_one();
        return true;
    }

    // Waits at most once; a wake-up without an element returns Nothing.
    DequeueResult Dequeue(std::unique_ptr<T> &element)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The flag is re-read under the mutex and SetEnabled(false) notifies under it, so a
        // disabling can never fall between this check and the wait.
        if (m_enabled && m_items.empty())
            m_condition.wait(lock);
        if (!m_enabled)
            return DequeueResult::Stopped;
        m_lastActivity = wallClockMicros();
        if (m_items.empty())
            return DequeueResult::Nothing;
        element = takeFrontLocked();
        return DequeueResult::Taken;
    }

    // Never waits; refreshes the activity time only when something was waiting.
    std::unique_ptr<T> TryDequeue()
    {
        if (!m_enabled || m_count == 0)
            return nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastActivity = wallClockMicros();
        if (m_items.empty())
            return nullptr;
        return takeFrontLocked();
    }

    // As TryDequeue, but first drops every element that a later one supersedes: while the
    // second element is already due (isDue(second) is true), the front goes. A consumer that
    // fell behind thus catches up in one take instead of working through the backlog.
    // `skipped` receives the number dropped. With `frontDue`, the front itself stays while it is
    // not due: a consumer that holds its elements back takes each at its time.
    template <typename IsDue>
    std::unique_ptr<T> TryDequeueLatest(IsDue isDue, uint32_t &skipped, bool frontDue = false)
    {
        skipped = 0;
        if (!m_enabled || m_count == 0)
            return nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastActivity = wallClockMicros();
        while (m_items.size() > 1 && isDue(**std::next(m_items.begin()))) {
            takeFrontLocked();
            ++skipped;
        }
        if (m_items.empty() || (frontDue && !isDue(*m_items.front())))
            return nullptr;
        return takeFrontLocked();
    }

    // Drops the oldest elements until `bytes` more fit within `budget` bytes (or nothing is
    // left). Returns the number dropped.
    uint32_t MakeRoom(uint64_t bytes, uint64_t budget)
    {
        if (m_bytes + bytes <= budget)
            return 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        uint32_t dropped = 0;
        while (!m_items.empty() && m_bytes + bytes > budget) {
            takeFrontLocked();
            ++dropped;
        }
        return dropped;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        clearLocked();
    }

    // Clears the queue when the consumer has taken nothing for more than idleMicros and more
    // than moreThan elements wait. Returns whether it cleared.
    bool ClearIfIdle(int64_t idleMicros, uint64_t moreThan)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (wallClockMicros() - m_lastActivity <= idleMicros || m_count <= moreThan)
            return false;
        clearLocked();
        return true;
    }

    // Disabling wakes every blocked consumer, which then sees Stopped.
    void SetEnabled(bool enabled)
    {
        if (enabled) {
            m_enabled = true;
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_enabled = false;
        }
        m_condition.notify_all();
    }

    // Congestion rule: from 90 % of the capacity, drops the oldest elements down to 80 % in
    // one step. Returns the number dropped.
    uint32_t DequeueAlternate()
    {
        const uint32_t n = static_cast<uint32_t>(m_count.load());
        const uint32_t highMark = static_cast<uint32_t>(0.9 * m_capacity);
        const uint32_t lowMark = static_cast<uint32_t>(0.8 * m_capacity);
        if (n < highMark)
            return 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        const uint32_t toDrop = n - lowMark;
        uint32_t dropped = 0;
        for (auto it = m_items.begin(); it != m_items.end() && dropped < toDrop;) {
            if (isSparedFromThinning(**it)) {
                ++it;
                continue;
            }
            m_bytes -= queuedBytes(**it);
            it = m_items.erase(it);
            --m_count;
            ++dropped;
        }
        if (dropped > 0) {
            Logger::log(__FILE__, __LINE__, "DequeueAlternate", 3,
                        "AudioVideoSource: Queue congestion detected " + std::to_string(n) + "/"
                            + std::to_string(m_capacity) + "  Actually dropped "
                            + std::to_string(dropped) + " frames (alternate strategy)");
        }
        return dropped;
    }

    uint64_t Count() const { return m_count; }
    uint64_t Bytes() const { return m_bytes; }
    uint32_t Capacity() const { return m_capacity; }
    bool IsEnabled() const { return m_enabled; }
    int64_t LastActivity() const { return m_lastActivity; }

private:
    void clearLocked()
    {
        m_count = 0;
        m_bytes = 0;
        m_lastActivity = 0;
        m_items.clear();
    }

    std::unique_ptr<T> takeFrontLocked()
    {
        std::unique_ptr<T> element = std::move(m_items.front());
        m_items.pop_front();
        --m_count;
        m_bytes -= queuedBytes(*element);
        return element;
    }

    const uint32_t m_capacity;
    std::list<std::unique_ptr<T>> m_items; // front = oldest
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::atomic<bool> m_enabled{true};
    std::atomic<uint64_t> m_count{0};
    std::atomic<uint64_t> m_bytes{0};
    std::atomic<int64_t> m_lastActivity{0};
};

using VideoPacketQueue = DataQueue<VideoPacket>;
using DecodedVideoQueue = DataQueue<DecodedVideoFrame>;
using AudioPacketQueue = DataQueue<AudioPacket>;
using DecodedAudioQueue = DataQueue<DecodedAudioFrame>;
