/*
 * Identifies a map by root id, node id and map id and carries the name along. It holds no
 * connection, so it can be stored or dragged and resolved later by a collection of maps.
 */
#pragma once

#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QUuid>

class QDataStream;

// Names one map of a server cluster by its UUID text, with the map's name.
class OmMapRef
{
public:
    static const char *const mimeType;

    OmMapRef() = default;
    OmMapRef(const QUuid &rootId, int nodeId, const QString &mapId, const QString &mapName);

    bool operator==(const OmMapRef &other) const;
    bool operator!=(const OmMapRef &other) const { return !(*this == other); }

    bool isNull() const;
    bool isValid() const { return !isNull(); }

    QUuid rootId() const { return m_rootId; }
    int nodeId() const { return m_nodeId; }
    QString mapId() const { return m_mapId; }
    QString mapName() const { return m_mapName; }

    QJsonValue toJson() const;
    void fromJson(const QJsonValue &value);

    QByteArray toByteArray() const;
    static OmMapRef fromByteArray(const QByteArray &bytes);

private:
    QUuid m_rootId;
    // Negative so that a default reference is null.
    qint32 m_nodeId = -1;
    // Kept and compared as text: the same UUID written in another letter case names a different
    // map.
    QString m_mapId;
    QString m_mapName;
};

QDataStream &operator<<(QDataStream &stream, const OmMapRef &ref);
QDataStream &operator>>(QDataStream &stream, OmMapRef &ref);

Q_DECLARE_METATYPE(OmMapRef)
