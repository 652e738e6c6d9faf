#pragma once

#include <cstddef>
#include <cstdint>

// Bounded Base64 decoding (standard alphabet): the output is zero-filled first; decoding stops
// at the first '=', at the first character outside the alphabet, or when the output is full.
// Returns the number of bytes written.
size_t base64Decode(const char *text, size_t length, uint8_t *output, size_t capacity);
