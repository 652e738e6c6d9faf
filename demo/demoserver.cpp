/*
 * Runs two demo sites in one process: a main one with recordings, alarms, a movable camera and
 * maps, and an old one with an older API, both drawing on one live server and one set of
 * credentials. start() makes the clips first; when they are done, onClipsMade opens the ports,
 * installs the routes, takes up a kept alarm, starts the alarm timer and emits ready. After that,
 * work comes in through HTTP routes, control commands, player channels and the timer. They share
 * m_recordings for the past, m_presetIndex for the camera's view and the m_alarm members for the
 * latest raised alarm.
 */
#include "demoserver.h"

#include "democatalogue.h"
#include "democontrolserver.h"
#include "demoexports.h"
#include "demoliveserver.h"
#include "demoplayer.h"
#include "demoprotects.h"
#include "demoscreens.h"
#include "demosnapshots.h"
#include "localserver/fakehttpserver.h"
#include "localserver/fakev12routes.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTextStream>
#include <QProcess>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>

namespace {

// Ties the plan's clip request to the still picture that installRoutes later puts into the map.
const QString PlanKey = QStringLiteral("site-plan");
// The plan is drawn at this size and the map's background announces the same one, so the two must
// change together.
constexpr int PlanWidth = 960;
constexpr int PlanHeight = 540;

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

FakeReply json(int status, const QJsonObject &object)
{
    FakeReply reply;
    reply.status = status;
    reply.body = compact(object);
    return reply;
}

// Each camera shows a test pattern of its own.
QString sourceOf(int cameraId)
{
    // Ids that are 6 apart share a pattern: cameras 1 and 7 both show testsrc2. The same source
    // serves a camera's clip, its recordings and its alarm pictures, so these match.
    switch (cameraId % 6) {
    case 1: return QStringLiteral("testsrc2");
    case 2: return QStringLiteral("testsrc");
    case 3: return QStringLiteral("mandelbrot");
    case 4: return QStringLiteral("testsrc2,hue=h=200");
    case 5: return QStringLiteral("testsrc,hue=h=90");
    default: return QStringLiteral("smptehdbars");
    }
}

// A time of the query, ISO 8601; invalid when missing.
QDateTime requestTime(const FakeRequest &request, const QString &key)
{
    return QDateTime::fromString(request.queryItem(key), Qt::ISODateWithMs);
}

// The counts of [from, to) in periods of "period" seconds, in the form of the count answers.
QJsonArray periodCounts(const FakeRequest &request, const std::function<int(qint64, qint64)> &count)
{
    const QDateTime from = requestTime(request, QStringLiteral("from"));
    const QDateTime to = requestTime(request, QStringLiteral("to"));
    // A missing or unreadable period reads as 0 and becomes 60 seconds, as does a shorter one.
    // This also keeps the step of the loop above zero, without which it would go on to its cap.
    const qint64 period = std::max(60LL, request.queryItem(QStringLiteral("period")).toLongLong()) * 1000;
    QJsonArray periods;
    if (!from.isValid() || !to.isValid())
        return periods;
    // From 10:00:00 to 10:02:30 with a period of 60 this gives three entries, the last one 30
    // seconds long. Ends are exclusive, so an event on a boundary is counted once, in the later
    // period. The answer stops at 10000 entries however long the span.
    for (qint64 start = from.toMSecsSinceEpoch(); start < to.toMSecsSinceEpoch() && periods.size() < 10000; start += period) {
        const qint64 end = std::min(start + period, to.toMSecsSinceEpoch());
        periods.append(QJsonObject{
            {"from", QDateTime::fromMSecsSinceEpoch(start, Qt::UTC).toString(Qt::ISODateWithMs)},
            {"to", QDateTime::fromMSecsSinceEpoch(end, Qt::UTC).toString(Qt::ISODateWithMs)},
            {"count", count(start, end)}});
    }
    return periods;
}

// Looks at the main site's cameras alone; the empty answer for an unknown id is also used as the
// test of whether a camera exists, so a camera there needs a name.
QString cameraName(int cameraId)
{
    for (const DemoCatalogue::Camera &camera : DemoCatalogue::cameras()) {
        if (camera.id == cameraId)
            return camera.name;
    }
    return QString();
}

QList<int> mainCameraIds()
{
    QList<int> ids;
    for (const DemoCatalogue::Camera &camera : DemoCatalogue::cameras())
        ids.append(camera.id);
    return ids;
}

} // namespace

