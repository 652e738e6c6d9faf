#include "omcameras.h"

#include "omconnection.h"

#include <QUrl>

OmCameras::OmCameras(OmConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

OmCameras::~OmCameras() = default;

bool OmCameras::isOwnNode(int nodeId) const
{
    return nodeId == -1 || !m_connection || nodeId == m_connection->nodeId();
}

OmCameras *OmCameras::nodeCameras(int nodeId) const
{
    OmConnection *node = m_connection ? m_connection->nodeConnection(nodeId) : nullptr;
    OmCameras *cameras = node ? node->cameras() : nullptr;
    return cameras == this ? nullptr : cameras;
}

OmCamera OmCameras::at(int index) const
{
    if (index < 0 || index >= count())
        return OmCamera();
    return values().at(index);
}

OmCamera OmCameras::get(int id, int nodeId) const
{
    if (!isOwnNode(nodeId)) {
        const OmCameras *other = nodeCameras(nodeId);
        return other ? other->get(id, nodeId) : OmCamera();
    }
    return cameraMap.value(id, OmCamera());
}

OmCamera OmCameras::get(const OmCameraRef &ref) const
{
    if (!m_connection || ref.rootId() != m_connection->rootId())
        return OmCamera();
    return get(ref.cameraId(), ref.nodeId());
}

OmCamera &OmCameras::ref(int id, int nodeId)
{
    if (!isOwnNode(nodeId)) {
        if (OmCameras *other = nodeCameras(nodeId))
            return other->ref(id, nodeId);
    } else {
        auto it = cameraMap.find(id);
        if (it != cameraMap.end())
            return it.value();
    }
    m_defaultCamera = OmCamera();
    return m_defaultCamera;
}

OmCamera &OmCameras::ref(const OmCameraRef &ref)
{
    return this->ref(ref.cameraId(), ref.nodeId());
}

const OmCamera &OmCameras::value(int id, int nodeId) const
{
    if (!isOwnNode(nodeId)) {
        if (const OmCameras *other = nodeCameras(nodeId))
            return other->value(id, nodeId);
    } else {
        auto it = cameraMap.constFind(id);
        if (it != cameraMap.constEnd())
            return it.value();
    }
    m_defaultCamera = OmCamera();
    return m_defaultCamera;
}

const OmCamera &OmCameras::value(const OmCameraRef &ref) const
{
    return value(ref.cameraId(), ref.nodeId());
}

bool OmCameras::contains(int id, int nodeId) const
{
    return get(id, nodeId).isValid();
}

bool OmCameras::contains(const OmCameraRef &ref) const
{
    return get(ref).isValid();
}

QString OmCameras::liveViewGroupUrl(const OmCameraRef &ref, int groupId, int position) const
{
    if (!m_connection)
        return {};
    const OmCameras *cameras = m_connection->cameras();
    if (!cameras || !cameras->get(ref).isValid() || ref.rootId() != m_connection->rootId())
        return {};
    if (!isOwnNode(ref.nodeId())) {
        if (const OmCameras *other = nodeCameras(ref.nodeId()))
            return other->liveViewGroupUrl(ref, groupId, position);
    }
    // Built part by part, so that an IPv6 host gives a valid URL.
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_connection->server().url().host(QUrl::FullyDecoded));
    url.setPort(m_connection->livePort());
    url.setPath(QStringLiteral("/live/view/group-%1.%2").arg(groupId).arg(position));
    return url.toString();
}

void OmCameras::parsePtz(const QJsonObject &ptz, OmCamera &camera)
{
    Q_UNUSED(ptz)
    Q_UNUSED(camera)
}

void OmCameras::replaceCameras(const OmCameraMap &fresh)
{
    OmCameraMap added;
    OmCameraMap changed;
    OmCameraMap removed;
    mergeCameraMaps(cameraMap, fresh, added, changed, removed);
    cameraMap = fresh;
    if (!added.isEmpty() || !changed.isEmpty() || !removed.isEmpty())
        emit updated(added, changed, removed, DataEvent);
}

void mergeCameraMaps(const OmCameraMap &held, const OmCameraMap &fresh, OmCameraMap &added,
                     OmCameraMap &updated, OmCameraMap &removed)
{
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (!fresh.contains(it.key()))
            removed.insert(it.key(), it.value());
    }
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
        const auto heldCamera = held.constFind(it.key());
        if (heldCamera == held.cend())
            added.insert(it.key(), it.value());
        else if (heldCamera.value() != it.value())
            updated.insert(it.key(), it.value());
    }
}
