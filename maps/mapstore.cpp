/*
 * Reads and writes map documents over the server's HTTP interface. A newer load replaces the one
 * under way, while a write is refused until the previous one is answered. Results come back
 * through the loaded and written signals; the return values tell only whether the request was
 * taken on.
 */
#include "maps/mapstore.h"

#include "connection/omconnection.h"
#include "connection/serverreply.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Malformed JSON, or JSON without a map object, yields an empty object rather than an error.
QJsonObject mapObjectOf(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("map")).toObject();
}

} // namespace

MapStore::MapStore(QObject *parent) : QObject(parent) {}

QString MapStore::mapPath(const QString &uuid)
{
    return uuid.isEmpty() ? QStringLiteral("/api/v1.2/maps")
                          : QStringLiteral("/api/v1.2/maps/%1")
                                .arg(QString::fromLatin1(QUrl::toPercentEncoding(uuid)));
}

bool MapStore::load(OmConnection *connection, const QString &uuid)
{
    if (!connection || uuid.isEmpty())
        return false;
    // The answer of an earlier load is no longer wanted.
    const int generation = ++m_loadGeneration;
    // The generation is raised before the abort, because abort() finishes the old reply: once load
    // 2 has begun, the answer of load 1 no longer matches and is dropped.
    if (m_load)
        m_load->abort();
    QUrl url(mapPath(uuid));
    url.setQuery(connection->authQuery());
    QNetworkReply *reply = connection->get(url);
    if (!reply) {
        // The handler of an aborted load returns before resetting the flag, so it is reset here.
        m_loading = false;
        return false;
    }
    m_load = reply;
    m_loading = true;
    ServerReply::whenFinished(reply, this, [this, generation](const ServerReply::Answer &answer) {
        if (generation != m_loadGeneration)
            return;
        m_loading = false;
        // Every answer is read: one without a document leaves the map as it is.
        emit loaded(mapObjectOf(answer.body));
    });
    return true;
}

bool MapStore::write(OmConnection *connection, const QString &method, const QString &uuid,
                     const QJsonObject &body)
{
    if (!connection || m_writing)
        return false;
    // POST goes to the collection path without an id; the other methods address the map itself.
    QUrl url(mapPath(method == QLatin1String("POST") ? QString() : uuid));
    url.setQuery(connection->authQuery());
    const QByteArray bytes = method == QLatin1String("DELETE")
                                 ? QByteArray()
                                 : QJsonDocument(body).toJson(QJsonDocument::Compact);
    m_writing = true;
    QNetworkReply *reply = connection->request(url, method, bytes,
                                               QStringLiteral("application/json"), nullptr, nullptr);
    if (!reply) {
        // Refused by the connection (a generation without map writes): a failed write.
        ServerReply::answerLater(this, this, [this, method] { onWritten(method, 0, QByteArray()); });
        return true;
    }
    ServerReply::whenFinished(reply, this, [this, method](const ServerReply::Answer &answer) {
        onWritten(method, answer.status, answer.body);
    });
    return true;
}

void MapStore::onWritten(const QString &method, int status, const QByteArray &body)
{
    // Cleared before the signal, so that a slot of written can start the next write at once.
    m_writing = false;
    emit written(method, status, mapObjectOf(body));
}
