#pragma once

#include "model/omkeyedcollection.h"
#include "model/omscreen.h"
#include "model/omscreenref.h"

#include <QObject>

// The monitor-wall screens of one server node, and the assignment of a camera or a group to one
// of them.
using ScreenListReader = ListReader<OmScreenMap>;

class OmScreens : public QObject, public OmKeyedCollection<OmScreens, OmScreen, OmScreenRef, int>
{
    Q_OBJECT

public:
    OmScreens(OmConnection *connection, QObject *parent);

    void setCamera(const OmScreenRef &screen, const OmCameraRef &camera);
    void setGroup(const OmScreenRef &screen, const OmGroupRef &group);
    virtual void setScreen(int screenId, int serverId, int cameraId, int groupId) = 0;

public slots:
    void fetch() override = 0;

signals:
    void updated(OmScreenMap added, OmScreenMap updated, OmScreenMap removed);

protected:
    int keyOf(const OmScreenRef &ref) const override { return ref.screenId(); }
    OmScreens *collectionOf(OmConnection *node) const override;

    // Sends an assignment; its reply is not read, only released.
    void sendAssignment(const QUrl &url, const QByteArray &body, const QString &method);
};

void mergeScreenMaps(const OmScreenMap &held, const OmScreenMap &fresh, OmScreenMap &added,
                     OmScreenMap &updated, OmScreenMap &removed);
