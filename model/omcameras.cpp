/*
 * Turns camera actions into text lines for the control channel, and builds the HTTP addresses of
 * streams and snapshots, for the cameras of one server node. A command first asks carrier() which
 * collection is responsible: null ends the call, another node's collection receives the same call,
 * and otherwise this collection acts itself. It then looks the camera up and tests its abilities
 * where the command depends on one, before handing the finished line to writeLine(). Stream
 * addresses take the same route through routedStreamUrl(), after which slotForMode() picks the
 * stream.
 */
#include "model/omcameras.h"

#include "connection/omconnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>

OmCameras::OmCameras(OmConnection *connection, QObject *parent)
    : QObject(parent), OmKeyedCollection(connection)
{
}

OmCameras::~OmCameras() = default;

OmCameras *OmCameras::collectionOf(OmConnection *node) const
{
    // The node must not be null, as it is dereferenced without a test.
    return node->cameras();
}

bool OmCameras::contains(int id, int nodeId) const
{
    // Works because a lookup that misses gives a default camera, which is not valid.
    return get(id, nodeId).isValid();
}

QString OmCameras::liveViewGroupUrl(const OmCameraRef &ref, int groupId, int position) const
{
    if (!connection())
        return {};
    const OmCameras *cameras = connection()->cameras();
    // The lookup starts from the connection's own collection, not from this object. An unknown
    // camera or a reference of another server tree ends here with an empty URL.
    if (!cameras || !cameras->get(ref).isValid() || ref.rootId() != connection()->rootId())
        return {};
    // The node that holds the camera builds the URL, so that its own host and port appear in it.
    // If that node has no collection, the URL is built from this connection instead.
    if (!isOwnNode(ref.nodeId())) {
        if (const OmCameras *other = nodeCollection(ref.nodeId()))
            return other->liveViewGroupUrl(ref, groupId, position);
    }
    // Built part by part, so that an IPv6 host gives a valid URL.
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(connection()->server().url().host(QUrl::FullyDecoded));
    url.setPort(connection()->livePort());
    // Group 3 at position 2 gives /live/view/group-3.2.
    url.setPath(QStringLiteral("/live/view/group-%1.%2").arg(groupId).arg(position));
    return url.toString();
}

void OmCameras::parsePtz(const QJsonObject &ptz, OmCamera &camera)
{
    Q_UNUSED(ptz)
    Q_UNUSED(camera)
}

void mergeCameraMaps(const OmCameraMap &held, const OmCameraMap &fresh, OmCameraMap &added,
                     OmCameraMap &updated, OmCameraMap &removed)
{
    mergeKeyedMaps(held, fresh, added, updated, removed);
}

// Callers must tell three results apart: null means do nothing, another collection means forward
// the call and return, and this object means carry it out here. The camera itself is not looked
// up, so a result that is not null does not prove that the camera is held.
OmCameras *OmCameras::carrier(const OmCameraRef &ref) const
{
    if (!connection() || ref.rootId() != connection()->rootId())
        return nullptr;
    if (!isOwnNode(ref.nodeId())) {
        if (OmCameras *other = nodeCollection(ref.nodeId()))
            return other;
    }
    // A node without a connection is served by this collection.
    return const_cast<OmCameras *>(this);
}

QString OmCameras::directionWord(int direction)
{
    // Indexed by the values of Direction, from 0 for NoDirection to 4 for Left. The range test
    // below must change together with this table.
    static const char *const words[] = {"", "up", "right", "down", "left"};
    if (direction < 0 || direction > 4)
        return {};
    return QString::fromLatin1(words[direction]);
}

// An empty word passes, since the loop finds nothing to reject. setActiveTour() relies on this
// when one of its two tour identifiers is empty.
bool OmCameras::isSafeWord(const QString &word)
{
    for (const QChar c : word) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r')
            || c == QLatin1Char('\n') || c == QChar(0))
            return false;
    }
    return true;
}

QString OmCameras::scaledSpeed(int percent, int maximum)
{
    // The division is done in floating point to keep fractions: 50 percent of a maximum of 7 gives
    // 3.5, where integers would give 3. A negative percentage keeps its sign and so reverses the
    // movement.
    const float scaled = float(percent * maximum) / 100.0f;
    return QString::number(double(scaled), 'g', 6);
}

