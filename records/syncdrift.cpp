#include "records/syncdrift.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

qint64 SyncDrift::correction(qint64 reported, qint64 bar, int direction, double speed, qint64 now, qint64 paintedLagMs)
{
    const int sign = direction < 0 ? -1 : 1;
    const double rate = speed > 0 ? speed : 1.0;
    // How far ahead of the bar, in its direction of play, the newest picture came. The player
    // and the bar go on together: this moves only when the player jumps (a seek, a gap).
    const qint64 ahead = sign * (reported - bar);
    const bool jumped = m_hasLast && std::abs(ahead - m_lastAhead) > ToleranceMs;
    m_hasLast = true;
    m_lastAhead = ahead;
    if (jumped) {
        m_ahead.clear();
        m_offSince = -1;
    }
    m_ahead.add(ahead);
    const qint64 aheadMs = m_ahead.median();
    // A picture that came early is shown once the bar has gone that far.
    m_hold = std::clamp(qint64(aheadMs / rate), qint64(0), HoldMs);

    // The first report after a play is its first picture: until a seek has shown, what it took
    // tells what a seek takes. A play of every cell at once takes longer than a seek of one, and
    // a seek that lands further ahead than the display holds stands off as surely as one that
    // lands behind: it is taken for no more than the hold.
    if (std::exchange(m_playSent, false) && m_restarts.isEmpty())
        m_restartMs = std::clamp(now - m_sentAt, qint64(0), HoldMs);
    if (m_seekSent) {
        // The pictures from before a seek go on from where they were, and its first one jumps (to
        // where it was sent, or past a gap there). A seek that never seems to show is given up
        // after the seek interval.
        if (!jumped && now - m_sentAt < SeekIntervalMs)
            return -1;
        if (jumped)
            noteRestart(now - m_sentAt);
        m_seekSent = false;
    }
    m_recordedFrom = aheadMs >= qint64(GapMs * rate) ? reported : -1;
    if (m_recordedFrom >= 0 || paintedLagMs < 0) {
        m_offSince = -1;
        return -1;
    }
    // The picture painted last came `aheadMs` before the bar reached its time and was painted
    // `paintedLagMs` after it came: it showed that far from the bar. A held picture reads as on
    // it; one the display could not hold long enough, or that came late, reads as off.
    const qint64 off = aheadMs - qint64(paintedLagMs * rate);
    if (std::abs(off) <= ToleranceMs) {
        m_offSince = -1;
        return -1;
    }
    if (m_offSince < 0)
        m_offSince = now;
    if (now - m_offSince < SustainMs || now < m_nextSeekAt)
        return -1;
    m_seekSent = true;
    m_sentAt = now;
    m_nextSeekAt = now + SeekIntervalMs;
    m_offSince = -1;
    return bar + sign * qint64((m_restartMs + AimAheadMs) * rate);
}

void SyncDrift::noteRestart(qint64 took)
{
    m_restarts.add(took);
    // Midway between the least and the most that the last restarts took: on a busy machine the
    // time a restart takes swings, and a seek so aimed lands off by half that swing at most.
    m_restartMs = std::clamp(m_restarts.midRange(), qint64(0), SeekIntervalMs);
}

void SyncDrift::Recent::add(qint64 value)
{
    m_values[size_t(m_next)] = value;
    m_next = (m_next + 1) % Size;
    m_count = std::min(m_count + 1, Size);
}

qint64 SyncDrift::Recent::median() const
{
    std::array<qint64, Size> values = m_values;
    const auto end = values.begin() + m_count;
    const auto middle = values.begin() + m_count / 2;
    std::nth_element(values.begin(), middle, end);
    return *middle;
}

qint64 SyncDrift::Recent::midRange() const
{
    const auto [least, most] = std::minmax_element(m_values.cbegin(), m_values.cbegin() + m_count);
    return (*least + *most) / 2;
}

void SyncDrift::settle()
{
    m_recordedFrom = -1;
    m_hasLast = false;
    m_ahead.clear();
    m_playSent = false;
    m_seekSent = false;
    m_offSince = -1;
}

void SyncDrift::started(qint64 now)
{
    settle();
    m_playSent = true;
    m_sentAt = now;
}
