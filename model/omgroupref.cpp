#include "omgroupref.h"

#include "jsonstream.h"
#include "legacyref.h"

#include <QDataStream>
#include <QIODevice>
#include <QJsonObject>

const char *const OmGroupRef::mimeType = "application/vnd.ormelian.groupref";

OmGroupRef::OmGroupRef(const QUuid &rootId, int nodeId, int groupId)
    : m_rootId(rootId), m_nodeId(nodeId), m_groupId(groupId)
{
}

bool OmGroupRef::operator==(const OmGroupRef &other) const
{
    return m_rootId == other.m_rootId && m_nodeId == other.m_nodeId && m_groupId == other.m_groupId;
}

bool OmGroupRef::isNull() const
{
    return m_rootId.isNull() && m_groupId <= 0;
}

QJsonValue OmGroupRef::toJson() const
{
    return QJsonObject{{"rootId", m_rootId.toString()}, {"nodeId", m_nodeId}, {"groupId", m_groupId}};
}

void OmGroupRef::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    m_rootId = QUuid::fromString(object.value("rootId").toString());
    m_nodeId = object.value("nodeId").toInt();
    m_groupId = object.value("groupId").toInt();
}

QByteArray OmGroupRef::toByteArray() const
{
    if (isNull())
        return {};
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(13);
    stream << *this;
    return bytes;
}

OmGroupRef OmGroupRef::fromByteArray(const QByteArray &bytes)
{
    OmGroupRef ref;
    QDataStream stream(bytes);
    stream.setVersion(13);
    stream >> ref;
    return ref;
}

QDataStream &operator<<(QDataStream &stream, const OmGroupRef &ref)
{
    JsonStream::write(stream, ref.toJson());
    return stream;
}

QDataStream &operator>>(QDataStream &stream, OmGroupRef &ref)
{
    if (!JsonStream::readingLegacy()) {
        ref.fromJson(JsonStream::read(stream));
        return stream;
    }
    if (!LegacyRef::readMarker(stream))
        return stream;
    QUuid rootId;
    qint32 groupId = 0;
    stream >> rootId >> groupId;
    if (stream.status() == QDataStream::Ok) {
        ref.m_rootId = rootId;
        ref.m_groupId = groupId;
    }
    return stream;
}