QString OmCameras::textId(const OmCamera &camera, int streamIndex)
{
    // Camera 12 with stream id 3 is written as 12.3. A slot outside 0 to 2 falls back to 12 alone,
    // so callers may pass -1 when no stream is meant.
    if (camera.streamIdsInCmds() && streamIndex >= 0 && streamIndex <= 2)
        return QStringLiteral("%1.%2").arg(camera.id()).arg(camera.streamId(streamIndex));
    return QString::number(camera.id());
}

// The line arrives already assembled; words repeats the parts of it that came from outside as free
// text. A caller must list each such part, because only the listed words are checked.
void OmCameras::writeLine(const QString &line, const QStringList &words)
{
    for (const QString &word : words) {
        // One bad word drops the whole line, as the check runs before anything is written.
        if (!isSafeWord(word)) {
            qWarning("Camera command refused: an identifier holds a blank or a line break");
            return;
        }
    }
    // Without a connection the line is dropped and nothing is logged.
    if (connection())
        connection()->scamdWrite(line);
}

QString OmCameras::hostAndPort(int port) const
{
    const QString host = connection() ? connection()->server().url().host(QUrl::FullyDecoded) : QString();
    // An IPv6 literal is bracketed, as in any URL.
    const QString shown = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shown + QLatin1Char(':') + QString::number(port);
}

int OmCameras::slotForMode(int mode, int quality)
{
    switch (mode) {
    case AlarmMode:
        return OmCamera::AlStream;
    case ReplayMode:
        return OmCamera::RpStream;
    case LiveMode:
        // Quality counts in live mode alone, where it is the slot number itself. A value outside
        // the slots gives -1, which streamUrl() answers with an empty URL.
        return quality >= 0 && quality < OmCamera::StreamCount ? quality : -1;
    default:
        return OmCamera::HdStream;
    }
}

// A false result leaves url empty and obliges the caller to build the address itself. It is
// returned only when the camera is held and this collection is its carrier, which also means that
// a connection exists.
bool OmCameras::routedStreamUrl(const OmCameraRef &ref, int mode, int quality,
                                QString &url) const
{
    url.clear();
    // An unknown camera is treated like an unreachable one: both give null, and so true with an
    // empty url.
    OmCameras *c = get(ref).isValid() ? carrier(ref) : nullptr;
    if (c == this)
        return false;
    if (c)
        url = c->streamUrl(ref, mode, quality);
    return true;
}

void OmCameras::clampArea(int &x1, int &y1, int &x2, int &y2, int width, int height)
{
    // In a picture 640 wide, 700 becomes 639 and -5 becomes 0. The inner qMax keeps the upper
    // bound from falling below the lower one when the width is 0, as qBound needs ordered bounds.
    x1 = qBound(0, x1, qMax(0, width - 1));
    x2 = qBound(0, x2, qMax(0, width - 1));
    y1 = qBound(0, y1, qMax(0, height - 1));
    y2 = qBound(0, y2, qMax(0, height - 1));
}

void OmCameras::setFlagPtz(OmCamera &camera, const QJsonObject &ptz, const char *centerKey)
{
    // A key that is absent reads as false, so an ability the server does not mention is switched
    // off.
    camera.setSupportsCenter(ptz.value(QLatin1String(centerKey)).toBool());
    camera.setSupportsArea(ptz.value("areazoom").toBool());
    camera.setSupportsOut(ptz.value("zoomback").toBool());
    camera.setSupportsCptm(ptz.value("continuous").toBool());
    camera.setSupportsPreset(true);
    camera.setSupportsTourStart(false);
    camera.setSupportsTourStop(false);
    camera.setSupportsCzm(true);
    camera.setSupportsZoom(true);
}

void OmCameras::readPresets(OmCamera &camera, const QJsonArray &presets)
{
    if (presets.isEmpty())
        return;
    QList<Preset> list;
    for (const QJsonValue &element : presets) {
        const QJsonObject preset = element.toObject();
        list.append(Preset(preset.value("id").toString(), preset.value("name").toString()));
    }
    // Sorting uses the order that Preset defines, so the list does not depend on the order in
    // which the server sent it.
    std::sort(list.begin(), list.end());
    camera.setPresets(list);
}

