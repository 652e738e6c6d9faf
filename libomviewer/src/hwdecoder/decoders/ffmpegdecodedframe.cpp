#include "ffmpegdecodedframe.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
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
    av_frame_free(&picture);
}

int FfmpegDecodedFrame::width() const
{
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

bool FfmpegDecodedFrame::lockPlane(uint8_t *&data, int &rowLength) const
{
    if (picture && picture->data[0] && picture->linesize[0] > 0) {
        data = picture->data[0];
        rowLength = picture->linesize[0];
        return true;
    }
    data = nullptr;
    rowLength = 0;
    return false;
}
