#pragma once

#include "omcameraref.h"
#include "omcollection.h"
#include "ommap.h"
#include "ommapref.h"

#include <QObject>

// The maps of one v1.2 server node. The lookups of the collection see the plan maps; the stream
// maps are reached by their camera.
class OmMaps : public QObject, public OmCollection<OmMap, OmMapRef, QString>
{
    Q_OBJECT

public:
    OmMaps(OmConnection *connection, QObject *parent);

    OmConnection *connection() const override { return m_connection; }
    int count() const override { return int(mapMap.size()); }
    OmMap at(int index) const override;
    virtual OmMap get(const QString &uuid, int nodeId) const;
    OmMap get(const OmMapRef &ref) const override;
    virtual OmMap &ref(const QString &uuid, int nodeId);
    OmMap &ref(const OmMapRef &ref) override;
    virtual const OmMap &value(const QString &uuid, int nodeId) const;
    const OmMap &value(const OmMapRef &ref) const override;
    bool contains(const OmMapRef &ref) const override;
    QList<OmMap> values() const override { return mapMap.values(); }

    virtual const OmMap &mapOfCamera(int cameraId, int nodeId) const;
    virtual OmCameraRef cameraOfMap(const OmMapRef &map) const;

public slots:
    void fetch() override = 0;

signals:
    void updated(OmMapMap added, OmMapMap updated, OmMapMap removed);
    void updatedCamType(OmMapMapCamType added, OmMapMapCamType updated, OmMapMapCamType removed);

protected:
    OmMapMap mapMap;
    OmMapMapCamType streamMaps;

private:
    bool isOwnNode(int nodeId) const;
    OmMaps *nodeMaps(int nodeId) const;

    OmConnection *m_connection = nullptr;
    mutable OmMap m_defaultMap;
};

// Keys in the new list that the old did not hold go to added, keys gone to removed (old
// value), keys whose value differs to updated (new value).
template<class Map>
void mergeMaps(const Map &held, const Map &fresh, Map &added, Map &updated, Map &removed)
{
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (!fresh.contains(it.key()))
            removed.insert(it.key(), it.value());
    }
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
        auto old = held.constFind(it.key());
        if (old == held.cend())
            added.insert(it.key(), it.value());
        else if (old.value() != it.value())
            updated.insert(it.key(), it.value());
    }
}

inline void mergeMapMaps(const OmMapMap &held, const OmMapMap &fresh, OmMapMap &added, OmMapMap &updated,
                         OmMapMap &removed)
{
    mergeMaps(held, fresh, added, updated, removed);
}
