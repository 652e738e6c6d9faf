/*
 * Decodes Base64 text into a caller's buffer and never writes past its capacity. Each character
 * becomes a 6-bit value, four values are packed into 24 bits, and these come out as three bytes. A
 * shorter last group is finished after the loop.
 */
#include "base64.h"

#include <cstring>

namespace {

int sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

size_t base64Decode(const char *text, size_t length, uint8_t *output, size_t capacity)
{
    if (capacity > 0)
        memset(output, 0, capacity);
    size_t written = 0;
    uint32_t group = 0;
    int collected = 0;
    for (size_t i = 0; i < length && written < capacity; ++i) {
        const int value = sextet(text[i]);
        if (value < 0)
            break;
        group = (group << 6) | uint32_t(value);
        if (++collected == 4) {
            const uint8_t bytes[3] = {uint8_t(group >> 16), uint8_t(group >> 8), uint8_t(group)};
            for (int b = 0; b < 3 && written < capacity; ++b)
                output[written++] = bytes[b];
            group = 0;
            collected = 0;
        }
    }
    // A final group of two or three characters gives one or two bytes.
    if (collected >= 2) {
        // Moves a short group to where a full one would sit: "QUI" gives three values, 18 bits,
        // and the shift by 6 puts 'A' and 'B' in the top two bytes. A single left-over character
        // holds only 6 bits and gives nothing.
        group <<= 6 * (4 - collected);
        const uint8_t bytes[2] = {uint8_t(group >> 16), uint8_t(group >> 8)};
        for (int b = 0; b < collected - 1 && written < capacity; ++b)
            output[written++] = bytes[b];
    }
    return written;
}
