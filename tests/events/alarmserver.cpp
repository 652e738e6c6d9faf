/*
 * Runs a master server and one node as fakes inside the test process and connects a client Context
 * to the master. start() goes in a fixed order: everything listens, the answers are laid out, and
 * only then is the client given its server. The client learns of the node from the master's node
 * list, so connection() and node() lead to both through the one context.
 */
#include "alarmserver.h"

#include "connection/omconnection.h"
#include "model/omcameras.h"
#include "session/context.h"

#include <QJsonDocument>
#include <QTest>

namespace {

const QByteArray ServerLine = "server 20000 3600 a b t t t t";

QByteArray cameraList(const QList<QPair<int, QString>> &cameras)
{
    QJsonArray list;
    for (const auto &camera : cameras)
        list.append(QJsonObject{{"id", camera.first}, {"name", camera.second},
                                {"playLiveAllowed", true}, {"playRecordsAllowed", true},
                                {"status", 1}});
    return QJsonDocument(QJsonObject{{"cameras", list}}).toJson(QJsonDocument::Compact);
}

// Sets up what both servers share. The control channel must already be listening, as its port goes
// into the routes.
void prepare(FakeHttpServer &http, FakeV12Routes &routes, FakeWsControlPeer &control,
             bool alarmsFiltering)
{
    routes.setServices(control.port(), 1);
    // The current answer is read, extended and put back, so its other fields stay as they were.
    QJsonObject login = routes.loginAnswer();
    login.insert(QStringLiteral("capabilities"),
                 QJsonObject{{"alarms", QJsonObject{{"filtering", alarmsFiltering}}}});
    routes.setLoginAnswer(login);
    control.script("login", {ServerLine});
    // The keep-alive as it comes, line feed and all: answered, the channel lasts as a real
    // server's does instead of being replaced every few seconds.
    control.script("check\n", {"check"});
    http.route("GET", QString::fromLatin1(AlarmServer::HistoryPath), 200, AlarmServer::page({}));
}

// Polled while the client is still connecting, so a null connection or camera list means "not
// yet".
bool listsCameras(OmConnection *connection)
{
    return connection && connection->state() == OmConnection::Connected && connection->cameras()
           && connection->cameras()->count() > 0;
}

} // namespace

AlarmServer::AlarmServer() = default;

AlarmServer::~AlarmServer()
{
    // Drops the client's context while the fake servers it talks to still exist.
    context.reset();
}

bool AlarmServer::start(bool alarmsFiltering)
{
    if (!master.listen() || !nodeServer.listen() || !masterControl.listen() || !nodeControl.listen())
        return false;
    masterRoutes = std::make_unique<FakeV12Routes>(&master);
    nodeRoutes = std::make_unique<FakeV12Routes>(&nodeServer);
    prepare(master, *masterRoutes, masterControl, alarmsFiltering);
    prepare(nodeServer, *nodeRoutes, nodeControl, alarmsFiltering);
    master.route("GET", QStringLiteral("/api/v1.2/cameras"), 200,
                 cameraList({{12, QStringLiteral("Hall")}, {5, QStringLiteral("Garage")}}));
    nodeServer.route("GET", QStringLiteral("/api/v1.2/cameras"), 200,
                     cameraList({{2, QStringLiteral("Shed")}}));
    // The address is the one nodeServer listens on, and NodeId is the key by which node() finds
    // the connection.
    masterRoutes->setNodes(QJsonArray{QJsonObject{{"id", NodeId},
                                                  {"name", "Node"},
                                                  {"host", "127.0.0.1"},
                                                  {"httpPort", int(nodeServer.port())},
                                                  {"tls", false}}},
                           QStringLiteral("Srv"));
    nodeRoutes->setNodes(QJsonArray(), QStringLiteral("Node"));

    OmServer record;
    record.setName(QStringLiteral("Srv"));
    record.setUrl(master.url(QStringLiteral("operator"), QStringLiteral("secret")));
    context = QSharedPointer<Context>(new Context);
    context->setServer(record);
    // qWaitFor() keeps events running, which the client needs to connect. Both servers must list
    // cameras within 15 seconds; the master alone is not enough.
    return QTest::qWaitFor([this] { return listsCameras(connection()) && listsCameras(node()); },
                           15000);
}

OmConnection *AlarmServer::connection() const
{
    return context ? context->connection() : nullptr;
}

OmConnection *AlarmServer::node() const
{
    // This local hides the member `master`, the fake server.
    OmConnection *master = connection();
    return master ? master->nodeConnection(NodeId) : nullptr;
}

QJsonObject AlarmServer::alarm(int cameraId, const QDateTime &time, const QString &type)
{
    // The time is written in UTC to whole seconds: 20:00 at +03:00 becomes 17:00 with a Z. An
    // empty type leaves its key out altogether.
    QJsonObject record{{"cameraId", cameraId}, {"time", time.toUTC().toString(Qt::ISODate)}};
    if (!type.isEmpty())
        record.insert(QStringLiteral("type"), type);
    return record;
}

QByteArray AlarmServer::page(const QJsonArray &alarms)
{
    return QJsonDocument(QJsonObject{{"alarms", alarms}}).toJson(QJsonDocument::Compact);
}

// Gives one entry per request to the history path, repeated queries included.
QStringList historyQueries(const FakeHttpServer &server)
{
    QStringList queries;
    for (const FakeRequest &request : server.requests(QString::fromLatin1(AlarmServer::HistoryPath)))
        queries.append(QString::fromLatin1(request.query));
    return queries;
}
