/*
 * Runs a whole fake server of a chosen generation that can be steered by typed commands. Three
 * ports follow from one: HTTP on the given port, control on the next, and media on the one after,
 * which is only announced here. listen() opens the first two, then installs the generation's
 * routes and the login scripts; command() later breaks or feeds the connection, with timers that
 * bring things back. Requests, control lines and commands are written to standard output through
 * note(), so a run can be followed from there.
 */
#include "scenarioserver.h"

#include "fakecontrolpeer.h"
#include "fakewscontrolpeer.h"
#include "localserver/fakecameraroutes.h"
#include "localserver/fakegrouproutes.h"
#include "localserver/fakev12routes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QTimer>

namespace {

FakeReply json(const QJsonValue &value)
{
    // A JSON document holds an array or an object; a value that is neither ends up as an empty
    // object.
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return FakeReply{200, document.toJson(QJsonDocument::Compact), {{"Content-Type", "application/json"}}, 0};
}

} // namespace

ScenarioServer::ScenarioServer(Generation generation, Mode mode, const QString &user, QObject *parent)
    : QObject(parent)
    , m_generation(generation)
    , m_mode(mode)
    , m_user(user)
{
    // V12 speaks over a WebSocket, the other generations over TCP with line feeds. Both peers
    // share a base class, so the rest of the code handles them alike.
    if (generation == V12) {
        m_control = new FakeWsControlPeer(this);
    } else {
        m_control = new FakeControlPeer(this);
    }
    connect(m_control, &FakePlaybackPeer::commandReceived, this, [this](const QByteArray &line) {
        // Trimmed because a WebSocket message keeps its line feed, which would otherwise make
        // "check\n" a different word.
        const QByteArray word = line.trimmed().split(' ').value(0);
        // The login line carries the credentials: only its word is written.
        if (word == "login")
            note(QStringLiteral("login"));
        else if (word == "check" && m_noteKeepAlives)
            note(QStringLiteral("check"));
        else if (word != "check")
            note(QStringLiteral("control %1").arg(QString::fromUtf8(line.trimmed())));
    });
    connect(&m_http, &FakeHttpServer::requestReceived, this, [this](const FakeRequest &request) {
        note(QStringLiteral("http %1 %2").arg(QString::fromLatin1(request.method), request.path));
    });
    // Times in the notes count from construction, not from listen().
    m_clock.start();
}

bool ScenarioServer::listen(quint16 port)
{
    // Kept for restart() and for the ports announced in the routes. It has to be a fixed port:
    // 8000 puts control on 8001 and media on 8002, while 0 would not carry over to the other two.
    m_port = port;
    if (!m_http.listen(QSslCertificate(), QSslKey(), port))
        return false;
    const bool open = m_generation == V12 ? m_control->listenWebSocket(QSslCertificate(), QSslKey(), port + 1)
                                          : m_control->listenTcp(port + 1);
    if (!open)
        return false;
    installRoutes();
    answerLogins();
    return true;
}

QByteArray ScenarioServer::serverLine() const
{
    // Version, time zone offset, two unused words, then the master and permission flags.
    return m_generation == V12 ? QByteArray("server 20000 0 a b t t t t")
                               : QByteArray("server 120000 0 x x t t t t");
}

void ScenarioServer::answerLogins()
{
    // Keep-alives are answered, over a WebSocket too (where the line keeps its line feed).
    m_control->script("check", {"check"});
    m_control->script("check\n", {"check"});
    // In this mode a login gets the server line and a "check", then its connection is closed, so a
    // client sees a good login that doesn't last. The other branch also clears the closing word,
    // which lets this method restore the normal state whenever it is called.
    if (m_mode == CheckThenClose) {
        m_control->script("login", {serverLine(), "check"});
        m_control->closeAfter("login");
    } else {
        m_control->script("login", {serverLine()});
        m_control->closeAfter("login", false);
    }
}

