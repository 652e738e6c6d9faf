#pragma once

#include <cstdint>

// A wall clock the test steps by hand; installed for the life of the object.
class TestClock
{
public:
    explicit TestClock(int64_t startMicros = 1700000000000000);
    ~TestClock();
    TestClock(const TestClock &) = delete;
    TestClock &operator=(const TestClock &) = delete;

    static void set(int64_t micros);
    static void advance(int64_t micros);
    static int64_t now();
};
