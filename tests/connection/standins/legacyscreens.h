#pragma once

// Test stand-in until the object model provides it.
#include "omscreens.h"

class LegacyScreens : public OmScreens
{
public:
    using OmScreens::OmScreens;
};