void ScenarioServer::installRoutes()
{
    // These numbers go into the answers below, which is how a client learns where to connect next.
    const int control = m_port + 1;
    const int media = m_port + 2;
    FakeCameraRoutes cameras(&m_http);
    switch (m_generation) {
    case Legacy:
        // No "/api/": the probe's 404 names the oldest generation.
        m_http.route("GET", QStringLiteral("/login/check.php"),
                     json(QJsonObject{{"login", 1}, {"view", media}, {"ctrl", control}, {"play", media},
                                      {"sessid", "SCENARIO"}, {"begin", 1}}));
        // The camera list first: it replaces every route of its page.
        cameras.setCameras(FakeCameraRoutes::Legacy,
                           {FakeCameraRoutes::legacyEntry(1, QStringLiteral("Gate")),
                            FakeCameraRoutes::legacyEntry(2, QStringLiteral("Yard"))});
        m_http.route("GET", QStringLiteral("/lib/query.php"), json(QJsonArray()), "req=servers");
        m_http.route("GET", QStringLiteral("/lib/query.php"), json(QJsonObject{{"login", 1}}),
                     "fmt=json&req=alive&add=2");
        return;
    case V1:
    case V11: {
        // V1 and V11 share their routes; they differ in the version named under "/api/" and in the
        // form of the camera list.
        const bool v11 = m_generation == V11;
        m_http.route("GET", QStringLiteral("/api/"),
                     json(QJsonObject{{"versions", QJsonObject{{v11 ? "v1.1" : "v1", QJsonObject()}}}}));
        // The path holds the user name, so the client has to log in as m_user to find this route.
        m_http.route("GET", QStringLiteral("/api/v1.1/users/%1/auth").arg(m_user),
                     json(QJsonObject{{"auth", QJsonArray{QJsonObject{{"type", "basic"}}}}}));
        m_http.route("GET", QStringLiteral("/api/v1/servers"),
                     json(QJsonObject{{"servers", QJsonArray{QJsonObject{{"id", 0},
                                                                         {"name", "Scenario"},
                                                                         {"livePort", media},
                                                                         {"controlPort", control},
                                                                         {"recordsPort", media}}}}}));
        cameras.setCameras(v11 ? FakeCameraRoutes::V11 : FakeCameraRoutes::V1,
                           {FakeCameraRoutes::v1Entry(1, QStringLiteral("Gate")),
                            FakeCameraRoutes::v1Entry(2, QStringLiteral("Yard"))});
        // V11 keeps its two cameras whatever m_siteCameras holds. The value is read during
        // listen(), so it has to be set before.
        if (m_siteCameras > 0 && !v11)
            installSite(false);
        return;
    }
    case V12: {
        auto *routes = new FakeV12Routes(&m_http);
        routes->setServices(control, media);
        m_http.route("GET", QStringLiteral("/api/v1.1/users/%1/auth").arg(m_user),
                     json(QJsonObject{{"auth", QJsonArray{QJsonObject{{"type", "basic"}}}}}));
        cameras.setCameras(FakeCameraRoutes::V12,
                           {FakeCameraRoutes::v1Entry(1, QStringLiteral("Gate")),
                            FakeCameraRoutes::v1Entry(2, QStringLiteral("Yard"))});
        // Comes after setCameras(), so that the large list is the last one set.
        if (m_siteCameras > 0)
            installSite(true);
        return;
    }
    }
}

void ScenarioServer::installSite(bool v12)
{
    // The other lists scale with this number: 100 cameras give 5 groups, 10 screens and 10
    // commands. Below 20 there are no groups, below 10 no screens or commands either.
    const int count = m_siteCameras;
    QJsonArray cameraList;
    for (int id = 1; id <= count; ++id)
        cameraList.append(FakeCameraRoutes::v1Entry(id, QStringLiteral("Camera %1").arg(id)));
    // Written compact, as a server writes it: indented, the list of 50,000 cameras would pass the
    // client's bound on an answer and be refused whole.
    FakeCameraRoutes(&m_http).setReply(
        v12 ? FakeCameraRoutes::V12 : FakeCameraRoutes::V1, 200,
        QJsonDocument(QJsonObject{{"cameras", cameraList}}).toJson(QJsonDocument::Compact));

    // Groups of 4 x 4 cameras, the site's cameras in turn.
    QJsonArray groupList;
    // A group uses 16 cameras for every 20 on the site, so the ids stay within the list. With 100
    // cameras, position 3 of group 2 shows camera (16 + 3) % 100 + 1 = 20, and group 5 ends at
    // camera 80.
    for (int id = 1; id <= count / 20; ++id) {
        QJsonObject group = FakeGroupRoutes::v1Group(id, QStringLiteral("Group %1").arg(id));
        QJsonArray elements;
        QJsonArray layout;
        for (int position = 0; position < 16; ++position) {
            elements.append(QJsonObject{{"type", "c"}, {"mode", "v"}, {"position", position}, {"serverId", 0},
                                        {"cameraId", ((id - 1) * 16 + position) % count + 1},
                                        {"keepRatio", true}, {"quality", 3}, {"showMenu", true}});
        }
        // The cells hold element positions, row by row: row 1 is 4, 5, 6, 7. They have to match
        // the "position" values given above.
        for (int row = 0; row < 4; ++row)
            layout.append(QJsonArray{row * 4, row * 4 + 1, row * 4 + 2, row * 4 + 3});
        group.insert(QStringLiteral("rows"), 4);
        group.insert(QStringLiteral("cols"), 4);
        group.insert(QStringLiteral("layout"), layout);
        group.insert(QStringLiteral("levels"),
                     QJsonArray{QJsonObject{{"name", "Main"}, {"duration", 10}, {"elements", elements}}});
        groupList.append(group);
    }
    FakeGroupRoutes groups(&m_http);
    groups.setGroups(v12 ? FakeGroupRoutes::V12 : FakeGroupRoutes::V1, groupList);

    QJsonArray screenList;
    QJsonArray commandList;
    // The screen's id doubles as its camera id, which exists because there are ten times as many
    // cameras. Screen 7 gets display code 1007.
    for (int id = 1; id <= count / 10; ++id) {
        screenList.append(QJsonObject{{"id", id}, {"name", QStringLiteral("Screen %1").arg(id)},
                                      {"serverId", 0}, {"cameraId", id}, {"displayCode", 1000 + id}});
        commandList.append(QJsonObject{{"id", id}, {"name", QStringLiteral("Command %1").arg(id)}});
    }
    // Screens and commands use the V1 routes for both generations; only cameras and groups follow
    // v12.
    groups.setScreens(FakeGroupRoutes::V1, screenList);
    // Removed first so that the new list replaces an earlier one.
    m_http.removeRoutes("GET", QStringLiteral("/api/v1/exturls"));
    m_http.route("GET", QStringLiteral("/api/v1/exturls"), json(QJsonObject{{"exturls", commandList}}));
}