DemoServer::DemoServer(const QString &mediaDir, const QString &password, QObject *parent)
    : QObject(parent)
    , m_credentials(DemoCatalogue::UserName, password)
    , m_clips(new DemoClipMaker(mediaDir, this))
    , m_http(new FakeHttpServer(this))
    , m_control(new DemoControlServer(DemoControlServer::WebSocket, m_credentials, this))
    , m_oldHttp(new FakeHttpServer(this))
    , m_oldControl(new DemoControlServer(DemoControlServer::Tcp, m_credentials, this))
    , m_live(new DemoLiveServer({[this](int id) { return clipKey(id); },
                                 [this](const QString &key) { return m_clips->clip(key); }},
                                this))
    , m_alarmTimer(new QTimer(this))
    , m_snapshots(new DemoSnapshots(m_http, [](int id) { return !cameraName(id).isEmpty(); }, this))
    , m_recordings(mainCameraIds())
    , m_presetIndex(DemoCatalogue::HomePreset)
{
    // Player channels and commands are taken from the main site's control server; the old site's
    // has no such connections, so its commands move nothing here.
    connect(m_control, &DemoControlServer::playerChannelOpened, this, &DemoServer::onPlayerChannel);
    m_live->setPlayers([this](int playerId, QTcpSocket *socket) { return onPlayerVideo(playerId, socket); });
    connect(m_clips, &DemoClipMaker::finished, this, &DemoServer::onClipsMade);
    connect(m_control, &DemoControlServer::commandReceived, this, &DemoServer::onCommand);
    // One live server carries both sites, so it has to know the cameras of both. It looks clips up
    // by camera id without the site, which means that an id must not occur on both.
    m_live->setKnownCamera([](int id) {
        for (const DemoCatalogue::Camera &camera :
             DemoCatalogue::cameras() + DemoCatalogue::cameras(DemoCatalogue::OldSite)) {
            if (camera.id == id)
                return true;
        }
        return false;
    });
    connect(m_alarmTimer, &QTimer::timeout, this, &DemoServer::raiseAlarm);
    // The camera that raises alarms records without gaps, so a picture can be made for each of its
    // alarms while it is within the history.
    m_recordings.setContinuous(DemoCatalogue::alarmCameraId());
}

DemoServer::~DemoServer()
{
    // This runs before the base class deletes the child objects, so the routes go while the HTTP
    // server they were built on still exists.
    delete m_routes;
}

QUrl DemoServer::url() const
{
    return m_http->url();
}

QUrl DemoServer::oldSiteUrl() const
{
    return m_oldHttp->url();
}

QString DemoServer::presetKey(const QString &presetId)
{
    return QStringLiteral("camera-%1-preset-%2").arg(DemoCatalogue::ptzCameraId()).arg(presetId);
}

QString DemoServer::clipKey(int cameraId) const
{
    // The movable camera has a clip per preset and none under its plain "camera-<id>" key.
    // Changing m_presetIndex is therefore all that a move needs for later lookups to find another
    // view.
    if (cameraId == DemoCatalogue::ptzCameraId())
        return presetKey(DemoCatalogue::presets().value(m_presetIndex).id);
    return QStringLiteral("camera-%1").arg(cameraId);
}

QList<DemoClipMaker::Request> DemoServer::clipRequests()
{
    // The keys made here must be the ones that clipKey returns, or the live server asks for a clip
    // that was never made.
    QList<DemoClipMaker::Request> requests;
    for (const DemoCatalogue::Camera &camera : DemoCatalogue::cameras()) {
        if (!camera.ptz) {
            requests.append({QStringLiteral("camera-%1").arg(camera.id), camera.name, sourceOf(camera.id)});
            continue;
        }
        // One view per preset, each of another hue, so that a move shows.
        int hue = 160;
        // The hue starts at 160 and grows by 60: 160, 220, 280 and so on.
        for (const DemoCatalogue::Preset &preset : DemoCatalogue::presets()) {
            requests.append({presetKey(preset.id), camera.name + QStringLiteral(" - ") + preset.name,
                             QStringLiteral("testsrc2,hue=h=%1").arg(hue)});
            hue += 60;
        }
    }
    for (const DemoCatalogue::Camera &camera : DemoCatalogue::cameras(DemoCatalogue::OldSite))
        requests.append({QStringLiteral("camera-%1").arg(camera.id), camera.name, sourceOf(camera.id)});
    // The map's plan: a building on a grid.
    requests.append({PlanKey, QStringLiteral("Site plan"),
                     QStringLiteral("color=c=0x1e2a33:s=%1x%2,drawgrid=w=60:h=60:t=1:c=white@0.12,"
                                    "drawbox=x=120:y=110:w=720:h=320:c=white@0.7:t=6,"
                                    "drawbox=x=400:y=110:w=160:h=120:c=white@0.5:t=4")
                         .arg(PlanWidth)
                         .arg(PlanHeight),
                     true});
    return requests;
}

void DemoServer::start(quint16 port)
{
    // The port is only remembered here. Nothing listens until the clips are done, so a client that
    // gets a connection also finds the pictures; failure and success are told later by the failed
    // and ready signals.
    m_port = port;
    QTextStream(stdout) << "Making the clips of the demo cameras with ffmpeg..." << Qt::endl;
    m_clips->make(clipRequests());
}

