#pragma once

#include "localserver/fakehttpserver.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

// The map store of a recording server on a FakeHttpServer: a GET answers the stored document,
// a POST stores the sent one under a new uuid, a PUT merges and echoes it, a DELETE answers 204.
// A test can make one method fail, answer without the map's identity, or hold its answer.
class MapStoreRoutes
{
public:
    explicit MapStoreRoutes(FakeHttpServer *server) : m_server(server)
    {
        m_server->route("POST", QStringLiteral("/api/v1.2/maps"),
                        [this](const FakeRequest &request) { return answer("POST", QString(), request); });
    }

    void store(const QString &uuid, const QJsonObject &map)
    {
        QJsonObject held = map;
        held.insert(QStringLiteral("uuid"), uuid);
        documents.insert(uuid, held);
        for (const QByteArray method : {QByteArray("GET"), QByteArray("PUT"), QByteArray("DELETE")})
            m_server->route(method, QStringLiteral("/api/v1.2/maps/") + uuid,
                            [this, uuid, method](const FakeRequest &request) { return answer(method, uuid, request); });
    }

    struct Behaviour
    {
        int status = 0;         // 0: the store's own answer
        bool bare = false;      // a success without a body
        int delayMs = 0;
    };
    QHash<QByteArray, Behaviour> behaviour;
    QHash<QString, QJsonObject> documents;
    // The writes, in order, with the map object each sent.
    QList<QPair<QByteArray, QJsonObject>> received;
    int created = 0;

private:
    FakeReply answer(const QByteArray &method, QString uuid, const FakeRequest &request)
    {
        const QJsonObject sent = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("map")).toObject();
        if (method != "GET")
            received.append({method, sent});
        const Behaviour how = behaviour.value(method);
        FakeReply reply;
        reply.delayMs = how.delayMs;
        if (how.status >= 300 || (how.status > 0 && how.status < 200)) {
            reply.status = how.status;
            reply.body = R"({"error":"refused"})";
            return reply;
        }
        if (method == "DELETE") {
            documents.remove(uuid);
            reply.status = 204;
            return reply;
        }
        if (method == "POST") {
            uuid = QStringLiteral("u-new-%1").arg(++created);
            store(uuid, sent);
        } else if (method == "PUT") {
            QJsonObject held = documents.value(uuid);
            for (auto it = sent.begin(); it != sent.end(); ++it)
                held.insert(it.key(), it.value());
            documents.insert(uuid, held);
        }
        reply.status = how.status ? how.status : 200;
        if (!how.bare && reply.status != 204)
            reply.body = QJsonDocument(QJsonObject{{QStringLiteral("map"), documents.value(uuid)}}).toJson();
        return reply;
    }

    FakeHttpServer *m_server;
};
