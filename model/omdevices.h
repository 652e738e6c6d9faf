#pragma once

#include "model/omdevice.h"
#include "model/omdeviceref.h"
#include "model/omkeyedcollection.h"

#include <QObject>

// The metadata devices of one server node. Lookups that name another node of the cluster are
// routed to that node's collection; misses give a default device.
class OmDevices : public QObject,
                  public OmKeyedCollection<OmDevices, OmDevice, OmDeviceRef, QUuid>
{
    Q_OBJECT

public:
    OmDevices(OmConnection *connection, QObject *parent);

    // Only a reference that names the node holding the device finds it: one without a node
    // (-1) is reported absent.
    bool contains(const OmDeviceRef &ref) const override;

public slots:
    void fetch() override = 0;

signals:
    void updated(OmDeviceMap added, OmDeviceMap updated, OmDeviceMap removed);

protected:
    QUuid keyOf(const OmDeviceRef &ref) const override { return ref.deviceId(); }
    OmDevices *collectionOf(OmConnection *node) const override;
};