bool ScenarioServer::command(const QString &line)
{
    // Extra spaces don't matter: " outage   5 " reads as "outage" and 5. A missing or unreadable
    // number leaves ok false, and the line is then refused with false unless it is a plain "drop".
    const QStringList words = line.simplified().split(QLatin1Char(' '));
    const QString verb = words.value(0);
    bool ok = false;
    const int number = words.value(1).toInt(&ok);
    if (verb == QLatin1String("drop") && words.size() == 1) {
        note(QStringLiteral("drop"));
        m_control->drop();
    } else if (verb == QLatin1String("outage") && ok && number > 0) {
        note(QStringLiteral("outage %1 s").arg(number));
        // Unlike "drop", this also closes both listening ports, so attempts to reconnect are
        // refused until restart() runs.
        m_control->drop();
        m_control->stopListening();
        m_http.close();
        QTimer::singleShot(number * 1000, this, &ScenarioServer::restart);
    } else if (verb == QLatin1String("hold") && ok && number > 0) {
        note(QStringLiteral("hold %1 s").arg(number));
        // The ports stay open here, but logins and keep-alives go unanswered. The scripts are
        // emptied before the drop, so a client that reconnects at once already meets silence.
        for (const char *word : {"login", "check", "check\n"})
            m_control->script(word, {});
        m_control->closeAfter("login", false);
        m_control->drop();
        QTimer::singleShot(number * 1000, this, [this] {
            note(QStringLiteral("hold ended"));
            // Only later lines are answered; a login sent during the hold gets no answer
            // afterwards and has to be sent again.
            answerLogins();
        });
    } else if (verb == QLatin1String("alarm") && ok && words.size() == 2) {
        // Camera, waits for its acknowledgement, start, active.
        const QByteArray alarm = "event alarm " + QByteArray::number(number) + " 1 "
                                 + QByteArray::number(QDateTime::currentSecsSinceEpoch()) + " 1";
        note(QStringLiteral("push %1").arg(QString::fromLatin1(alarm)));
        m_control->push(alarm);
    } else {
        return false;
    }
    return true;
}

void ScenarioServer::restart()
{
    // Both ports are tried even if the first fails, as each result is stored before they are
    // combined. The control scripts are still in place from before the outage. A failure is only
    // written out, with no second try.
    const bool http = m_http.listen(QSslCertificate(), QSslKey(), m_port);
    const bool control = m_generation == V12
                             ? m_control->listenWebSocket(QSslCertificate(), QSslKey(), m_port + 1)
                             : m_control->listenTcp(m_port + 1);
    note(http && control ? QStringLiteral("back") : QStringLiteral("could not listen again"));
}

void ScenarioServer::note(const QString &what) const
{
    // Milliseconds, then the text, as in "1532 drop". Qt::endl flushes, so a program reading the
    // output through a pipe sees each line at once.
    QTextStream(stdout) << m_clock.elapsed() << ' ' << what << Qt::endl;
}
