#include "legacycameras.h"

#include "cameralistreply.h"
#include "omconnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <algorithm>

LegacyCameras::LegacyCameras(OmConnection *connection, QObject *parent)
    : OmCameras(connection, parent)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryDelayMs);
    connect(&m_retry, &QTimer::timeout, this, &LegacyCameras::fetch);
}

void LegacyCameras::fetch()
{
    if (reply || !connection())
        return;
    reply = connection()->get("/lib/query.php?req=cameras");
    if (reply)
        connect(reply, &QNetworkReply::finished, this, &LegacyCameras::onFetchFinished);
}

OmCamera LegacyCameras::parseEntry(const QJsonObject &entry) const
{
    const QJsonObject ptz = entry.value("ptz").toObject();
    OmCamera camera(connection());
    const int id = int(entry.value("id_cam").toDouble());
    camera.setId(id);
    camera.setName(entry.value("name").toString());
    bool ok = false;
    const int status = entry.value("connected").toString().toInt(&ok);
    camera.setStatus(ok ? status : 0);
    const int width = int(entry.value("width").toDouble());
    const int height = int(entry.value("height").toDouble());
    const QString urls[] = {QStringLiteral("/v?id=%1"), QStringLiteral("/v?id=!%1"),
                            QStringLiteral("/r?id=%1")};
    const int streamSlots[] = {OmCamera::HdStream, OmCamera::AlStream, OmCamera::RpStream};
    for (int i = 0; i < 3; ++i) {
        camera.setStreamUrl(streamSlots[i], urls[i].arg(id));
        camera.setStreamWidth(streamSlots[i], width);
        camera.setStreamHeight(streamSlots[i], height);
    }
    camera.setStreamEncoding(OmCamera::HdStream, entry.value("encoding").toString());
    camera.setPlayRecordsAllowed(entry.value("canrecord").toBool());
    camera.setRecordingState(entry.value("rrecordforced").toBool() ? 2
                             : entry.value("rrecording").toBool() ? 1
                                                                  : 0);
    camera.setPlayLiveAllowed(entry.value("canview").toBool());
    camera.setRemote(entry.value("remote").toBool());

    if (!ptz.isEmpty() && ptz.value("ready").toBool()) {
        camera.setSupportsArea(ptz.value("areazoom").toBool());
        camera.setSupportsOut(ptz.value("zoomback").toBool());
        camera.setSupportsCenter(ptz.value("clickable").toBool());
        camera.setSupportsCptm(ptz.value("continuous").toBool());
        camera.setSupportsPreset(true);
        camera.setSupportsTourStart(false);
        camera.setSupportsTourStop(false);
        camera.setSupportsCzm(true);
        camera.setSupportsZoom(true);
        const QJsonArray presets = ptz.value("presets").toArray();
        if (!presets.isEmpty()) {
            QList<Preset> list;
            for (const QJsonValue &element : presets) {
                const QJsonObject preset = element.toObject();
                list.append(Preset(preset.value("id").toString(), preset.value("name").toString()));
            }
            std::sort(list.begin(), list.end());
            camera.setPresets(list);
        }
    }
    return camera;
}

void LegacyCameras::onFetchFinished()
{
    QNetworkReply *finished = reply;
    reply = nullptr;
    QByteArray body;
    OmCameraMap fresh;
    if (CameraListReply::body(finished, body)) {
        const QJsonArray entries = QJsonDocument::fromJson(body).array();
        for (const QJsonValue &element : entries) {
            const OmCamera camera = parseEntry(element.toObject());
            if (camera.playLiveAllowed() && camera.status() != -2)
                fresh.insert(camera.id(), camera);
        }
    } else {
        qWarning("Camera list of %s failed: %s",
                 qPrintable(connection()->server().url().host(QUrl::FullyDecoded)),
                 finished ? qPrintable(finished->errorString()) : "no reply");
    }
    if (fresh.isEmpty()) {
        m_retry.start();
        return;
    }
    replaceCameras(fresh);
}
