#pragma once

#include "decodedframe.h"

#include <cstdint>

struct AVFrame;

// A BGRA picture of the software decoder. The width field is the row length in pixels, which
// may exceed the stream's width because rows are aligned to 32 bytes.
//
// A picture may also come scaled down to the size it is shown at: its plane then holds
// planeWidth() x planeHeight() pixels (rows still aligned to 32 bytes), while width() and
// height() keep the sizes the full picture has, so that the viewer's geometry does not follow
// the size of the cell it is shown in.
class FfmpegDecodedFrame : public DecodedVideoFrame
{
public:
    // Takes ownership of picture. Its first plane (planeBytes long) is either held by the
    // frame's buffer reference (a pooled buffer, returned when the frame goes) or, without one,
    // was allocated with av_image_alloc.
    FfmpegDecodedFrame(AVFrame *picture, int64_t timestamp, uint64_t planeBytes);
    // A scaled picture of the full picture's sizes pictureWidth x pictureHeight.
    FfmpegDecodedFrame(AVFrame *picture, int64_t timestamp, uint64_t planeBytes, int pictureWidth,
                       int pictureHeight);
    ~FfmpegDecodedFrame() override;

    FfmpegDecodedFrame(const FfmpegDecodedFrame &) = delete;
    FfmpegDecodedFrame &operator=(const FfmpegDecodedFrame &) = delete;

    int width() const;
    int height() const;
    int displayWidth() const { return width(); }
    int displayHeight() const { return height(); }
    // The pixels the plane holds per row and its rows.
    int planeWidth() const;
    int planeHeight() const;
    bool isScaled() const { return m_pictureWidth > 0; }
    bool isPlanar() const;

    // The BGRA plane; false for a planar picture.
    bool lockPlane(uint8_t *&data, int &rowLength) const;
    // The Y, U and V planes and their row lengths in bytes; false unless the picture is planar.
    bool lockPlanes(const uint8_t *planes[3], int rowLengths[3]) const;
    bool unlockPlane() const { return true; }

private:
    AVFrame *picture;
    int m_pictureWidth = 0; // 0: the plane is the full picture
    int m_pictureHeight = 0;
};
