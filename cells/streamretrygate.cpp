/*
 * Turns the stream back-off's milliseconds into microseconds, multiplied in 64 bits.
 */
#include "cells/streamretrygate.h"

#include "core/backoff.h"

int64_t StreamRetryGate::pauseMicros(int failures) const
{
    return int64_t(Backoff::delayMs(Backoff::Stream, failures)) * 1000;
}
