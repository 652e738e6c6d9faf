/*
 * Reads back a stretch of a node's alarm history as a chain of requests, where a full page leads
 * to the next one. ask() stores a span under the node id and askPage() sends one query for it;
 * onReply() moves the offset on, hands the records out through received() and calls askPage()
 * again while more may follow. The map entry carries the state between these calls, and its
 * pending reply tells the current answer from a superseded one.
 */
#include "events/alarmcatchup.h"

#include "connection/omconnection.h"
#include "events/alarmhistory.h"

#include <QNetworkReply>

AlarmCatchUp::AlarmCatchUp(QObject *parent) : QObject(parent) {}

AlarmCatchUp::~AlarmCatchUp()
{
    for (Span &span : m_spans)
        AlarmHistory::drop(span.pending);
}

void AlarmCatchUp::ask(OmConnection *connection, const QDateTime &from, const QDateTime &to,
                       int maxRecords)
{
    if (!connection || maxRecords <= 0)
        return;
    const int nodeId = connection->nodeId();
    QDateTime start = from;
    const auto owed = m_spans.find(nodeId);
    if (owed != m_spans.end()) {
        AlarmHistory::drop(owed->pending);
        if (owed->from.isValid() && owed->from < start)
            start = owed->from;
    }
    // The offset starts at 0 again, so pages already handed out for an owed span can be emitted a
    // second time.
    m_spans.insert(nodeId, Span{connection, start, to, maxRecords, 0, nullptr});
    askPage(nodeId);
}

void AlarmCatchUp::askPage(int nodeId)
{
    Span &span = m_spans[nodeId];
    // Not asked now, the span stays owed until the node's next session.
    if (!span.connection || span.connection->state() != OmConnection::Connected)
        return;
    AlarmHistory::Query query;
    query.limit = PageSize;
    query.offset = span.offset;
    query.from = span.from;
    query.to = span.to;
    QNetworkReply *reply = AlarmHistory::ask(span.connection, query);
    if (!reply)
        return;
    span.pending = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, nodeId] { onReply(reply, nodeId); });
}

void AlarmCatchUp::onReply(QNetworkReply *reply, int nodeId)
{
    reply->deleteLater();
    const auto it = m_spans.find(nodeId);
    if (it == m_spans.end() || it->pending != reply)
        return;
    it->pending = nullptr;
    const QPointer<OmConnection> connection = it->connection;
    if (!connection)
        return;
    const AlarmHistory::Page page = AlarmHistory::read(reply, PageSize);
    if (!page.ok()) {
        qWarning("The alarms raised while the server %s could not be reached were not read (asked "
                 "again at its next session): %s",
                 qPrintable(connection->server().name()), qPrintable(page.error));
        return;
    }
    // With maxRecords 40, a full first page makes the offset 20 and asks again; a second makes it
    // 40 and ends the span, as would a page of 13.
    it->offset += int(page.alarms.size());
    // A full page may have more behind it; the newest come first, so the cap ends the span.
    const bool more = page.alarms.size() >= PageSize && it->offset < it->maxRecords;
    // A finished span leaves before the signal, so a slot that calls ask() for this node does not
    // find it as owed.
    if (!more)
        m_spans.erase(it);
    emit received(connection, page.alarms);
    if (more)
        askPage(nodeId);
}
