#pragma once

#include <QUuid>

class OmConnection;

// What the objects of a list read on a worker thread take from their connection, read on the
// window's thread before the reading starts.
struct ListSource
{
    // Kept in each object as an address only.
    OmConnection *connection = nullptr;
    QUuid rootId;
    // A node connection answers for its own node, whatever an element names.
    bool isNode = false;
    int nodeId = 0;

    static ListSource of(OmConnection *connection);
};
