#include "demoserver.h"

#include "democatalogue.h"
#include "democontrolserver.h"
#include "demoliveserver.h"
#include "fakehttpserver.h"
#include "fakev12routes.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTextStream>
#include <QTimer>

namespace {

// Ties the plan requested in clipRequests() to the still picture that installRoutes() puts into
// the map.
const QString PlanKey = QStringLiteral("site-plan");
// The size serves both the drawn picture and the map's background entry, so the plan is placed at
// its own size. The boxes in clipRequests() have fixed coordinates: the building reaches 120 + 720
// = 840 across and 110 + 320 = 430 down, which must stay inside.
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
    // The patterns repeat every six ids: camera 7 leaves 1 and gets the same one as camera 1,
    // while multiples of six take the default.
    switch (cameraId % 6) {
    case 1: return QStringLiteral("testsrc2");
    case 2: return QStringLiteral("testsrc");
    case 3: return QStringLiteral("mandelbrot");
    case 4: return QStringLiteral("testsrc2,hue=h=200");
    case 5: return QStringLiteral("testsrc,hue=h=90");
    default: return QStringLiteral("smptehdbars");
    }
}

} // namespace

// Wires the parts together but opens no port. The live service receives functions instead of fixed
// keys, so each lookup uses the preset index of that moment. Commands are taken from the first
// site's control channel only.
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
    , m_presetIndex(DemoCatalogue::HomePreset)
{
    connect(m_clips, &DemoClipMaker::finished, this, &DemoServer::onClipsMade);
    connect(m_control, &DemoControlServer::commandReceived, this, &DemoServer::onCommand);
    // Both sites stream through this one service, so the cameras of both catalogues count as
    // known. Clip keys carry no site, which means an id must not occur in both catalogues.
    m_live->setKnownCamera([](int id) {
        for (const DemoCatalogue::Camera &camera :
             DemoCatalogue::cameras() + DemoCatalogue::cameras(DemoCatalogue::OldSite)) {
            if (camera.id == id)
                return true;
        }
        return false;
    });
    connect(m_alarmTimer, &QTimer::timeout, this, &DemoServer::raiseAlarm);
}

