/*
 * Keeps the demo's snapshots in memory as JSON objects by id and answers the HTTP requests that
 * create, list, edit and remove them. Two fixed routes serve creating and searching; each created
 * snapshot then gets a PUT and a DELETE route of its own, which go away after its removal. Times
 * are stored as UTC text and parsed back to milliseconds whenever they are compared. No image is
 * stored, only URLs built from the camera and the second.
 */
#include "demosnapshots.h"

#include "localserver/fakehttpserver.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <algorithm>

namespace {

const QString SnapshotsPath = QStringLiteral("/api/v1.1/snapshots");

FakeReply json(int status, const QJsonObject &object)
{
    return FakeReply{status, QJsonDocument(object).toJson(QJsonDocument::Compact),
                     {{"Content-Type", "application/json"}}, 0};
}

// Milliseconds since the epoch, or -1 for missing or unreadable text. Callers take any negative
// result as "no time given", so a time before 1970 counts as missing too.
qint64 timeOf(const QString &text)
{
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid() ? time.toMSecsSinceEpoch() : -1;
}

// Adding and removing routes both build the path here, so that a removal names exactly what was
// registered.
QString snapshotPath(int id)
{
    return SnapshotsPath + QLatin1Char('/') + QString::number(id);
}

} // namespace

// The server pointer is only kept, not owned. The camera check is copied and called for every
// create request, so it must not be an empty function.
DemoSnapshots::DemoSnapshots(FakeHttpServer *http, const std::function<bool(int)> &knownCamera,
                             QObject *parent)
    : QObject(parent), m_http(http), m_knownCamera(knownCamera)
{
}

void DemoSnapshots::install()
{
    m_http->route("GET", SnapshotsPath, [this](const FakeRequest &request) { return search(request); });
    m_http->route("POST", SnapshotsPath, [this](const FakeRequest &request) { return create(request); });
}

// The upper end is exclusive, so adjoining ranges never count a snapshot twice. The search below
// includes its upper end.
int DemoSnapshots::count(qint64 from, qint64 to) const
{
    return int(std::count_if(m_snapshots.cbegin(), m_snapshots.cend(), [from, to](const QJsonObject &snapshot) {
        const qint64 time = timeOf(snapshot.value("time").toString());
        return time >= from && time < to;
    }));
}

// Checks the camera first, then the space left, and only then uses up an id, so a refused request
// changes nothing. A body that isn't valid JSON reads as camera 0 with no time.
FakeReply DemoSnapshots::create(const FakeRequest &request)
{
    const QJsonObject asked = QJsonDocument::fromJson(request.body).object().value("snapshot").toObject();
    const int cameraId = asked.value("cameraId").toInt();
    qint64 time = timeOf(asked.value("time").toString());
    if (!m_knownCamera(cameraId))
        return json(400, {{"error", QStringLiteral("The demo server has no camera %1").arg(cameraId)}});
    if (m_snapshots.size() >= MaxSnapshots)
        return json(507, {{"error", QStringLiteral("The demo server keeps at most %1 snapshots").arg(MaxSnapshots)}});
    // A snapshot of the live picture carries no time: it is the server's now.
    if (time < 0)
        time = QDateTime::currentMSecsSinceEpoch() - 1000;
    // Ids only grow and are not reused after a removal, so an old URL can't come to mean a newer
    // snapshot.
    const int id = ++m_lastId;
    const QJsonObject snapshot{
        {"id", id},
        {"cameraId", cameraId},
        {"time", QDateTime::fromMSecsSinceEpoch(time, Qt::UTC).toString(Qt::ISODateWithMs)},
        {"comment", asked.value("comment").toString()},
        {"imageUrl", QStringLiteral("/api/v1.1/cameras/%1/alarmimage/%2").arg(cameraId).arg(time / 1000)},
        // The demo's report is the picture itself, named so that the client opens it as one.
        {"reportUrl", QStringLiteral("/api/v1.1/cameras/%1/alarmimage/%2.jpg").arg(cameraId).arg(time / 1000)}};
    m_snapshots.insert(id, snapshot);
    addRoutes(id);
    QTextStream(stdout) << "snapshot " << id << ": camera " << cameraId << Qt::endl;
    return json(201, {{"snapshot", snapshot}});
}

