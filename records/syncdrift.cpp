#include "records/syncdrift.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

qint64 SyncDrift::correction(qint64 shown, qint64 bar, int direction, qint64 now)
{
    const int sign = direction < 0 ? -1 : 1;
    // How far the cell is ahead of the bar, in its direction of play.
    const qint64 ahead = sign * (shown - bar);
    const bool jumped = m_hasLast && std::abs((shown - m_lastShown) - (bar - m_lastBar)) > ToleranceMs;
    m_hasLast = true;
    m_lastShown = shown;
    m_lastBar = bar;
    if (m_pending) {
        // The pictures from before the seek go on from where they were; its first one jumps (to
        // the time it was sent to, or past a gap there). A seek that never seems to show may
        // have shown just where the pictures would have been.
        if (jumped || now - m_sentAt > LandingMs) {
            m_pending = false;
            m_judgeLead = true;
            if (jumped)
                m_quietUntil = std::max(m_quietUntil, now + SettleMs);
        }
        return -1;
    }
    if (now < m_quietUntil)
        return -1;
    if (std::abs(ahead) <= ToleranceMs) {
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
    m_quietUntil = std::max(m_quietUntil, now + SettleMs);
}
