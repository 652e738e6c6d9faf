#include "events/alarmcatchup.h"

#include "connection/omconnection.h"
#include "connection/serverreply.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QUrlQuery>

AlarmCatchUp::AlarmCatchUp(QObject *parent) : QObject(parent) {}

AlarmCatchUp::~AlarmCatchUp()
{
    for (Span &span : m_spans)
        drop(span);
}

void AlarmCatchUp::drop(Span &span)
{
    if (QNetworkReply *reply = span.pending) {
        // Aborting emits finished at once: the answer must not be read as one.
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
    span.pending = nullptr;
}

void AlarmCatchUp::ask(OmConnection *connection, const QDateTime &from, const QDateTime &to,
                       int maxRecords)
{
    if (!connection || maxRecords <= 0)
        return;
    Span &span = m_spans[connection->nodeId()];
    drop(span);
    span = Span{connection, from, to, maxRecords, 0, nullptr};
    askPage(connection->nodeId());
}

void AlarmCatchUp::askPage(int nodeId)
{
    Span &span = m_spans[nodeId];
    if (!span.connection || span.connection->state() != OmConnection::Connected)
        return;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("limit"), QString::number(PageSize));
    query.addQueryItem(QStringLiteral("from"), span.from.toUTC().toString(Qt::ISODateWithMs));
    query.addQueryItem(QStringLiteral("to"), span.to.toUTC().toString(Qt::ISODateWithMs));
    query.addQueryItem(QStringLiteral("offset"), QString::number(span.offset));
    QUrl url;
    url.setPath(QStringLiteral("/api/v1.2/cameras/alarms"));
    url.setQuery(query);
    QNetworkReply *reply = span.connection->request(url, QStringLiteral("get"), QByteArray(),
                                                    QString(), nullptr, nullptr);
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
    const ServerReply::Answer answer = ServerReply::read(reply, 200);
    if (!answer.ok()) {
        qWarning("The alarms raised while the server %s could not be reached were not read: %s",
                 qPrintable(connection->server().name()), qPrintable(answer.error));
        return;
    }
    const QJsonArray records =
        QJsonDocument::fromJson(answer.body).object().value(QLatin1String("alarms")).toArray();
    it->offset += int(records.size());
    // A full page may have more behind it; the newest come first, so the cap ends the span.
    const bool more = records.size() >= PageSize && it->offset < it->maxRecords;
    emit received(connection, records);
    if (more)
        askPage(nodeId);
}
