#pragma once

// Test stand-in until the object model provides it.
#include "omgroups.h"

class V1Commands : public OmCommands
{
public:
    using OmCommands::OmCommands;
};
