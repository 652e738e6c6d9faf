#include "v11cameras.h"

#include <QJsonArray>

V11Cameras::V11Cameras(OmConnection *connection, QObject *parent) : V1Cameras(connection, parent) {}

QString V11Cameras::apiPath() const
{
    return QStringLiteral("/api/v1.1/cameras");
}

OmCamera V11Cameras::parseCamera(const QJsonObject &entry)
{
    OmCamera camera = V1Cameras::parseCamera(entry);
    if (!camera.isValid())
        return camera;
    camera.setProtectAllowed(entry.value("protectAllowed").toBool());
    camera.setExportAllowed(entry.value("exportAllowed").toBool());
    camera.setPopupSoundUrl(entry.value("popupSoundUrl").toString());
    QList<CameraOption> options;
    const QJsonArray array = entry.value("options").toArray();
    for (const QJsonValue &element : array) {
        const QJsonObject option = element.toObject();
        options.append(CameraOption(option.value("id").toInt(), option.value("name").toString()));
    }
    camera.setOptions(options);
    return camera;
}
