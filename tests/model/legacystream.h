#pragma once

#include "profiles/legacyflags.h"

// Raises the old-profile import flags for the life of the object, as the importer does.
class LegacyImport
{
public:
    explicit LegacyImport(bool subServers = false)
    {
        isImportingLegacyProfile = true;
        isImportingLegacySubServers = subServers;
    }
    ~LegacyImport()
    {
        isImportingLegacyProfile = false;
        isImportingLegacySubServers = false;
    }
    LegacyImport(const LegacyImport &) = delete;
    LegacyImport &operator=(const LegacyImport &) = delete;
};