QString OmCameras::streamUrl(const OmCameraRef &ref, int mode, int quality) const
{
    QString url;
    // Past this point the connection can be used without a null test, because carrier() gives null
    // when there is none and routedStreamUrl() then returns true.
    if (routedStreamUrl(ref, mode, quality, url))
        return url;
    const int slot = slotForMode(mode, quality);
    if (slot < 0)
        return {};
    const OmCamera camera = get(ref);
    // The stored stream address follows the port directly and is followed by an ampersand, so it
    // must bring its own leading slash and query. The three texts go in through one arg() call, so
    // a percent sign in the stored address is not taken for a place marker.
    return QStringLiteral("http://%1%2&type=%3&legacy")
        .arg(hostAndPort(connection()->livePort()), camera.stream(slot).url, camera.streamEncoding(slot));
}

// Takes no reference and is therefore not routed: the address is that of this collection's own
// node.
QString OmCameras::snapshotUrl() const
{
    if (!connection())
        return {};
    return QStringLiteral("http://%1/v?id=0&type=jpeg").arg(hostAndPort(connection()->livePort()));
}

void OmCameras::acquit(const OmCameraRef &ref)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->acquit(ref);
    if (c)
        writeLine(QStringLiteral("acquit %1\n").arg(ref.cameraId()));
}

void OmCameras::forceRecording(const OmCameraRef &ref, bool start)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->forceRecording(ref, start);
    // The sign carries the choice: for camera 12, 12 starts the recording and -12 stops it.
    if (c)
        writeLine(QStringLiteral("force %1\n").arg(start ? ref.cameraId() : -ref.cameraId()));
}

void OmCameras::ptzMove(const OmCameraRef &ref, int direction)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzMove(ref, direction);
    // This range test is needed as well as the one in directionWord(), which would only give an
    // empty word and still let a line be written.
    if (c && direction >= 0 && direction <= 4)
        writeLine(QStringLiteral("ptzd ptz %1 %2\n").arg(ref.cameraId()).arg(directionWord(direction)));
}

void OmCameras::ptzArea(const OmCameraRef &ref, int x1, int y1, int x2, int y2, int width,
                        int height, int streamIndex)
{
    // Clamping before the routing is harmless: the other collection clamps again, and values
    // already inside the picture stay as they are.
    clampArea(x1, y1, x2, y2, width, height);
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzArea(ref, x1, y1, x2, y2, width, height, streamIndex);
    const OmCamera camera = get(ref);
    if (!c || !camera.supportsArea())
        return;
    // The corners are put in order, so an area dragged from 300,200 to 100,50 is sent as 100 50
    // 300 200.
    writeLine(QStringLiteral("ptzd area %1 %2 %3 %4 %5 %6 %7\n")
                  .arg(textId(camera, streamIndex))
                  .arg(qMin(x1, x2)).arg(qMin(y1, y2)).arg(qMax(x1, x2)).arg(qMax(y1, y2))
                  .arg(width).arg(height));
}

void OmCameras::ptzCenter(const OmCameraRef &ref, int x, int y, int width, int height, int streamIndex)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzCenter(ref, x, y, width, height, streamIndex);
    const OmCamera camera = get(ref);
    if (!c || !camera.supportsCenter())
        return;
    // The picture size goes along with the point, because x and y are pixel positions in that
    // picture and are not scaled here.
    writeLine(QStringLiteral("ptzd center %1 %2 %3 %4 %5\n")
                  .arg(textId(camera, streamIndex)).arg(x).arg(y).arg(width).arg(height));
}

namespace {

// A JSON text value of a move line; escaping keeps a quote or a line break inside the value.
QString jsonText(const QString &text)
{
    // QJsonDocument takes an array or an object but no bare text, so the text is wrapped in an
    // array and the two brackets are cut off again. The quotation marks remain, which is why the
    // templates below put none around the space.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString panTiltLine(const char *kind, const OmCamera &camera, int streamIndex, const QString &x,
                    const QString &y, const QString &space)
{
    // The coordinates are passed as text and written without quotes, so they must already be valid
    // JSON numbers. They are filled in together with the space in one arg() call, which keeps a
    // percent sign in the space from being read as a place marker.
    return QStringLiteral("ptzd %1 {\"cameraId\":\"%2\",\"streamId\":\"%3\",\"x\":%4,\"y\":%5,\"ptSpace\":%6}\n")
        .arg(QLatin1String(kind)).arg(camera.id()).arg(camera.streamId(streamIndex))
        .arg(x, y, jsonText(space));
}

QString zoomLine(const char *kind, const OmCamera &camera, int streamIndex, const QString &z,
                 const QString &space)
{
    return QStringLiteral("ptzd %1 {\"cameraId\":\"%2\",\"streamId\":\"%3\",\"z\":%4,\"zSpace\":%5}\n")
        .arg(QLatin1String(kind)).arg(camera.id()).arg(camera.streamId(streamIndex))
        .arg(z, jsonText(space));
}

} // namespace