// Each filter applies only when given: no cameras means every camera, and a missing from or to
// leaves that end open.
FakeReply DemoSnapshots::search(const FakeRequest &request) const
{
    const QStringList cameras = request.queryItem(QStringLiteral("cameraId")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const qint64 from = timeOf(request.queryItem(QStringLiteral("from")));
    const qint64 to = timeOf(request.queryItem(QStringLiteral("to")));
    const int limit = request.queryItem(QStringLiteral("limit")).toInt();
    // A missing, unreadable, zero or negative limit falls back to PageSize; a larger one is cut to
    // 1000.
    const int pageSize = limit > 0 ? std::min(limit, 1000) : PageSize;
    QList<QJsonObject> found;
    // Newest first.
    const QList<QJsonObject> all = m_snapshots.values();
    // The map is sorted by id, so walking it backwards gives the latest created first, even if
    // that snapshot shows an earlier time than others.
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        const qint64 time = timeOf(it->value("time").toString());
        if (!cameras.isEmpty() && !cameras.contains(QString::number(it->value("cameraId").toInt())))
            continue;
        if ((from >= 0 && time < from) || (to >= 0 && time > to))
            continue;
        found.append(*it);
    }
    // Rounds up, with at least one page even when nothing was found. With 45 found and 20 a page,
    // (45 + 19) / 20 gives 3 pages.
    const int pages = std::max(1, int((found.size() + pageSize - 1) / pageSize));
    // Pages count from 0 and a number past the end gives the last page: of those 3 pages, asking
    // for 7 returns page 2, items 40 to 44.
    const int page = std::clamp(request.queryItem(QStringLiteral("page")).toInt(), 0, pages - 1);
    QJsonArray items;
    for (int i = page * pageSize; i < found.size() && items.size() < pageSize; ++i)
        items.append(found.at(i));
    return json(200, {{"snapshots", items}, {"paging", QJsonObject{{"count", pages}, {"current", page}}}});
}

FakeReply DemoSnapshots::update(int id, const FakeRequest &request)
{
    const QJsonObject asked = QJsonDocument::fromJson(request.body).object().value("snapshot").toObject();
    // The index operator would insert an empty snapshot for an unknown id, so the route checks
    // that the id exists before calling this. Only the comment changes, and a request without one
    // clears it.
    QJsonObject &snapshot = m_snapshots[id];
    snapshot.insert("comment", asked.value("comment").toString());
    return json(200, {{"snapshot", snapshot}});
}

FakeReply DemoSnapshots::remove(int id)
{
    // The snapshot goes at once but its routes only when the event loop runs the queued call; a
    // request arriving in between gets the 404 from addRoutes.
    m_snapshots.remove(id);
    // The route that answers this request is still running: its table changes afterwards.
    QMetaObject::invokeMethod(this, [this, id] {
        m_http->removeRoutes("PUT", snapshotPath(id));
        m_http->removeRoutes("DELETE", snapshotPath(id));
    }, Qt::QueuedConnection);
    return json(200, QJsonObject());
}

void DemoSnapshots::addRoutes(int id)
{
    // Copied into both handlers together with the id, since they outlive this call.
    const auto gone = [id] {
        return json(404, {{"error", QStringLiteral("The snapshot %1 is no longer on the server").arg(id)}});
    };
    m_http->route("PUT", snapshotPath(id), [this, id, gone](const FakeRequest &request) {
        return m_snapshots.contains(id) ? update(id, request) : gone();
    });
    m_http->route("DELETE", snapshotPath(id), [this, id, gone](const FakeRequest &) {
        return m_snapshots.contains(id) ? remove(id) : gone();
    });
}
