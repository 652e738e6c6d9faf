#pragma once

#include <cstdint>

// Consumers find the concrete picture type with dynamic_cast. The presentation time and the
// memory a picture holds are the same for every kind, so the queue and the displays read them
// here.
class DecodedVideoFrame
{
public:
    explicit DecodedVideoFrame(int64_t timestamp = 0, uint64_t bytes = 0)
        : pictureTimestamp(timestamp), pictureBytes(bytes)
    {}
    virtual ~DecodedVideoFrame() = default;
    int64_t timestamp() const { return pictureTimestamp; }
    uint64_t bytes() const { return pictureBytes; }

private:
    int64_t pictureTimestamp;
    uint64_t pictureBytes;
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
