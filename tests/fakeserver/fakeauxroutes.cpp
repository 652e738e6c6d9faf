/*
 * Builds the JSON bodies for rules, folders and snapshots and registers them on the given
 * FakeHttpServer. The static builders make the array entries; the setters wrap such an array in
 * its named object and register it under the matching path. A setter removes the routes of its
 * method and path first, so a later call replaces an earlier one. The server is only pointed to,
 * so it has to outlive the calls made here.
 */
#include "fakeauxroutes.h"

#include <QJsonDocument>

void FakeAuxRoutes::setRules(const QJsonArray &rules)
{
    answer("GET", rulesPath(), 200, QJsonDocument(QJsonObject{{"regex", rules}}).toJson());
}

void FakeAuxRoutes::setFolders(const QJsonArray &folders)
{
    // Not done through answer(), which has no argument for the query this route is registered
    // with.
    m_server->removeRoutes("GET", foldersPath());
    m_server->route("GET", foldersPath(),
                    FakeReply{200, QJsonDocument(QJsonObject{{"folders", folders}}).toJson(),
                              {{"Content-Type", "application/json"}}, 0},
                    "details=true");
}

void FakeAuxRoutes::setSnapshots(const QJsonArray &snapshots, const QJsonObject &paging)
{
    // One page is in place at a time; a test of paging calls this again before the next request.
    answer("GET", snapshotsPath(), 200,
           QJsonDocument(QJsonObject{{"snapshots", snapshots}, {"paging", paging}}).toJson());
}

void FakeAuxRoutes::answer(const QByteArray &method, const QString &path, int status,
                           const QByteArray &body)
{
    m_server->removeRoutes(method, path);
    m_server->route(method, path, FakeReply{status, body, {{"Content-Type", "application/json"}}, 0});
}

QJsonObject FakeAuxRoutes::rule(int id, const QString &name, const QString &value,
                                const QJsonArray &group, bool isDefault)
{
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"default", isDefault},
                       {"params", QJsonObject{{"value", value}, {"group", group}}}};
}

QJsonObject FakeAuxRoutes::folder(const QString &uuid, const QString &name, int weight,
                                  const QString &updated, const QJsonArray &items)
{
    return QJsonObject{{"uuid", uuid},
                       {"name", name},
                       {"weight", weight},
                       {"updated", updated},
                       {"items", items}};
}

QJsonObject FakeAuxRoutes::snapshot(int id, int cameraId, const QString &time)
{
    // Id 7 gives "/snapshots/7.jpg" and "/snapshots/7.pdf"; no route for either path is registered
    // here.
    const QString base = QStringLiteral("/snapshots/%1").arg(id);
    return QJsonObject{{"id", id},
                       {"cameraId", cameraId},
                       {"time", time},
                       {"comment", QStringLiteral("at the gate")},
                       {"imageUrl", base + QStringLiteral(".jpg")},
                       {"reportUrl", base + QStringLiteral(".pdf")}};
}
