#pragma once

#include "localserver/fakehttpserver.h"
#include "localserver/fakev12routes.h"
#include "fakewscontrolpeer.h"

#include <QJsonArray>
#include <QSharedPointer>

#include <memory>

class Context;
class OmConnection;

// A v1.2 server of two nodes on 127.0.0.1 as the console sees it: the master "Srv" (cameras Hall
// 12 and Garage 5) and the node "Node", node id 2 (camera Shed 2), each with its control
// channel, and a context logged in to the master. The alarm history of each server answers
// with no alarm until a test routes it otherwise.
class AlarmServer
{
public:
    static constexpr int NodeId = 2;
    static constexpr const char *HistoryPath = "/api/v1.2/cameras/alarms";

    AlarmServer();
    ~AlarmServer();

    // Logs in and waits until both connections are connected and list their cameras.
    bool start(bool alarmsFiltering = true);

    OmConnection *connection() const;
    OmConnection *node() const;

    // One history record.
    static QJsonObject alarm(int cameraId, const QDateTime &time, const QString &type = QString());
    static QByteArray page(const QJsonArray &alarms);

    FakeHttpServer master;
    FakeHttpServer nodeServer;
    FakeWsControlPeer masterControl;
    FakeWsControlPeer nodeControl;
    std::unique_ptr<FakeV12Routes> masterRoutes;
    std::unique_ptr<FakeV12Routes> nodeRoutes;
    QSharedPointer<Context> context;
};

// The queries of the alarm history pages that a server was asked, the first first.
QStringList historyQueries(const FakeHttpServer &server);
