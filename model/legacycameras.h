#pragma once

#include "omcameras.h"

#include <QPointer>
#include <QTimer>

class QNetworkReply;

// The camera list of a Legacy server ("/lib/query.php?req=cameras"). A list with nothing to
// keep leaves the held cameras and is asked for again a second later.
class LegacyCameras : public OmCameras
{
    Q_OBJECT

public:
    static constexpr int RetryDelayMs = 1000;

    LegacyCameras(OmConnection *connection, QObject *parent);

    QTimer &retryTimer() { return m_retry; }

public slots:
    void fetch() override;

protected slots:
    virtual void onFetchFinished();

private:
    OmCamera parseEntry(const QJsonObject &entry) const;

    QPointer<QNetworkReply> reply;
    QTimer m_retry;
};
