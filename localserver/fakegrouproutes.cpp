/*
 * Simulates the group, screen and map endpoints of a recording server on a shared fake HTTP
 * server. The list setters wrap plain JSON arrays in the envelope of the chosen generation and
 * pass them to the matching reply setter, which can also be called directly to send an error
 * status or a malformed body. The accept methods install answers for writes, and for group writes
 * the answer is computed from the request. Nothing is stored between calls: an accepted write does
 * not change the list that a later GET returns.
 */
#include "localserver/fakegrouproutes.h"

#include <QJsonDocument>

namespace {

const QList<QPair<QByteArray, QByteArray>> JsonType{{"Content-Type", "application/json"}};

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The answer to a group write: the group sent in the request, under the given id.
FakeReply savedGroup(const FakeRequest &request, int id)
{
    // A body that is not JSON or has no "group" object gives an empty group here, so the answer
    // then holds just the id.
    QJsonObject group = QJsonDocument::fromJson(request.body).object().value("group").toObject();
    // The id given by the caller replaces one sent in the body.
    group.insert("id", id);
    return FakeReply{200, compact({{"group", group}}), JsonType, 0};
}

} // namespace

QString FakeGroupRoutes::groupsPath(Generation generation)
{
    switch (generation) {
    case Legacy: return QStringLiteral("/lib/js/query.php");
    case V1: return QStringLiteral("/api/v1/groups");
    case V12: return QStringLiteral("/api/v1.2/groups");
    }
    return {};
}

QString FakeGroupRoutes::screensPath(Generation generation)
{
    // V1 and V12 share one screens path, so setting the screens of one also replaces the answer of
    // the other.
    return generation == Legacy ? QStringLiteral("/lib/query.php") : QStringLiteral("/api/v1/screens");
}

void FakeGroupRoutes::setGroups(Generation generation, const QJsonArray &groups)
{
    if (generation != Legacy) {
        setGroupsReply(generation, 200, compact({{"groups", groups}}));
        return;
    }
    // Legacy lists groups as an object, not an array, with keys made from the id: a group with
    // id_grp 5 is stored under "g5". Two groups with the same id share a key and the later one
    // stays. The object sorts its keys as text, so "g10" comes before "g2" whatever the order of
    // the array.
    QJsonObject byName;
    for (const QJsonValue &group : groups)
        byName.insert(QStringLiteral("g%1").arg(group.toObject().value("id_grp").toInt()), group);
    setGroupsReply(generation, 200, legacyWrapped(byName));
}

void FakeGroupRoutes::setGroupsReply(Generation generation, int status, const QByteArray &body, int delayMs)
{
    // The server compares the whole query string, so the same items in another order, or another
    // _id, do not match this route.
    const QByteArray query = generation == Legacy ? QByteArray("req=grps&_id=0") : QByteArray();
    m_server->removeRoutes("GET", groupsPath(generation));
    m_server->route("GET", groupsPath(generation), FakeReply{status, body, JsonType, delayMs}, query);
}

void FakeGroupRoutes::acceptCreate(int newId)
{
    m_server->removeRoutes("POST", groupsPath(V12));
    // Every create gets the same id until acceptCreate is called again with another one.
    m_server->route("POST", groupsPath(V12), [newId](const FakeRequest &request) { return savedGroup(request, newId); });
}

void FakeGroupRoutes::acceptReplace(int id)
{
    // The id is part of the path, as in "/api/v1.2/groups/5", so groups with different ids can be
    // accepted side by side and a write to an id that was not accepted finds no route here.
    const QString path = groupsPath(V12) + QStringLiteral("/%1").arg(id);
    m_server->removeRoutes("PUT", path);
    m_server->route("PUT", path, [id](const FakeRequest &request) { return savedGroup(request, id); });
}

void FakeGroupRoutes::acceptRemove(int id)
{
    const QString path = groupsPath(V12) + QStringLiteral("/%1").arg(id);
    m_server->removeRoutes("DELETE", path);
    m_server->route("DELETE", path, FakeReply{200, "{}", JsonType, 0});
}

void FakeGroupRoutes::setScreens(Generation generation, const QJsonArray &screens)
{
    setScreensReply(generation, 200,
                    generation == Legacy ? QJsonDocument(screens).toJson() : compact({{"screens", screens}}));
}

