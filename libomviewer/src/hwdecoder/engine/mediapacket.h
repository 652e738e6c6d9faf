#pragma once

#include <cstdint>
#include <cstdlib>

// The packet fields hold plain integers; these scopes name their values (PacketType::Data, ...).
struct PacketType
{
    enum : int32_t {
        Format = 1,      // the stream's format changed; no payload
        Data = 2,        // one coded frame (or, for video, parameter sets)
        Flush = 3,       // drop decoded pictures not yet shown (video only)
        EndOfStream = 4, // the stream ended (video only)
    };
};

struct PacketFlag
{
    enum : uint32_t {
        HasTimestamp = 0x01,
        FlushDrain = 0x02,
        Predicted = 0x04,     // may be dropped under congestion
        ParameterSets = 0x08, // Annex-B parameter sets, kept by decoders as configuration
        Intra = 0x10,
        FlushRepeat = 0x20,
    };
};

struct VideoCodec
{
    enum : int32_t { None = 0, MPEG1 = 1, MPEG2 = 2, MPEG4 = 3, VC1 = 4, H264 = 5, H265 = 6, JPEG = 7 };
};

struct VideoChroma
{
    enum : int32_t { Monochrome = 1, YUV420 = 2, YUV422 = 3, YUV444 = 4 };
};

// All zero means that no format has been received yet.
struct VideoFormat
{
    int32_t codec = 0;
    int32_t chroma = 0;
    int32_t frameRateNum = 0;
    int32_t frameRateDen = 0;
    int32_t codedWidth = 0;
    int32_t codedHeight = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;  // exclusive
    int32_t bottom = 0; // exclusive
};

struct AudioFormat
{
    int32_t codec = 0;
    int32_t bitRate = 0;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t sampleFormat = 0; // AVSampleFormat numbering
};

// Payloads are malloc'ed by the producer and freed here.
struct VideoPacket
{
    VideoPacket() = default;
    VideoPacket(const VideoPacket &) = delete;
    VideoPacket &operator=(const VideoPacket &) = delete;
    virtual ~VideoPacket() { free(data); }

    int32_t type = PacketType::Data;
    uint64_t size = 0;
    uint8_t *data = nullptr;
    int64_t timestamp = 0; // microseconds since the epoch, valid with HasTimestamp
    VideoFormat format;
    uint32_t flags = 0;
};

struct AudioPacket
{
    AudioPacket() = default;
    AudioPacket(const AudioPacket &) = delete;
    AudioPacket &operator=(const AudioPacket &) = delete;
    ~AudioPacket() { free(data); }

    int32_t type = PacketType::Data;
    uint64_t size = 0;
    uint8_t *data = nullptr;
    int64_t timestamp = 0; // microseconds
    AudioFormat format;
};
