/*
 * Runs a master and a node as two fake HTTP servers, each paired with a control peer, and connects
 * a real context to the master. The order in start() matters: the servers listen first so that
 * their ports are known, the routes and answers naming those ports come next, and only then does
 * the context get its server. The public fields are read once on that path, so a change made after
 * start() does not reach the answers.
 */
#include "clusterserver.h"

#include "connection/omconnection.h"
#include "model/omcameras.h"
#include "session/context.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

QByteArray cameraList(const QJsonArray &cameras)
{
    return QJsonDocument(QJsonObject{{"cameras", cameras}}).toJson(QJsonDocument::Compact);
}

void prepare(FakeV12Routes &routes, FakeWsControlPeer &control, const QJsonObject &capabilities, bool administrator,
             quint16 playerPort)
{
    routes.setServices(control.port(), playerPort);
    // Only the two members below are set; whatever else the routes' login answer holds stays as it
    // was.
    QJsonObject login = routes.loginAnswer();
    login.insert("capabilities", capabilities);
    login.insert("permissions", QJsonObject{{"administration", administrator}, {"consultation", true}});
    routes.setLoginAnswer(login);
    // The control channel's login line carries the permission flags too.
    control.script("login", {administrator ? "server 20000 3600 a b t t t t" : "server 20000 3600 a b t f t t"});
}

// Accepts null, which connection() and node() return while there is nothing to show yet. The
// camera collection is checked before its count is read.
bool listsCameras(OmConnection *connection)
{
    return connection && connection->state() == OmConnection::Connected && connection->cameras()
           && connection->cameras()->count() > 0;
}

} // namespace

QJsonObject ClusterServer::camera(int id, const QString &name, int displayCode)
{
    return QJsonObject{{"id", id}, {"name", name}, {"displayCode", displayCode}, {"playLiveAllowed", true},
                       {"playRecordsAllowed", true}, {"status", 1}};
}

ClusterServer::ClusterServer() : masterCameras{camera(12, QStringLiteral("Hall"))}, context(new Context)
{
}

ClusterServer::~ClusterServer()
{
    // Drops this reference to the context while the fake servers and the record still stand, as
    // members are destroyed only after this body.
    context.reset();
}

QUuid ClusterServer::rootId() const
{
    return m_record.id();
}

bool ClusterServer::start()
{
    if (!master.listen() || !nodeServer.listen() || !masterControl.listen() || !nodeControl.listen())
        return false;
    masterRoutes = std::make_unique<FakeV12Routes>(&master);
    nodeRoutes = std::make_unique<FakeV12Routes>(&nodeServer);
    prepare(*masterRoutes, masterControl, capabilities, administrator, playerPort);
    prepare(*nodeRoutes, nodeControl, capabilities, administrator, playerPort);
    master.route("GET", QStringLiteral("/api/v1.2/cameras"), 200, cameraList(masterCameras));
    if (!masterMaps.isEmpty())
        master.route("GET", QStringLiteral("/api/v1.2/maps"), 200,
                     QJsonDocument(QJsonObject{{"maps", masterMaps}}).toJson(QJsonDocument::Compact));
    nodeServer.route("GET", QStringLiteral("/api/v1.2/cameras"), 200,
                     cameraList({camera(2, QStringLiteral("Shed"), 7)}));
    masterRoutes->setNodes(QJsonArray{QJsonObject{{"id", NodeId},
                                                  {"name", "Node"},
                                                  {"host", "127.0.0.1"},
                                                  {"httpPort", int(nodeServer.port())},
                                                  {"tls", false}}},
                           QStringLiteral("Srv"));
    nodeRoutes->setNodes(QJsonArray(), QStringLiteral("Node"));

    m_record.setName(QStringLiteral("Srv"));
    m_record.setUrl(master.url(QStringLiteral("operator"), QStringLiteral("secret")));
    context->setServer(m_record);
    context->withConnection([](OmConnection *) {});
    // Both pointers are fetched again at each poll, since the node's connection can appear later
    // than the root's. After 15 seconds without both camera lists the result is false.
    return QTest::qWaitFor([this] { return listsCameras(connection()) && listsCameras(node()); }, 15000);
}

OmConnection *ClusterServer::connection() const
{
    return context ? context->connection() : nullptr;
}

OmConnection *ClusterServer::node() const
{
    OmConnection *root = connection();
    return root ? root->nodeConnection(NodeId) : nullptr;
}
