#pragma once

#include <cstdint>

// What decides when a source whose stream failed or ended tries again: handed down by the
// application, which knows its server (whether its session stands) and keeps one policy of waits
// for every attempt it makes. Asked on the source's thread; an implementation is thread-safe.
class RetryGate
{
public:
    virtual ~RetryGate() = default;
    // The pause before the next attempt, after `failures` attempts in a row that brought no
    // picture (1 after a stream that played).
    virtual int64_t pauseMicros(int failures) const = 0;
    // While true the source makes no attempt of its own; once false again it tries at once.
    virtual bool isHeld() const = 0;
};
