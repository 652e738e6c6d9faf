#pragma once

#include "demolivestream.h"

#include <QHash>
#include <QObject>

class QTcpServer;
class QTcpSocket;

// The live service of the demo server on 127.0.0.1: reads each viewer's HTTP/1.0 request,
// whose path ends with "/<camera id>/<stream>", and answers with that camera's live stream.
class DemoLiveServer : public QObject
{
    Q_OBJECT

public:
    DemoLiveServer(const DemoLiveStream::Feeds &feeds, QObject *parent = nullptr);

    bool listen(quint16 port);
    QString errorString() const;
    quint16 port() const;
    void setKnownCamera(const std::function<bool(int)> &known) { m_known = known; }

    // The camera id named by a request path, or 0.
    static int cameraIdOf(const QByteArray &path);
    static int streamIdOf(int cameraId, const QByteArray &path);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);

    DemoLiveStream::Feeds m_feeds;
    std::function<bool(int)> m_known;
    QTcpServer *m_server;
    QHash<QTcpSocket *, QByteArray> m_requests;
};
