#pragma once

#include "localserver/fakehttpserver.h"
#include "localserver/fakev12routes.h"
#include "fakewscontrolpeer.h"
#include "profiles/servers/omserver.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSharedPointer>

#include <memory>

class Context;
class OmConnection;

// A v1.2 server of two nodes on 127.0.0.1: the master "Srv" (camera Hall 12) and the node "Node",
// node id 2 (camera Shed 2, display code 7), each with its control channel. The context exists
// from the start; the connection is made only by start().
class ClusterServer
{
public:
    static constexpr int NodeId = 2;
    // A camera entry of the v1.2 list, playable live and in recordings.
    static QJsonObject camera(int id, const QString &name, int displayCode = 0);

    ClusterServer();
    ~ClusterServer();

    // The record's identifier, the root of every reference of this server.
    QUuid rootId() const;
    // Gives the context its server, which makes the connection; waits until both nodes list
    // their cameras.
    bool start();

    OmConnection *connection() const;
    OmConnection *node() const;

    // The master's camera list as the server sends it; Hall 12 unless the test sets another
    // before start().
    QJsonArray masterCameras;
    // The master's map list ("/api/v1.2/maps"); the server answers 404 while it is empty.
    QJsonArray masterMaps;
    // The "capabilities" of both nodes' login answers; none unless the test sets them.
    QJsonObject capabilities;
    // The login user is an administrator (the test server's default).
    bool administrator = true;
    // The port of both nodes' live service (set before start()).
    quint16 playerPort = 1;
    FakeHttpServer master;
    FakeHttpServer nodeServer;
    FakeWsControlPeer masterControl;
    FakeWsControlPeer nodeControl;
    std::unique_ptr<FakeV12Routes> masterRoutes;
    std::unique_ptr<FakeV12Routes> nodeRoutes;
    QSharedPointer<Context> context;

private:
    OmServer m_record;
};
