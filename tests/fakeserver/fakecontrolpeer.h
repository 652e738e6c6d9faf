#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>

class QTcpServer;
class QTcpSocket;

// The server side of a line-based TCP control channel on 127.0.0.1: records the client's lines,
// answers lines by their first word as scripted, pushes any line and can drop the connection.
class FakeControlPeer : public QObject
{
    Q_OBJECT

public:
    explicit FakeControlPeer(QObject *parent = nullptr);

    bool listen();
    // Stops accepting connections; those already open stay.
    void close();
    quint16 port() const;

    // Lines whose first word is `word` are answered with `answers` (each gets a line feed).
    // An empty list removes the script of that word.
    void script(const QByteArray &word, const QList<QByteArray> &answers);
    // "check" is answered with "check" unless turned off.
    void setAnswerCheck(bool answer) { m_answerCheck = answer; }

    // Sends a line (a line feed is appended) to every client; raw bytes go out unchanged.
    void push(const QByteArray &line);
    void pushRaw(const QByteArray &bytes);
    // Closes every client connection.
    void drop();

    // Received lines without their line feed.
    const QList<QByteArray> &lines() const { return m_lines; }
    QList<QByteArray> lines(const QByteArray &word) const;
    void clearLines() { m_lines.clear(); }
    int connectionCount() const { return m_connections; }
    int clientCount() const { return m_clients.size(); }

signals:
    void lineReceived(const QByteArray &line);
    void clientConnected();
    void clientDisconnected();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);

    QTcpServer *m_server = nullptr;
    QList<QTcpSocket *> m_clients;
    QList<QPair<QByteArray, QList<QByteArray>>> m_scripts;
    QList<QByteArray> m_lines;
    bool m_answerCheck = true;
    int m_connections = 0;
};
