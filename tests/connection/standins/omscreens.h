#pragma once

// Test stand-in for the screen collection until the object model provides it.
#include "omcameraref.h"
#include "omgroupref.h"
#include "omscreenref.h"

#include <QMap>
#include <QObject>

class OmConnection;

class OmScreen
{
public:
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    OmCameraRef cameraRef() const { return m_camera; }
    void setCameraRef(const OmCameraRef &ref) { m_camera = ref; }
    OmGroupRef groupRef() const { return m_group; }
    void setGroupRef(const OmGroupRef &ref) { m_group = ref; }
private:
    int m_id = -1;
    OmCameraRef m_camera;
    OmGroupRef m_group;
};
using OmScreenMap = QMap<int, OmScreen>;

class OmScreens : public QObject
{
    Q_OBJECT
public:
    OmScreens(OmConnection *, QObject *parent) : QObject(parent) {}
    bool contains(const OmScreenRef &ref) const { return m_map.contains(ref.screenId()); }
    OmScreen &ref(const OmScreenRef &ref) { return m_map[ref.screenId()]; }
    void insert(const OmScreen &screen) { m_map.insert(screen.id(), screen); }
    int fetches = 0;
public slots:
    void fetch() { ++fetches; }
signals:
    void updated(OmScreenMap added, OmScreenMap updated, OmScreenMap removed);
private:
    QMap<int, OmScreen> m_map;
};
