#pragma once

#include <cstdint>

// Scans a JPEG's headers for the first start-of-frame segment; width and height are written
// only when one is found inside the data.
void jpegImageSize(const uint8_t *data, int length, uint32_t &width, uint32_t &height);
