#pragma once

// Test stand-in until the object model provides it.
#include "omgroups.h"

class V1Groups : public OmGroups
{
public:
    using OmGroups::OmGroups;
};
