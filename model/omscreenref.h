#pragma once

#include <QJsonValue>
#include <QMetaType>
#include <QUuid>

class QDataStream;

// Names one monitor-wall screen of a server cluster.
class OmScreenRef
{
public:
    static const char *const mimeType;

    OmScreenRef() = default;
    OmScreenRef(const QUuid &rootId, int nodeId, int screenId);

    bool operator==(const OmScreenRef &other) const;
    bool operator!=(const OmScreenRef &other) const { return !(*this == other); }

    bool isNull() const;

    QUuid rootId() const { return m_rootId; }
    int nodeId() const { return m_nodeId; }
    int screenId() const { return m_screenId; }

    QJsonValue toJson() const;
    void fromJson(const QJsonValue &value);

    QByteArray toByteArray() const;
    static OmScreenRef fromByteArray(const QByteArray &bytes);

    // The old binary form carries no node number.
    friend QDataStream &operator>>(QDataStream &stream, OmScreenRef &ref);

private:
    QUuid m_rootId;
    qint32 m_nodeId = 0;
    qint32 m_screenId = -1;
};

QDataStream &operator<<(QDataStream &stream, const OmScreenRef &ref);
QDataStream &operator>>(QDataStream &stream, OmScreenRef &ref);

Q_DECLARE_METATYPE(OmScreenRef)
