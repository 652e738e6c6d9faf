#pragma once

#include "decodedframe.h"

#include <cstdint>

struct AVFrame;

// A BGRA picture of the software decoder. The width field is the row length in pixels, which
// may exceed the stream's width because rows are aligned to 32 bytes.
class FfmpegDecodedFrame : public DecodedVideoFrame
{
public:
    // Takes ownership of picture, whose first plane (planeBytes long) was allocated with
    // av_image_alloc.
    FfmpegDecodedFrame(AVFrame *picture, int64_t timestamp, uint64_t planeBytes);
    ~FfmpegDecodedFrame() override;

    FfmpegDecodedFrame(const FfmpegDecodedFrame &) = delete;
    FfmpegDecodedFrame &operator=(const FfmpegDecodedFrame &) = delete;

    int width() const;
    int height() const;
    int displayWidth() const { return width(); }
    int displayHeight() const { return height(); }

    bool lockPlane(uint8_t *&data, int &rowLength) const;
    bool unlockPlane() const { return true; }

private:
    AVFrame *picture;
};
