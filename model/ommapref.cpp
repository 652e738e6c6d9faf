#include "ommapref.h"

#include "jsonstream.h"
#include "legacyref.h"

#include <QDataStream>
#include <QIODevice>
#include <QJsonObject>

const char *const OmMapRef::mimeType = "application/vnd.ormelian.mapref";

OmMapRef::OmMapRef(const QUuid &rootId, int nodeId, const QString &mapId, const QString &mapName)
    : m_rootId(rootId), m_nodeId(nodeId), m_mapId(mapId), m_mapName(mapName)
{
}

bool OmMapRef::operator==(const OmMapRef &other) const
{
    return m_rootId == other.m_rootId && m_nodeId == other.m_nodeId && m_mapId == other.m_mapId
        && m_mapName == other.m_mapName;
}

bool OmMapRef::isNull() const
{
    return m_rootId.isNull() || m_nodeId < 0 || m_mapId.isEmpty();
}

QJsonValue OmMapRef::toJson() const
{
    return QJsonObject{{"rootId", m_rootId.toString()},
                       {"nodeId", m_nodeId},
                       {"mapId", m_mapId},
                       {"mapName", m_mapName}};
}

void OmMapRef::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    m_rootId = QUuid::fromString(object.value("rootId").toString());
    m_nodeId = object.value("nodeId").toInt();
    m_mapId = object.value("mapId").toString();
    m_mapName = object.value("mapName").toString();
}

QByteArray OmMapRef::toByteArray() const
{
    if (!isValid())
        return {};
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(13);
    stream << *this;
    return bytes;
}

OmMapRef OmMapRef::fromByteArray(const QByteArray &bytes)
{
    OmMapRef ref;
    QDataStream stream(bytes);
    stream.setVersion(13);
    stream >> ref;
    return ref;
}

QDataStream &operator<<(QDataStream &stream, const OmMapRef &ref)
{
    JsonStream::write(stream, ref.toJson());
    return stream;
}

QDataStream &operator>>(QDataStream &stream, OmMapRef &ref)
{
    if (!JsonStream::readingLegacy()) {
        ref.fromJson(JsonStream::read(stream));
        return stream;
    }
    if (!LegacyRef::readMarker(stream))
        return stream;
    QUuid rootId;
    qint32 nodeId = 0;
    QString mapId;
    QString mapName;
    stream >> rootId >> nodeId >> mapId >> mapName;
    if (stream.status() == QDataStream::Ok)
        ref = OmMapRef(rootId, nodeId, mapId, mapName);
    return stream;
}
