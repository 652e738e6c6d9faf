/*
 * Steps through a JPEG's header segments by their length fields until it meets a frame header,
 * where the size is stored, or else the scan data or a byte that cannot be a marker.
 */
#include "jpegimagesize.h"

void jpegImageSize(const uint8_t *data, int length, uint32_t &width, uint32_t &height)
{
    if (!data || length < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return;
    // 64-bit so that a bogus segment length cannot wrap the walk back into the buffer.
    int64_t remaining = length - 2;
    int64_t position = 2;
    while (remaining > 3) {
        if (data[position] != 0xFF)
            return;
        const uint8_t marker = data[position + 1];
        if (marker < 0xC0 || marker > 0xFE || marker == 0xDA)
            return;
        // C4 (Huffman tables), C8 (reserved) and CC (arithmetic coding) lie among the frame
        // markers but hold no size.
        const bool startOfFrame = marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame && remaining > 8) {
            height = data[position + 5] * 256u + data[position + 6];
            width = data[position + 7] * 256u + data[position + 8];
            return;
        }
        // The length field counts itself but not the two marker bytes: 00 10 gives 16 + 2 = 18.
        const int64_t step = (data[position + 2] * 256 + data[position + 3]) + 2;
        remaining -= step;
        position += step;
    }
}
