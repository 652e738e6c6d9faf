#pragma once

#include "model/omcameraref.h"
#include "model/omkeyedcollection.h"
#include "model/ommap.h"
#include "model/ommapref.h"

#include <QObject>

// The maps of one v1.2 server node. The lookups of the collection see the plan maps; the stream
// maps are reached by their camera.
class OmMaps : public QObject, public OmKeyedCollection<OmMaps, OmMap, OmMapRef, QString>
{
    Q_OBJECT

public:
    OmMaps(OmConnection *connection, QObject *parent);

    virtual const OmMap &mapOfCamera(int cameraId, int nodeId) const;
    virtual OmCameraRef cameraOfMap(const OmMapRef &map) const;

public slots:
    void fetch() override = 0;

signals:
    void updated(OmMapMap added, OmMapMap updated, OmMapMap removed);
    void updatedCamType(OmMapMapCamType added, OmMapMapCamType updated, OmMapMapCamType removed);

protected:
    QString keyOf(const OmMapRef &ref) const override { return ref.mapId(); }
    OmMaps *collectionOf(OmConnection *node) const override;

    OmMapMapCamType streamMaps;
};

inline void mergeMapMaps(const OmMapMap &held, const OmMapMap &fresh, OmMapMap &added, OmMapMap &updated,
                         OmMapMap &removed)
{
    mergeKeyedMaps(held, fresh, added, updated, removed);
}
