#pragma once

#include "omcamera.h"
#include "omcameraref.h"
#include "omcollection.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

// The cameras of one server node. Lookups that name another node of the cluster are routed
// to that node's collection; misses give a default camera.
class OmCameras : public QObject, public OmCollection<OmCamera, OmCameraRef, int>
{
    Q_OBJECT

public:
    enum eventType { StateEvent = 0, DataEvent = 1 };
    Q_ENUM(eventType)

    OmCameras(OmConnection *connection, QObject *parent);
    ~OmCameras() override;

    OmConnection *connection() const override { return m_connection; }
    int count() const override { return int(cameraMap.size()); }
    OmCamera at(int index) const override;
    virtual OmCamera get(int id, int nodeId) const;
    OmCamera get(const OmCameraRef &ref) const override;
    virtual OmCamera &ref(int id, int nodeId);
    OmCamera &ref(const OmCameraRef &ref) override;
    virtual const OmCamera &value(int id, int nodeId) const;
    const OmCamera &value(const OmCameraRef &ref) const override;
    virtual bool contains(int id, int nodeId) const;
    bool contains(const OmCameraRef &ref) const override;
    QList<OmCamera> values() const override { return cameraMap.values(); }

    // The server's live view of one position of a server group.
    virtual QString liveViewGroupUrl(const OmCameraRef &ref, int groupId, int position) const;

    // Writes the pan-tilt-zoom capabilities the object carries into the camera.
    virtual void parsePtz(const QJsonObject &ptz, OmCamera &camera);

public slots:
    void fetch() override = 0;

signals:
    void updated(OmCameraMap added, OmCameraMap updated, OmCameraMap removed,
                 OmCameras::eventType type = OmCameras::DataEvent);

protected:
    bool isOwnNode(int nodeId) const;
    // The camera collection of another node of the cluster, or null.
    OmCameras *nodeCameras(int nodeId) const;
    // Replaces the held map by a fresh list and announces the difference.
    void replaceCameras(const OmCameraMap &fresh);

    OmCameraMap cameraMap;

private:
    OmConnection *m_connection = nullptr;
    // Handed out on a miss; reset each time, so that a write through a miss never leaks into
    // the next one.
    mutable OmCamera m_defaultCamera;
};

// Fills added (new ids), updated (ids held before whose camera differs) and removed (held ids
// that are gone, in their last known state).
void mergeCameraMaps(const OmCameraMap &held, const OmCameraMap &fresh, OmCameraMap &added,
                     OmCameraMap &updated, OmCameraMap &removed);

Q_DECLARE_METATYPE(OmCameras::eventType)
