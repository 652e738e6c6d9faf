/*
 * Builds camera lists in the JSON shape of each API generation and installs them as GET answers on
 * a shared fake HTTP server. The static entry builders produce single cameras; a caller collects
 * them in an array and passes it to setCameras, which wraps it for the generation and hands it to
 * setReply. The server pointer is borrowed, and the routes live in the server, so this class keeps
 * no record of what it installed.
 */
#include "localserver/fakecameraroutes.h"

#include <QJsonDocument>

QString FakeCameraRoutes::path(Generation generation)
{
    switch (generation) {
    case Legacy: return QStringLiteral("/lib/query.php");
    case V1: return QStringLiteral("/api/v1/cameras");
    case V11: return QStringLiteral("/api/v1.1/cameras");
    case V12: return QStringLiteral("/api/v1.2/cameras");
    }
    return {};
}

// Legacy sends the array itself as the document, while the later generations put it under
// "cameras". An empty array still gives a valid, empty list with status 200.
void FakeCameraRoutes::setCameras(Generation generation, const QJsonArray &entries)
{
    const QByteArray body = generation == Legacy
                                ? QJsonDocument(entries).toJson()
                                : QJsonDocument(QJsonObject{{"cameras", entries}}).toJson();
    setReply(generation, 200, body);
}

void FakeCameraRoutes::setReply(Generation generation, int status, const QByteArray &body)
{
    // The Legacy path serves several kinds of query, so its route answers just the exact query
    // "req=cameras". An empty query on a route matches whatever query the request carries.
    const QByteArray query = generation == Legacy ? QByteArray("req=cameras") : QByteArray();
    // Routes pile up in the server, so the earlier answer is taken out before the new one goes in.
    m_server->removeRoutes("GET", path(generation));
    m_server->route("GET", path(generation),
                    FakeReply{status, body, {{"Content-Type", "application/json"}}, 0}, query);
}

QJsonObject FakeCameraRoutes::legacyEntry(int id, const QString &name)
{
    return QJsonObject{{"id_cam", id},       {"name", name},       {"connected", "1"},
                       {"encoding", "H264"}, {"width", 1280},      {"height", 720},
                       {"canview", true},    {"canrecord", true},  {"rrecording", true},
                       {"rrecordforced", false}, {"remote", false},
                       {"ptz", QJsonObject{{"ready", false}}}};
}

QJsonObject FakeCameraRoutes::v1Entry(int id, const QString &name)
{
    QJsonObject entry{{"id", id},
                      {"name", name},
                      {"isIgnored", false},
                      {"displayCode", id * 10},
                      {"status", 1},
                      {"isUpsideDown", false},
                      {"isRecording", true},
                      {"isRecordingForced", false},
                      {"isRecordingAlarm", false},
                      {"isRemote", false},
                      {"playLiveAllowed", true},
                      {"playRecordsAllowed", true},
                      {"protectAllowed", true},
                      {"exportAllowed", true},
                      {"popupSoundUrl", ""},
                      {"refUrl", ""},
                      {"options", QJsonArray()},
                      {"ptzAllowed", true},
                      {"ptz", QJsonObject{{"supportedCmds", QJsonArray{"preset", "zoom"}},
                                          {"presets", QJsonArray{QJsonObject{{"id", "1"}, {"name", "Home"}}}},
                                          {"tours", QJsonArray()}}}};
    // The three arrays are read with the same index, so a new stream needs an entry in each and a
    // higher loop bound.
    const char *const streamSlots[] = {"hd", "md", "ld"};
    const int widths[] = {1920, 1280, 640};
    const int heights[] = {1080, 720, 360};
    for (int i = 0; i < 3; ++i) {
        const QString p = QLatin1String(streamSlots[i]);
        // Ids stay distinct within a camera and between cameras: camera 7 gets hdId 700, mdId 701
        // and ldId 702, with streams such as "/live/7/hd".
        entry.insert(p + "Id", id * 100 + i);
        entry.insert(p + "Stream", QStringLiteral("/live/%1/%2").arg(id).arg(p));
        entry.insert(p + "Encoding", "H264");
        entry.insert(p + "Width", widths[i]);
        entry.insert(p + "Height", heights[i]);
    }
    // These two streams carry no id member, and the camera id comes last in their path: "/al/7"
    // and "/rp/7" for camera 7.
    for (const char *p : {"al", "rp"}) {
        entry.insert(QLatin1String(p) + "Stream", QStringLiteral("/%1/%2").arg(QLatin1String(p)).arg(id));
        entry.insert(QLatin1String(p) + "Encoding", "H264");
        entry.insert(QLatin1String(p) + "Width", 1280);
        entry.insert(QLatin1String(p) + "Height", 720);
    }
    return entry;
}