void DemoServer::setAlarmFile(const QString &path)
{
    m_alarmStore = DemoAlarmStore(path);
    QString error;
    // setRaised sorts the loaded alarms and drops those older than the history, so the count
    // printed below can be smaller than what the file held. This has to happen before the clips
    // are done, because onClipsMade then looks for an alarm that is still going on.
    m_recordings.setRaised(m_alarmStore.load(&error));
    QTextStream out(stdout);
    if (!error.isEmpty())
        out << "alarms: the kept alarms are not read, and will be replaced: " << error << Qt::endl;
    else
        out << "alarms: " << m_recordings.raised().size() << " past alarms read from " << path << Qt::endl;
}

// Saves the whole list after an alarm is raised or acknowledged, so a restart finds both. A
// failure is printed and the server goes on with the alarms it has in memory.
void DemoServer::keepAlarms()
{
    QString error;
    if (!m_alarmStore.save(m_recordings.raised(), &error))
        QTextStream(stdout) << "alarms: the alarms could not be kept: " << error << Qt::endl;
}

void DemoServer::onClipsMade(const QString &error)
{
    if (!error.isEmpty()) {
        emit failed(error);
        return;
    }
    // Listening comes before the routes because the login and server answers contain the ports,
    // and with port 0 these are known only once the servers listen.
    QString listenError;
    if (!listen(m_port, listenError)) {
        emit failed(listenError);
        return;
    }
    installRoutes();
    installOldSiteRoutes();
    resumeKeptAlarm();
    // The first alarm comes early, unless the period is shorter still; raiseAlarm then sets the
    // timer to the full period.
    m_alarmTimer->start(std::min(FirstAlarmMs, m_alarmPeriodMs));
    emit ready(url());
}

bool DemoServer::listen(quint16 port, QString &error)
{
    // Port 8080 gives 8081 to 8084 to the other servers. Port 0 stays 0 for all of them, so the
    // system picks a free port for each instead of trying 1 to 4.
    const auto next = [port](int offset) { return port == 0 ? quint16(0) : quint16(port + offset); };
    // The first server that can't listen ends the start with its own message; those opened before
    // it stay open, as the caller only reports the failure.
    if (!m_http->listen(QSslCertificate(), QSslKey(), port)) {
        error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port);
        return false;
    }
    if (!m_control->listen(next(1))) {
        error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(next(1)).arg(m_control->errorString());
        return false;
    }
    if (!m_live->listen(next(2))) {
        error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(next(2)).arg(m_live->errorString());
        return false;
    }
    if (!m_oldHttp->listen(QSslCertificate(), QSslKey(), next(3))) {
        error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(next(3));
        return false;
    }
    if (!m_oldControl->listen(next(4))) {
        error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(next(4)).arg(m_oldControl->errorString());
        return false;
    }
    return true;
}

