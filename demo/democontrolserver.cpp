/*
 * Runs the control channel on the loopback address over one of two transports; the constructor
 * creates just one of m_webSockets and m_tcp, and the other methods choose by which one is set.
 * Sockets of both kinds are then handled as plain QObject pointers: onNewConnection() wires them
 * so that whole lines reach onLine(), which answers through send() and passes commands on by
 * signal. m_loggedIn holds logged-in clients and wall sessions alike, so push() reaches both,
 * while m_screenSessions also records the screen of the latter.
 */
#include "democontrolserver.h"

#include <QDateTime>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// The version the server announces: 13.0.0.
constexpr int ServerVersion = 130000;

} // namespace

DemoControlServer::DemoControlServer(Transport transport, const DemoCredentials &credentials, QObject *parent)
    : QObject(parent), m_transport(transport), m_credentials(credentials)
{
    if (transport == WebSocket) {
        m_webSockets = new QWebSocketServer(QStringLiteral("demo control"), QWebSocketServer::NonSecureMode, this);
        connect(m_webSockets, &QWebSocketServer::newConnection, this, &DemoControlServer::onNewConnection);
    } else {
        m_tcp = new QTcpServer(this);
        connect(m_tcp, &QTcpServer::newConnection, this, &DemoControlServer::onNewConnection);
    }
}

// Port 0 lets the system choose a free one, which port() then tells.
bool DemoControlServer::listen(quint16 port)
{
    return m_webSockets ? m_webSockets->listen(QHostAddress::LocalHost, port)
                        : m_tcp->listen(QHostAddress::LocalHost, port);
}

QString DemoControlServer::errorString() const
{
    return m_webSockets ? m_webSockets->errorString() : m_tcp->errorString();
}

quint16 DemoControlServer::port() const
{
    return m_webSockets ? m_webSockets->serverPort() : m_tcp->serverPort();
}

void DemoControlServer::push(const QString &line)
{
    for (QObject *client : qAsConst(m_loggedIn))
        send(client, line);
}

void DemoControlServer::pushToScreen(int screenId, const QString &line)
{
    for (auto it = m_screenSessions.cbegin(); it != m_screenSessions.cend(); ++it) {
        if (it.value() == screenId)
            send(it.key(), line);
    }
}

// The socket's type decides the framing. TCP text is Latin-1 in both directions, matching the
// decoding in onNewConnection().
void DemoControlServer::send(QObject *client, const QString &line) const
{
    if (auto *socket = qobject_cast<QWebSocket *>(client))
        socket->sendTextMessage(line + QLatin1Char('\n'));
    else if (auto *socket = qobject_cast<QTcpSocket *>(client))
        socket->write(line.toLatin1() + '\n');
}

// In a zone one hour ahead of UTC the line reads "server 130000 3600 demo demo t t t t".
QString DemoControlServer::serverLine()
{
    // Version, the server's offset from UTC, two words the client does not read, "t" (the server
    // takes part), then the three permissions.
    return QStringLiteral("server %1 %2 demo demo t t t t")
        .arg(ServerVersion)
        .arg(QDateTime::currentDateTime().offsetFromUtc());
}

// The lists hold bare pointers, so a socket has to leave all three before it is deleted. Deletion
// is deferred because this runs inside the socket's own disconnected signal.
void DemoControlServer::forget(QObject *client)
{
    m_loggedIn.removeAll(client);
    m_screenSessions.remove(client);
    m_buffers.remove(client);
    client->deleteLater();
}

void DemoControlServer::onNewConnection()
{
    if (m_webSockets) {
        while (QWebSocket *socket = m_webSockets->nextPendingConnection()) {
            socket->setParent(this);
            // The playback channels share the port under their own path, and prove the user
            // by the headers of their opening.
            if (socket->requestUrl().path().startsWith(QLatin1String("/player/"))) {
                if (!m_credentials.checkHeader(socket->request().rawHeader("X-WSSE"))) {
                    QTextStream(stdout) << "player: a playback channel was refused its login" << Qt::endl;
                    socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
                    socket->deleteLater();
                    continue;
                }
                // Neither onLine() nor forget() is connected to this socket: it stays out of the
                // control lists, and its receiver has to see to reading and deleting it.
                emit playerChannelOpened(socket);
                continue;
            }
            connect(socket, &QWebSocket::textMessageReceived, this,
                    [this, socket](const QString &message) { onLine(socket, message.trimmed()); });
            connect(socket, &QWebSocket::disconnected, this, [this, socket] { forget(socket); });
        }
        return;
    }
    while (QTcpSocket *socket = m_tcp->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // TCP delivers pieces of any length: "che" and then "ck" with a line feed make one
            // "check", and a piece with two line feeds makes two calls.
            QByteArray &buffer = m_buffers[socket];
            buffer += socket->readAll();
            for (int end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n')) {
                const QString line = QString::fromLatin1(buffer.left(end)).trimmed();
                buffer.remove(0, end + 1);
                onLine(socket, line);
            }
            // Only the unfinished rest is measured, after the whole lines are taken out. abort()
            // comes last because it emits disconnected, and forget() then removes the entry
            // `buffer` refers to.
            if (buffer.size() > MaxLineBytes)
                socket->abort();
        });
    }
}

void DemoControlServer::onLine(QObject *client, const QString &line)
{
    QTextStream out(stdout);
    if (line.startsWith(QLatin1String("login"))) {
        if (m_credentials.checkLoginLine(line)) {
            out << "control: a client logged in" << Qt::endl;
            // A client may log in again on the same connection; listed twice, it would get each
            // pushed line twice.
            if (!m_loggedIn.contains(client))
                m_loggedIn.append(client);
            send(client, serverLine());
        } else {
            out << "control: login refused" << Qt::endl;
            send(client, QStringLiteral("nologin"));
        }
        return;
    }
    // "screen <number> <session>": the session is one the client opened over HTTP; the demo,
    // on 127.0.0.1 only, tells what a screen shows to anyone, as its lists do.
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Only a client that has not joined yet can become a wall session; from a joined one the same
    // words go on as an ordinary command.
    if (words.value(0) == QLatin1String("screen") && !m_loggedIn.contains(client)) {
        bool ok = false;
        const int screenId = words.value(1).toInt(&ok);
        if (!ok || words.size() != 3) {
            send(client, QStringLiteral("nologin"));
            return;
        }
        out << "control: screen " << screenId << " of the wall joined" << Qt::endl;
        m_loggedIn.append(client);
        m_screenSessions.insert(client, screenId);
        send(client, serverLine());
        // The show line follows the server line, and without a callback set it is left out, since
        // calling an empty std::function throws.
        if (m_screenShow)
            send(client, m_screenShow(screenId));
        return;
    }
    // Before a login or a join, other lines are dropped without an answer.
    if (!m_loggedIn.contains(client) || line.isEmpty())
        return;
    // Answered ahead of the log and the signal, so keep-alives neither fill the output nor reach
    // the command receiver.
    if (line == QLatin1String("check")) {
        send(client, QStringLiteral("check"));
        return;
    }
    out << "control: " << line << Qt::endl;
    // Empty parts are kept here, unlike in `words` above: two spaces in a row give an empty word
    // and shift the ones after it.
    emit commandReceived(line.split(QLatin1Char(' ')));
}
