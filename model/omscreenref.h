/*
 * Gives the shared id reference a screen's JSON key, drag type and null rule.
 */
#pragma once

#include "model/omidref.h"

#include <QMetaType>

class QDataStream;

// Names one monitor-wall screen of a server cluster.
class OmScreenRef : public OmIdRef<OmScreenRef>
{
public:
    static const char *const mimeType;
    static constexpr const char *idKey = "screenId";

    OmScreenRef() = default;
    OmScreenRef(const QUuid &rootId, int nodeId, int screenId) : OmIdRef(rootId, nodeId, screenId) {}

    // Looks at the id alone: screen 3 with an empty root id is not null.
    bool isNull() const { return m_id <= 0; }
    int screenId() const { return m_id; }

    // A free function has no access to non-public members unless it is a friend.
    friend QDataStream &operator>>(QDataStream &stream, OmScreenRef &ref);
};

QDataStream &operator<<(QDataStream &stream, const OmScreenRef &ref);
QDataStream &operator>>(QDataStream &stream, OmScreenRef &ref);

Q_DECLARE_METATYPE(OmScreenRef)
