/*
 * Adds to OmIdRef what is particular to groups: the JSON key, the null rule and the groupId
 * accessor.
 */
#pragma once

#include "model/omidref.h"

#include <QMetaType>

class QDataStream;

// Names one camera group (mosaic) of a server cluster.
class OmGroupRef : public OmIdRef<OmGroupRef>
{
public:
    static const char *const mimeType;
    static constexpr const char *idKey = "groupId";

    OmGroupRef() = default;
    OmGroupRef(const QUuid &rootId, int nodeId, int groupId) : OmIdRef(rootId, nodeId, groupId) {}

    // The node number is ignored, so a reference with only a node set is null.
    bool isNull() const { return m_rootId.isNull() && m_id <= 0; }
    int groupId() const { return m_id; }

    friend QDataStream &operator>>(QDataStream &stream, OmGroupRef &ref);
};

QDataStream &operator<<(QDataStream &stream, const OmGroupRef &ref);
QDataStream &operator>>(QDataStream &stream, OmGroupRef &ref);

Q_DECLARE_METATYPE(OmGroupRef)