void DemoServer::installRoutes()
{
    m_routes = new FakeV12Routes(m_http);
    m_routes->setNodes(QJsonArray(), DemoCatalogue::ServerName);
    // Built once, with the ports as they are now, and copied into the login handler. Control and
    // player channels share one port, as do live and player video; the path prefix "/player" tells
    // them apart.
    const QJsonObject login{
        {"permissions", QJsonObject{{"administration", true}, {"maintain", true}, {"consultation", true}}},
        {"services",
         QJsonObject{{"control", FakeV12Routes::endpoint("ws", m_control->port(), "", "/control")},
                     {"live", FakeV12Routes::endpoint("http", m_live->port(), "", "")},
                     {"player_control", FakeV12Routes::endpoint("ws", m_control->port(), "/player", "/control")},
                     {"player_video", FakeV12Routes::endpoint("http", m_live->port(), "/player", "/video")}}},
        {"capabilities", QJsonObject{{"alarms", QJsonObject{{"filtering", true}}},
                                     {"groups", QJsonObject{{"management", true}}}}}};
    // The login is the one request that must prove the user; the lists answer anyone on 127.0.0.1.
    m_http->route("GET", QStringLiteral("/api/v1.2/users/login"), [this, login](const FakeRequest &request) {
        if (!m_credentials.checkHeader(request.header("X-WSSE"))) {
            QTextStream(stdout) << "http: login refused" << Qt::endl;
            return json(401, {{"error", "Bad username or password"}});
        }
        return json(200, login);
    });
    // The client needs the salt to prove its password, so this answer must be open to it before
    // the login.
    m_http->route("GET", QStringLiteral("/api/v1.1/users/%1/auth").arg(m_credentials.user()),
                  json(200, {{"auth", QJsonArray{QJsonObject{{"type", "wsse"}, {"salt", m_credentials.salt()}}}}}));
    m_http->route("GET", QStringLiteral("/api/v1.2/cameras"), json(200, {{"cameras", DemoCatalogue::cameraEntries()}}));
    // The position is read at the time of the request because absolute moves change it; the lists
    // around it are fixed answers made once.
    m_http->route("GET", QStringLiteral("/api/v1.2/cameras/%1/ptz/position").arg(DemoCatalogue::ptzCameraId()),
                  [this](const FakeRequest &) { return json(200, m_ptzPosition); });
    // The same answer serves both API versions, so a client sees the same groups whichever it
    // asks.
    const FakeReply groups = json(200, {{"groups", DemoCatalogue::groupEntries()}});
    m_http->route("GET", QStringLiteral("/api/v1.2/groups"), groups);
    m_http->route("GET", QStringLiteral("/api/v1/groups"), groups);
    // No devices and no commands, in the lists' own form.
    m_http->route("GET", QStringLiteral("/api/v1.1/devices"), json(200, {{"devices", QJsonArray()}}));
    m_http->route("GET", QStringLiteral("/api/v1/exturls"), json(200, {{"exturls", QJsonArray()}}));
    new DemoScreens(m_http, m_control, this);
    m_http->route("GET", QStringLiteral("/api/v1.2/maps"), json(200, {{"maps", DemoCatalogue::mapEntries()}}));
    const QJsonArray items = DemoCatalogue::mapItems();
    m_http->route("GET", QStringLiteral("/api/v1.2/maps/%1/items").arg(DemoCatalogue::mapUuid()),
                  json(200, {{"items", items}}));
    // The still exists only after the clips are made, which is one more reason why the routes wait
    // for onClipsMade. The picture travels inside the JSON as Base64.
    const QJsonObject background{{"image", QString::fromLatin1(m_clips->still(PlanKey).toBase64())},
                                 {"posX", 0}, {"posY", 0}, {"width", PlanWidth}, {"height", PlanHeight},
                                 {"zIndex", 0}};
    m_http->route("GET", QStringLiteral("/api/v1.2/maps/%1").arg(DemoCatalogue::mapUuid()),
                  json(200, {{"map", QJsonObject{{"uuid", DemoCatalogue::mapUuid()}, {"name", "Site plan"},
                                                 {"scale", 1}, {"items", items},
                                                 {"backgrounds", QJsonArray{background}}}}}));
    installRecordingRoutes();
    (new DemoExports(m_http, &m_recordings, [](int id) { return DemoPlayerStream::Segment{sourceOf(id), cameraName(id)}; }, this))->install();
    (new DemoProtects(m_http, [](int id) { return !cameraName(id).isEmpty(); }, this))->install();
    m_snapshots->install();
    connect(m_http, &FakeHttpServer::requestReceived, this, [](const FakeRequest &request) {
        QTextStream(stdout) << "http: " << request.method << ' ' << request.rawPath
                            << (request.query.isEmpty() ? QByteArray() : "?" + request.query) << Qt::endl;
    });
}

