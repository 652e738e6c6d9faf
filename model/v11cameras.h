#pragma once

#include "model/v1cameras.h"

// The camera list of a v1.1 server: the v1 entry plus rights, pop-up sound and options.
class V11Cameras : public V1Cameras
{
    Q_OBJECT

public:
    V11Cameras(OmConnection *connection, QObject *parent);

    QString apiPath() const override;
    // Fires one of the camera's options: an option id, or -position-1 in its option list.
    void triggerOption(const OmCameraRef &ref, int option) override;

protected:
    EntryReader entryReader() const override;
    static OmCamera readEntry(const QJsonObject &entry, OmConnection *connection);
};
