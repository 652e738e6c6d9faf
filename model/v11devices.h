#pragma once

#include "model/omdevices.h"

#include "model/listreader.h"
#include "model/pendinglistreply.h"

#include <QPointer>

class QNetworkReply;

using DeviceListReader = ListReader<OmDeviceMap>;

// The metadata devices of a server of API v1.1 or later ("/api/v1.1/devices").
class V11Devices : public OmDevices
{
    Q_OBJECT

public:
    // Built by the v1.1 and v1.2 connections with themselves as connection and parent.
    V11Devices(OmConnection *connection, QObject *parent);

public slots:
    void fetch() override;

protected slots:
    void onFetchFinished();

private:
    // A device of the list; usesMetadataV2 for a connection that connectionUsesMetadataV2().
    // It may run on a worker thread: the connection is kept as an address, never read through.
    static OmDevice parseDevice(const QJsonObject &entry, OmConnection *connection,
                                bool usesMetadataV2);
    // Whether a device that does not say which metadata interface serves it is served by the
    // second one: on a v1.2 server whose metadata version is above 1.
    bool connectionUsesMetadataV2() const;

    PendingListReply m_pending;
    // A hostile or huge device list (64 MiB) held the window for seconds when read whole there.
    DeviceListReader m_reader;
};
