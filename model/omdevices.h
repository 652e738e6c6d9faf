#pragma once

#include "model/omcollection.h"
#include "model/omdevice.h"
#include "model/omdeviceref.h"

#include <QObject>

// The metadata devices of one server node. Lookups that name another node of the cluster are
// routed to that node's collection; misses give a default device.
class OmDevices : public QObject, public OmCollection<OmDevice, OmDeviceRef, QUuid>
{
    Q_OBJECT

public:
    OmDevices(OmConnection *connection, QObject *parent);

    OmConnection *connection() const override { return m_connection; }
    int count() const override { return int(deviceMap.size()); }
    OmDevice at(int index) const override;
    virtual OmDevice get(const QUuid &id, int nodeId) const;
    OmDevice get(const OmDeviceRef &ref) const override;
    virtual OmDevice &ref(const QUuid &id, int nodeId);
    OmDevice &ref(const OmDeviceRef &ref) override;
    virtual const OmDevice &value(const QUuid &id, int nodeId) const;
    const OmDevice &value(const OmDeviceRef &ref) const override;
    bool contains(const OmDeviceRef &ref) const override;
    QList<OmDevice> values() const override { return deviceMap.values(); }

public slots:
    void fetch() override = 0;

signals:
    void updated(OmDeviceMap added, OmDeviceMap updated, OmDeviceMap removed);

protected:
    bool isOwnNode(int nodeId) const;
    // The device collection of another node of the cluster, or null.
    OmDevices *nodeDevices(int nodeId) const;
    // Replaces the held map by a fresh list and announces the difference.
    void replaceDevices(const OmDeviceMap &fresh);
    static void diff(const OmDeviceMap &held, const OmDeviceMap &fresh, OmDeviceMap &added,
                     OmDeviceMap &updated, OmDeviceMap &removed);

    OmDeviceMap deviceMap;

private:
    OmConnection *m_connection = nullptr;
    // Handed out on a miss; reset each time, so that a write through a miss never leaks into
    // the next one.
    mutable OmDevice m_defaultDevice;
};
