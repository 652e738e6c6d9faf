/*
 * Defines two process-wide switches, both off until an import raises them.
 */
#include "profiles/legacyflags.h"

bool isImportingLegacyProfile = false;
bool isImportingLegacySubServers = false;
