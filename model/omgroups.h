#pragma once

#include "omcollection.h"
#include "omgroup.h"
#include "omgroupref.h"

#include <QJsonArray>
#include <QObject>

// The groups (mosaics) of one server node. Lookups naming another node of the cluster are
// routed to that node's collection; misses give a default group.
class OmGroups : public QObject, public OmCollection<OmGroup, OmGroupRef, int>
{
    Q_OBJECT

public:
    OmGroups(OmConnection *connection, QObject *parent);

    OmConnection *connection() const override { return m_connection; }
    int count() const override { return int(groupMap.size()); }
    OmGroup at(int index) const override;
    virtual OmGroup get(int id, int nodeId) const;
    OmGroup get(const OmGroupRef &ref) const override;
    virtual OmGroup &ref(int id, int nodeId);
    OmGroup &ref(const OmGroupRef &ref) override;
    virtual const OmGroup &value(int id, int nodeId) const;
    const OmGroup &value(const OmGroupRef &ref) const override;
    bool contains(const OmGroupRef &ref) const override;
    QList<OmGroup> values() const override { return groupMap.values(); }

    // A grid of cols x rows filled from the server's rows of slot indices; a size beyond what a
    // mosaic can hold gives the empty layout instead of a huge allocation.
    static Layout readLayout(int cols, int rows, const QJsonArray &grid);

public slots:
    void fetch() override = 0;

signals:
    void updated(OmGroupMap added, OmGroupMap updated, OmGroupMap removed);

protected:
    // Replaces the held map by a fresh list and announces the difference.
    void replaceGroups(const OmGroupMap &fresh);

    OmGroupMap groupMap;

private:
    bool isOwnNode(int nodeId) const;
    OmGroups *nodeGroups(int nodeId) const;

    OmConnection *m_connection = nullptr;
    // Reset before each miss is handed out, so that a write through it never leaks.
    mutable OmGroup m_defaultGroup;
};

void mergeGroupMaps(const OmGroupMap &held, const OmGroupMap &fresh, OmGroupMap &added,
                    OmGroupMap &updated, OmGroupMap &removed);

