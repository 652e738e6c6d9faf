/*
 * Fetches the metadata devices of a server and turns the answer into a map keyed by device id.
 * fetch() sends the request, onFetchFinished() takes the body and hands it to the list reader, and
 * the reader's result ends in takeList(). What parsing needs to know of the connection is gathered
 * before the reader starts.
 */
#include "model/v11devices.h"

#include "connection/omconnection.h"
#include "model/jsonelementreader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>

namespace {

// The server writes the linked camera's id as a text; any other form links no camera.
int cameraIdOf(const QJsonValue &value)
{
    bool ok = false;
    // The text "12" gives 12. The JSON number 12 gives 0, because toString() returns an empty text
    // for a value that is not a string.
    const int id = value.toString().toInt(&ok, 10);
    return ok ? id : 0;
}

} // namespace

V11Devices::V11Devices(OmConnection *connection, QObject *parent)
    : OmDevices(connection, parent),
      m_reader([this](const DeviceListReader::Result &result) { takeList(result, "device"); })
{
}

void V11Devices::fetch()
{
    // Read element by element: bounded by what it holds (JsonElementReader).
    m_pending.send(connection(), QUrl(QStringLiteral("/api/v1.1/devices")), this,
                   &V11Devices::onFetchFinished, ServerReply::MaxListAnswerBytes);
}

bool V11Devices::connectionUsesMetadataV2() const
{
    const OmConnection *own = connection();
    return own && own->offers(OmConnection::SecondMetadata);
}

OmDevice V11Devices::parseDevice(const QJsonObject &entry, OmConnection *connection,
                                 bool usesMetadataV2)
{
    OmDevice device(connection);
    device.setId(QUuid::fromString(entry.value("id").toString()));
    device.setName(entry.value("name").toString());
    device.setStreamUrl(entry.value("streamUrl").toString());
    const bool hasCamera = entry.contains("cameraId");
    const bool hasOffset = entry.contains("playerOffset");
    // An entry with both fields is marked V2 whatever the connection offers. With one of them or
    // neither, usesMetadataV2 decides.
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
    device.setV2(usesMetadataV2);
    return device;
}

void V11Devices::onFetchFinished()
{
    QByteArray body;
    if (!m_pending.finishBody(connection(), "device", body))
        return;
    // usesV2 is worked out while the lambda is built, on the calling thread, because offers()
    // reads the connection and the lambda may run on a worker.
    readList(
        m_reader, body,
        [own = connection(), usesV2 = connectionUsesMetadataV2()](
            const QByteArray &answer, const OmDeviceMap &, OmDeviceMap &fresh, QString &refusal) {
            return JsonElementReader::read(answer, QLatin1StringView("devices"),
                                           [&](const QJsonValue &element) {
                const QJsonObject entry = element.toObject();
                // Only a JSON true leaves the device out: a missing flag, false or the text "true"
                // keeps it.
                if (entry.value("isIgnored") != QJsonValue(true)
                    && entry.value("isHidden") != QJsonValue(true)) {
                    const OmDevice device = parseDevice(entry, own, usesV2);
                    // A later entry with the same id replaces the earlier one.
                    fresh.insert(device.id(), device);
                }
                return true;
            }, &refusal);
        });
}
