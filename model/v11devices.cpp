#include "model/v11devices.h"

#include "connection/omconnection.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>

namespace {

// The server writes the linked camera's id as a text; any other form links no camera.
int cameraIdOf(const QJsonValue &value)
{
    bool ok = false;
    const int id = value.toString().toInt(&ok, 10);
    return ok ? id : 0;
}

} // namespace

V11Devices::V11Devices(OmConnection *connection, QObject *parent) : OmDevices(connection, parent) {}

void V11Devices::fetch()
{
    m_pending.send(connection(), QUrl(QStringLiteral("/api/v1.1/devices")),
                   this, &V11Devices::onFetchFinished);
}

bool V11Devices::connectionUsesMetadataV2() const
{
    const OmConnection *own = connection();
    return own && own->offers(OmConnection::SecondMetadata);
}

OmDevice V11Devices::parseDevice(const QJsonObject &entry) const
{
    OmDevice device(connection());
    device.setId(QUuid::fromString(entry.value("id").toString()));
    device.setName(entry.value("name").toString());
    device.setStreamUrl(entry.value("streamUrl").toString());
    const bool hasCamera = entry.contains("cameraId");
    const bool hasOffset = entry.contains("playerOffset");
    if (hasCamera && hasOffset) {
        device.setCameraId(cameraIdOf(entry.value("cameraId")));
        device.setPlayerOffset(entry.value("playerOffset").toInt(0));
        device.setV2(true);
        return device;
    }
    if (hasCamera)
        device.setCameraId(cameraIdOf(entry.value("cameraId")));
    else if (hasOffset)
        device.setPlayerOffset(entry.value("playerOffset").toInt(0));
    device.setV2(connectionUsesMetadataV2());
    return device;
}

void V11Devices::onFetchFinished()
{
    QJsonArray entries;
    if (!m_pending.finishArray(connection(), "device", "devices", entries))
        return;
    OmDeviceMap fresh;
    for (const QJsonValue &element : entries) {
        const QJsonObject entry = element.toObject();
        if (entry.value("isIgnored") == QJsonValue(true) || entry.value("isHidden") == QJsonValue(true))
            continue;
        const OmDevice device = parseDevice(entry);
        fresh.insert(device.id(), device);
    }
    replaceDevices(fresh);
}
