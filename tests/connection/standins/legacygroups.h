#pragma once

// Test stand-in until the object model provides it.
#include "omgroups.h"

class LegacyGroups : public OmGroups
{
public:
    using OmGroups::OmGroups;
};
