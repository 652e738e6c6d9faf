/*
 * Compares and stores device references. Writing goes through SavedForms, and reading goes through
 * readMarked, which is handed a callback for the binary fields.
 */
#include "model/omdeviceref.h"

#include "model/savedforms.h"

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
    // Only a negative node counts as unset, so a reference naming node 0 is not null even when
    // both identifiers are.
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
    return SavedForms::toByteArray(*this);
}

OmDeviceRef OmDeviceRef::fromByteArray(const QByteArray &bytes)
{
    return SavedForms::fromByteArray<OmDeviceRef>(bytes);
}

QDataStream &operator<<(QDataStream &stream, const OmDeviceRef &ref)
{
    return SavedForms::write(stream, ref);
}

QDataStream &operator>>(QDataStream &stream, OmDeviceRef &ref)
{
    // The callback takes root identifier, node number and device identifier in that order. The
    // qint32 type fixes the node number at four bytes in the stream, so changing it would shift
    // the identifier read after it.
    return SavedForms::readMarked(stream, ref, [&]() {
        QUuid rootId;
        qint32 nodeId = 0;
        QUuid deviceId;
        stream >> rootId >> nodeId >> deviceId;
        // Assigned only once all three reads succeeded, so a short stream does not leave a mix of
        // old and new parts.
        if (stream.status() == QDataStream::Ok)
            ref = OmDeviceRef(rootId, nodeId, deviceId);
    });
}
