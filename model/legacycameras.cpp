/*
 * Keeps the camera list of a Legacy server and sends its pan-tilt-zoom commands. fetch asks for
 * the list, onFetchFinished hands the body to the reader, which parses it entry by entry, and
 * apply takes the result: a list with cameras replaces the held one, while anything else leaves it
 * and starts the retry timer, which leads back to fetch. The ptz methods first look up the carrier
 * of the camera; another object gets the call passed on, and for this one send picks the control
 * channel or HTTP by server version.
 */
#include "model/legacycameras.h"

#include "connection/omconnection.h"
#include "model/jsonelementreader.h"

#include <QJsonArray>
#include <QNetworkReply>

LegacyCameras::LegacyCameras(OmConnection *connection, QObject *parent)
    : OmCameras(connection, parent),
      m_reader([this](const CameraListReader::Result &result) { apply(result); })
{
    // Single shot, so each failed attempt arms just one more; a list that is taken ends the cycle.
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryDelayMs);
    connect(&m_retry, &QTimer::timeout, this, &LegacyCameras::fetch);
}

void LegacyCameras::fetch()
{
    // Read element by element: bounded by what it holds (JsonElementReader).
    m_pending.send(connection(), QUrl(QStringLiteral("/lib/query.php?req=cameras")),
                   this, &LegacyCameras::onFetchFinished, ServerReply::MaxListAnswerBytes);
}

// Static and working on its arguments alone, because it may run off the main thread: it must not
// reach for the members of the list object.
OmCamera LegacyCameras::parseEntry(const QJsonObject &entry, OmConnection *connection)
{
    const QJsonObject ptz = entry.value("ptz").toObject();
    OmCamera camera(connection);
    const int id = int(entry.value("id_cam").toDouble());
    camera.setId(id);
    camera.setName(entry.value("name").toString());
    // The status comes as text: "1" gives 1, while a missing field, a bare JSON number or other
    // text gives 0.
    bool ok = false;
    const int status = entry.value("connected").toString().toInt(&ok);
    camera.setStatus(ok ? status : 0);
    const int width = int(entry.value("width").toDouble());
    const int height = int(entry.value("height").toDouble());
    // Runs parallel to streamSlots, entry by entry. Camera 7 gets /v?id=7, /v?id=!7 and /r?id=7,
    // all with the one size that the entry gives.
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
    // A forced recording wins: 2 when rrecordforced is set, whatever rrecording says, 1 for
    // rrecording alone, otherwise 0.
    camera.setRecordingState(entry.value("rrecordforced").toBool() ? 2
                             : entry.value("rrecording").toBool() ? 1
                                                                  : 0);
    camera.setPlayLiveAllowed(entry.value("canview").toBool());
    camera.setRemote(entry.value("remote").toBool());

    // Without a ready ptz object the camera gets neither the clickable flag nor presets.
    if (!ptz.isEmpty() && ptz.value("ready").toBool()) {
        setFlagPtz(camera, ptz, "clickable");
        readPresets(camera, ptz.value("presets").toArray());
    }
    return camera;
}

void LegacyCameras::onFetchFinished()
{
    QByteArray body;
    // No body to read: the held cameras stay and the request is repeated after RetryDelayMs.
    if (!m_pending.finishBody(connection(), "camera", body)) {
        m_retry.start();
        return;
    }
    // Fetched here and captured by value, so that the parsing function does not go through this
    // object.
    OmConnection *own = connection();
    readList(
        m_reader, body,
        [own](const QByteArray &answer, const OmCameraMap &kept, OmCameraMap &fresh,
              QString &refusal) {
            // The legacy list is a bare array; anything else is no answer and is logged as such.
            return JsonElementReader::read(answer, {}, [&](const QJsonValue &element) {
                const OmCamera camera = parseEntry(element.toObject(), own);
                // Cameras that may not be viewed live, or whose status is -2, are left out of the
                // list. If that leaves none, apply treats the answer as an empty one and asks
                // again.
                if (camera.playLiveAllowed() && camera.status() != -2)
                    insertKeepingHeld(kept, fresh, camera.id(), camera, OmCamera::identical);
                return true;
            }, &refusal);
        });
}