void DemoServer::installRecordingRoutes()
{
    // The alarm history, newest first, page by page: "limit", "offset", "from", "to", "cameraId"
    // (ids separated by commas).
    m_http->route("GET", QStringLiteral("/api/v1.2/cameras/alarms"), [this](const FakeRequest &request) {
        const qint64 now = m_recordings.now();
        const QDateTime from = requestTime(request, QStringLiteral("from"));
        const QDateTime to = requestTime(request, QStringLiteral("to"));
        const QStringList ids = request.queryItem(QStringLiteral("cameraId")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        // A missing limit reads as 0 and is raised to 1, so a client that wants more than one
        // alarm has to say so; above 1000 it is cut. A negative offset becomes 0.
        const int limit = std::clamp(request.queryItem(QStringLiteral("limit")).toInt(), 1, 1000);
        const int offset = std::max(0, request.queryItem(QStringLiteral("offset")).toInt());
        QList<DemoRecordings::Alarm> alarms;
        // Without its own bounds the request covers the whole history up to now. A bound that
        // can't be read counts as missing.
        const qint64 start = from.isValid() ? from.toMSecsSinceEpoch() : now - DemoRecordings::HistoryMs;
        const qint64 end = to.isValid() ? to.toMSecsSinceEpoch() : now;
        if (ids.isEmpty()) {
            alarms = m_recordings.alarms(start, end);
        } else {
            for (const QString &id : ids)
                alarms += m_recordings.alarms(start, end, id.toInt());
            // Each camera's list comes sorted on its own, so the joined list must be sorted again
            // before the page is cut, or an offset would skip the wrong alarms.
            std::sort(alarms.begin(), alarms.end(),
                      [](const DemoRecordings::Alarm &a, const DemoRecordings::Alarm &b) { return a.time > b.time; });
        }
        QJsonArray page;
        // An offset past the end gives an empty page. With an offset of 20 and a limit of 10 the
        // page holds the alarms at indexes 20 to 29, as far as they exist.
        for (int i = offset; i < alarms.size() && page.size() < limit; ++i) {
            const DemoRecordings::Alarm &alarm = alarms.at(i);
            // The picture's path carries whole seconds, which sendAlarmPicture multiplies by 1000
            // again. Nothing is lost: raised alarms start on full seconds and the periodic ones on
            // full minutes.
            const qint64 seconds = alarm.time / 1000;
            page.append(QJsonObject{
                {"cameraId", alarm.cameraId},
                {"time", QDateTime::fromMSecsSinceEpoch(alarm.time, Qt::UTC).toString(Qt::ISODateWithMs)},
                {"type", "Motion"},
                // The words of the control channel's alarm lines: the state (0 ended, 1 going
                // on), how the alarm is acknowledged, and whether an operator has done so.
                {"state", alarm.time + alarm.length <= now ? 0 : 1},
                {"acknowledgement", alarm.acknowledgement},
                {"acknowledged", alarm.acknowledged},
                {"description", QStringLiteral("Motion on %1").arg(cameraName(alarm.cameraId))},
                {"snapshot", QStringLiteral("/api/v1.1/cameras/%1/alarmimage/%2").arg(alarm.cameraId).arg(seconds)}});
        }
        return json(200, {{"alarms", page}});
    });
    for (const DemoCatalogue::Camera &camera : DemoCatalogue::cameras()) {
        // Copied so that the handler, which runs long after this loop, holds the id itself and not
        // a reference to the loop's camera.
        const int id = camera.id;
        // Counts per period of "period" seconds over [from, to): the tags of a long interval.
        m_http->route("GET", QStringLiteral("/api/v1.2/cameras/%1/alarms/count").arg(id), [this, id](const FakeRequest &request) {
            return json(200, {{"alarms", periodCounts(request, [this, id](qint64 from, qint64 to) {
                                   return int(m_recordings.alarms(from, to, id).size());
                               })}});
        });
    }
    // Counts over all cameras, in the same form as the alarm counts; an unreadable "from" or "to"
    // gives an empty list and not an error.
    m_http->route("GET", QStringLiteral("/api/v1.2/snapshots/count"), [this](const FakeRequest &request) {
        return json(200, {{"snapshots", periodCounts(request, [this](qint64 from, qint64 to) { return m_snapshots->count(from, to); })}});
    });
    // The alarm pictures, and a readable reason for everything the demo does not serve.
    m_http->setFallback([this](const FakeRequest &request, const FakeHttpServer::Responder &respond) {
        if (request.method == "GET" && request.path.startsWith(QLatin1String("/api/v1.1/cameras/"))
            && request.path.contains(QLatin1String("/alarmimage/"))) {
            sendAlarmPicture(request, respond);
            return;
        }
        QTextStream(stdout) << "http: not served by the demo: " << request.method << ' ' << request.path << Qt::endl;
        respond(json(404, {{"error", QStringLiteral("The demo server does not serve %1").arg(request.path)}}));
    });
    m_http->route("GET", QStringLiteral("/api/v1.2/getservertime"), [](const FakeRequest &) {
        return json(200, {{"serverTime", QJsonObject{{"timestamp", QDateTime::currentSecsSinceEpoch()}}}});
    });
}

// Checks the path and the time, then answers from the cache or has ffmpeg draw the picture and
// answers when it is done. The response can therefore come after this method has returned, through
// the copy of `respond` that the handlers hold.
void DemoServer::sendAlarmPicture(const FakeRequest &request, const FakeHttpServer::Responder &respond)
{
    // "/api/v1.1/cameras/<camera>/alarmimage/<seconds>", or "<seconds>.jpg" for a snapshot's report
    const QStringList parts = request.path.split(QLatin1Char('/'));
    // The path begins with a slash, so part 0 is empty:
    // "/api/v1.1/cameras/4/alarmimage/1700000000" splits into 7 parts with the camera at 4 and the
    // seconds at 6.
    const int cameraId = parts.value(4).toInt();
    const qint64 seconds = parts.value(6).section(QLatin1Char('.'), 0, 0).toLongLong();
    const QString name = cameraName(cameraId);
    // This comes before the look into the cache, so a picture already made is refused too once its
    // time has left the history. Text that is no number reads as 0 and fails here as well.
    if (parts.size() != 7 || parts.value(5) != QLatin1String("alarmimage") || name.isEmpty()
        || !m_recordings.isRecorded(cameraId, seconds * 1000)) {
        respond(json(404, {{"error", "No recorded picture at that time"}}));
        return;
    }
    const QString key = QStringLiteral("%1/%2").arg(cameraId).arg(seconds);
    const auto answer = [respond](const QByteArray &jpeg) {
        FakeReply reply;
        reply.body = jpeg;
        reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/jpeg")));
        respond(reply);
    };
    if (m_alarmPictures.contains(key)) {
        answer(m_alarmPictures.value(key));
        return;
    }
    // Made while the server goes on serving the others.
    auto *ffmpeg = new QProcess(this);
    // The key and the answer function are captured by value, as the locals are gone when ffmpeg
    // finishes. The connection is made before the process starts, so its end can't be missed.
    connect(ffmpeg, &QProcess::finished, this, [this, ffmpeg, key, answer, respond](int code) {
        // Deletion waits for the event loop because this runs inside a signal of the process, and
        // its output is still read below.
        ffmpeg->deleteLater();
        const QByteArray jpeg = ffmpeg->readAllStandardOutput();
        if (code != 0 || jpeg.isEmpty()) {
            respond(json(500, {{"error", "The picture could not be made"}}));
            return;
        }
        // The cache is emptied as a whole when it is full, which needs no record of age; a picture
        // asked for again is simply drawn again.
        if (m_alarmPictures.size() >= MaxAlarmPictures)
            m_alarmPictures.clear();
        m_alarmPictures.insert(key, jpeg);
        answer(jpeg);
    });
    ffmpeg->start(QStringLiteral("ffmpeg"),
                  DemoPlayerStream::pictureArguments({sourceOf(cameraId), name, seconds * 1000, 0, 1.0, 0}));
}

void DemoServer::installOldSiteRoutes()
{
    // The version list names v1.1 and nothing newer, which tells a client to use the older
    // requests served below.
    m_oldHttp->route("GET", QStringLiteral("/api/"), json(200, {{"versions", QJsonObject{{"v1.1", QJsonObject()}}}}));
    m_oldHttp->route("GET", QStringLiteral("/api/v1.1/users/%1/auth").arg(m_credentials.user()),
                     json(200, {{"auth", QJsonArray{QJsonObject{{"type", "wsse"}, {"salt", m_credentials.salt()}}}}}));
    // This generation has no login request: the server list is the first that must prove the user.
    const QJsonObject servers{{"servers", QJsonArray{QJsonObject{{"id", 0}, {"name", DemoCatalogue::OldSiteName},
                                                                {"livePort", m_live->port()},
                                                                {"controlPort", m_oldControl->port()},
                                                                {"recordsPort", 0}}}}};
    // The answer names the shared live server's port and the old site's own control port, both
    // fixed by now because listen came first.
    m_oldHttp->route("GET", QStringLiteral("/api/v1/servers"), [this, servers](const FakeRequest &request) {
        if (!m_credentials.checkHeader(request.header("X-WSSE"))) {
            QTextStream(stdout) << "http: the old site refused a login" << Qt::endl;
            return json(401, {{"error", "Bad username or password"}});
        }
        return json(200, servers);
    });
    m_oldHttp->route("GET", QStringLiteral("/api/v1.1/cameras"),
                     json(200, {{"cameras", DemoCatalogue::cameraEntries(DemoCatalogue::OldSite)}}));
    m_oldHttp->route("GET", QStringLiteral("/api/v1/groups"),
                     json(200, {{"groups", DemoCatalogue::groupEntries(DemoCatalogue::OldSite)}}));
    m_oldHttp->route("GET", QStringLiteral("/api/v1/screens"), json(200, {{"screens", QJsonArray()}}));
    m_oldHttp->route("GET", QStringLiteral("/api/v1.1/devices"), json(200, {{"devices", QJsonArray()}}));
    m_oldHttp->route("GET", QStringLiteral("/api/v1/exturls"), json(200, {{"exturls", QJsonArray()}}));
    connect(m_oldHttp, &FakeHttpServer::requestReceived, this, [](const FakeRequest &request) {
        QTextStream(stdout) << "http (old site): " << request.method << ' ' << request.rawPath << Qt::endl;
    });
}

void DemoServer::onCommand(const QStringList &words)
{
    // value() gives an empty string for a missing word, so a short or empty command matches
    // nothing instead of reading past the list.
    const QString verb = words.value(0);
    if (verb == QLatin1String("ptzd")) {
        onPtzCommand(words);
    } else if (verb == QLatin1String("acquit") && words.value(1).toInt() == DemoCatalogue::alarmCameraId()
               && m_alarmTime > 0) {
        // "acquit" names a camera and no time, so it applies to the latest alarm, even one that
        // has ended; the check of m_alarmTime leaves it without effect before the first alarm. The
        // acknowledgement goes into the history and the file before the clients hear of it.
        m_alarmAcknowledged = true;
        m_recordings.acknowledge(DemoCatalogue::alarmCameraId(), m_alarmTime * 1000);
        keepAlarms();
        // Sends the alarm again in its present state, 1 while it goes on and 0 after its end, so
        // clients learn of the acknowledgement without the alarm seeming to restart.
        pushAlarm(m_alarmActive ? 1 : 0);
    }
}

void DemoServer::onPtzCommand(const QStringList &words)
{
    // "ptzd <command> <camera> <arguments>"
    const QString command = words.value(1);
    // This command has a JSON object where the others have a camera, so it is handled before the
    // camera check. Spaces split the object into several words; joining them again from the third
    // on restores it.
    if (command == QLatin1String("absolutemove")) {
        onAbsoluteMove(QJsonDocument::fromJson(words.mid(2).join(QLatin1Char(' ')).toUtf8()).object());
        return;
    }
    // The camera word may carry a part after a dot: "4.1" is read as camera 4. Commands for a
    // camera that can't move end here.
    if (words.value(2).section(QLatin1Char('.'), 0, 0).toInt() != DemoCatalogue::ptzCameraId())
        return;
    const QList<DemoCatalogue::Preset> presets = DemoCatalogue::presets();
    if (command == QLatin1String("preset")) {
        for (int i = 0; i < presets.size(); ++i) {
            if (presets.at(i).id == words.value(3))
                moveToPreset(i);
        }
    } else if (command == QLatin1String("ptz")) {
        // "ptzd ptz <camera> <up|right|down|left|out>": one step.
        QTextStream(stdout) << "ptz: a step " << words.value(3) << Qt::endl;
        // Left and right step through the presets, as each preset is a view with its own clip. The
        // other steps are printed and change no picture.
        if (words.value(3) == QLatin1String("left"))
            moveToPreset(m_presetIndex - 1);
        else if (words.value(3) == QLatin1String("right"))
            moveToPreset(m_presetIndex + 1);
    } else if (command == QLatin1String("cptm")) {
        // "ptzd cptm <camera> <pan> <tilt>": speeds in percent, tilt positive upwards.
        const int pan = words.value(3).toInt();
        const int tilt = words.value(4).toInt();
        if (pan == 0 && tilt == 0)
            QTextStream(stdout) << "ptz: the camera stops turning" << Qt::endl;
        else
            QTextStream(stdout) << "ptz: the camera turns at pan " << pan << " tilt " << tilt << Qt::endl;
        // The sign of the pan alone counts: 30 and 100 both move one preset on, -30 one back. A
        // stop, with both speeds 0, and a pure tilt leave the view as it is.
        if (pan != 0)
            moveToPreset(m_presetIndex + (pan > 0 ? 1 : -1));
    } else if (command == QLatin1String("czm") || command == QLatin1String("zoom")) {
        // "ptzd czm <camera> <speed>", "ptzd zoom <camera> <steps>"
        const int zoom = words.value(3).toInt();
        // The value is a speed for "czm", where 0 means stop, and a number of steps for "zoom",
        // where 0 is printed like any other number.
        if (zoom != 0 || command == QLatin1String("zoom"))
            QTextStream(stdout) << "ptz: the camera zooms " << (command == QLatin1String("czm") ? "at " : "by ") << zoom << Qt::endl;
        else
            QTextStream(stdout) << "ptz: the camera stops zooming" << Qt::endl;
    }
}

// Records the target so that the position route reports it; the preset, and with it the picture,
// stays the same. Pan and tilt count only when both are given, while zoom stands on its own, so a
// move may carry either or both.
void DemoServer::onAbsoluteMove(const QJsonObject &move)
{
    // {"cameraId":"4","streamId":"…","x":…,"y":…,"ptSpace":"…"} or {…,"z":…,"zSpace":"…"}
    if (move.value("cameraId").toString().toInt() != DemoCatalogue::ptzCameraId())
        return;
    if (move.contains("x") && move.contains("y")) {
        m_ptzPosition.insert("x", move.value("x").toInt());
        m_ptzPosition.insert("y", move.value("y").toInt());
        QTextStream(stdout) << "ptz: the camera turns to pan " << move.value("x").toInt() << " tilt "
                            << move.value("y").toInt() << Qt::endl;
    }
    if (move.contains("z")) {
        m_ptzPosition.insert("z", move.value("z").toInt());
        QTextStream(stdout) << "ptz: the camera zooms to " << move.value("z").toInt() << Qt::endl;
    }
}

void DemoServer::onPlayerChannel(QWebSocket *socket)
{
    // "/player/control?id=<camera>"
    const int cameraId = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("id")).toInt();
    // Held in a local list because the iterator found below points into it and is used until the
    // player is made.
    const QList<DemoCatalogue::Camera> cameras = DemoCatalogue::cameras();
    const auto camera = std::find_if(cameras.begin(), cameras.end(),
                                     [cameraId](const DemoCatalogue::Camera &each) { return each.id == cameraId; });
    // An unknown camera, or an address without a readable id, gets its channel closed and its
    // socket deleted here, as no player takes it over.
    if (camera == cameras.end()) {
        QTextStream(stdout) << "player: no recordings of camera " << cameraId << Qt::endl;
        socket->close(QWebSocketProtocol::CloseCodeBadOperation);
        socket->deleteLater();
        return;
    }
    // Numbers count up and are not used again while the server runs, so a late video request for
    // an ended player can't reach a newer one.
    const int id = ++m_lastPlayerId;
    auto *player = new DemoPlayer(socket, id, cameraId, {sourceOf(cameraId), camera->name}, &m_recordings, this);
    m_players.insert(id, player);
    QTextStream(stdout) << "player " << id << ": plays the recordings of camera " << cameraId << Qt::endl;
    // take() removes the player from the map first, so a second "ended" finds nothing and deletes
    // nothing, and onPlayerVideo no longer finds it. Deletion waits for the event loop because the
    // player is still in its own signal.
    connect(player, &DemoPlayer::ended, this, [this, id] {
        if (DemoPlayer *ended = m_players.take(id))
            ended->deleteLater();
    });
}

