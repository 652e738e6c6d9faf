#pragma once

#include "videodisplay.h"

#include <QMatrix4x4>

class FfmpegDecodedFrame;
class ImageGL;
class QOpenGLExtraFunctions;

// Display for viewers that draw with OpenGL and software-decoded frames: each ring image is
// a texture (or, for a scaled planar YUV picture, three) drawn with contrast, brightness, aspect
// and zoom.
// Every operation needs the widget's context current.
class GLVideoDisplay : public VideoDisplay
{
public:
    static constexpr int32_t MaxContrastSteps = 64;
    static constexpr int32_t MaxBrightnessSteps = 16;

    GLVideoDisplay(DecodedVideoQueue *frameQueue, QOpenGLExtraFunctions *functions);

    void Start() override;
    void SetWindowSize(uint32_t width, uint32_t height) override;
    void StepContrast(int steps) override;
    void StepBrightness(int steps) override;
    void Paint(const RenderRequest &request) override;
    bool Render() override;
    std::string StatusText() const override;
    void InitImages() override;
    bool TakesPlanarPictures() const override { return true; }

    // The matrix that fits, turns and zooms the picture into the window.
    QMatrix4x4 PictureMatrix() const;

protected:
    bool IsOwnImage(const DisplayImage *image) const override;
    // Creates a new ring image for the current sizes and fills it mid-grey; false drops it.
    virtual bool PrepareImage(ImageGL &image);
    // Gives the image the sizes and kind of textures the frame's picture needs, made anew only
    // when they differ.
    void MatchPicture(ImageGL &image, const FfmpegDecodedFrame &frame) const;
    // The status prefix; the CUDA display puts its own before it.
    virtual std::string StatusPrefix() const;

    QOpenGLExtraFunctions *const m_glFunctions;
};
