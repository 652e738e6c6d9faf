/*
 * Registers canned JSON answers on a FakeHttpServer and lets them be changed while it runs. The
 * login answer is state kept in m_login, while the clock, the server list and the feature probes
 * change by registering their path again. The constructor builds the default login answer and then
 * installs the routes, so the server can answer as soon as the object exists. The login route
 * points back to this object, which must therefore live as long as login requests can arrive.
 */
#include "localserver/fakev12routes.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

FakeReply jsonReply(int status, const QJsonObject &object)
{
    FakeReply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return reply;
}

} // namespace

FakeV12Routes::FakeV12Routes(FakeHttpServer *server) : m_server(server)
{
    // The default login grants both permissions but lists no services, so it names no endpoint
    // until setServices() or setLoginAnswer() is called.
    m_login = QJsonObject{
        {"permissions", QJsonObject{{"administration", true}, {"consultation", true}}},
        {"services", QJsonObject{}},
        {"capabilities", QJsonObject{}}};
    install();
}

void FakeV12Routes::install()
{
    m_server->route("GET", QStringLiteral("/api/"),
                    jsonReply(200, QJsonObject{{"versions", QJsonObject{{"v1.2", QJsonObject{}}}}}));
    // m_login is read when a request comes in, so a change to it shows in the next login. A fixed
    // reply would keep the answer as it was at install time.
    m_server->route("GET", QStringLiteral("/api/v1.2/users/login"),
                    [this](const FakeRequest &) { return jsonReply(200, m_login); });
    setServerTime(0);
    setNodes(QJsonArray());
    for (const char *path : {"/api/v1.2/regex", "/api/v1.2/folders", "/api/v1.2/precords",
                             "/api/v1.1/snapshots", "/api/v1.1/precords", "/api/v1.2/maps"})
        m_server->route("GET", QString::fromLatin1(path), 404);
    for (const char *path : {"/api/v1.2/cameras", "/api/v1/groups", "/api/v1.2/groups",
                             "/api/v1/screens", "/api/v1/exturls", "/api/v1.1/devices"})
        m_server->route("GET", QString::fromLatin1(path), 200, "{}");
}

void FakeV12Routes::setServices(int controlPort, int playerPort, bool secure)
{
    const QString ws = secure ? QStringLiteral("wss") : QStringLiteral("ws");
    const QString http = secure ? QStringLiteral("https") : QStringLiteral("http");
    QJsonObject services{
        {"control", endpoint(ws, controlPort, QStringLiteral("/control"), QStringLiteral("/ws"))},
        {"live", endpoint(http, playerPort, QStringLiteral("/live"), QString())},
        {"player_control",
         endpoint(ws, playerPort, QStringLiteral("/player"), QStringLiteral("/control"))},
        {"player_video",
         endpoint(http, playerPort, QStringLiteral("/player"), QStringLiteral("/video"))}};
    // Only the "services" key changes; permissions and capabilities stay. Call this after
    // setLoginAnswer(), which replaces the whole object and would drop these services.
    m_login.insert(QStringLiteral("services"), services);
}

void FakeV12Routes::setLoginAnswer(const QJsonObject &answer)
{
    m_login = answer;
}

void FakeV12Routes::setServerTime(qint64 timestamp)
{
    // Without a set time the server tells its clock at each request, as a real one does.
    m_server->route("GET", QStringLiteral("/api/v1.2/getservertime"), [timestamp](const FakeRequest &) {
        // A positive value is in seconds and stands still from one request to the next; zero and
        // negative values both select the current time.
        const qint64 now = timestamp > 0 ? timestamp : QDateTime::currentSecsSinceEpoch();
        return jsonReply(200, QJsonObject{{"serverTime", QJsonObject{{"timestamp", now}}}});
    });
}

void FakeV12Routes::setNodes(const QJsonArray &nodes, const QString &ownName)
{
    // The list is built afresh on each call, so nodes of an earlier call are gone, and leaving out
    // ownName brings back the default name.
    QJsonArray servers{QJsonObject{{"id", 0}, {"name", ownName}}};
    for (const QJsonValue &node : nodes)
        servers.append(node);
    m_server->route("GET", QStringLiteral("/api/v1.2/servers"),
                    jsonReply(200, QJsonObject{{"servers", servers}}));
}

void FakeV12Routes::setFeatureStatus(const QString &path, int status, const QByteArray &body)
{
    m_server->route("GET", path, status, body);
}

QJsonObject FakeV12Routes::endpoint(const QString &scheme, int port, const QString &base,
                                    const QString &url)
{
    QJsonObject object{{"scheme", scheme}, {"base", base}, {"url", url}};
    // Without a positive port the key is left out, not sent as 0: setServices(0, 8080) gives a
    // "control" entry with no port and 8080 in the three others.
    if (port > 0)
        object.insert(QStringLiteral("port"), port);
    return object;
}
