#pragma once

#include "profiles/entries/omregexp.h"

#include <QJsonObject>

// What a v1.2 server's login answer says it can do, under "capabilities".
class V12Capabilities
{
public:
    bool alarmsFiltering = false;
    bool exportsMultifiles = false;
    bool groupsManagement = false;
    OmRegExp defaultRegExp;
    int metadataVersion = 1;
    bool mapsStream = false;

    // Reads the groups the object holds; a group it omits keeps its value.
    void update(const QJsonObject &capabilities);
};
