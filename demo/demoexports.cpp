/*
 * Takes export requests from the local HTTP server, cuts each one with ffmpeg in the background
 * and answers later requests about it from a single map. A creation is checked, turned into ffmpeg
 * arguments, stored under a new id and queued, and its routes are registered at the same time. The
 * job's signals then write progress, size or an error into the stored entry, which is what the
 * routes and the search send back. The end of a job and the removal of an export both go through
 * startWaiting, which fills the free place from the queue. Nothing is answered until install has
 * been called.
 */
#include "demoexports.h"

#include "demoexportjob.h"
#include "demorecordings.h"
#include "localserver/fakeexportroutes.h"
#include "localserver/fakehttpserver.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextStream>

namespace {

FakeReply json(int status, const QJsonObject &object)
{
    return FakeReply{status, QJsonDocument(object).toJson(QJsonDocument::Compact),
                     {{"Content-Type", "application/json"}}, 0};
}

FakeReply refused(int status, const QString &error)
{
    return json(status, {{"error", error}});
}

// Written in UTC with milliseconds, the format timeOf reads back, so times stored in an export's
// object can be compared again in search: 0 becomes "1970-01-01T00:00:00.000Z".
QString isoText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// A missing, non-text or unreadable value gives -1. In create this needs no check of its own: a
// start of -1 is below 0, and an end of -1 is not after a valid start.
qint64 timeOf(const QJsonValue &value)
{
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return time.isValid() ? time.toMSecsSinceEpoch() : -1;
}

QString downloadPath(int id)
{
    return QStringLiteral("/downloads/%1").arg(id);
}

// A name the client's "Content-Disposition" reading accepts: letters, digits, "-", "_", ".", spaces.
QString fileNameOf(const QString &camera, qint64 from)
{
    QString name = camera;
    // Quotes and slashes become "_" too, so the name cannot end the quoted file name in the
    // download's header: "Gate/1" gives "Gate_1". The time that follows is local, while the
    // export's object carries UTC.
    name.replace(QRegularExpression(QStringLiteral("[^\\p{L}\\d\\-_. ]")), QStringLiteral("_"));
    return QStringLiteral("%1_%2.mkv")
        .arg(name, QDateTime::fromMSecsSinceEpoch(from).toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

// Whole elements are compared, not parts of the text: "12,3" matches cameras 12 and 3 but not 1.
// An empty list means no filter at all.
bool inCameraList(const QString &list, int cameraId)
{
    return list.isEmpty() || list.split(QLatin1Char(','), Qt::SkipEmptyParts).contains(QString::number(cameraId));
}

} // namespace

DemoExports::DemoExports(FakeHttpServer *http, const DemoRecordings *recordings,
                         const Pictures &pictures, QObject *parent)
    : QObject(parent), m_http(http), m_recordings(recordings), m_pictures(pictures)
{
}

DemoExports::~DemoExports() = default;

void DemoExports::install()
{
    m_http->route("POST", FakeExportRoutes::exportsPath(), [this](const FakeRequest &request) { return create(request); });
    m_http->route("GET", FakeExportRoutes::exportsPath(), [this](const FakeRequest &request) { return search(request); });
    // One disk, to show the choice of a copy on the server's export disks.
    m_http->route("GET", FakeExportRoutes::disksPath(),
                  json(200, {{"disks", QJsonArray{QJsonObject{{"id", "demo-disk-1"},
                                                              {"name", "Demo export disk"},
                                                              {"fstype", "ext4"},
                                                              {"totalSpace", 500LL * 1000 * 1000 * 1000}}}}}));
}

FakeReply DemoExports::create(const FakeRequest &request)
{
    // A body that is not JSON, or lacks "export", yields empty objects here instead of an error.
    // The camera is then 0 and both times are -1, so the checks below refuse it.
    const QJsonObject asked = QJsonDocument::fromJson(request.body).object().value("export").toObject();
    const int cameraId = asked.value("cameraId").toInt();
    const qint64 from = timeOf(asked.value("from"));
    const qint64 to = timeOf(asked.value("to"));
    DemoPlayerStream::Segment segment = m_pictures(cameraId);
    if (segment.title.isEmpty())
        return refused(400, QStringLiteral("The demo server has no camera %1").arg(cameraId));
    if (from < 0 || to <= from)
        return refused(400, QStringLiteral("The export needs a start before its end"));
    // A span of exactly MaxLengthMs is still accepted.
    if (to - from > MaxLengthMs)
        return refused(400, QStringLiteral("The demo server exports at most %1 minutes at a time").arg(MaxLengthMs / 60000));
    if (from < m_recordings->firstRecorded() || to > m_recordings->now())
        return refused(400, QStringLiteral("The demo cameras have recorded only the last 24 hours"));
    // An export holds the recorded pictures of the span alone: a gap in the recordings is left out.
    const QList<DemoRecordings::Span> recorded = m_recordings->recordedSpans(cameraId, from, to);
    if (recorded.isEmpty())
        return refused(400, QStringLiteral("The camera recorded nothing from %1 to %2").arg(isoText(from), isoText(to)));
    // Finished and failed exports count as well, since they stay in the map until they are
    // removed.
    if (m_exports.size() >= MaxExports)
        return refused(507, QStringLiteral("The demo server keeps at most %1 exports: clean some first").arg(MaxExports));

    // Ids only grow and are not used again. A removed export's routes are taken down a little
    // later, and with a reused id that would take down the routes of its successor.
    const int id = ++m_lastId;
    Export entry;
    entry.object = FakeExportRoutes::exportObject(id, cameraId, 0);
    entry.object.insert("from", isoText(from));
    entry.object.insert("to", isoText(to));
    entry.object.insert("type", asked.value("type").toString() == QLatin1String("a") ? "a" : "r");
    entry.object.insert("comment", asked.value("comment").toString());
    entry.object.insert("size", 0);
    entry.object.insert("p100Sum", 0);
    entry.object.insert("createdAt", isoText(QDateTime::currentMSecsSinceEpoch()));
    if (asked.contains("diskId"))
        entry.object.insert("diskId", asked.value("diskId").toString());
    entry.fileName = fileNameOf(segment.title, from);
    // The recorded spans are joined into one segment that starts at the first of them. Each skip
    // holds the position in the finished video and the recording time left out there. For spans of
    // 0 to 10000 and 15000 to 20000 ms, starting from a length of 0, the second span adds the skip
    // {10000, 5000}, and the length ends at 15000, not 20000. The job gets this shorter length, so
    // its progress is measured against the video really made.
    segment.start = recorded.first().start;
    segment.direction = 1;
    segment.speed = 1.0;
    qint64 recordedEnd = segment.start;
    for (const DemoRecordings::Span &span : recorded) {
        if (span.start > recordedEnd)
            segment.skips.append({segment.length, span.start - recordedEnd});
        segment.length += span.length;
        recordedEnd = span.start + span.length;
    }
    // The player's pictures, as fast as ffmpeg makes them, into a Matroska file.
    QStringList arguments = DemoPlayerStream::arguments(segment, DemoPlayerStream::Pacing::AsMade);
    arguments.removeLast(); // "pipe:1"
    // The last "-f" is taken because an input may have one of its own; the arguments must contain
    // it, with the format right after it.
    int output = int(arguments.lastIndexOf(QStringLiteral("-f")));
    arguments[output + 1] = QStringLiteral("matroska");
    // The download is served from memory: an hour stays under a hundred megabytes.
    for (const char *option : {"-maxrate", "200k", "-bufsize", "400k"})
        arguments.insert(output++, QString::fromLatin1(option));
    entry.job = new DemoExportJob(arguments, filePath(id), segment.length, this);
    connect(entry.job, &DemoExportJob::progressed, this, [this, id](int p100) { setProgress(id, p100); });
    connect(entry.job, &DemoExportJob::finished, this, [this, id](const QString &error) { onJobEnded(id, error); });
    // The entry must be in the map before startWaiting runs, because the queue holds only ids and
    // the job is looked up through them. The answer below is built from the local copy, so it
    // shows the export as it was created, whatever the start has already changed in the map.
    m_exports.insert(id, entry);
    m_waiting.append(id);
    addRoutes(id);
    startWaiting();
    QTextStream(stdout) << "export " << id << ": " << entry.fileName << ", " << segment.length / 1000 << " s recorded"
                        << Qt::endl;
    return json(200, {{"export", entry.object}});
}

FakeReply DemoExports::search(const FakeRequest &request) const
{
    const QString cameras = request.queryItem(QStringLiteral("cameraId"));
    const QDateTime from = QDateTime::fromString(request.queryItem(QStringLiteral("from")), Qt::ISODateWithMs);
    const QDateTime to = QDateTime::fromString(request.queryItem(QStringLiteral("to")), Qt::ISODateWithMs);
    QJsonArray found;
    // An export is found when its span overlaps the asked one; touching is not enough, so one that
    // ends exactly at "from" is left out. A missing or unreadable bound does not filter. The map
    // is sorted by id, so the oldest export comes first.
    for (const Export &entry : m_exports) {
        const QJsonObject &object = entry.object;
        if (!inCameraList(cameras, object.value("cameraId").toInt()))
            continue;
        if (from.isValid() && timeOf(object.value("to")) <= from.toMSecsSinceEpoch())
            continue;
        if (to.isValid() && timeOf(object.value("from")) >= to.toMSecsSinceEpoch())
            continue;
        found.append(object);
    }
    return json(200, {{"exports", found}});
}

FakeReply DemoExports::archive(int id)
{
    Export &entry = m_exports[id];
    entry.object.insert("archived", true);
    return json(200, {{"export", entry.object}});
}

FakeReply DemoExports::remove(int id)
{
    // The entry leaves the map before the job is deleted, so a late signal for this id finds
    // nothing to change. The job is null once the cutting has ended, and deleting null does
    // nothing. With a running job gone, startWaiting below can give its place to the next one.
    const Export entry = m_exports.take(id);
    m_waiting.removeAll(id);
    delete entry.job;
    QFile::remove(filePath(id));
    // The route that answers this request is still running: its table changes afterwards.
    QMetaObject::invokeMethod(this, [this, id] { removeRoutes(id); }, Qt::QueuedConnection);
    startWaiting();
    QTextStream(stdout) << "export " << id << ": removed" << Qt::endl;
    return json(200, QJsonObject());
}

FakeReply DemoExports::md5sum(int id)
{
    Export &entry = m_exports[id];
    if (entry.object.value("p100").toInt() < 100)
        return refused(409, QStringLiteral("The export is not made yet"));
    QFile file(filePath(id));
    // The file is read through to its end within this request, so other requests wait meanwhile.
    // The answer itself is empty: the sum goes into the stored object, and the client gets it by
    // asking for the export again.
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return refused(500, QStringLiteral("The export's file could not be read"));
    const QString sum = QString::fromLatin1(hash.result().toHex());
    entry.object.insert("p100Sum", 100);
    entry.object.insert("md5sum", sum);
    entry.object.insert("md5sums", QJsonArray{QJsonObject{{"mode", "md5"}, {"path", entry.fileName}, {"sum", sum}}});
    return json(200, QJsonObject());
}

FakeReply DemoExports::download(int id) const
{
    const Export entry = m_exports.value(id);
    if (entry.object.value("p100").toInt() < 100)
        return refused(409, QStringLiteral("The export is not made yet"));
    QFile file(filePath(id));
    if (!file.open(QIODevice::ReadOnly))
        return refused(500, QStringLiteral("The export's file could not be read"));
    FakeReply reply;
    reply.body = file.readAll();
    reply.headers = {{"Content-Type", "video/x-matroska"},
                     {"Content-Disposition", "attachment; filename=\"" + entry.fileName.toUtf8() + '"'}};
    return reply;
}

QString DemoExports::filePath(int id) const
{
    return m_files.filePath(QStringLiteral("export-%1.mkv").arg(id));
}

void DemoExports::addRoutes(int id)
{
    // Each route checks that its export is still there: a request may come after its removal.
    const auto known = [this, id](FakeReply (DemoExports::*answer)(int)) {
        return [this, id, answer](const FakeRequest &) {
            if (!m_exports.contains(id))
                return refused(404, QStringLiteral("The export %1 is no longer on the server").arg(id));
            return (this->*answer)(id);
        };
    };
    const QString path = FakeExportRoutes::exportPath(id);
    m_http->route("GET", path, [this, id](const FakeRequest &) {
        const Export entry = m_exports.value(id);
        if (!m_exports.contains(id))
            return refused(404, QStringLiteral("The export %1 is no longer on the server").arg(id));
        // The error is told only here; the search lists a failed export's object without it.
        if (!entry.error.isEmpty())
            return refused(500, QStringLiteral("The export could not be made: %1").arg(entry.error));
        return json(200, {{"export", entry.object}});
    });
    m_http->route("PUT", path, known(&DemoExports::archive));
    m_http->route("DELETE", path, known(&DemoExports::remove));
    m_http->route("GET", path + QStringLiteral("/md5sum"), known(&DemoExports::md5sum));
    // The download is a const method, which does not fit the pointer type that `known` takes, so
    // it has a handler of its own with the same check.
    m_http->route("GET", downloadPath(id), [this, id](const FakeRequest &) {
        if (!m_exports.contains(id))
            return refused(404, QStringLiteral("The export %1 is no longer on the server").arg(id));
        return download(id);
    });
}

// Mirrors addRoutes: a route added there needs its removal here, or it stays in the server's table
// after the export is gone.
void DemoExports::removeRoutes(int id)
{
    const QString path = FakeExportRoutes::exportPath(id);
    for (const QByteArray method : {"GET", "PUT", "DELETE"})
        m_http->removeRoutes(method, path);
    m_http->removeRoutes("GET", path + QStringLiteral("/md5sum"));
    m_http->removeRoutes("GET", downloadPath(id));
}

// Running jobs are counted afresh on each call, so no counter has to be kept right when an export
// ends or is removed. With MaxRunning at 2, a third creation stays in m_waiting until one of the
// first two is done.
void DemoExports::startWaiting()
{
    int running = 0;
    for (const Export &entry : qAsConst(m_exports))
        running += entry.job && entry.job->isRunning() ? 1 : 0;
    while (running < MaxRunning && !m_waiting.isEmpty()) {
        // Each waiting id must still be in the map with its job, which is why remove also clears
        // the id from the queue.
        m_exports[m_waiting.takeFirst()].job->start();
        ++running;
    }
}

void DemoExports::setProgress(int id, int p100)
{
    if (m_exports.contains(id))
        m_exports[id].object.insert("p100", p100);
}

void DemoExports::onJobEnded(int id, const QString &error)
{
    if (!m_exports.contains(id))
        return;
    Export &entry = m_exports[id];
    // This runs inside the job's own signal, so the job may only be deleted once control is back
    // in the event loop. Clearing the pointer keeps startWaiting from counting it and remove from
    // deleting it a second time.
    entry.job->deleteLater();
    entry.job = nullptr;
    if (error.isEmpty()) {
        entry.object.insert("p100", 100);
        entry.object.insert("size", QFile(filePath(id)).size());
        QTextStream(stdout) << "export " << id << ": made" << Qt::endl;
    } else {
        entry.error = error;
        QTextStream(stdout) << "export " << id << ": failed: " << error << Qt::endl;
    }
    // A failure frees a place just as a success does.
    startWaiting();
}
