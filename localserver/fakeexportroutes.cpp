/*
 * Scripts the export, disk and protected recording endpoints of a fake HTTP server. The setters
 * wrap their argument in the envelope of the endpoint and pass it to answer, which replaces the
 * route for that method and path; progress and file downloads register their routes directly.
 * Because routes are told apart by method, a list and a creation on the same path can be set
 * independently.
 */
#include "localserver/fakeexportroutes.h"

#include <QJsonDocument>

#include <memory>

namespace {

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

QJsonObject FakeExportRoutes::exportObject(int id, int cameraId, int p100, const QStringList &files)
{
    QJsonObject object{{"id", id},
                       {"cameraId", cameraId},
                       {"from", "2024-03-01T10:00:00.000Z"},
                       {"to", "2024-03-01T10:05:00.000Z"},
                       {"type", "r"},
                       {"size", 123456},
                       {"p100", p100},
                       {"url", exportPath(id)},
                       {"downloadUrl", QStringLiteral("/downloads/%1").arg(id)},
                       {"archived", false},
                       {"comment", "gate"}};
    // Both members are left out for a single-file export, so their absence is what marks one.
    if (!files.isEmpty()) {
        object.insert("multiple", true);
        object.insert("files", QJsonArray::fromStringList(files));
    }
    return object;
}

void FakeExportRoutes::acceptCreate(const QJsonObject &created)
{
    answer("POST", exportsPath(), 200, json({{"export", created}}));
}

void FakeExportRoutes::scriptProgress(const QJsonObject &exportObject, const QList<int> &p100s)
{
    // The polled path is taken from the object's own "url", so the object needs one; exportObject
    // fills it with exportPath(id).
    const QString path = exportObject.value("url").toString();
    // The lambda's captures are const, so the counter sits behind a pointer. Copies of the handler
    // share it, and a new call to scriptProgress starts again from zero.
    auto step = std::make_shared<int>(0);
    m_server->removeRoutes("GET", path);
    m_server->route("GET", path, [exportObject, p100s, step](const FakeRequest &) {
        QJsonObject current = exportObject;
        // With the list 10, 60, 100, successive requests get 10, 60, 100, 100. For an empty list
        // the index is -1, and value() then yields 0 instead of failing.
        current.insert("p100", p100s.value(qMin(*step, int(p100s.size()) - 1)));
        ++*step;
        return FakeReply{200, json({{"export", current}}), {}, 0};
    });
}

void FakeExportRoutes::setExports(const QJsonArray &exports)
{
    answer("GET", exportsPath(), 200, json({{"exports", exports}}));
}

void FakeExportRoutes::setDisks(const QJsonArray &disks)
{
    answer("GET", disksPath(), 200, json({{"disks", disks}}));
}

void FakeExportRoutes::acceptArchive(int id)
{
    answer("PUT", exportPath(id), 200, "{}");
}

void FakeExportRoutes::acceptDelete(int id)
{
    answer("DELETE", exportPath(id), 200, "{}");
}

void FakeExportRoutes::acceptMd5sum(int id)
{
    answer("GET", exportPath(id) + QStringLiteral("/md5sum"), 200, "{}");
}

void FakeExportRoutes::setPrecords(int version, const QJsonArray &precords)
{
    answer("GET", precordsPath(version), 200, json({{"precords", precords}}));
}

void FakeExportRoutes::acceptProtect(int version, const QJsonObject &created)
{
    answer("POST", precordsPath(version), 200, json({{"precord", created}}));
}

// The reply goes in unchanged, without the JSON content type that answer adds, so the caller sets
// the headers a file needs.
void FakeExportRoutes::setFile(const QString &path, const FakeReply &reply)
{
    m_server->removeRoutes("GET", path);
    m_server->route("GET", path, reply);
}

void FakeExportRoutes::answer(const QByteArray &method, const QString &path, int status,
                              const QByteArray &body)
{
    m_server->removeRoutes(method, path);
    m_server->route(method, path, FakeReply{status, body, {{"Content-Type", "application/json"}}, 0});
}
