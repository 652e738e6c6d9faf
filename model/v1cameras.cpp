/*
 * Fetches the camera list of a v1 server and turns its entries into OmCamera values. The request
 * goes out through m_pending; the finished answer is read element by element with the function
 * that entryReader returns, and takeList receives the result through m_reader. Because that
 * function is a plain pointer chosen by a virtual method, a subclass can change how entries are
 * read and keep the list handling. Pan-tilt-zoom capabilities are filled in by readPtz, which
 * parsePtz and the entry reader share.
 */
#include "model/v1cameras.h"

#include "connection/omconnection.h"
#include "model/jsonelementreader.h"

#include <QJsonArray>
#include <QNetworkReply>

namespace {

// Only the ending of the name counts, and case matters: a name ending in "Generic" gives Generic,
// while an empty name gives OtherSpace.
int spaceOf(const QString &variant)
{
    if (variant.endsWith(QLatin1String("Generic")))
        return OmCamera::Generic;
    if (variant.endsWith(QLatin1String("Spherical")))
        return OmCamera::Spherical;
    if (variant.endsWith(QLatin1String("Millimeter")))
        return OmCamera::Millimeter;
    return OmCamera::OtherSpace;
}

// Only the first range of a kind is used. A missing kind or an empty array gives an empty object,
// which the range readers turn into an empty space name and limits of 0.
QJsonObject firstRange(const QJsonObject &ranges, const char *kind)
{
    return ranges.value(QLatin1String(kind)).toArray().first().toObject();
}

OmCamera::PanTiltRange panTiltRange(const QJsonObject &range)
{
    OmCamera::PanTiltRange result;
    result.space = range.value("variant").toString();
    const QJsonObject x = range.value("xRange").toObject();
    const QJsonObject y = range.value("yRange").toObject();
    result.xMin = x.value("min").toInt();
    result.xMax = x.value("max").toInt();
    result.yMin = y.value("min").toInt();
    result.yMax = y.value("max").toInt();
    return result;
}

OmCamera::ZoomRange zoomRange(const QJsonObject &range)
{
    OmCamera::ZoomRange result;
    result.space = range.value("variant").toString();
    const QJsonObject z = range.value("zRange").toObject();
    result.zMin = z.value("min").toInt();
    result.zMax = z.value("max").toInt();
    return result;
}

} // namespace

V1Cameras::V1Cameras(OmConnection *connection, QObject *parent)
    : OmCameras(connection, parent),
      m_reader([this](const CameraListReader::Result &result) { takeList(result, "camera"); })
{
}

QString V1Cameras::apiPath() const
{
    return QStringLiteral("/api/v1/cameras");
}

void V1Cameras::fetch()
{
    // Read element by element: bounded by what it holds (JsonElementReader).
    m_pending.send(connection(), QUrl(apiPath()), this, &V1Cameras::onFetchFinished,
                   ServerReply::MaxListAnswerBytes);
}

void V1Cameras::parsePtz(const QJsonObject &ptz, OmCamera &camera)
{
    readPtz(ptz, camera);
}

void V1Cameras::readPtz(const QJsonObject &ptz, OmCamera &camera)
{
    const QJsonArray presets = ptz.value("presets").toArray();
    const QJsonArray tours = ptz.value("tours").toArray();

    // With a command list each flag is set from it, to false as well when its word is absent.
    // Without one, the camera is described by the "click" flag alone and "ranges" is not looked
    // at.
    if (ptz.contains("supportedCmds")) {
        const QJsonArray commands = ptz.value("supportedCmds").toArray();
        auto has = [&](const char *word) { return commands.contains(QJsonValue(QLatin1String(word))); };
        camera.setSupportsCenter(has("center"));
        camera.setSupportsArea(has("area"));
        camera.setSupportsOut(has("out"));
        camera.setSupportsCptm(has("cptm"));
        camera.setSupportsPreset(has("preset"));
        camera.setSupportsTourStart(has("tourstart"));
        camera.setSupportsTourStop(has("tourstop"));
        camera.setSupportsCzm(has("czm"));
        camera.setSupportsZoom(has("zoom"));
        camera.setSupportsContinuousMove(has("continuousmove"));
        camera.setSupportsRelativeMove(has("relativemove"));
        camera.setSupportsAbsoluteMove(has("absolutemove"));
        if (ptz.contains("ranges")) {
            const QJsonObject ranges = ptz.value("ranges").toObject();
            OmCamera::PanTiltRange pt = panTiltRange(firstRange(ranges, "relativePanTilt"));
            // The space name read with the range also decides the second argument, so pt has to be
            // filled before each setter call; the same holds for z below.
            camera.setRelativePanTiltRange(pt, spaceOf(pt.space));
            pt = panTiltRange(firstRange(ranges, "continuousPanTilt"));
            camera.setContinuousPanTiltRange(pt, spaceOf(pt.space));
            pt = panTiltRange(firstRange(ranges, "absolutePanTilt"));
            camera.setAbsolutePanTiltRange(pt, spaceOf(pt.space));
            OmCamera::ZoomRange z = zoomRange(firstRange(ranges, "relativeZoom"));
            camera.setRelativeZoomRange(z, spaceOf(z.space));
            z = zoomRange(firstRange(ranges, "continuousZoom"));
            camera.setContinuousZoomRange(z, spaceOf(z.space));
            z = zoomRange(firstRange(ranges, "absoluteZoom"));
            camera.setAbsoluteZoomRange(z, spaceOf(z.space));
        }
    } else {
        setFlagPtz(camera, ptz, "click");
    }
    // The presence of the key decides, whatever its value.
    camera.setStreamIdsInCmds(ptz.contains("streamIdsInCmds"));

    readPresets(camera, presets);
    // Without tours neither setter is called, so an "activeTour" sent with no tour list is not
    // taken over.
    if (!tours.isEmpty()) {
        QList<GuardTour> list;
        for (const QJsonValue &element : tours) {
            const QJsonObject tour = element.toObject();
            list.append(GuardTour(tour.value("id").toString(), tour.value("name").toString()));
        }
        camera.setTours(list);
        camera.setActiveTour(ptz.value("activeTour").toString());
    }
}

