/*
 * Holds one process-wide time in an atomic and installs a function that returns it as the wall
 * clock, until the destructor passes null.
 */
#include "testclock.h"

#include "wallclock.h"

#include <atomic>

namespace {
std::atomic<int64_t> currentMicros{0};
}

TestClock::TestClock(int64_t startMicros)
{
    currentMicros = startMicros;
    setWallClock(&TestClock::now);
}

TestClock::~TestClock()
{
    setWallClock(nullptr);
}

void TestClock::set(int64_t micros)
{
    currentMicros = micros;
}

void TestClock::advance(int64_t micros)
{
    currentMicros += micros;
}

int64_t TestClock::now()
{
    return currentMicros;
}
