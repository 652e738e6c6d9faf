#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

// What the interface remembers of one camera of one node: pan-tilt-zoom panel choices,
// favourite and shortcut presets and guard tours, and a pause of its alarm pop-ups.
class OmCameraInfo
{
public:
    OmCameraInfo() = default;
    explicit OmCameraInfo(int cameraId) : cameraId(cameraId) {}

    bool operator==(const OmCameraInfo &other) const;
    bool operator!=(const OmCameraInfo &other) const { return !(*this == other); }

    QJsonValue toJson() const;
    static OmCameraInfo fromJson(const QJsonValue &value);

    qint32 cameraId = -1;
    QDateTime startActivatePopup;
    bool continuousZoom = true;
    bool continuousDeplacement = true;
    qint32 tagTimeLineHeight = 50;
    bool showPtzHControl = false;
    bool showPtzVControl = false;
    bool showPtzZoomControl = false;
    QMap<QString, QString> presetShortcuts;
    QMap<QString, QString> guardToursShortcuts;
    QStringList presetFavoris;
    QStringList guardToursFavoris;
    bool showPtzPreset = true;
    bool showPtzGuard = true;
    bool showPtzPresetGuardContent = true;
};
