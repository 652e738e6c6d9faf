#pragma once

// Test stand-in until the object model provides it.
#include "omcameras.h"

class V1Cameras : public OmCameras
{
public:
    using OmCameras::OmCameras;
};
