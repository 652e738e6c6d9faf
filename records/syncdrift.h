#pragma once

#include <QtGlobal>

#include <array>

// Keeps the pictures of one cell of a synchronized mosaic on the mosaic's clock, its shared bar.
// Each picture is shown when the bar reaches the picture's own time: the cell's display holds a
// picture that comes early for as long as the bar needs to reach it, up to what its queue holds.
// How far a cell stands from the bar is read on the pictures it paints (a picture's time against
// the bar's at its paint), so that a picture held onto the bar reads as on it. A cell further
// off than its display can take up (behind, or further ahead than it holds) for a while is sent
// to the bar's time, ahead by what its last restarts took to show and a margin that its display
// then holds: rarely, never while a seek of it is on its way.
class SyncDrift
{
public:
    // A cell further than this from the bar on the pictures it paints is off it (a seek brings
    // it well within the half second that the cells are to keep to)...
    static constexpr qint64 ToleranceMs = 300;
    // ...once it has stayed so this long: a GUI thread held up for a moment sends no seek.
    static constexpr qint64 SustainMs = 2000;
    // At most one seek of a cell in this long; a seek that has not shown by then is given up.
    static constexpr qint64 SeekIntervalMs = 10000;
    // The longest a cell's display holds its pictures back, in the client's ms: what a server
    // busy starting every player of a mosaic at once takes between the first of their first
    // pictures and the last (its decoder keeps them within a bound in bytes).
    static constexpr qint64 HoldMs = 3000;
    // A seek aims this far past what a restart of the pictures takes to show: landing early,
    // it is held onto the bar; landing late, it could only be brought back by another seek.
    static constexpr qint64 AimAheadMs = 500;
    // A player this far ahead of the bar, or further, landed past a span its camera recorded
    // nothing in: no seek could bring it nearer, and it is left until the bar reaches it.
    static constexpr qint64 GapMs = SeekIntervalMs;
    // What a restart is taken to take before one has been seen.
    static constexpr qint64 FirstRestartMs = 500;

    // The player reported `reported` (recorded ms since the epoch) while the bar stands at `bar`,
    // at `now` on the client's monotonic clock, played in `direction` (1 forward, -1 backward) at
    // `speed` recorded ms per ms; the last picture the cell painted was painted `paintedLagMs`
    // client ms after it came (-1: none to judge by). Answers the recorded time to send the
    // player to, or -1 to leave it.
    qint64 correction(qint64 reported, qint64 bar, int direction, double speed, qint64 now, qint64 paintedLagMs);
    // How long after it came the cell is to show each picture, in the client's ms, so that it
    // shows when the bar reaches it; -1: as its display would (nothing reported yet).
    qint64 hold() const { return m_hold; }
    // Where the camera's recordings go on past the bar's time, in recorded ms, when its player
    // landed past a span of nothing recorded; -1 otherwise.
    qint64 recordedFrom() const { return m_recordedFrom; }
    // The player was sent elsewhere (a seek, a play, a new interval): what it reported before
    // tells nothing of where it stands now.
    void settle();
    // The player was told to play at `now`: what its first picture takes to come is the first
    // measure of what a seek takes, up to the hold.
    void started(qint64 now);
    // What a restart of the player's pictures takes for the first one to come, in the client's
    // ms: the middle of what the last ones took.
    qint64 restartMs() const { return m_restartMs; }

private:
    // The last few values of a series, the oldest dropped first.
    class Recent
    {
    public:
        void add(qint64 value);
        void clear() { m_count = m_next = 0; }
        bool isEmpty() const { return m_count == 0; }
        // Of the values held; at least one has been added since the last clear.
        qint64 median() const;
        qint64 midRange() const;

    private:
        static constexpr int Size = 5;
        std::array<qint64, Size> m_values{};
        int m_count = 0;
        int m_next = 0;
    };

    void noteRestart(qint64 took);

    // How far the last report stood ahead of the bar: a seek shows as a jump of it.
    bool m_hasLast = false;
    qint64 m_lastAhead = 0;
    // How far the reports since the last jump stood ahead of the bar as they came: their median,
    // so that one report held up on a busy client neither moves the pictures nor sends a seek.
    Recent m_ahead;
    qint64 m_hold = -1;
    qint64 m_recordedFrom = -1;
    // A play or a seek was sent at m_sentAt and its first picture has not come yet.
    bool m_playSent = false;
    bool m_seekSent = false;
    qint64 m_sentAt = 0;
    // No seek before then.
    qint64 m_nextSeekAt = 0;
    // Since when the painted pictures have stood off the bar; -1 while they are on it.
    qint64 m_offSince = -1;
    // What the last seeks took to show, and the lead taken from them (or from the play).
    Recent m_restarts;
    qint64 m_restartMs = FirstRestartMs;
};
