/*
 * Compares camera references and converts them to and from JSON, a byte array for drag and drop,
 * and a data stream. JSON and the stream reader handle the root, node and camera identifiers
 * alone, while the byte array also carries the moment, duration and connector. A null reference
 * becomes an empty byte array, and bytes that cannot be read in full give a default reference, so
 * null survives the round trip.
 */
#include "model/omcameraref.h"

#include "model/omcamera.h"
#include "model/savedforms.h"

#include <QDataStream>
#include <QIODevice>
#include <QDebug>
#include <QJsonObject>

const char *const OmCameraRef::mimeType = "application/vnd.ormelian.cameraref";

OmCameraRef::OmCameraRef(const QUuid &rootId, int nodeId, int cameraId)
    : m_rootId(rootId), m_nodeId(nodeId), m_cameraId(cameraId)
{
}

OmCameraRef::OmCameraRef(const OmCamera &camera) : OmCameraRef(camera.ref()) {}

bool OmCameraRef::operator==(const OmCameraRef &other) const
{
    // Moment, duration and connector do not count, so two references to one camera at different
    // times are equal.
    return m_rootId == other.m_rootId && m_nodeId == other.m_nodeId
        && m_cameraId == other.m_cameraId;
}

bool OmCameraRef::isNull() const
{
    // Node 0 is a usable number but camera 0 is not, so JSON without a cameraId, which reads as 0,
    // gives a null reference.
    return m_rootId.isNull() || m_nodeId < 0 || m_cameraId <= 0;
}

void OmCameraRef::clear()
{
    *this = OmCameraRef();
}

QJsonValue OmCameraRef::toJson() const
{
    return QJsonObject{{"rootId", m_rootId.toString()},
                       {"nodeId", m_nodeId},
                       {"cameraId", m_cameraId}};
}

void OmCameraRef::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    m_rootId = QUuid::fromString(object.value("rootId").toString());
    m_nodeId = object.value("nodeId").toInt();
    m_cameraId = object.value("cameraId").toInt();
}

QByteArray OmCameraRef::toByteArray() const
{
    if (isNull())
        return {};
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << m_rootId << m_nodeId << m_cameraId << m_hasTime << m_time << m_duration
           << m_connectorId;
    return bytes;
}

OmCameraRef OmCameraRef::fromByteArray(const QByteArray &bytes)
{
    OmCameraRef ref;
    QDataStream stream(bytes);
    // The order and types must match toByteArray() exactly, since the bytes hold no field names.
    stream >> ref.m_rootId >> ref.m_nodeId >> ref.m_cameraId >> ref.m_hasTime >> ref.m_time
        >> ref.m_duration >> ref.m_connectorId;
    // A cut or foreign payload names nothing rather than half a camera.
    return stream.status() == QDataStream::Ok ? ref : OmCameraRef();
}

QDataStream &operator<<(QDataStream &stream, const OmCameraRef &ref)
{
    return SavedForms::write(stream, ref);
}

QDataStream &operator>>(QDataStream &stream, OmCameraRef &ref)
{
    return SavedForms::readMarked(stream, ref, [&]() {
        QUuid rootId;
        qint32 nodeId = 0;
        qint32 cameraId = 0;
        stream >> rootId >> nodeId >> cameraId;
        // The values go through locals, so a short read does not leave ref with a mix of old and
        // new identifiers.
        if (stream.status() == QDataStream::Ok) {
            ref.setRootId(rootId);
            ref.setNodeId(nodeId);
            ref.setCameraId(cameraId);
        }
    });
}

QDebug operator<<(QDebug debug, const OmCameraRef &ref)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "OmCamera(" << ref.nodeId() << "." << ref.cameraId() << ")";
    return debug;
}
