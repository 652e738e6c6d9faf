#pragma once

#include "model/omcameras.h"

#include <QStringList>

// A camera collection filled by the test: changes are announced as the server's would be, and
// every command a cell sends is written to a call log as "operation id args...".
class TestCameras : public OmCameras
{
    Q_OBJECT

public:
    explicit TestCameras(OmConnection *connection);

    // A valid, connected camera of this collection's node.
    OmCamera camera(int id, const QString &name) const;
    // Replaces the list and emits updated with the difference (as a data event).
    void setCameras(const QList<OmCamera> &cameras);
    void addCamera(const OmCamera &camera);
    void removeCamera(int id);

    void fetch() override {}
    QString streamUrl(const OmCameraRef &ref, int mode, int quality) const override;
    QString snapshotUrl() const override { return QStringLiteral("fake://still"); }
    void acquit(const OmCameraRef &ref) override;
    void forceRecording(const OmCameraRef &ref, bool start) override;
    void triggerOption(const OmCameraRef &ref, int option) override;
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

    QStringList calls;

private:
    void log(const QString &operation, const OmCameraRef &ref, const QStringList &arguments = {});
};
