/*
 * Accepts TCP clients on the loopback address, splits their input into lines and answers by a
 * line's first word. Lines are recorded and announced with lineReceived before they are answered.
 * A scripted answer goes to the socket that asked, while push() and pushRaw() write to every
 * connected client. Call listen() before port(), as the system chooses the port.
 */
#include "fakecontrolpeer.h"

#include <QTcpServer>
#include <QTcpSocket>

FakeControlPeer::FakeControlPeer(QObject *parent) : QObject(parent)
{
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &FakeControlPeer::onNewConnection);
}

bool FakeControlPeer::listen()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

void FakeControlPeer::close()
{
    m_server->close();
}

quint16 FakeControlPeer::port() const
{
    return m_server->serverPort();
}

void FakeControlPeer::script(const QByteArray &word, const QList<QByteArray> &answers)
{
    // A word has at most one script: the old entry goes first, and an empty answer list then
    // leaves the word without one.
    for (int i = 0; i < m_scripts.size(); ++i) {
        if (m_scripts.at(i).first == word) {
            m_scripts.removeAt(i);
            break;
        }
    }
    if (!answers.isEmpty())
        m_scripts.append({word, answers});
}

void FakeControlPeer::push(const QByteArray &line)
{
    pushRaw(line + '\n');
}

void FakeControlPeer::pushRaw(const QByteArray &bytes)
{
    for (QTcpSocket *socket : qAsConst(m_clients))
        socket->write(bytes);
}

void FakeControlPeer::drop()
{
    // Iterates over a copy, because abort() emits disconnected at once and that handler removes
    // the socket from m_clients.
    const QList<QTcpSocket *> clients = m_clients;
    for (QTcpSocket *socket : clients)
        socket->abort();
}

QList<QByteArray> FakeControlPeer::lines(const QByteArray &word) const
{
    QList<QByteArray> result;
    for (const QByteArray &line : m_lines) {
        if (line.split(' ').value(0) == word)
            result.append(line);
    }
    return result;
}

void FakeControlPeer::onNewConnection()
{
    // One signal can stand for several waiting connections, so take them until none is left.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_clients.append(socket);
        ++m_connections;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_clients.removeAll(socket);
            // Deleted later, as the socket is still emitting this signal.
            socket->deleteLater();
            emit clientDisconnected();
        });
        emit clientConnected();
    }
}

void FakeControlPeer::onReadyRead(QTcpSocket *socket)
{
    // A line without its line feed stays in the socket until the rest arrives. "login a b\r\n" is
    // recorded as "login a b" and looked up as "login".
    while (socket->canReadLine()) {
        QByteArray line = socket->readLine();
        line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        m_lines.append(line);
        emit lineReceived(line);
        const QByteArray word = line.split(' ').value(0);
        if (word == "check" && m_answerCheck) {
            socket->write("check\n");
            // With m_answerCheck on, a script for "check" is not reached.
            continue;
        }
        for (const auto &s : qAsConst(m_scripts)) {
            if (s.first == word) {
                for (const QByteArray &answer : s.second)
                    socket->write(answer + '\n');
                break;
            }
        }
    }
}
