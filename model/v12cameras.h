#pragma once

#include "model/v11cameras.h"

// The camera list of a v1.2 server; entries are read as in v1.1.
class V12Cameras : public V11Cameras
{
    Q_OBJECT

public:
    V12Cameras(OmConnection *connection, QObject *parent);

    QString apiPath() const override;
    // Built from the live service the server announced at login.
    QString streamUrl(const OmCameraRef &ref, int mode, int quality) const override;
    QString liveViewGroupUrl(const OmCameraRef &ref, int groupId, int position) const override;
};