void LegacyCameras::apply(const CameraListReader::Result &result)
{
    if (result.readable && !result.fresh.isEmpty()) {
        replaceList(result);
        return;
    }
    // A readable list with nothing to keep is retried quietly; only an unreadable one is logged.
    if (!result.readable)
        PendingListReply::warnUnreadable(connection(), "camera", result.refusal);
    endReading();
    m_retry.start();
}

// Callers build both forms of a command, and the server version decides which is used. The query
// is appended to the address as it stands, so free text in it must already be percent-encoded.
// words goes along with the line only. Without a connection the command is dropped.
void LegacyCameras::send(const QString &line, const QString &query, const QStringList &words)
{
    OmConnection *own = connection();
    if (!own)
        return;
    if (versionAtLeast(own->serverVersion(), QStringLiteral("12.2.0"))) {
        writeLine(line, words);
        return;
    }
    own->get(QUrl(QStringLiteral("/lib/query.php?req=camctl&fmt=json&") + query));
}

QString LegacyCameras::streamUrl(const OmCameraRef &ref, int mode, int quality) const
{
    QString url;
    if (routedStreamUrl(ref, mode, quality, url))
        return url;
    // Legacy servers have one live stream: the quality is not looked at.
    const int slot = slotForMode(mode == LiveMode ? 0 : mode, 0);
    // The three texts are filled in by one arg call, so a percent sign inside the stored stream
    // address is not taken for a placeholder. For camera 7 on the HD slot the path part becomes
    // /v?id=7&type= followed by the encoding.
    const OmCamera camera = get(ref);
    return QStringLiteral("http://%1%2&type=%3")
        .arg(hostAndPort(connection()->livePort()), camera.stream(slot).url, camera.streamEncoding(slot));
}

void LegacyCameras::ptzArea(const OmCameraRef &ref, int x1, int y1, int x2, int y2, int width,
                            int height, int streamIndex)
{
    // Done before the carrier is looked up, so a call passed on has the same values as a command
    // sent here.
    clampArea(x1, y1, x2, y2, width, height);
    // The same three cases open the other commands: another object carries the camera and gets the
    // call, this one does and sends it below, or none does and nothing happens.
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzArea(ref, x1, y1, x2, y2, width, height, streamIndex);
    if (!c)
        return;
    const int id = ref.cameraId();
    // The corners may come in any order: (300, 200) and (100, 50) are sent as left 100, top 50,
    // right 300, bottom 200.
    const int left = qMin(x1, x2), top = qMin(y1, y2), right = qMax(x1, x2), bottom = qMax(y1, y2);
    send(QStringLiteral("ptzd area %1 %2 %3 %4 %5 %6 %7\n").arg(id).arg(left).arg(top).arg(right)
             .arg(bottom).arg(width).arg(height),
         QStringLiteral("cmd=area&id_cam=%1&arg=%2,%3,%4,%5&width=%6&height=%7").arg(id).arg(left)
             .arg(top).arg(right).arg(bottom).arg(width).arg(height));
}

// streamIndex matters only to another carrier; the commands built here address the camera by id
// alone. For camera 7 the line reads "ptzd center 7 320 240 640 480" for the point (320, 240) in a
// 640 x 480 picture.
void LegacyCameras::ptzCenter(const OmCameraRef &ref, int x, int y, int width, int height, int streamIndex)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzCenter(ref, x, y, width, height, streamIndex);
    if (!c)
        return;
    const int id = ref.cameraId();
    send(QStringLiteral("ptzd center %1 %2 %3 %4 %5\n").arg(id).arg(x).arg(y).arg(width).arg(height),
         QStringLiteral("cmd=center&id_cam=%1&arg=%2,%3&width=%4&height=%5").arg(id).arg(x).arg(y)
             .arg(width).arg(height));
}

