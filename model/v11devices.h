#pragma once

#include "model/omdevices.h"

#include "model/pendinglistreply.h"

#include <QPointer>

class QNetworkReply;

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
    OmDevice parseDevice(const QJsonObject &entry) const;
    // Whether a device that does not say which metadata interface serves it is served by the
    // second one: on a v1.2 server whose metadata version is above 1.
    bool connectionUsesMetadataV2() const;

    PendingListReply m_pending;
};
