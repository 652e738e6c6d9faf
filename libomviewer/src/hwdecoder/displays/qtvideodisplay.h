#pragma once

#include "videodisplay.h"

// Display for viewers that do not draw with OpenGL: keeps the decoded frames in its ring and
// paints the current one with the widget's QPainter into the image rectangle.
class QtVideoDisplay : public VideoDisplay
{
public:
    explicit QtVideoDisplay(DecodedVideoQueue *frameQueue);

    void Paint(const RenderRequest &request) override;
    bool Render() override;
    std::string StatusText() const override;
    void InitImages() override;

protected:
    bool IsOwnImage(const DisplayImage *image) const override;
};
