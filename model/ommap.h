/*
 * Holds one map as a plain value: its identity, name, version, type and placed cameras. The root
 * and node ids are copied from the connection at construction, while isInAlarm() goes back to the
 * connection on each call to look the cameras up.
 */
#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QUuid>

class OmConnection;

// A map of a v1.2 server: a plan map with the cameras placed on it, or a camera's stream map.
class OmMap
{
public:
    using CameraPair = QPair<int, int>; // camera id, node id

    explicit OmMap(OmConnection *connection = nullptr);

    // The connection and the placed cameras are not compared.
    bool operator==(const OmMap &other) const;
    bool operator!=(const OmMap &other) const { return !(*this == other); }
    // A map with a name but no UUID still counts as present; both must be empty.
    bool isNull() const { return m_uuid.isEmpty() && m_name.isEmpty(); }
    bool isValid() const { return !isNull(); }
    bool isInAlarm() const;

    OmConnection *connection() const { return m_connection; }
    QUuid rootId() const { return m_rootId; }
    int nodeId() const { return m_nodeId; }
    QString uuid() const { return m_uuid; }
    void setUuid(const QString &uuid) { m_uuid = uuid; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int version() const { return m_version; }
    void setVersion(int version) { m_version = version; }
    QString type() const { return m_type; }
    void setType(const QString &type) { m_type = type; }
    int cameraId() const { return m_cameraId; }
    void setCameraId(int id) { m_cameraId = id; }
    // Returns a copy, so changes to the returned list do not reach the map.
    QList<CameraPair> cameras() const { return m_cameras; }
    void addCamera(const CameraPair &camera) { m_cameras.append(camera); }
    // Takes out the first match only. addCamera() does not look for duplicates, so a camera added
    // twice is still listed after one removal.
    void removeCamera(const CameraPair &camera) { m_cameras.removeOne(camera); }

private:
    // Not owned, and shared by copies of the map.
    OmConnection *m_connection = nullptr;
    QUuid m_rootId;
    int m_nodeId = 0;
    QString m_uuid;
    QString m_name;
    int m_version = 1;
    QString m_type = QStringLiteral("map");
    int m_cameraId = -1;
    QList<CameraPair> m_cameras;
};

using OmMapMap = QMap<QString, OmMap>;
using OmMapMapCamType = QMap<int, OmMap>;

Q_DECLARE_METATYPE(OmMap)
Q_DECLARE_METATYPE(OmMapMap)
Q_DECLARE_METATYPE(OmMapMapCamType)
