/*
 * Accepts viewers on the loopback address, collects each one's request until its blank line and
 * then hands the socket on. While a request is incomplete its bytes are kept in m_requests, and
 * being in that table means the socket still belongs to this class. A player's video goes to the
 * receiver set by setPlayers, a known camera gets a DemoLiveStream, and the rest is answered with
 * 404.
 */
#include "demoliveserver.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QUrlQuery>

namespace {

constexpr int MaxRequestBytes = 8192;

} // namespace

DemoLiveServer::DemoLiveServer(const DemoLiveStream::Feeds &feeds, QObject *parent)
    : QObject(parent), m_feeds(feeds), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &DemoLiveServer::onNewConnection);
}

bool DemoLiveServer::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

QString DemoLiveServer::errorString() const
{
    return m_server->errorString();
}

quint16 DemoLiveServer::port() const
{
    return m_server->serverPort();
}

// The id is the last segment but one: "/live/7/md" gives 7. A path that is too short, or has no
// positive number there, gives 0, which the caller answers with 404.
int DemoLiveServer::cameraIdOf(const QByteArray &path)
{
    const QList<QByteArray> segments = path.split('/');
    if (segments.size() < 2)
        return 0;
    bool ok = false;
    const int id = segments.at(segments.size() - 2).toInt(&ok);
    return ok && id > 0 ? id : 0;
}

int DemoLiveServer::streamIdOf(int cameraId, const QByteArray &path)
{
    // The camera list numbers a camera's streams hd, md, ld as 100 × id + 0, 1, 2.
    // The older generations append "&type=...&legacy" to the stream's path.
    const QByteArray slot = path.mid(path.lastIndexOf('/') + 1).split('&').value(0);
    // A name other than "md" or "ld" counts as hd: for camera 7, "md&legacy" gives 701 and an
    // unknown name 700.
    const int index = slot == "md" ? 1 : slot == "ld" ? 2 : 0;
    return cameraId * 100 + index;
}

void DemoLiveServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_requests.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (m_requests.remove(socket))
                socket->deleteLater();
        });
    }
}

void DemoLiveServer::onReadyRead(QTcpSocket *socket)
{
    auto it = m_requests.find(socket);
    if (it == m_requests.end())
        return;
    it.value() += socket->readAll();
    const QByteArray request = it.value();
    const int end = request.indexOf("\r\n\r\n");
    if (end < 0) {
        if (request.size() > MaxRequestBytes)
            socket->abort();
        return;
    }
    // From here the socket has a new owner, so the buffer and both handlers go first; otherwise
    // the old disconnect handler would compete with the owner's. `request` is a copy and outlives
    // the erased entry.
    m_requests.erase(it);
    socket->disconnect(this);
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    const QByteArray path = line.value(1).split('?').value(0);
    QTextStream out(stdout);
    if (line.value(0) == "GET" && path == "/player/video") {
        const QUrlQuery query(QString::fromLatin1(line.value(1).mid(path.size() + 1)));
        const int playerId = query.queryItemValue(QStringLiteral("id")).toInt();
        // A refused player falls through to the camera check, where "player" is no number, and so
        // ends in the 404.
        if (m_players && m_players(playerId, socket)) {
            out << "player " << playerId << ": streaming to a viewer" << Qt::endl;
            return;
        }
    }
    const int cameraId = line.value(0) == "GET" ? cameraIdOf(path) : 0;
    if (cameraId == 0 || (m_known && !m_known(cameraId))) {
        out << "live: " << line.value(0) << ' ' << path << " -> 404" << Qt::endl;
        socket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        socket->disconnectFromHost();
        // The handler that would have deleted the socket was cut above.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        return;
    }
    out << "live: camera " << cameraId << " streaming to a viewer" << Qt::endl;
    auto *stream = new DemoLiveStream(socket, cameraId, streamIdOf(cameraId, path), m_feeds, this);
    connect(stream, &DemoLiveStream::ended, stream, &QObject::deleteLater);
}