// Joins a video connection to the player that the control channel opened before it, found by its
// number. False when there is no such player, and then no stream is made for the socket.
bool DemoServer::onPlayerVideo(int playerId, QTcpSocket *socket)
{
    DemoPlayer *player = m_players.value(playerId);
    if (!player)
        return false;
    player->attachStream(new DemoPlayerStream(socket));
    return true;
}

void DemoServer::moveToPreset(int index)
{
    const QList<DemoCatalogue::Preset> presets = DemoCatalogue::presets();
    // Steps do not wrap: left from preset 0 asks for -1 and is ignored, as is a step past the last
    // one. The test for the present index also keeps the log free of moves that change nothing.
    if (index < 0 || index >= presets.size() || index == m_presetIndex)
        return;
    m_presetIndex = index;
    QTextStream(stdout) << "ptz: the camera looks at " << presets.at(index).name << Qt::endl;
}

void DemoServer::raiseAlarm()
{
    // Replaces the shorter first wait with the full period, and starts that period anew from this
    // alarm.
    m_alarmTimer->start(m_alarmPeriodMs);
    m_alarmTime = QDateTime::currentSecsSinceEpoch();
    // The recordings count in milliseconds and m_alarmTime in seconds, hence the factor;
    // acknowledge must use the same product to find this entry again.
    m_recordings.addAlarm({DemoCatalogue::alarmCameraId(), m_alarmTime * 1000, AlarmLengthMs,
                           DemoRecordings::ByHand, false});
    keepAlarms();
    // The flags and m_alarmTime describe the latest alarm and must be set before pushAlarm and
    // endAlarmIn, which read them. A new alarm thus starts unacknowledged, whatever became of the
    // one before.
    m_alarmAcknowledged = false;
    m_alarmActive = true;
    QTextStream(stdout) << "alarm: camera " << DemoCatalogue::alarmCameraId() << " raised an alarm at " << m_alarmTime << Qt::endl;
    pushAlarm(1);
    endAlarmIn(AlarmLengthMs);
}

