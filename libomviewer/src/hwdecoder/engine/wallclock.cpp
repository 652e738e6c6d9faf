/*
 * Reads the time through a replaceable function pointer, kept in an atomic so that one thread may
 * swap the clock while others read it.
 */
#include "wallclock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

int64_t systemWallClock()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::atomic<WallClockFunction> currentClock{&systemWallClock};

} // namespace

int64_t wallClockMicros()
{
    return currentClock.load()();
}

void setWallClock(WallClockFunction clock)
{
    // Null is turned into the system clock before it is stored, because wallClockMicros calls the
    // pointer unchecked.
    currentClock = clock ? clock : &systemWallClock;
}

// Waits real time: a clock set with setWallClock has no effect here.
void sleepMicros(int64_t micros)
{
    // sleep_for resumes after signals on its own.
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
}
