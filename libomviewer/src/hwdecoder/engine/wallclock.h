#pragma once

#include <cstdint>

// Wall-clock time in microseconds since the Unix epoch: the time base of packet timestamps,
// queue activity and stream statistics.
int64_t wallClockMicros();

// Replaces the clock (nullptr restores the system clock); lets tests step time.
using WallClockFunction = int64_t (*)();
void setWallClock(WallClockFunction clock);

// Sleeps the given time, resuming after interruptions.
void sleepMicros(int64_t micros);
