#include "records/syncdrift.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

qint64 SyncDrift::correction(qint64 reported, qint64 bar, int direction, qint64 now, qint64 pictureLag)
{
    const int sign = direction < 0 ? -1 : 1;
    // What the pictures would lag without the trim: a change of the trim shows in the measured
    // lag as the pictures are painted, and is not taken for a jump of the player.
    const qint64 shown = reported - sign * (pictureLag - m_trim);
    const bool jumped = m_hasLast && std::abs((shown - m_lastShown) - (bar - m_lastBar)) > ToleranceMs;
    m_hasLast = true;
    m_lastShown = shown;
    m_lastBar = bar;
    // How far the cell would show ahead of the bar without the trim, in its direction of play.
    if (jumped)
        m_recent.clear();
    m_recent.add(sign * (shown - bar));
    const qint64 untrimmed = m_recent.median();
    // A player told to play shows its first picture once it has started, as the pictures of a
    // seek do: the way the bar went meanwhile, and the lag of the pictures behind the reports,
    // is the first lead.
    if (std::exchange(m_starting, false) && !m_pending) {
        m_slowestMs = std::max(m_slowestMs, now - m_startedAt);
        noteNeededLead(sign * (bar - m_barAtStart) + pictureLag);
    }
    // The pictures of a seek that has shown are trimmed from their first report on.
    if (!m_pending || jumped)
        trimTo(untrimmed, now, m_pending && jumped);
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
    // Off the bar once a correction has settled: what the seek took to show beyond the lead, or
    // what it came short of it, tells the lead it needed.
    if (std::exchange(m_judgeLead, false))
        noteNeededLead(m_sentLead - (untrimmed - m_sentAim));
    // How far what the cell shows stands ahead of the bar.
    const qint64 ahead = untrimmed - m_trim;
    // The first judgement after a play whose pictures took a while to start is stricter: the
    // player stays as late as it started, and its pictures show a moment after it reports them.
    // So is every judgement of a cell whose display takes up what a seek lands off: a seek no
    // longer leaves it as far off as it was.
    const bool lateStart = std::exchange(m_justStarted, false) && m_lead > StartToleranceMs;
    const qint64 tolerance = lateStart || m_trimHighest > 0 ? StartToleranceMs : ToleranceMs;
    if (std::abs(ahead) <= tolerance) {
        m_misses = 0;
        return -1;
    }
    // Each correction that did not bring the cell back doubles the wait before the next.
    ++m_misses;
    const qint64 wait = std::min(MaxQuietMs, SettleMs << std::min(m_misses - 1, 4));
    m_pending = true;
    m_sentAt = now;
    m_quietUntil = now + wait;
    m_sentLead = m_lead;
    m_sentAim = std::min(AimAheadMs, m_trimHighest / 2);
    return bar + sign * (m_sentLead + m_sentAim);
}

void SyncDrift::trimTo(qint64 untrimmed, qint64 now, bool landed)
{
    // The measured lag takes a moment to show a change of the trim: until then the next change
    // waits, and so does the judgement, but for the first pictures of a seek.
    if (now < m_trimQuietUntil && !landed)
        return;
    const qint64 wanted = std::clamp(untrimmed, m_trimLowest, m_trimHighest);
    // Small steps only up to the ends of the range: past them the judgement takes over.
    const bool atEnd = wanted == m_trimLowest || wanted == m_trimHighest;
    if (std::abs(wanted - m_trim) >= TrimStepMs || (atEnd && wanted != m_trim)) {
        m_trim = wanted;
        m_trimQuietUntil = now + TrimSettleMs;
        m_quietUntil = std::max(m_quietUntil, m_trimQuietUntil);
    }
}

void SyncDrift::noteNeededLead(qint64 needed)
{
    m_needed.add(needed);
    // Midway between the least and the most that the last restarts needed: on a busy machine the
    // time a seek takes to show swings, and a seek so aimed lands off by half that swing at most.
    m_lead = std::clamp(m_needed.midRange(), qint64(0), MaxLeadMs);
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

void SyncDrift::setTrimRange(qint64 lowest, qint64 highest)
{
    m_trimLowest = std::min(lowest, qint64(0));
    m_trimHighest = std::max(highest, qint64(0));
    m_trim = std::clamp(m_trim, m_trimLowest, m_trimHighest);
}

void SyncDrift::settle(qint64 now)
{
    m_pending = false;
    m_judgeLead = false;
    m_starting = false;
    m_justStarted = false;
    // The display still holds its pictures by the old trim until the cell tells it the new one,
    // and the lag measured on them shows that a moment later.
    m_trim = 0;
    m_trimQuietUntil = now + TrimSettleMs;
    m_recent.clear();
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