void FakeGroupRoutes::setScreensReply(Generation generation, int status, const QByteArray &body)
{
    const QByteArray query = generation == Legacy ? QByteArray("req=screens") : QByteArray();
    m_server->removeRoutes("GET", screensPath(generation));
    m_server->route("GET", screensPath(generation), FakeReply{status, body, JsonType, 0}, query);
}

void FakeGroupRoutes::acceptAssignment(Generation generation, int screenId)
{
    // Legacy posts assignments to one common script, so the path cannot tell screens apart and
    // screenId is not used. The answer is plain "ok" text, not an object.
    if (generation == Legacy) {
        m_server->removeRoutes("POST", QStringLiteral("/lib/php/action.php"));
        m_server->route("POST", QStringLiteral("/lib/php/action.php"), 200, "ok");
        return;
    }
    const QString path = screensPath(generation) + QStringLiteral("/%1").arg(screenId);
    m_server->removeRoutes("PUT", path);
    m_server->route("PUT", path, FakeReply{200, "{}", JsonType, 0});
}

void FakeGroupRoutes::setMaps(const QJsonArray &maps)
{
    setMapsReply(200, compact({{"maps", maps}}));
}

void FakeGroupRoutes::setMapsReply(int status, const QByteArray &body)
{
    m_server->removeRoutes("GET", QStringLiteral("/api/v1.2/maps"));
    m_server->route("GET", QStringLiteral("/api/v1.2/maps"), FakeReply{status, body, JsonType, 0});
}

void FakeGroupRoutes::setMapItems(const QString &uuid, const QJsonArray &properties, int delayMs)
{
    QJsonArray items;
    // Each camera is wrapped as an item of type "camera", so callers pass the inner properties
    // alone.
    for (const QJsonValue &value : properties)
        items.append(QJsonObject{{"type", "camera"}, {"properties", value}});
    // The server matches the percent-decoded path, so the uuid goes in as plain text.
    const QString path = QStringLiteral("/api/v1.2/maps/%1/items").arg(uuid);
    m_server->removeRoutes("GET", path);
    m_server->route("GET", path, FakeReply{200, compact({{"items", items}}), JsonType, delayMs});
}

QByteArray FakeGroupRoutes::legacyWrapped(const QJsonObject &groups)
{
    // 54 bytes before the list and 10 after it, as the server's script carries them.
    const QByteArray head = "<script type=\"text/javascript\">var groups_list_json = ";
    const QByteArray tail = ";</script>";
    // The two lengths are part of the format, and changing either string by a single character
    // trips this check in debug builds. An empty object gives 54 + 2 + 10 = 66 bytes.
    Q_ASSERT(head.size() == 54 && tail.size() == 10);
    return head + compact(groups) + tail;
}

QJsonObject FakeGroupRoutes::legacyGroup(int id, const QString &name)
{
    // This is the same camera element as in v1Group under the older names: "cam" for "c", "vid"
    // for "v", id_elt for cameraId and ratio for keepRatio.
    const QJsonObject element{{"type", "cam"}, {"mode", "vid"}, {"position", 0},
                              {"id_srv", 0},   {"id_elt", 1},   {"ratio", true}};
    return QJsonObject{{"id_grp", id},
                       {"name", name},
                       {"rows", 2},
                       {"cols", 2},
                       {"layout", QJsonArray{QJsonArray{0, 1}, QJsonArray{2, 3}}},
                       {"levels", QJsonArray{QJsonObject{{"name", "Main"}, {"duration", 10},
                                                         {"elements", QJsonArray{element}}}}}};
}

QJsonObject FakeGroupRoutes::v1Group(int id, const QString &name)
{
    const QJsonObject element{{"type", "c"},  {"mode", "v"},      {"position", 0},   {"serverId", 0},
                              {"cameraId", 1}, {"keepRatio", true}, {"quality", 3}, {"showMenu", true}};
    // The layout numbers the cells row by row from 0 to 3, so rows, cols and layout have to be
    // changed together.
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"rows", 2},
                       {"cols", 2},
                       {"pushMode", false},
                       {"fullScreen", false},
                       {"stayOnTop", false},
                       {"comments", ""},
                       {"defaultLevelDuration", 10},
                       {"layout", QJsonArray{QJsonArray{0, 1}, QJsonArray{2, 3}}},
                       {"levels", QJsonArray{QJsonObject{{"name", "Main"}, {"duration", 10},
                                                         {"elements", QJsonArray{element}}}}}};
}
