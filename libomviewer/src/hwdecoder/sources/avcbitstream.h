#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// H.264 in MP4/RTSP form (length-prefixed units, parameter sets in an AVC decoder
// configuration record) rewritten to the Annex-B form with 4-byte start codes that the
// decoders take. Every length is checked against the buffer; a malformed unit ends the walk.
class AvcBitstream
{
public:
    static bool startsWithStartCode(const uint8_t *data, size_t size);

    // The record's SPS and PPS units, each behind a start code. lengthSize receives the
    // size of the length fields of the stream's units (1, 2 or 4). False when the record is
    // malformed; annexB then holds the units read before the fault.
    static bool parameterSets(const uint8_t *record, size_t size, std::vector<uint8_t> &annexB,
                              int &lengthSize);

    // Each length-prefixed unit behind a start code. False at a malformed unit; annexB then
    // holds the units before it.
    static bool toAnnexB(const uint8_t *data, size_t size, int lengthSize,
                         std::vector<uint8_t> &annexB);
};