void OmCameras::ptzContinuousMove(const OmCameraRef &ref, int x, int y, int streamIndex)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzContinuousMove(ref, x, y, streamIndex);
    const OmCamera camera = get(ref);
    if (!c)
        return;
    // The JSON form is preferred and takes a speed scaled to the camera's range: x of 50 with an
    // xMax of 1 is sent as 0.5. The older cptm form takes the percentages unchanged. A camera with
    // neither ability gets no command.
    if (camera.supportsContinuousMove()) {
        const OmCamera::PanTiltRange range = camera.panTiltRange(OmCamera::ContinuousMove);
        writeLine(panTiltLine("continuousmove", camera, streamIndex, scaledSpeed(x, range.xMax),
                              scaledSpeed(y, range.yMax), range.space));
    } else if (camera.supportsCptm()) {
        writeLine(QStringLiteral("ptzd cptm %1 %2 %3\n").arg(textId(camera, streamIndex)).arg(x).arg(y));
    }
}

void OmCameras::ptzContinuousZoom(const OmCameraRef &ref, int z, int streamIndex)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzContinuousZoom(ref, z, streamIndex);
    const OmCamera camera = get(ref);
    if (!c)
        return;
    // Chooses between the two forms as ptzContinuousMove() does, but the fallback here depends on
    // the separate czm ability.
    if (camera.supportsContinuousMove()) {
        const OmCamera::ZoomRange range = camera.zoomRange(OmCamera::ContinuousMove);
        writeLine(zoomLine("continuousmove", camera, streamIndex, scaledSpeed(z, range.zMax), range.space));
    } else if (camera.supportsCzm()) {
        writeLine(QStringLiteral("ptzd czm %1 %2\n").arg(textId(camera, streamIndex)).arg(z));
    }
}

void OmCameras::ptzGotoPreset(const OmCameraRef &ref, const QString &presetId, int streamIndex)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzGotoPreset(ref, presetId, streamIndex);
    const OmCamera camera = get(ref);
    // The preset identifier is free text in a line split at blanks, so it is handed to writeLine()
    // for checking too.
    if (c && camera.supportsPreset())
        writeLine(QStringLiteral("ptzd preset %1 %2\n").arg(textId(camera, streamIndex), presetId), {presetId});
}

void OmCameras::ptzZoom(const OmCameraRef &ref, int step, int streamIndex)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzZoom(ref, step, streamIndex);
    const OmCamera camera = get(ref);
    if (c && camera.supportsZoom())
        writeLine(QStringLiteral("ptzd zoom %1 %2\n").arg(textId(camera, streamIndex)).arg(step));
}

void OmCameras::ptzZoomOut(const OmCameraRef &ref, int streamIndex)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzZoomOut(ref, streamIndex);
    const OmCamera camera = get(ref);
    if (c && camera.supportsOut())
        writeLine(QStringLiteral("ptzd ptz %1 out\n").arg(textId(camera, streamIndex)));
}