OmCamera V1Cameras::parseCamera(const QJsonObject &entry) const
{
    return entryReader()(entry, connection());
}

V1Cameras::EntryReader V1Cameras::entryReader() const
{
    return &V1Cameras::readEntry;
}

OmCamera V1Cameras::readEntry(const QJsonObject &entry, OmConnection *connection)
{
    // A missing playLiveAllowed reads as false, so such an entry also gives a null camera, which
    // onFetchFinished leaves out of the list.
    if (!entry.value("playLiveAllowed").toBool() || entry.value("status").toInt() == -2)
        return OmCamera();
    OmCamera camera(connection);
    camera.setId(entry.value("id").toInt());
    camera.setName(entry.value("name").toString());
    camera.setIgnored(entry.value("isIgnored").toBool());
    camera.setDisplayCode(entry.value("displayCode").toInt());
    const char *const prefixes[] = {"hd", "md", "ld", "al", "rp"};
    // The slot number picks the key prefix: slot 0 reads "hdId", "hdStream", "hdEncoding" and so
    // on. The prefixes must stand in the order of the stream slots, with one for each of the
    // StreamCount slots. Slots after LdStream have no id to read.
    for (int slot = 0; slot < OmCamera::StreamCount; ++slot) {
        const QString p = QLatin1String(prefixes[slot]);
        if (slot <= OmCamera::LdStream)
            camera.setStreamId(slot, entry.value(p + "Id").toInt());
        camera.setStreamUrl(slot, entry.value(p + "Stream").toString());
        camera.setStreamEncoding(slot, entry.value(p + "Encoding").toString());
        camera.setStreamHeight(slot, entry.value(p + "Height").toInt());
        camera.setStreamWidth(slot, entry.value(p + "Width").toInt());
    }
    camera.setUpsideDown(entry.value("isUpsideDown").toBool());
    // The order of these three tests sets the precedence, as a later one overwrites an earlier
    // one: an entry with both isRecording and isRecordingAlarm true goes from 1 to 3, and its
    // alarm state becomes 2.
    if (entry.value("isRecording").toBool())
        camera.setRecordingState(1);
    if (entry.value("isRecordingForced").toBool())
        camera.setRecordingState(2);
    if (entry.value("isRecordingAlarm").toBool()) {
        camera.setRecordingState(3);
        camera.setAlarmState(2);
    }
    camera.setRemote(entry.value("isRemote").toBool());
    camera.setPlayLiveAllowed(entry.value("playLiveAllowed").toBool());
    camera.setPlayRecordsAllowed(entry.value("playRecordsAllowed").toBool());
    // When pan-tilt-zoom is not allowed, the "ptz" object is ignored even if the entry has one.
    if (entry.value("ptzAllowed").toBool())
        readPtz(entry.value("ptz").toObject(), camera);
    camera.setStatus(entry.value("status").toInt());
    camera.setRefUrl(entry.value("refUrl").toString());
    return camera;
}

void V1Cameras::onFetchFinished()
{
    QByteArray body;
    if (!m_pending.finishBody(connection(), "camera", body))
        return;
    // The reader and the connection are fetched before the lambda is made, so that it captures
    // these two pointers and not this. It may run on a worker thread, where calling the virtual
    // entryReader or other members would reach into an object in use elsewhere.
    const EntryReader read = entryReader();
    OmConnection *own = connection();
    readList(
        m_reader, body,
        [read, own](const QByteArray &answer, const OmCameraMap &kept, OmCameraMap &fresh,
                    QString &refusal) {
            return JsonElementReader::read(answer, QLatin1StringView("cameras"),
                                           [&](const QJsonValue &element) {
                const OmCamera camera = read(element.toObject(), own);
                // Null and ignored cameras are left out here, but the element still returns true,
                // as an inserted one does.
                if (camera.isValid() && !camera.isIgnored())
                    insertKeepingHeld(kept, fresh, camera.id(), camera, OmCamera::identical);
                return true;
            }, &refusal);
        });
}