void LegacyCameras::ptzContinuousMove(const OmCameraRef &ref, int x, int y, int streamIndex)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzContinuousMove(ref, x, y, streamIndex);
    if (!c)
        return;
    const int id = ref.cameraId();
    send(QStringLiteral("ptzd cptm %1 %2 %3\n").arg(id).arg(x).arg(y),
         QStringLiteral("cmd=cptm&id_cam=%1&arg=%2,%3").arg(id).arg(x).arg(y));
}

void LegacyCameras::ptzContinuousZoom(const OmCameraRef &ref, int z, int streamIndex)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzContinuousZoom(ref, z, streamIndex);
    if (!c)
        return;
    const int id = ref.cameraId();
    send(QStringLiteral("ptzd czm %1 %2\n").arg(id).arg(z),
         QStringLiteral("cmd=czm&id_cam=%1&arg=%2").arg(id).arg(z));
}

void LegacyCameras::ptzMove(const OmCameraRef &ref, int direction)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzMove(ref, direction);
    // Checked after the call may have been passed on: the range 0 to 4 binds only the words used
    // here, not another carrier.
    if (!c || direction < 0 || direction > 4)
        return;
    const int id = ref.cameraId();
    const QString word = directionWord(direction);
    send(QStringLiteral("ptzd ptz %1 %2\n").arg(id).arg(word),
         QStringLiteral("cmd=ptz&id_cam=%1&arg=%2").arg(id).arg(word));
}

void LegacyCameras::ptzGotoPreset(const OmCameraRef &ref, const QString &presetId, int streamIndex)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzGotoPreset(ref, presetId, streamIndex);
    if (!c)
        return;
    const int id = ref.cameraId();
    // The preset id is free text, unlike the numbers in the other commands. It goes raw into the
    // line, and also as a word, but percent-encoded into the query: "a b&c" becomes a%20b%26c,
    // where a bare & would start a new parameter. It is filled in after the camera id, since a
    // later arg call could take %20 for a placeholder.
    send(QStringLiteral("ptzd preset %1 %2\n").arg(id).arg(presetId),
         QStringLiteral("cmd=preset&id_cam=%1&arg=%2")
             .arg(id).arg(QString::fromLatin1(QUrl::toPercentEncoding(presetId))),
         {presetId});
}

void LegacyCameras::setActiveTour(const OmCameraRef &ref, const QString &tourId)
{
    Q_UNUSED(ref)
    Q_UNUSED(tourId)
}

void LegacyCameras::ptzZoom(const OmCameraRef &ref, int step, int streamIndex)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzZoom(ref, step, streamIndex);
    if (!c)
        return;
    const int id = ref.cameraId();
    send(QStringLiteral("ptzd zoom %1 %2\n").arg(id).arg(step),
         QStringLiteral("cmd=zoom&id_cam=%1&arg=%2").arg(id).arg(step));
}

void LegacyCameras::ptzZoomOut(const OmCameraRef &ref, int streamIndex)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzZoomOut(ref, streamIndex);
    if (!c)
        return;
    const int id = ref.cameraId();
    // Zooming out is a word of the ptz command, like a direction, and not a step of the zoom
    // command.
    send(QStringLiteral("ptzd ptz %1 out\n").arg(id), QStringLiteral("cmd=ptz&id_cam=%1&arg=out").arg(id));
}

// Not offered for this list: these do nothing and do not look up a carrier either.
void LegacyCameras::ptzAbsoluteZoom(const OmCameraRef &, int, int) {}
void LegacyCameras::ptzAbsoluteMove(const OmCameraRef &, int, int, int) {}
void LegacyCameras::ptzRelativeZoom(const OmCameraRef &, int, int) {}
void LegacyCameras::ptzRelativeMove(const OmCameraRef &, int, int, int) {}
