#pragma once

#include "model/omcameras.h"

#include "model/pendinglistreply.h"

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

    // Servers from 12.2.0 on take pan-tilt-zoom commands on the control channel, older ones
    // over HTTP. Capabilities are not checked and guard tours and JSON moves are not offered.
    QString streamUrl(const OmCameraRef &ref, int mode, int quality) const override;
    void ptzArea(const OmCameraRef &ref, int x1, int y1, int x2, int y2, int width, int height,
                 int streamIndex) override;
    void ptzCenter(const OmCameraRef &ref, int x, int y, int width, int height, int streamIndex) override;
    void ptzContinuousMove(const OmCameraRef &ref, int x, int y, int streamIndex) override;
    void ptzContinuousZoom(const OmCameraRef &ref, int z, int streamIndex) override;
    void ptzMove(const OmCameraRef &ref, int direction) override;
    void ptzGotoPreset(const OmCameraRef &ref, const QString &presetId, int streamIndex) override;
    void setActiveTour(const OmCameraRef &ref, const QString &tourId) override;
    void ptzZoom(const OmCameraRef &ref, int step, int streamIndex) override;
    void ptzZoomOut(const OmCameraRef &ref, int streamIndex) override;
    void ptzAbsoluteZoom(const OmCameraRef &ref, int z, int streamIndex) override;
    void ptzAbsoluteMove(const OmCameraRef &ref, int x, int y, int streamIndex) override;
    void ptzRelativeZoom(const OmCameraRef &ref, int z, int streamIndex) override;
    void ptzRelativeMove(const OmCameraRef &ref, int x, int y, int streamIndex) override;

public slots:
    void fetch() override;

protected slots:
    virtual void onFetchFinished();

private:
    // Sends a command as a control line or, to an older server, as the request of a query.
    void send(const QString &line, const QString &query, const QStringList &words = {});
    // Reads one entry into a camera of connection; runs on a worker thread for a large list.
    static OmCamera parseEntry(const QJsonObject &entry, OmConnection *connection);
    // Takes a list read: one with nothing to keep (or none read) is asked for again.
    void apply(const CameraListReader::Result &result);

    PendingListReply m_pending;
    CameraListReader m_reader;
    QTimer m_retry;
};