void OmCameras::setActiveTour(const OmCameraRef &ref, const QString &tourId)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->setActiveTour(ref, tourId);
    // Searches the held map directly instead of calling get(), so that a camera that is not held
    // ends the call rather than being replaced by a default one.
    const auto it = held.constFind(ref.cameraId());
    if (!c || it == held.cend())
        return;
    const OmCamera camera = it.value();
    // Read before change() runs, because the stop and guardTour lines must name the tour that was
    // active until now.
    const QString active = camera.activeTour();
    // The fallback for a camera without the matching start or stop ability names the old and the
    // new tour in one word: from tour 3 to tour 5 on camera 12 it reads guardTour 12 3_5, and
    // stopping tour 3 gives 3_.
    const QString guardTour = QStringLiteral("ptzd guardTour %1 %2_%3\n").arg(camera.id()).arg(active, tourId);
    if (tourId.isEmpty() && camera.supportsTourStop())
        writeLine(QStringLiteral("ptzd tourstop %1 %2\n").arg(camera.id()).arg(active), {active});
    else if (!tourId.isEmpty() && camera.supportsTourStart())
        writeLine(QStringLiteral("ptzd tourstart %1 %2\n").arg(camera.id()).arg(tourId), {tourId});
    else
        writeLine(guardTour, {active, tourId});
    // Records the new tour on the held camera at once, without waiting for an answer from the
    // server.
    change(ref, [tourId](OmCamera &target) { target.setActiveTour(tourId); });
}

void OmCameras::triggerOption(const OmCameraRef &ref, int option)
{
    Q_UNUSED(ref)
    Q_UNUSED(option)
}

void OmCameras::ptzAbsoluteZoom(const OmCameraRef &ref, int z, int streamIndex)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzAbsoluteZoom(ref, z, streamIndex);
    const OmCamera camera = get(ref);
    if (!c || !camera.supportsAbsoluteMove())
        return;
    const OmCamera::ZoomRange range = camera.zoomRange(OmCamera::AbsoluteMove);
    // With a range of 0 to 100, a request for 150 becomes 100. If the range is reversed, qMax
    // collapses it to zMin, so qBound still gets ordered bounds.
    z = qBound(range.zMin, z, qMax(range.zMin, range.zMax));
    // The clamped value is stored, so the held position agrees with the one in the command.
    change(ref, [z](OmCamera &target) { target.setPositionZ(z); });
    writeLine(zoomLine("absolutemove", camera, streamIndex, QString::number(z), range.space));
}

void OmCameras::ptzAbsoluteMove(const OmCameraRef &ref, int x, int y, int streamIndex)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzAbsoluteMove(ref, x, y, streamIndex);
    const OmCamera camera = get(ref);
    if (!c || !camera.supportsAbsoluteMove())
        return;
    const OmCamera::PanTiltRange range = camera.panTiltRange(OmCamera::AbsoluteMove);
    x = qBound(range.xMin, x, qMax(range.xMin, range.xMax));
    y = qBound(range.yMin, y, qMax(range.yMin, range.yMax));
    // Both axes are set in a single change, so the position is not recorded with only one of them
    // moved.
    change(ref, [x, y](OmCamera &target) {
        target.setPositionX(x);
        target.setPositionY(y);
    });
    writeLine(panTiltLine("absolutemove", camera, streamIndex, QString::number(x), QString::number(y),
                          range.space));
}

void OmCameras::ptzRelativeZoom(const OmCameraRef &ref, int z, int streamIndex)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzRelativeZoom(ref, z, streamIndex);
    const OmCamera camera = get(ref);
    if (!c || !camera.supportsRelativeMove())
        return;
    const OmCamera::ZoomRange range = camera.zoomRange(OmCamera::RelativeMove);
    // Here the range limits the size of the step, not the resulting position. The held position
    // stays untouched, unlike in ptzAbsoluteZoom().
    z = qBound(range.zMin, z, qMax(range.zMin, range.zMax));
    writeLine(zoomLine("relativemove", camera, streamIndex, QString::number(z), range.space));
}

void OmCameras::ptzRelativeMove(const OmCameraRef &ref, int x, int y, int streamIndex)
{
    OmCameras *c = carrier(ref);
    if (c && c != this)
        return c->ptzRelativeMove(ref, x, y, streamIndex);
    const OmCamera camera = get(ref);
    if (!c || !camera.supportsRelativeMove())
        return;
    const OmCamera::PanTiltRange range = camera.panTiltRange(OmCamera::RelativeMove);
    // Each axis is limited on its own, so a long diagonal step can change direction: with limits
    // of 10, a step of 20,5 is sent as 10,5.
    x = qBound(range.xMin, x, qMax(range.xMin, range.xMax));
    y = qBound(range.yMin, y, qMax(range.yMin, range.yMax));
    writeLine(panTiltLine("relativemove", camera, streamIndex, QString::number(x), QString::number(y),
                          range.space));
}
