#pragma once

#include "model/omcameras.h"

#include "model/pendinglistreply.h"

#include <QPointer>

class QNetworkReply;

// The camera list of a v1 server ("/api/v1/cameras"), and the reader of pan-tilt-zoom
// capabilities that the later generations share.
class V1Cameras : public OmCameras
{
    Q_OBJECT

public:
    V1Cameras(OmConnection *connection, QObject *parent);

    void parsePtz(const QJsonObject &ptz, OmCamera &camera) override;
    // A null camera stands for an entry the operator may not see.
    virtual OmCamera parseCamera(const QJsonObject &entry);
    virtual QString apiPath() const;

public slots:
    void fetch() override;

protected slots:
    virtual void onFetchFinished();

private:
    PendingListReply m_pending;
};
