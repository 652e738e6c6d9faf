/*
 * Builds the alarm history request, turns its finished reply into a bounded page, and cancels a
 * reply that is no longer wanted. ask() puts the limit into the query and into the size allowed
 * for the reply; the caller passes the same limit to read(), which cuts the list to it. Nothing is
 * kept between calls, so the caller holds the reply and advances the offset.
 */
#include "events/alarmhistory.h"

#include "connection/omconnection.h"
#include "connection/serverreply.h"

#include <QNetworkReply>
#include <QUrlQuery>

namespace AlarmHistory {

QNetworkReply *ask(OmConnection *connection, const Query &query)
{
    if (!connection)
        return nullptr;
    QUrlQuery items;
    items.addQueryItem(QStringLiteral("limit"), QString::number(query.limit));
    if (query.from.isValid())
        items.addQueryItem(QStringLiteral("from"), query.from.toUTC().toString(Qt::ISODateWithMs));
    if (query.to.isValid())
        items.addQueryItem(QStringLiteral("to"), query.to.toUTC().toString(Qt::ISODateWithMs));
    items.addQueryItem(QStringLiteral("offset"), QString::number(query.offset));
    if (!query.cameraIds.isEmpty())
        items.addQueryItem(QStringLiteral("cameraId"), query.cameraIds);
    QUrl url;
    url.setPath(QStringLiteral("/api/v1.2/cameras/alarms"));
    url.setQuery(items);
    QNetworkReply *reply =
        connection->request(url, QStringLiteral("get"), QByteArray(), QString(), nullptr, nullptr);
    // A limit of 20 allows 65,536 + 20 × 16,384 = 393,216 bytes; a limit of 0 or less is counted
    // as one alarm.
    ServerReply::setBound(reply, PageOverheadBytes + qMax(query.limit, 1) * MaxAlarmBytes);
    return reply;
}

Page read(QNetworkReply *reply, int limit)
{
    ServerReply::Answer answer = ServerReply::read(reply, 200);
    const QJsonArray alarms = ServerReply::readObject(answer).value(QLatin1String("alarms")).toArray();
    Page page;
    page.error = answer.error;
    if (!page.ok())
        return page;
    if (alarms.size() <= limit) {
        page.alarms = alarms;
        return page;
    }
    // Of 25 alarms for a limit of 20, those at 0 to 19 stay, so an offset moved on by the page's
    // size reaches the 21st next.
    for (qsizetype i = 0; i < limit; ++i)
        page.alarms.append(alarms.at(i));
    return page;
}

void drop(QPointer<QNetworkReply> &pending)
{
    if (QNetworkReply *reply = pending) {
        // Aborting emits finished at once: the answer must not be read as one.
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
    pending = nullptr;
}

} // namespace AlarmHistory
