/*
 * Runs a scripted peer over TCP, a WebSocket or both, with one command path for the two. TCP bytes
 * are buffered and cut at the input terminator, WebSocket messages are taken whole, and both end
 * in onCommand(), which records the command, announces it, sends the scripted answers and says
 * whether to close the connection. Answers and pushed lines go through send() to all connected
 * clients, not just the one that asked.
 */
#include "fakeplaybackpeer.h"

#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

FakePlaybackPeer::FakePlaybackPeer(QObject *parent) : QObject(parent) {}

FakePlaybackPeer::~FakePlaybackPeer()
{
    // The sockets go with their servers, after this destructor has run and the member lists are
    // gone. Disconnecting them here keeps a late signal from reaching handlers that use those
    // lists.
    for (QWebSocket *socket : qAsConst(m_wsClients))
        socket->disconnect(this);
    for (QTcpSocket *socket : qAsConst(m_tcpClients))
        socket->disconnect(this);
}

bool FakePlaybackPeer::listenTcp(quint16 port)
{
    // The server object is made once and kept, so listening again after stopListening() reuses it
    // and doesn't connect the handler twice.
    if (!m_tcpServer) {
        m_tcpServer = new QTcpServer(this);
        connect(m_tcpServer, &QTcpServer::newConnection, this, &FakePlaybackPeer::onTcpConnection);
    }
    return m_tcpServer->listen(QHostAddress::LocalHost, port);
}

bool FakePlaybackPeer::listenWebSocket(const QSslCertificate &certificate, const QSslKey &key,
                                       quint16 port)
{
    if (!m_wsServer) {
        // The certificate counts only on the first call; later calls keep the mode and TLS
        // settings chosen then.
        const bool secure = !certificate.isNull();
        m_wsServer = new QWebSocketServer(QStringLiteral("fake player"),
                                          secure ? QWebSocketServer::SecureMode
                                                 : QWebSocketServer::NonSecureMode,
                                          this);
        if (secure) {
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(certificate);
            configuration.setPrivateKey(key);
            // Clients are not asked for a certificate of their own.
            configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
            m_wsServer->setSslConfiguration(configuration);
        }
        connect(m_wsServer, &QWebSocketServer::newConnection, this,
                &FakePlaybackPeer::onWebSocketConnection);
    }
    return m_wsServer->listen(QHostAddress::LocalHost, port);
}

quint16 FakePlaybackPeer::port() const
{
    // TCP wins when both servers exist. The port is 0 when that server isn't listening, so read it
    // before stopListening().
    if (m_tcpServer)
        return m_tcpServer->serverPort();
    return m_wsServer ? m_wsServer->serverPort() : 0;
}

void FakePlaybackPeer::stopListening()
{
    if (m_tcpServer)
        m_tcpServer->close();
    if (m_wsServer)
        m_wsServer->close();
}

void FakePlaybackPeer::script(const QByteArray &word, const QList<QByteArray> &answers)
{
    // Replaces rather than adds, so setting the same script twice doesn't double the answers.
    for (int i = 0; i < m_scripts.size(); ++i) {
        if (m_scripts.at(i).first == word) {
            m_scripts.removeAt(i);
            break;
        }
    }
    if (!answers.isEmpty())
        m_scripts.append({word, answers});
}

void FakePlaybackPeer::push(const QByteArray &line)
{
    send(line);
}

void FakePlaybackPeer::pushRaw(const QByteArray &bytes)
{
    for (QTcpSocket *socket : qAsConst(m_tcpClients))
        socket->write(bytes);
}

void FakePlaybackPeer::drop()
{
    // Copies, since closing a socket can run its disconnected handler, which changes the member
    // list being walked.
    const QList<QTcpSocket *> tcpClients = m_tcpClients;
    for (QTcpSocket *socket : tcpClients)
        socket->abort();
    const QList<QWebSocket *> wsClients = m_wsClients;
    for (QWebSocket *socket : wsClients)
        socket->close();
}

QList<QByteArray> FakePlaybackPeer::commands(const QByteArray &word) const
{
    QList<QByteArray> result;
    for (const QByteArray &command : m_commands) {
        if (command.split(' ').value(0) == word)
            result.append(command);
    }
    return result;
}

int FakePlaybackPeer::clientCount() const
{
    return int(m_tcpClients.size() + m_wsClients.size());
}

void FakePlaybackPeer::onTcpConnection()
{
    while (QTcpSocket *socket = m_tcpServer->nextPendingConnection()) {
        m_tcpClients.append(socket);
        ++m_connections;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onTcpReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_tcpClients.removeAll(socket);
            m_buffers.remove(socket);
            socket->deleteLater();
            emit clientDisconnected();
        });
        emit clientConnected();
    }
}

void FakePlaybackPeer::onTcpReadyRead(QTcpSocket *socket)
{
    const QByteArray bytes = socket->readAll();
    m_rawInput += bytes;
    // TCP may split or join commands, so each socket has its own buffer. With NUL as terminator,
    // "login a\0che" gives "login a" and keeps "che"; a following "ck\0" completes "check".
    QByteArray &buffer = m_buffers[socket];
    buffer += bytes;
    int end;
    while ((end = buffer.indexOf(m_inputTerminator)) >= 0) {
        QByteArray command = buffer.left(end);
        buffer.remove(0, end + 1);
        if (m_inputTerminator == '\n' && command.endsWith('\r'))
            command.chop(1);
        // Commands still in the buffer after a closing word are not handled. disconnectFromHost()
        // sends pending data first, so the scripted answers still go out.
        if (onCommand(command)) {
            // The closed socket may be gone (and its buffer with it) once this returns.
            socket->disconnectFromHost();
            return;
        }
    }
}

void FakePlaybackPeer::onWebSocketConnection()
{
    while (QWebSocket *socket = m_wsServer->nextPendingConnection()) {
        m_wsClients.append(socket);
        ++m_connections;
        // Kept for every connection, in the order they were accepted.
        m_handshakes.append({socket->requestUrl(), socket->request()});
        connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &message) {
            if (onCommand(message.toUtf8()))
                socket->close();
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_wsClients.removeAll(socket);
            socket->deleteLater();
            emit clientDisconnected();
        });
        emit clientConnected();
    }
}

bool FakePlaybackPeer::onCommand(const QByteArray &command)
{
    m_commands.append(command);
    // Emitted before the lookup, so a directly connected slot that calls script() affects the
    // answer to this very command.
    emit commandReceived(command);
    // Only a space ends the word: a WebSocket message "check\n" has the word "check\n", and a
    // script for "check" doesn't match it.
    const QByteArray word = command.split(' ').value(0);
    for (const auto &entry : qAsConst(m_scripts)) {
        if (entry.first == word) {
            for (const QByteArray &answer : entry.second)
                send(answer);
            break;
        }
    }
    return m_closingWords.contains(word);
}

void FakePlaybackPeer::send(const QByteArray &line)
{
    for (QTcpSocket *socket : qAsConst(m_tcpClients)) {
        socket->write(line);
        // Written with an explicit length, because a NUL terminator would otherwise count as an
        // empty string.
        socket->write(&m_terminator, 1);
    }
    for (QWebSocket *socket : qAsConst(m_wsClients))
        socket->sendTextMessage(QString::fromUtf8(line));
}
