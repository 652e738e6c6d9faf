#pragma once

#include <QtGlobal>

#include <array>

// Keeps the player of one cell of a mosaic played in sync within half a second of the mosaic's
// bar. The bar's cursor runs on the client's clock while each server player shows its pictures
// at its own pace (a busy server, a seek that takes a moment to show its first picture), so a
// cell drifts. Within what the cell's display can hold its pictures back, or show them sooner,
// the drift is taken up by that trim of the display's delay, which moves the pictures at once.
// Once it strays further than the trim and the tolerance, the player is sent to the bar's time,
// ahead by what a restart of its pictures takes to show (first how far the bar went before the
// pictures of a play started, then what each correction left) and further ahead by a margin
// that the trim takes up: a seek lands off by how much its latency swings, and a cell that lands
// ahead is held onto the bar, where one that lands behind could only be brought by another seek.
// Between corrections it is left alone: while a correction is in flight (for as long as the
// slowest one took to show), while it settles, and for longer each time a correction did not
// bring it back (a cell that can only show the next recorded time past a gap), so that a cell
// never gets a storm of seeks.
class SyncDrift
{
public:
    static constexpr qint64 ToleranceMs = 500;
    // The first judgement after a play.
    static constexpr qint64 StartToleranceMs = ToleranceMs / 2;
    // After a correction has shown, or the player was sent elsewhere: reports are not judged.
    static constexpr qint64 SettleMs = 2000;
    // A correction whose time never shows is given up after this long, or after twice what the
    // slowest correction took to show.
    static constexpr qint64 LandingMs = 5000;
    static constexpr qint64 MaxLeadMs = 10000;
    // The longest wait after corrections that did not bring the cell back.
    static constexpr qint64 MaxQuietMs = 32000;
    // How far, in the client's ms, a cell's display holds its pictures back at most (what its
    // queue of pictures holds with room to spare) and shows them sooner (what its input delay
    // leaves to smooth their arrival).
    static constexpr qint64 HoldMs = 1500;
    static constexpr qint64 TakeMs = 150;
    // A seek aims this far ahead of the bar, or half the hold if that is less.
    static constexpr qint64 AimAheadMs = 500;
    // The trim follows the drift in steps no smaller than this: each one stops or skips the
    // pictures by as much.
    static constexpr qint64 TrimStepMs = 100;
    // How long a change of the trim takes to show in the lag measured on the pictures.
    static constexpr qint64 TrimSettleMs = 1000;

    // The player reported `reported` (recorded ms since the epoch) while the bar stands at `bar`,
    // at `now` on the client's monotonic clock, playing in `direction` (1 forward, -1 backward);
    // the cell's pictures show `pictureLag` recorded ms behind its reports (the viewer shows a
    // picture a moment after it came, with its report, and later by the trim): the recorded time
    // to send the player to, or -1 to leave it. What the cell shows is kept on the bar, so that a
    // seek also leads by the lag.
    qint64 correction(qint64 reported, qint64 bar, int direction, qint64 now, qint64 pictureLag = 0);
    // How far the cell's display can show its pictures later (`highest`) and sooner (`lowest`,
    // negative) than it would, in recorded ms at the bar's speed; none until this is set.
    void setTrimRange(qint64 lowest, qint64 highest);
    // How much later than its display would the cell is to show its pictures, in recorded ms;
    // 0 after a play or a seek elsewhere.
    qint64 trim() const { return m_trim; }
    // The player was sent elsewhere (a seek, a play, a new interval): its reports settle first.
    void settle(qint64 now);
    // The player was told to play with the bar standing at `bar`: the time its first picture
    // takes to show is that of a restart of its pictures.
    void started(qint64 bar, qint64 now);
    qint64 lead() const { return m_lead; }

private:
    // The last few values of a series, the oldest dropped first.
    class Recent
    {
    public:
        void add(qint64 value);
        void clear() { m_count = m_next = 0; }
        // Of the values held; at least one has been added since the last clear.
        qint64 median() const;
        qint64 midRange() const;

    private:
        static constexpr int Size = 5;
        std::array<qint64, Size> m_values{};
        int m_count = 0;
        int m_next = 0;
    };

    // Follows the drift without the trim, in steps.
    void trimTo(qint64 untrimmed, qint64 now, bool landed);
    // A restart of the pictures needed that lead to show on the bar.
    void noteNeededLead(qint64 needed);

    // The previous report: a seek shows as a jump from it that the bar did not make.
    bool m_hasLast = false;
    qint64 m_lastShown = 0;
    qint64 m_lastBar = 0;
    // A correction was sent and has not shown yet.
    bool m_pending = false;
    qint64 m_sentAt = 0;
    // The longest a correction, or the start of a play, took to show.
    qint64 m_slowestMs = 0;
    // A play was sent and the player has not reported yet.
    bool m_starting = false;
    // The next judgement is the first since the play.
    bool m_justStarted = false;
    qint64 m_startedAt = 0;
    qint64 m_barAtStart = 0;
    qint64 m_quietUntil = 0;
    qint64 m_lead = 0;
    // The next judgement follows a correction: what is left of the drift tells the lead.
    bool m_judgeLead = false;
    int m_misses = 0;
    qint64 m_trimLowest = 0;
    qint64 m_trimHighest = 0;
    qint64 m_trim = 0;
    qint64 m_trimQuietUntil = 0;
    // The last distances of the reports from the bar since the last jump, without the trim:
    // their median is what the trim and the judgement follow, so that one report held up on a
    // busy client neither moves the pictures nor sends a seek.
    Recent m_recent;
    // The leads the last restarts needed, and those of the seek in flight.
    Recent m_needed;
    qint64 m_sentLead = 0;
    qint64 m_sentAim = 0;
};
