/*
 * Gives the software decoder's picture the lifetime of its frame object and hands out its first
 * plane as a pointer and a row length in bytes.
 */
#include "ffmpegdecodedframe.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

FfmpegDecodedFrame::FfmpegDecodedFrame(AVFrame *picture, int64_t timestamp, uint64_t planeBytes)
    : DecodedVideoFrame(timestamp, planeBytes), picture(picture)
{}

FfmpegDecodedFrame::~FfmpegDecodedFrame()
{
    if (picture) {
        // The pixels go first: av_frame_free releases only reference-counted buffers, not memory
        // from av_image_alloc, and afterwards the pointer to them would be gone.
        av_freep(&picture->data[0]);
        av_frame_free(&picture);
    }
}

int FfmpegDecodedFrame::width() const
{
    return picture ? picture->width : 0;
}

int FfmpegDecodedFrame::height() const
{
    return picture ? picture->height : 0;
}

bool FfmpegDecodedFrame::lockPlane(uint8_t *&data, int &rowLength) const
{
    // A zero or negative linesize counts as no picture, so a caller that gets true can step
    // forward through the rows.
    if (picture && picture->data[0] && picture->linesize[0] > 0) {
        data = picture->data[0];
        rowLength = picture->linesize[0];
        return true;
    }
    // On failure both outputs are cleared, so no value from an earlier call survives in them.
    data = nullptr;
    rowLength = 0;
    return false;
}
