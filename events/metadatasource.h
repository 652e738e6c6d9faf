#pragma once

#include "profiles/servers/omserver.h"

#include <QString>

class OmConnection;

// What the event lists and the device-event interface need of the cell that shows a source's
// metadata events: the node connection of the source, its identifier in the event paths, the
// server record whose address the detail pages use, and how its events are identified.
class MetadataSource
{
public:
    virtual ~MetadataSource() = default;

    virtual OmConnection *connection() const = 0;
    virtual QString sourceId() const = 0;
    virtual OmServer server() const = 0;
    // True when the source's events are identified by an event id rather than by their time
    // and type.
    virtual bool usesEventIds() const { return true; }
};
