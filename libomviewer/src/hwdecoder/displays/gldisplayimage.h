#pragma once

#include "displayimage.h"
#include "imagegl.h"

#include <memory>

// A ring slot of the OpenGL display; deleting it releases its OpenGL objects.
class GLDisplayImage : public DisplayImage
{
public:
    explicit GLDisplayImage(std::unique_ptr<ImageGL> image) : image(std::move(image)) {}

    std::unique_ptr<ImageGL> image;
};
