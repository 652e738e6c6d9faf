#pragma once

// Test stand-in until the object model provides it.
#include "omscreens.h"

class V1Screens : public OmScreens
{
public:
    using OmScreens::OmScreens;
};
