/*
 * Base classes for decoded pictures and audio blocks, whose virtual destructors let a concrete
 * frame be released through a base pointer.
 */
#pragma once

#include <cstdint>

// Consumers find the concrete picture type with dynamic_cast.
class DecodedVideoFrame
{
public:
    virtual ~DecodedVideoFrame() = default;
};

class DecodedAudioFrame
{
public:
    explicit DecodedAudioFrame(int64_t timestamp) : timestamp(timestamp) {}
    virtual ~DecodedAudioFrame() = default;
    virtual int32_t Size() const = 0;
    virtual const uint8_t *Data() const = 0;
    virtual int64_t Timestamp() const { return timestamp; }

private:
    int64_t timestamp;
};
