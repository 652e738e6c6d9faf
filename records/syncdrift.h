#pragma once

#include <QtGlobal>

// Keeps the player of one cell of a mosaic played in sync within half a second of the mosaic's
// bar. The bar's cursor runs on the client's clock while each server player shows its pictures
// at its own pace (a busy server, a seek that takes a moment to show its first picture), so a
// cell drifts: once it strays further than the tolerance it is sent to the bar's time, ahead by
// what a restart of its pictures takes to show (first how far the bar went before the pictures
// of a play started, then what each correction left), so that it lands where the bar then stands.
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

    // The player reported `reported` (recorded ms since the epoch) while the bar stands at `bar`,
    // at `now` on the client's monotonic clock, playing in `direction` (1 forward, -1 backward);
    // the cell's pictures show `pictureLag` recorded ms behind its reports (the viewer shows a
    // picture a moment after it came, with its report): the recorded time to send the player
    // to, or -1 to leave it. What the cell shows is kept on the bar, so that a seek also leads by
    // the lag.
    qint64 correction(qint64 reported, qint64 bar, int direction, qint64 now, qint64 pictureLag = 0);
    // The player was sent elsewhere (a seek, a play, a new interval): its reports settle first.
    void settle(qint64 now);
    // The player was told to play with the bar standing at `bar`: the time its first picture
    // takes to show is that of a restart of its pictures.
    void started(qint64 bar, qint64 now);
    qint64 lead() const { return m_lead; }

private:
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
};
