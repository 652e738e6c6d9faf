#include "omdeviceref.h"

#include "jsonstream.h"
#include "legacyref.h"

#include <QDataStream>
#include <QIODevice>
#include <QJsonObject>

const char *const OmDeviceRef::mimeType = "application/vnd.ormelian.deviceref";

OmDeviceRef::OmDeviceRef(const QUuid &rootId, int nodeId, const QUuid &deviceId)
    : m_rootId(rootId), m_nodeId(nodeId), m_deviceId(deviceId)
{
}

bool OmDeviceRef::operator==(const OmDeviceRef &other) const
{
    return m_rootId == other.m_rootId && m_nodeId == other.m_nodeId && m_deviceId == other.m_deviceId;
}

bool OmDeviceRef::isNull() const
{
    return m_rootId.isNull() && m_nodeId < 0 && m_deviceId.isNull();
}

QJsonValue OmDeviceRef::toJson() const
{
    return QJsonObject{{"rootId", m_rootId.toString()}, {"nodeId", m_nodeId}, {"deviceId", m_deviceId.toString()}};
}

void OmDeviceRef::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    m_rootId = QUuid::fromString(object.value("rootId").toString());
    m_nodeId = object.value("nodeId").toInt();
    m_deviceId = QUuid::fromString(object.value("deviceId").toString());
}

QByteArray OmDeviceRef::toByteArray() const
{
    if (isNull())
        return {};
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(13);
    stream << *this;
    return bytes;
}

OmDeviceRef OmDeviceRef::fromByteArray(const QByteArray &bytes)
{
    OmDeviceRef ref;
    QDataStream stream(bytes);
    stream.setVersion(13);
    stream >> ref;
    return ref;
}

QDataStream &operator<<(QDataStream &stream, const OmDeviceRef &ref)
{
    JsonStream::write(stream, ref.toJson());
    return stream;
}

QDataStream &operator>>(QDataStream &stream, OmDeviceRef &ref)
{
    if (!JsonStream::readingLegacy()) {
        ref.fromJson(JsonStream::read(stream));
        return stream;
    }
    if (!LegacyRef::readMarker(stream))
        return stream;
    QUuid rootId;
    qint32 nodeId = 0;
    QUuid deviceId;
    stream >> rootId >> nodeId >> deviceId;
    if (stream.status() == QDataStream::Ok)
        ref = OmDeviceRef(rootId, nodeId, deviceId);
    return stream;
}
