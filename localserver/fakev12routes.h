#pragma once

#include "localserver/fakehttpserver.h"

#include <QJsonObject>

// The v1.2 routes of a recording server on a FakeHttpServer: the API probe, the choice of
// authentication, the login answer with its services and capabilities, the clock, the cluster
// list and the feature probes. Every answer can be replaced through the server's own route().
class FakeV12Routes
{
public:
    explicit FakeV12Routes(FakeHttpServer *server);

    // The services of the login answer: the control channel and the player on these ports,
    // with scheme "ws" (or "wss" when secure).
    void setServices(int controlPort, int playerPort, bool secure = false);
    // The whole login answer; services and capabilities as given.
    void setLoginAnswer(const QJsonObject &answer);
    QJsonObject loginAnswer() const { return m_login; }
    void setServerTime(qint64 timestamp);
    // Entries of "/api/v1.2/servers" after the one of this server (id 0).
    void setNodes(const QJsonArray &nodes, const QString &ownName = QStringLiteral("Main"));
    // Status of the feature probes (regex, folders, precords, snapshots); 404 by default.
    void setFeatureStatus(const QString &path, int status, const QByteArray &body = "{}");

    static QJsonObject endpoint(const QString &scheme, int port, const QString &base,
                                const QString &url);

private:
    void install();

    FakeHttpServer *m_server = nullptr;
    QJsonObject m_login;
};