void DemoServer::resumeKeptAlarm()
{
    // A server stopped during an alarm finds it going on at its restart: the alarm ends at its
    // time, and "acquit" acknowledges it.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QList<DemoRecordings::Alarm> raised = m_recordings.raised();
    // Goes from the newest back and decides on the first entry of the alarm camera; older ones are
    // not looked at.
    for (auto it = raised.crbegin(); it != raised.crend(); ++it) {
        if (it->cameraId != DemoCatalogue::alarmCameraId())
            continue;
        // An alarm that has ended needs nothing more. One that starts later than now, as after the
        // clock was set back, is not taken up either.
        if (it->time + it->length <= now || it->time > now)
            return;
        m_alarmTime = it->time / 1000;
        m_alarmAcknowledged = it->acknowledged;
        m_alarmActive = true;
        QTextStream(stdout) << "alarm: camera " << it->cameraId << " goes on with its alarm of " << m_alarmTime
                            << Qt::endl;
        // Only the rest of the time is waited for: an alarm of 60 seconds that began 20 seconds
        // ago ends in 40.
        endAlarmIn(int(it->time + it->length - now));
        return;
    }
}

void DemoServer::endAlarmIn(int ms)
{
    // The timer keeps the start time of the alarm it was set for. If a newer alarm has begun by
    // then, the times differ and the timer does nothing, so it can't end the newer one early.
    QTimer::singleShot(ms, this, [this, time = m_alarmTime] {
        if (time != m_alarmTime)
            return;
        m_alarmActive = false;
        pushAlarm(0);
    });
}

// Describes the latest alarm from the m_alarm members, with the state given by the caller. For
// camera 2 at 1700000000, going on and not yet acknowledged, the line is "event alarm 2 1
// 1700000000 1 0 Motion"; after "acquit" the first 1 becomes 0, and at its end the second one
// does. It goes to the main site's control server alone.
void DemoServer::pushAlarm(int state)
{
    // "event alarm <camera> <to acknowledge> <time> <state> <level> <kind>": once acknowledged,
    // the alarm no longer waits for it.
    m_control->push(QStringLiteral("event alarm %1 %2 %3 %4 0 Motion")
                        .arg(DemoCatalogue::alarmCameraId())
                        .arg(m_alarmAcknowledged ? 0 : 1)
                        .arg(m_alarmTime)
                        .arg(state));
}
