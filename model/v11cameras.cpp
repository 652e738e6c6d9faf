/*
 * Adapts the v1 camera list to a v1.1 server through two overrides, the API path and the entry
 * reader. The reader lets the v1 code fill the camera first and then adds the v1.1 fields.
 * Triggering an option is passed on to the list that carries the camera, and a list sends the
 * request itself only for a camera it carries.
 */
#include "model/v11cameras.h"

#include "connection/omconnection.h"

#include <QUrl>

#include <QJsonArray>

V11Cameras::V11Cameras(OmConnection *connection, QObject *parent) : V1Cameras(connection, parent) {}

QString V11Cameras::apiPath() const
{
    return QStringLiteral("/api/v1.1/cameras");
}

V1Cameras::EntryReader V11Cameras::entryReader() const
{
    return &V11Cameras::readEntry;
}

OmCamera V11Cameras::readEntry(const QJsonObject &entry, OmConnection *connection)
{
    OmCamera camera = V1Cameras::readEntry(entry, connection);
    // An entry the v1 reader finds invalid goes back as it is, without the v1.1 fields.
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

void V11Cameras::triggerOption(const OmCameraRef &ref, int option)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->triggerOption(ref, option);
    if (!c)
        return;
    if (option < 0) {
        const QList<CameraOption> options = get(ref).options();
        // Turns -position-1 back into a position: -1 gives 0 and -3 gives 2. A position past the
        // end of the list sends nothing.
        const int position = -(option + 1);
        if (position >= options.size())
            return;
        option = options.at(position).id;
    }
    connection()->get(QUrl(QStringLiteral("/api/v1.1/cameras/%1/options/%2/trigger").arg(ref.cameraId()).arg(option)));
}
