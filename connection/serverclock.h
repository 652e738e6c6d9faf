#pragma once

#include <QtGlobal>

// What the readings of a server's clock tell of its offset (local clock minus server clock, in
// ms). A server tells its time in whole seconds, read while its answer was on its way: one
// reading bounds the offset by the second it names and the time between the request and the
// answer, and the readings of one server narrow the bounds while they agree (a reading outside
// them means the server's clock was set: the bounds start again from it). Taken as is, a whole
// second against the local milliseconds is off by the fraction of the second the local clock
// stood at, up to 999 ms for a server on the same machine.
class ServerClock
{
public:
    // A reading of serverMs (a whole second) between sentMs and receivedMs of the local clock;
    // gives the offset the readings so far tell: none when they allow none, as for a server that
    // takes its time from the same source as this machine, else the middle of their bounds.
    qint64 read(qint64 sentMs, qint64 receivedMs, qint64 serverMs);

    qint64 low() const { return m_low; }
    qint64 high() const { return m_high; }

    static constexpr qint64 ResolutionMs = 1000;

private:
    bool m_read = false;
    qint64 m_low = 0;
    qint64 m_high = 0;
};
