#pragma once

#include <QJsonValue>
#include <QMetaType>
#include <QUuid>

class QDataStream;

// Names one camera group (mosaic) of a server cluster.
class OmGroupRef
{
public:
    static const char *const mimeType;

    OmGroupRef() = default;
    OmGroupRef(const QUuid &rootId, int nodeId, int groupId);

    bool operator==(const OmGroupRef &other) const;
    bool operator!=(const OmGroupRef &other) const { return !(*this == other); }

    bool isNull() const;

    QUuid rootId() const { return m_rootId; }
    int nodeId() const { return m_nodeId; }
    int groupId() const { return m_groupId; }

    QJsonValue toJson() const;
    void fromJson(const QJsonValue &value);

    QByteArray toByteArray() const;
    static OmGroupRef fromByteArray(const QByteArray &bytes);

    // The old binary form carries no node number.
    friend QDataStream &operator>>(QDataStream &stream, OmGroupRef &ref);

private:
    QUuid m_rootId;
    qint32 m_nodeId = 0;
    qint32 m_groupId = -1;
};

QDataStream &operator<<(QDataStream &stream, const OmGroupRef &ref);
QDataStream &operator>>(QDataStream &stream, OmGroupRef &ref);

Q_DECLARE_METATYPE(OmGroupRef)
