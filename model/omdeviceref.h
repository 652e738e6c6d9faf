/*
 * Identifies a device by value through root identifier, node number and device identifier. It can
 * be built whole or part by part with the setters, and saved as JSON, as a byte array or through
 * the stream operators.
 */
#pragma once

#include <QJsonValue>
#include <QMetaType>
#include <QUuid>

class QDataStream;

// Names one metadata device of a server cluster; devices are identified by a UUID.
class OmDeviceRef
{
public:
    static const char *const mimeType;

    OmDeviceRef() = default;
    OmDeviceRef(const QUuid &rootId, int nodeId, const QUuid &deviceId);

    bool operator==(const OmDeviceRef &other) const;
    bool operator!=(const OmDeviceRef &other) const { return !(*this == other); }

    bool isNull() const;
    // True as soon as one part is set, so it does not promise that the reference names a device
    // that exists.
    bool isValid() const { return !isNull(); }

    QUuid rootId() const { return m_rootId; }
    void setRootId(const QUuid &rootId) { m_rootId = rootId; }
    int nodeId() const { return m_nodeId; }
    void setNodeId(int nodeId) { m_nodeId = nodeId; }
    QUuid deviceId() const { return m_deviceId; }
    void setDeviceId(const QUuid &deviceId) { m_deviceId = deviceId; }

    QJsonValue toJson() const;
    void fromJson(const QJsonValue &value);

    QByteArray toByteArray() const;
    static OmDeviceRef fromByteArray(const QByteArray &bytes);

private:
    QUuid m_rootId;
    // -1 stands for no node, which leaves 0 free as a node number.
    qint32 m_nodeId = -1;
    QUuid m_deviceId;
};

QDataStream &operator<<(QDataStream &stream, const OmDeviceRef &ref);
QDataStream &operator>>(QDataStream &stream, OmDeviceRef &ref);

Q_DECLARE_METATYPE(OmDeviceRef)
