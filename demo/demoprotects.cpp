/*
 * Serves protected recordings over HTTP from a list in memory: clients create, search and delete
 * them through handlers registered on the fake server. Times travel as UTC text and are held as
 * milliseconds since the epoch, with a negative value standing for a missing or unreadable one.
 * Creation admits only records with a known camera and a proper span, and search and removal rely
 * on that. install() has to run before the routes answer.
 */
#include "demoprotects.h"

#include "localserver/fakeexportroutes.h"
#include "localserver/fakehttpserver.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

namespace {

constexpr int Version = 2;

FakeReply json(int status, const QJsonObject &object)
{
    return FakeReply{status, QJsonDocument(object).toJson(QJsonDocument::Compact),
                     {{"Content-Type", "application/json"}}, 0};
}

// Keeps the milliseconds, so 1500 becomes "1970-01-01T00:00:01.500Z" and timeOf() reads exactly
// 1500 back. Removal, which compares times for equality, depends on this.
QString isoText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Text without a zone or offset is read as local time. Times before 1970 come out negative too, so
// the callers treat them like unreadable ones.
qint64 timeOf(const QString &text)
{
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid() ? time.toMSecsSinceEpoch() : -1;
}

} // namespace

DemoProtects::DemoProtects(FakeHttpServer *http, const std::function<bool(int)> &knownCamera,
                           QObject *parent)
    : QObject(parent), m_http(http), m_knownCamera(knownCamera)
{
}

// The handlers capture this object, so it must live as long as the server can call them.
void DemoProtects::install()
{
    const QString path = FakeExportRoutes::precordsPath(Version);
    m_http->route("GET", path, [this](const FakeRequest &request) { return search(request); });
    m_http->route("POST", path, [this](const FakeRequest &request) { return create(request); });
    // A record read from a list has no number: the client names it by its query, on ".../0".
    m_http->route("DELETE", path + QStringLiteral("/0"),
                  [this](const FakeRequest &request) { return remove(request, QStringLiteral("protected recording")); });
    // Takes the whole record away, just as the route above does; only the wording of the answer
    // and the log differs.
    m_http->route("DELETE", path + QStringLiteral("/comment"),
                  [this](const FakeRequest &request) { return remove(request, QStringLiteral("protected period")); });
}

// A record holds one comment, so the list has a single entry that spans the whole record.
QJsonObject DemoProtects::objectOf(const Record &record)
{
    return {{"cameraId", record.cameraId},
            {"type", record.type},
            {"from", isoText(record.from)},
            {"to", isoText(record.to)},
            {"comments", QJsonArray{QJsonObject{{"from", isoText(record.from)},
                                                {"to", isoText(record.to)},
                                                {"comment", record.comment}}}}};
}

FakeReply DemoProtects::create(const FakeRequest &request)
{
    // A body that is not JSON yields an empty object, hence camera 0 and times of -1, and is
    // refused with 400 by the checks below.
    const QJsonObject asked = QJsonDocument::fromJson(request.body).object().value("precord").toObject();
    Record record;
    record.cameraId = asked.value("cameraId").toInt();
    // Whatever is not "a" is stored as "r", and a later removal must name the stored type.
    record.type = asked.value("type").toString() == QLatin1String("a") ? QStringLiteral("a") : QStringLiteral("r");
    record.from = timeOf(asked.value("from").toString());
    record.to = timeOf(asked.value("to").toString());
    record.comment = asked.value("comment").toString();
    if (!m_knownCamera(record.cameraId))
        return json(400, {{"error", QStringLiteral("The demo server has no camera %1").arg(record.cameraId)}});
    // Also catches an unreadable end: its -1 lies before a start of 0 or later.
    if (record.from < 0 || record.to <= record.from)
        return json(400, {{"error", "The protection needs a start before its end"}});
    // Tested last, so a faulty request gets its 400 even when the list is full.
    if (m_records.size() >= MaxRecords)
        return json(507, {{"error", QStringLiteral("The demo server keeps at most %1 protections").arg(MaxRecords)}});
    m_records.append(record);
    QTextStream(stdout) << "protect: camera " << record.cameraId << " from " << isoText(record.from)
                        << " to " << isoText(record.to) << Qt::endl;
    return json(200, {{"precord", objectOf(record)}});
}

FakeReply DemoProtects::search(const FakeRequest &request) const
{
    // Takes several cameras, as in "1,12". They are compared as whole texts, so 1 does not find
    // 12; an empty list lets every camera through.
    const QStringList cameras = request.queryItem(QStringLiteral("cameraId")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const qint64 from = timeOf(request.queryItem(QStringLiteral("from")));
    const qint64 to = timeOf(request.queryItem(QStringLiteral("to")));
    QJsonArray found;
    for (const Record &record : m_records) {
        if (!cameras.isEmpty() && !cameras.contains(QString::number(record.cameraId)))
            continue;
        // Spans that merely touch do not overlap: a record from 1000 to 2000 is found with a start
        // of 1999 but not of 2000. A missing bound leaves that side open.
        if ((from >= 0 && record.to <= from) || (to >= 0 && record.from >= to))
            continue;
        found.append(objectOf(record));
    }
    return json(200, {{"precords", found}});
}

FakeReply DemoProtects::remove(const FakeRequest &request, const QString &what)
{
    const int cameraId = request.queryItem(QStringLiteral("cameraId")).toInt();
    const QString type = request.queryItem(QStringLiteral("type"));
    const qint64 from = timeOf(request.queryItem(QStringLiteral("from")));
    const qint64 to = timeOf(request.queryItem(QStringLiteral("to")));
    // Unlike the search, this needs camera, type and both times to be equal. Identical records,
    // which create() accepts, go together. A missing time is -1 and matches nothing, as no stored
    // time is negative.
    const qsizetype removed = m_records.removeIf([&](const Record &record) {
        return record.cameraId == cameraId && record.type == type && record.from == from && record.to == to;
    });
    if (removed == 0)
        return json(404, {{"error", QStringLiteral("No %1 of camera %2 has that span").arg(what).arg(cameraId)}});
    QTextStream(stdout) << "protect: removed the " << what << " of camera " << cameraId << Qt::endl;
    return json(200, QJsonObject());
}
