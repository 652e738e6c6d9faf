/*
 * Loads an interval's tags or daily counts by chains of requests, where the handler of one answer
 * sends the next request or hands the result to the toolbar. For a short interval the alarm and
 * snapshot chains run side by side and fill one shared tag list, so whichever ends hands over what
 * both have gathered so far. For a long one the two counts run one after the other, because the
 * snapshot counts are merged into the alarm periods. A generation number on each side keeps late
 * answers out of lists that have since been cleared.
 */
#include "records/tagfeeds.h"

#include "connection/omconnection.h"
#include "connection/serverreply.h"
#include "model/omsnapshots.h"
#include "records/tagtimeline.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

namespace {

constexpr int HttpOk = 200;

// UTC times end in "Z", zoned ones in their offset.
QString timeText(const QDateTime &time)
{
    // A time can be UTC by its spec or by its time zone; toUTC turns the second kind into the
    // first, so that both are written with the "Z".
    const bool utc = time.timeSpec() == Qt::UTC
        || (time.timeSpec() == Qt::TimeZone && time.timeZone() == QTimeZone::utc());
    return (utc ? time.toUTC() : time).toString(Qt::ISODateWithMs);
}

QDateTime parsedTime(const QJsonValue &value)
{
    // A missing or non-string value reads as an empty text and gives an invalid time.
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

// The body as an object; anything else reads as an empty one.
QJsonObject bodyObject(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

} // namespace

// The toolbar is kept as a plain pointer and must outlive the feeds, since answers write to it.
TagFeeds::TagFeeds(TagTimeLine *toolbar, QObject *parent) : QObject(parent), m_toolbar(toolbar)
{
}

void TagFeeds::refresh(OmConnection *connection, int cameraId, const QDateTime &begin, const QDateTime &end)
{
    // Comes before the lists are cleared, so that no answer for the old interval can add to the
    // new one's.
    cancel();
    m_connection = connection;
    m_toolbar->setInterval(begin, end);
    // The previous interval's tags would be drawn at the new interval's places.
    m_toolbar->clearTags();
    m_tags.clear();
    m_tagKeys.clear();
    m_tagCounts.clear();
    m_alarms.pages = 0;
    m_snapshots.pages = 0;
    if (!m_connection)
        return;
    // Exactly 86400 s still lists every tag; 86401 s switches to counts.
    if (begin.secsTo(end) < DaySeconds + 1) {
        fetchSnapshots(begin, end, cameraId, PageSize, 0);
        fetchAlarms(begin, end, cameraId, PageSize, 0);
    } else {
        countAlarms(begin, end, cameraId, int(DaySeconds));
    }
}

void TagFeeds::cancel()
{
    cancel(m_snapshots);
    cancel(m_alarms);
}

void TagFeeds::cancel(Side &side)
{
    // The generation is raised and the pointer cleared before the abort, because abort can finish
    // the reply at once and its handler must already find itself outdated.
    ++side.generation;
    if (QNetworkReply *reply = side.reply) {
        side.reply = nullptr;
        reply->abort();
    }
}

void TagFeeds::get(Side &side, const QString &path, const Query &query, const Handler &handle)
{
    QNetworkReply *reply = send(side, path, query);
    if (!reply)
        return;
    // Read after send, which raises it through cancel; read earlier, it would make this request's
    // own answer look outdated. From generation 4, send makes it 5 and 5 is captured; the next
    // request makes it 6, and an answer still holding 5 is dropped.
    const int generation = side.generation;
    Side *which = &side;
    ServerReply::whenFinished(reply, this, [which, generation, handle](const ServerReply::Answer &answer) {
        if (generation != which->generation)
            return;
        // Cleared before the handler runs, since the handler may request the next page on this
        // side, and send would otherwise abort the reply being read.
        which->reply = nullptr;
        handle(answer);
    }, HttpOk);
}

QNetworkReply *TagFeeds::send(Side &side, const QString &path, const Query &query)
{
    cancel(side);
    ++side.pages;
    QUrl url;
    url.setPath(path);
    QUrlQuery items;
    // Encoded by hand because QUrlQuery leaves a "+" as it is, which servers commonly read as a
    // space: the offset "+02:00" is sent as "%2B02%3A00".
    for (const auto &[key, value] : query)
        items.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(items);
    QNetworkReply *reply = m_connection->request(url, QStringLiteral("get"), QByteArray(), QString(), nullptr, nullptr);
    side.reply = reply;
    return reply;
}

bool TagFeeds::addTag(const TagModel &tag)
{
    // Tags equal in type, time, text and url count as one, so pages that overlap add nothing
    // twice. The two texts go in by a single arg call: with separate calls, a "%4" inside the text
    // would be replaced by the url.
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(tag.type).arg(tag.time.toMSecsSinceEpoch()).arg(tag.text, tag.url);
    if (m_tagKeys.contains(key))
        return false;
    m_tagKeys.insert(key);
    m_tags.append(tag);
    return true;
}

void TagFeeds::fetchAlarms(const QDateTime &from, const QDateTime &to, int cameraId, int limit, int offset)
{
    // Checked again for each page, as the connection can be gone by the time an answer asks for
    // the next one.
    if (!m_connection)
        return;
    const Query query{{QStringLiteral("limit"), QString::number(limit)},
                      {QStringLiteral("from"), timeText(from)},
                      {QStringLiteral("to"), timeText(to)},
                      {QStringLiteral("offset"), QString::number(offset)},
                      {QStringLiteral("cameraId"), QString::number(cameraId)}};
    get(m_alarms, QStringLiteral("/api/v1.2/cameras/alarms"), query, [=](const ServerReply::Answer &answer) {
        if (!answer.ok()) {
            qDebug() << "error RecordsCell::fetchAlarms";
            return;
        }
        // A body that does not parse gives no alarms, which counts as a short last page and ends
        // the feed. With a limit of 100, answers of 100, 100 and 40 alarms are asked for at
        // offsets 0, 100 and 200, and the third ends it.
        const QJsonArray alarms = bodyObject(answer.body).value(QStringLiteral("alarms")).toArray();
        int added = 0;
        for (const QJsonValue &value : alarms) {
            const QJsonObject alarm = value.toObject();
            TagModel tag(m_connection);
            tag.text = alarm.value(QStringLiteral("description")).toString();
            tag.time = parsedTime(alarm.value(QStringLiteral("time")));
            tag.type = TagModel::Alarm;
            tag.url = alarm.value(QStringLiteral("snapshot")).toString();
            added += addTag(tag) ? 1 : 0;
        }
        // A full page asks for the next one, unless the server sent nothing new (it ignores the
        // offset) or has paged long enough.
        if (alarms.size() < limit || added == 0 || m_alarms.pages >= MaxPages)
            m_toolbar->setTags(m_tags);
        else
            fetchAlarms(from, to, cameraId, limit, offset + int(alarms.size()));
    });
}

void TagFeeds::fetchSnapshots(const QDateTime &from, const QDateTime &to, int cameraId, int limit, int page)
{
    OmSnapshots *snapshots = m_connection ? m_connection->snapshots() : nullptr;
    if (!snapshots)
        return;
    Query query{{QStringLiteral("page"), QString::number(page)},
                                         {QStringLiteral("cameraId"), QString::number(cameraId)}};
    // A null bound, or a limit of 0 or less, is left out of the request altogether.
    if (!from.isNull())
        query.append({QStringLiteral("from"), timeText(from.toUTC())});
    if (!to.isNull())
        query.append({QStringLiteral("to"), timeText(to.toUTC())});
    if (limit > 0)
        query.append({QStringLiteral("limit"), QString::number(limit)});
    get(m_snapshots, snapshots->apiUrl().path(), query, [=](const ServerReply::Answer &answer) {
        if (!answer.ok())
            return;
        const QJsonObject body = bodyObject(answer.body);
        const QJsonArray list = body.value(QStringLiteral("snapshots")).toArray();
        int added = 0;
        for (const QJsonValue &value : list) {
            const QJsonObject snapshot = value.toObject();
            TagModel tag(m_connection);
            tag.time = parsedTime(snapshot.value(QStringLiteral("time")));
            tag.text = snapshot.value(QStringLiteral("comment")).toString();
            tag.url = snapshot.value(QStringLiteral("imageUrl")).toString();
            tag.type = TagModel::Snapshot;
            added += addTag(tag) ? 1 : 0;
        }
        const QJsonObject paging = body.value(QStringLiteral("paging")).toObject();
        // Without paging data both values are 0, and the feed ends after this page. With a count
        // of 3, pages 0 and 1 lead on and page 2 ends it; if page 1 was asked for and the server
        // says 0, then 0 + 1 is not past 1 and it ends too.
        const int count = paging.value(QStringLiteral("count")).toInt(0);
        const int current = paging.value(QStringLiteral("current")).toInt(0);
        // The next page must lie past the one asked for: a server repeating its page index, or
        // sending nothing new, ends the feed.
        if (current < count - 1 && current + 1 > page && added > 0 && m_snapshots.pages < MaxPages)
            fetchSnapshots(from, to, cameraId, limit, current + 1);
        else
            m_toolbar->setTags(m_tags);
    });
}

void TagFeeds::countAlarms(const QDateTime &from, const QDateTime &to, int cameraId, int period)
{
    if (!m_connection)
        return;
    const Query query{{QStringLiteral("from"), timeText(from)},
                      {QStringLiteral("to"), timeText(to)},
                      {QStringLiteral("period"), QString::number(period)}};
    get(m_alarms, QStringLiteral("/api/v1.2/cameras/%1/alarms/count").arg(cameraId), query, [=](const ServerReply::Answer &answer) {
        if (answer.ok()) {
            const QJsonArray periods = bodyObject(answer.body).value(QStringLiteral("alarms")).toArray();
            for (const QJsonValue &value : periods) {
                const QJsonObject entry = value.toObject();
                TagCount count;
                count.from = parsedTime(entry.value(QStringLiteral("from")));
                count.to = parsedTime(entry.value(QStringLiteral("to")));
                count.counts.insert(TagModel::Alarm, entry.value(QStringLiteral("count")).toInt());
                m_tagCounts.append(count);
            }
        } else {
            qDebug() << "error RecordsCell::countAlarms";
        }
        // Sent only now, after an error too, because the snapshot counts need the alarm periods
        // already in m_tagCounts.
        countSnapshots(from, to, cameraId, period);
    });
}

void TagFeeds::countSnapshots(const QDateTime &from, const QDateTime &to, int cameraId, int period)
{
    if (!m_connection)
        return;
    const Query query{{QStringLiteral("from"), timeText(from)},
                      {QStringLiteral("to"), timeText(to)},
                      {QStringLiteral("period"), QString::number(period)},
                      {QStringLiteral("cameraId"), QString::number(cameraId)}};
    get(m_snapshots, QStringLiteral("/api/v1.2/snapshots/count"), query, [=](const ServerReply::Answer &answer) {
        if (!answer.ok()) {
            qDebug() << "error RecordsCell::countSnapshots";
            m_toolbar->setTagCounts(m_tagCounts);
            return;
        }
        const QJsonArray periods = bodyObject(answer.body).value(QStringLiteral("snapshots")).toArray();
        // Matched to the alarm periods by position; counts of another length are not trusted,
        // and the alarm counts are shown alone.
        if (periods.size() == m_tagCounts.size()) {
            // Only the counts are taken from this answer; the bounds of each period stay those of
            // the alarm answer, and a missing count becomes 0.
            for (int i = 0; i < m_tagCounts.size(); ++i)
                m_tagCounts[i].counts.insert(TagModel::Snapshot, periods.at(i).toObject().value(QStringLiteral("count")).toInt(0));
        }
        m_toolbar->setTagCounts(m_tagCounts);
    });
}
