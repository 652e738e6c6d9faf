#pragma once

// Test stand-in for the camera collection until the object model provides it.
#include "omcamera.h"
#include "omcameraref.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>

class OmConnection;
using OmCameraMap = QMap<int, OmCamera>;

class OmCameras : public QObject
{
    Q_OBJECT
public:
    enum eventType { StateEvent = 0, DataEvent = 1 };
    OmCameras(OmConnection *connection, QObject *parent) : QObject(parent), m_connection(connection) {}
    bool contains(const OmCameraRef &ref) const { return m_map.contains(ref.cameraId()); }
    OmCamera &ref(const OmCameraRef &ref) { return m_map[ref.cameraId()]; }
    OmCamera get(const OmCameraRef &ref) const { return m_map.value(ref.cameraId()); }
    virtual void parsePtz(const QJsonObject &, OmCamera &) {}
    void insert(const OmCamera &camera) { m_map.insert(camera.id(), camera); }
    int fetches = 0;
public slots:
    virtual void fetch() { ++fetches; }
signals:
    void updated(OmCameraMap added, OmCameraMap updated, OmCameraMap removed, OmCameras::eventType type = DataEvent);
private:
    OmConnection *m_connection;
    OmCameraMap m_map;
};
