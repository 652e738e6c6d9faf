#pragma once

#include "decodedframe.h"
#include "displayimage.h"

#include <memory>

// A ring slot of the Qt display: the decoded software frame itself.
class QtDisplayImage : public DisplayImage
{
public:
    std::unique_ptr<DecodedVideoFrame> frame;
};
