#include "records/syncdrift.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

qint64 SyncDrift::correction(qint64 reported, qint64 bar, int direction, qint64 now, qint64 pictureLag)
{
    const int sign = direction < 0 ? -1 : 1;
    const qint64 shown = reported - sign * pictureLag;
    // How far the cell is ahead of the bar, in its direction of play.
    const qint64 ahead = sign * (shown - bar);
    const bool jumped = m_hasLast && std::abs((shown - m_lastShown) - (bar - m_lastBar)) > ToleranceMs;
    m_hasLast = true;
    m_lastShown = shown;
    m_lastBar = bar;
    // A player told to play shows its first picture once it has started, as the pictures of a
    // seek do: the way the bar went meanwhile, and the lag of the pictures behind the reports,
    // is the first lead.
    if (std::exchange(m_starting, false) && !m_pending) {
        m_slowestMs = std::max(m_slowestMs, now - m_startedAt);
        m_lead = std::clamp(sign * (bar - m_barAtStart) + pictureLag, qint64(0), MaxLeadMs);
    }
    if (m_pending) {
        // The pictures from before the seek go on from where they were; its first one jumps (to
        // the time it was sent to, or past a gap there). A seek that never seems to show may
        // have shown just where the pictures would have been; it is given up only after twice
        // the slowest restart seen, so that no second seek is sent while the first is on its way.
        const bool givenUp = now - m_sentAt > std::max(LandingMs, 2 * m_slowestMs);
        if (jumped || givenUp) {
            m_pending = false;
            m_judgeLead = true;
        }
        if (jumped) {
            m_slowestMs = std::max(m_slowestMs, now - m_sentAt);
            m_quietUntil = std::max(m_quietUntil, now + SettleMs);
        }
        return -1;
    }
    if (now < m_quietUntil)
        return -1;
    // The first judgement after a play whose pictures took a while to start is stricter: the
    // player stays as late as it started, and its pictures show a moment after it reports them.
    const bool lateStart = std::exchange(m_justStarted, false) && m_lead > StartToleranceMs;
    const qint64 tolerance = lateStart ? StartToleranceMs : ToleranceMs;
    if (std::abs(ahead) <= tolerance) {
        m_misses = 0;
        m_judgeLead = false;
        return -1;
    }
    // Off the bar once a correction has settled: what the seek took to show beyond the lead is
    // added to it.
    if (std::exchange(m_judgeLead, false))
        m_lead = std::clamp(m_lead - ahead, qint64(0), MaxLeadMs);
    // Each correction that did not bring the cell back doubles the wait before the next.
    ++m_misses;
    const qint64 wait = std::min(MaxQuietMs, SettleMs << std::min(m_misses - 1, 4));
    m_pending = true;
    m_sentAt = now;
    m_quietUntil = now + wait;
    return bar + sign * m_lead;
}

void SyncDrift::settle(qint64 now)
{
    m_pending = false;
    m_judgeLead = false;
    m_starting = false;
    m_justStarted = false;
    m_quietUntil = std::max(m_quietUntil, now + SettleMs);
}

void SyncDrift::started(qint64 bar, qint64 now)
{
    settle(now);
    m_starting = true;
    m_justStarted = true;
    m_startedAt = now;
    m_barAtStart = bar;
}
