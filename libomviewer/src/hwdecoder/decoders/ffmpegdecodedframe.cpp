/*
 * Wraps a converted AVFrame as a displayable picture and gives access to its pixels. The pixel
 * format decides which lock call succeeds: lockPlanes() for YUV 4:2:0, lockPlane() for the rest.
 * The pointers handed out belong to the picture and are valid only while this object lives.
 */
#include "ffmpegdecodedframe.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/pixfmt.h>
}

FfmpegDecodedFrame::FfmpegDecodedFrame(AVFrame *picture, int64_t timestamp, uint64_t planeBytes)
    : DecodedVideoFrame(timestamp, planeBytes), picture(picture)
{}

FfmpegDecodedFrame::FfmpegDecodedFrame(AVFrame *picture, int64_t timestamp, uint64_t planeBytes,
                                       int pictureWidth, int pictureHeight)
    : DecodedVideoFrame(timestamp, planeBytes), picture(picture), m_pictureWidth(pictureWidth),
      m_pictureHeight(pictureHeight)
{}

FfmpegDecodedFrame::~FfmpegDecodedFrame()
{
    if (!picture)
        return;
    // A pooled plane goes back to its pool with the frame's reference.
    if (!picture->buf[0])
        av_freep(&picture->data[0]);
    // Also drops the reference in buf[0], which is what returns a pooled plane.
    av_frame_free(&picture);
}

int FfmpegDecodedFrame::width() const
{
    // A 1920x1080 picture scaled to 640x360 reports 1920 here and 640 from planeWidth().
    if (isScaled())
        return m_pictureWidth;
    return picture ? picture->width : 0;
}

int FfmpegDecodedFrame::height() const
{
    if (isScaled())
        return m_pictureHeight;
    return picture ? picture->height : 0;
}

int FfmpegDecodedFrame::planeWidth() const
{
    return picture ? picture->width : 0;
}

int FfmpegDecodedFrame::planeHeight() const
{
    return picture ? picture->height : 0;
}

bool FfmpegDecodedFrame::isPlanar() const
{
    return picture && picture->format == AV_PIX_FMT_YUV420P;
}

bool FfmpegDecodedFrame::lockPlane(uint8_t *&data, int &rowLength) const
{
    if (picture && !isPlanar() && picture->data[0] && picture->linesize[0] > 0) {
        data = picture->data[0];
        rowLength = picture->linesize[0];
        return true;
    }
    data = nullptr;
    rowLength = 0;
    return false;
}

bool FfmpegDecodedFrame::lockPlanes(const uint8_t *planes[3], int rowLengths[3]) const
{
    if (!isPlanar())
        return false;
    for (int i = 0; i < 3; ++i) {
        // On failure the entries of earlier planes may already be written, so callers must ignore
        // both arrays when the result is false.
        if (!picture->data[i] || picture->linesize[i] <= 0)
            return false;
        planes[i] = picture->data[i];
        rowLengths[i] = picture->linesize[i];
    }
    return true;
}
