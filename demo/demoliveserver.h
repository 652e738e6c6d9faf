#pragma once

#include "demolivestream.h"

#include <QHash>
#include <QObject>

class QTcpServer;
class QTcpSocket;

// The live service of the demo server on 127.0.0.1: reads each viewer's HTTP/1.0 request,
// whose path ends with "/<camera id>/<stream>", and answers with that camera's live stream;
// the players' videos are served here too.
class DemoLiveServer : public QObject
{
    Q_OBJECT

public:
    DemoLiveServer(const DemoLiveStream::Feeds &feeds, QObject *parent = nullptr);

    bool listen(quint16 port);
    QString errorString() const;
    quint16 port() const;
    void setKnownCamera(const std::function<bool(int)> &known) { m_known = known; }
    // The videos of the players, "/player/video?id=<player>": the receiver takes the socket of
    // a player it has, and answers false for any other id.
    void setPlayers(const std::function<bool(int playerId, QTcpSocket *socket)> &players) { m_players = players; }

    // The camera id named by a request path, or 0.
    static int cameraIdOf(const QByteArray &path);
    static int streamIdOf(int cameraId, const QByteArray &path);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);

    DemoLiveStream::Feeds m_feeds;
    std::function<bool(int)> m_known;
    std::function<bool(int, QTcpSocket *)> m_players;
    QTcpServer *m_server;
    QHash<QTcpSocket *, QByteArray> m_requests;
};
