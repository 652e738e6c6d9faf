#pragma once

#include "omcollection.h"
#include "omscreen.h"
#include "omscreenref.h"

#include <QObject>

// The monitor-wall screens of one server node, and the assignment of a camera or a group to one
// of them.
class OmScreens : public QObject, public OmCollection<OmScreen, OmScreenRef, int>
{
    Q_OBJECT

public:
    OmScreens(OmConnection *connection, QObject *parent);

    OmConnection *connection() const override { return m_connection; }
    int count() const override { return int(screenMap.size()); }
    OmScreen at(int index) const override;
    virtual OmScreen get(int id, int nodeId) const;
    OmScreen get(const OmScreenRef &ref) const override;
    virtual OmScreen &ref(int id, int nodeId);
    OmScreen &ref(const OmScreenRef &ref) override;
    virtual const OmScreen &value(int id, int nodeId) const;
    const OmScreen &value(const OmScreenRef &ref) const override;
    bool contains(const OmScreenRef &ref) const override;
    QList<OmScreen> values() const override { return screenMap.values(); }

    void setCamera(const OmScreenRef &screen, const OmCameraRef &camera);
    void setGroup(const OmScreenRef &screen, const OmGroupRef &group);
    virtual void setScreen(int screenId, int serverId, int cameraId, int groupId) = 0;

public slots:
    void fetch() override = 0;

signals:
    void updated(OmScreenMap added, OmScreenMap updated, OmScreenMap removed);

protected:
    void replaceScreens(const OmScreenMap &fresh);

    OmScreenMap screenMap;

private:
    bool isOwnNode(int nodeId) const;
    OmScreens *nodeScreens(int nodeId) const;

    OmConnection *m_connection = nullptr;
    mutable OmScreen m_defaultScreen;
};

void mergeScreenMaps(const OmScreenMap &held, const OmScreenMap &fresh, OmScreenMap &added,
                     OmScreenMap &updated, OmScreenMap &removed);