DemoServer::~DemoServer()
{
    // Runs before the QObject destructor deletes the children, so the routes go while the HTTP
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

// The clips are requested and looked up under this key, so both sides must go through here. Camera
// 4 with preset "2" gives "camera-4-preset-2".
QString DemoServer::presetKey(const QString &presetId)
{
    return QStringLiteral("camera-%1-preset-%2").arg(DemoCatalogue::ptzCameraId()).arg(presetId);
}

QString DemoServer::clipKey(int cameraId) const
{
    // The movable camera has no clip under its plain id. Its key follows the current preset, so
    // moving it means switching to another clip.
    if (cameraId == DemoCatalogue::ptzCameraId())
        return presetKey(DemoCatalogue::presets().value(m_presetIndex).id);
    return QStringLiteral("camera-%1").arg(cameraId);
}

QList<DemoClipMaker::Request> DemoServer::clipRequests()
{
    QList<DemoClipMaker::Request> requests;
    for (const DemoCatalogue::Camera &camera : DemoCatalogue::cameras()) {
        if (!camera.ptz) {
            // This key has to match the one clipKey() builds for a fixed camera, or the live
            // service would look for a clip that was never made.
            requests.append({QStringLiteral("camera-%1").arg(camera.id), camera.name, sourceOf(camera.id)});
            continue;
        }
        // One view per preset, each of another hue, so that a move shows.
        int hue = 160;
        for (const DemoCatalogue::Preset &preset : DemoCatalogue::presets()) {
            requests.append({presetKey(preset.id), camera.name + QStringLiteral(" - ") + preset.name,
                             QStringLiteral("testsrc2,hue=h=%1").arg(hue)});
            // The presets get 160, 220, 280 and so on. Hue is an angle in degrees, so a seventh
            // preset, at 520, would look like the first.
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
    // Kept for onClipsMade(), which opens the ports later. The result of the start arrives as
    // ready() or failed(), not from this call.
    m_port = port;
    QTextStream(stdout) << "Making the clips of the demo cameras with ffmpeg..." << Qt::endl;
    m_clips->make(clipRequests());
}

void DemoServer::onClipsMade(const QString &error)
{
    if (!error.isEmpty()) {
        emit failed(error);
        return;
    }
    QString listenError;
    if (!listen(m_port, listenError)) {
        emit failed(listenError);
        return;
    }
    // The routes must follow listen(): their replies carry the ports of the control and live
    // services, which are known only once these listen if port 0 was asked for. They also need the
    // finished picture of the plan.
    installRoutes();
    installOldSiteRoutes();
    m_alarmTimer->start(FirstAlarmMs);
    emit ready(url());
}

// Opens the five services in a fixed order. From port 20000, the first site's HTTP and control
// take 20000 and 20001, the live service 20002, and the old site's HTTP and control 20003 and
// 20004. The first failure ends the sequence and names its port in `error`.
bool DemoServer::listen(quint16 port, QString &error)
{
    // Zero has to stay zero for every service, so that each gets a free port from the system;
    // adding the offset would ask for ports 1 to 4. The five ports are then not necessarily in a
    // row.
    const auto next = [port](int offset) { return port == 0 ? quint16(0) : quint16(port + offset); };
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
    // Built once and copied into the handler below, so the ports in it are those the services
    // listen on now. Control and player control share one port and differ in their path, as do
    // live and player video.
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
        // The header differs from request to request, so this route needs a function where the
        // lists get by with a fixed reply.
        if (!m_credentials.checkHeader(request.header("X-WSSE"))) {
            QTextStream(stdout) << "http: login refused" << Qt::endl;
            return json(401, {{"error", "Bad username or password"}});
        }
        return json(200, login);
    });
    // The path contains the demo user's name, so this route gives out the salt for that user only.
    m_http->route("GET", QStringLiteral("/api/v1.1/users/%1/auth").arg(m_credentials.user()),
                  json(200, {{"auth", QJsonArray{QJsonObject{{"type", "wsse"}, {"salt", m_credentials.salt()}}}}}));
    m_http->route("GET", QStringLiteral("/api/v1.2/cameras"), json(200, {{"cameras", DemoCatalogue::cameraEntries()}}));
    // One reply serves both versions of the path, so the two lists cannot differ.
    const FakeReply groups = json(200, {{"groups", DemoCatalogue::groupEntries()}});
    m_http->route("GET", QStringLiteral("/api/v1.2/groups"), groups);
    m_http->route("GET", QStringLiteral("/api/v1/groups"), groups);
    // No devices and no commands, in the lists' own form.
    m_http->route("GET", QStringLiteral("/api/v1.1/devices"), json(200, {{"devices", QJsonArray()}}));
    m_http->route("GET", QStringLiteral("/api/v1/exturls"), json(200, {{"exturls", QJsonArray()}}));
    m_http->route("GET", QStringLiteral("/api/v1/screens"), json(200, {{"screens", DemoCatalogue::screenEntries()}}));
    m_http->route("GET", QStringLiteral("/api/v1.2/maps"), json(200, {{"maps", DemoCatalogue::mapEntries()}}));
    // The same items answer the items request and sit inside the map itself, which keeps the two
    // replies in agreement.
    const QJsonArray items = DemoCatalogue::mapItems();
    m_http->route("GET", QStringLiteral("/api/v1.2/maps/%1/items").arg(DemoCatalogue::mapUuid()),
                  json(200, {{"items", items}}));
    // The picture is read once, here, and travels inside the JSON as base64 text.
    const QJsonObject background{{"image", QString::fromLatin1(m_clips->still(PlanKey).toBase64())},
                                 {"posX", 0}, {"posY", 0}, {"width", PlanWidth}, {"height", PlanHeight},
                                 {"zIndex", 0}};
    m_http->route("GET", QStringLiteral("/api/v1.2/maps/%1").arg(DemoCatalogue::mapUuid()),
                  json(200, {{"map", QJsonObject{{"uuid", DemoCatalogue::mapUuid()}, {"name", "Site plan"},
                                                 {"scale", 1}, {"items", items},
                                                 {"backgrounds", QJsonArray{background}}}}}));
    // ServerProcess::waitForOutput() and count() search the server's output by text, so changing
    // the wording of such a line can break a test that looks for it. The question mark is written
    // only when there is a query.
    connect(m_http, &FakeHttpServer::requestReceived, this, [](const FakeRequest &request) {
        QTextStream(stdout) << "http: " << request.method << ' ' << request.rawPath
                            << (request.query.isEmpty() ? QByteArray() : "?" + request.query) << Qt::endl;
    });
}

// The old site uses the same user, salt and live service as the first, but its own HTTP server and
// control channel. Its server entry holds bare port numbers, where the first site's login reply
// describes whole endpoints.
void DemoServer::installOldSiteRoutes()
{
    m_oldHttp->route("GET", QStringLiteral("/api/"), json(200, {{"versions", QJsonObject{{"v1.1", QJsonObject()}}}}));
    m_oldHttp->route("GET", QStringLiteral("/api/v1.1/users/%1/auth").arg(m_credentials.user()),
                     json(200, {{"auth", QJsonArray{QJsonObject{{"type", "wsse"}, {"salt", m_credentials.salt()}}}}}));
    // This generation has no login request: the server list is the first that must prove the user.
    const QJsonObject servers{{"servers", QJsonArray{QJsonObject{{"id", 0}, {"name", DemoCatalogue::OldSiteName},
                                                                {"livePort", m_live->port()},
                                                                {"controlPort", m_oldControl->port()},
                                                                {"recordsPort", 0}}}}};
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
    // value() gives an empty string for a missing word, so a short line matches no verb or camera
    // instead of reading past the end of the list.
    const QString verb = words.value(0);
    if (verb == QLatin1String("ptzd")) {
        onPtzCommand(words);
    } else if (verb == QLatin1String("acquit") && words.value(1).toInt() == DemoCatalogue::alarmCameraId()
               && m_alarmTime > 0) {
        // An alarm can be acknowledged while it is active or after it has ended, but not before
        // the first was raised, when the time is still 0. The event is sent again with the state
        // unchanged, so that every logged-in client learns of the acknowledgement.
        m_alarmAcknowledged = true;
        pushAlarm(m_alarmActive ? 1 : 0);
    }
}

void DemoServer::onPtzCommand(const QStringList &words)
{
    // "ptzd <command> <camera> <arguments>"
    const QString command = words.value(1);
    // Only the part before the first dot is compared, so "3.1" addresses camera 3. Commands for
    // any other camera are dropped without an answer.
    if (words.value(2).section(QLatin1Char('.'), 0, 0).toInt() != DemoCatalogue::ptzCameraId())
        return;
    const QList<DemoCatalogue::Preset> presets = DemoCatalogue::presets();
    if (command == QLatin1String("preset")) {
        for (int i = 0; i < presets.size(); ++i) {
            // The client names a preset by its id, while the server keeps its place in the list.
            // An unknown id moves nothing.
            if (presets.at(i).id == words.value(3))
                moveToPreset(i);
        }
    } else if (command == QLatin1String("ptz") && words.value(3) == QLatin1String("left")) {
        // Left and right step through the presets in list order. The step may lead outside the
        // list, as from 0 to -1, because moveToPreset() refuses such an index.
        moveToPreset(m_presetIndex - 1);
    } else if (command == QLatin1String("ptz") && words.value(3) == QLatin1String("right")) {
        moveToPreset(m_presetIndex + 1);
    } else if (command == QLatin1String("cptm")) {
        // Only the sign counts: 5 and 40 both move one preset forward, and -5 moves one back. Zero
        // moves nothing, and a missing or unreadable number also becomes zero.
        const int speed = words.value(3).toInt();
        if (speed != 0)
            moveToPreset(m_presetIndex + (speed > 0 ? 1 : -1));
    }
}

void DemoServer::moveToPreset(int index)
{
    const QList<DemoCatalogue::Preset> presets = DemoCatalogue::presets();
    // Keeps the index valid for clipKey() and makes the ends of the list a stop, not a wrap: with
    // three presets, a step right from 2 asks for 3 and is ignored. Asking for the current preset
    // writes no line to the output either.
    if (index < 0 || index >= presets.size() || index == m_presetIndex)
        return;
    m_presetIndex = index;
    QTextStream(stdout) << "ptz: the camera looks at " << presets.at(index).name << Qt::endl;
}

void DemoServer::raiseAlarm()
{
    // The first timeout comes after FirstAlarmMs; starting the timer again here sets the regular
    // period for the alarms that follow.
    m_alarmTimer->start(AlarmPeriodMs);
    // The time also identifies the alarm, both to the timer below and in the events, and being
    // above zero tells onCommand() that there is one to acknowledge. It counts whole seconds, so
    // two alarms within one second would look the same.
    m_alarmTime = QDateTime::currentSecsSinceEpoch();
    m_alarmAcknowledged = false;
    m_alarmActive = true;
    pushAlarm(1);
    QTimer::singleShot(AlarmLengthMs, this, [this, time = m_alarmTime] {
        // A newer alarm must not be ended by the timer of an older one. If the alarm of time 1000
        // was followed by one at 1060, the first timer finds 1060 and leaves it active.
        if (time != m_alarmTime)
            return;
        m_alarmActive = false;
        // The end event keeps the acknowledgement, so an alarm that nobody acknowledged is still
        // sent as waiting for it.
        pushAlarm(0);
    });
}

// Sends the current alarm to the clients logged in at this moment; one that logs in later does not
// get it repeated. The second number is the reverse of the stored flag: a new alarm of camera 2 at
// time 1000 reads "event alarm 2 1 1000 1 0 Motion", and once acknowledged "event alarm 2 0 1000 1
// 0 Motion".
void DemoServer::pushAlarm(int state)
{
    // "event alarm <camera> <to acknowledge> <time> <state> <level> <kind>"
    m_control->push(QStringLiteral("event alarm %1 %2 %3 %4 0 Motion")
                        .arg(DemoCatalogue::alarmCameraId())
                        .arg(m_alarmAcknowledged ? 0 : 1)
                        .arg(m_alarmTime)
                        .arg(state));
}
