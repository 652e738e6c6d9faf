/*
 * Runs a line protocol over WebSocket text messages. Each accepted socket feeds its messages to
 * one handler, which answers a login itself and passes other lines on only once that socket has
 * logged in. The list of logged-in sockets is the shared state: a good login adds to it, a
 * disconnect takes away from it, and pushed lines go to its members.
 */
#include "democontrolserver.h"

#include <QDateTime>
#include <QTextStream>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// The version the server announces: 13.0.0.
constexpr int ServerVersion = 130000;

} // namespace

DemoControlServer::DemoControlServer(const DemoCredentials &credentials, QObject *parent)
    : QObject(parent)
    , m_credentials(credentials)
    , m_server(new QWebSocketServer(QStringLiteral("demo control"), QWebSocketServer::NonSecureMode, this))
{
    connect(m_server, &QWebSocketServer::newConnection, this, &DemoControlServer::onNewConnection);
}

bool DemoControlServer::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

QString DemoControlServer::errorString() const
{
    return m_server->errorString();
}

quint16 DemoControlServer::port() const
{
    return m_server->serverPort();
}

void DemoControlServer::push(const QString &line)
{
    for (QWebSocket *socket : qAsConst(m_loggedIn))
        socket->sendTextMessage(line + QLatin1Char('\n'));
}

// With the server one hour ahead of UTC this gives "server 130000 3600 demo demo t t t t".
QString DemoControlServer::serverLine()
{
    // Version, the server's offset from UTC, two words the client does not read, "t" (the server
    // takes part), then the three permissions.
    return QStringLiteral("server %1 %2 demo demo t t t t")
        .arg(ServerVersion)
        .arg(QDateTime::currentDateTime().offsetFromUtc());
}

void DemoControlServer::onNewConnection()
{
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &message) { onMessage(socket, message); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            // The pointer leaves the list before the socket goes, so push() never meets a deleted
            // one. The deletion is deferred because the socket is still emitting this signal.
            m_loggedIn.removeAll(socket);
            socket->deleteLater();
        });
    }
}

void DemoControlServer::onMessage(QWebSocket *socket, const QString &message)
{
    const QString line = message.trimmed();
    QTextStream out(stdout);
    if (line.startsWith(QLatin1String("login"))) {
        if (m_credentials.checkLoginLine(line)) {
            out << "control: a client logged in" << Qt::endl;
            // A second login on the same socket is answered again but not listed twice, or push()
            // would send it each line twice.
            if (!m_loggedIn.contains(socket))
                m_loggedIn.append(socket);
            socket->sendTextMessage(serverLine() + QLatin1Char('\n'));
        } else {
            out << "control: login refused" << Qt::endl;
            socket->sendTextMessage(QStringLiteral("nologin\n"));
        }
        return;
    }
    // Before the login even "check" gets no answer.
    if (!m_loggedIn.contains(socket))
        return;
    if (line == QLatin1String("check")) {
        socket->sendTextMessage(QStringLiteral("check\n"));
        return;
    }
    out << "control: " << line << Qt::endl;
    emit commandReceived(line.split(QLatin1Char(' ')));
}
