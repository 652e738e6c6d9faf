#pragma once

#include <cstdint>

// One slot of a display's ring of images.
class DisplayImage
{
public:
    virtual ~DisplayImage() = default;

    int64_t timestamp = 0; // of the frame the image shows
};
