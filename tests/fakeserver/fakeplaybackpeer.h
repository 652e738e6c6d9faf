#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// The server side of a line channel on 127.0.0.1 (the playback channel, and with other
// terminators the control channel), over TCP (NUL-terminated command lines unless changed) or
// over a WebSocket (one text message per command, plain or TLS). Every command is recorded;
// commands are answered by their first word as scripted.
class FakePlaybackPeer : public QObject
{
    Q_OBJECT

public:
    // What the client sent in the opening handshake of a WebSocket.
    struct Handshake
    {
        QUrl url;
        QNetworkRequest request;
    };

    explicit FakePlaybackPeer(QObject *parent = nullptr);
    ~FakePlaybackPeer() override;

    bool listenTcp(quint16 port = 0);
    // With a certificate and key the WebSocket speaks TLS.
    bool listenWebSocket(const QSslCertificate &certificate = QSslCertificate(),
                         const QSslKey &key = QSslKey(), quint16 port = 0);
    quint16 port() const;
    // Stops accepting connections (the port is refused) without closing the open ones.
    void stopListening();

    // Commands whose first word is `word` are answered with `answers`, in order; an empty list
    // removes the script of that word.
    void script(const QByteArray &word, const QList<QByteArray> &answers);
    // Commands whose first word is `word` are answered as scripted, then the connection that sent
    // them is closed (a server that takes the channel and refuses every session on it); false
    // ends that.
    void closeAfter(const QByteArray &word, bool close = true)
    {
        m_closingWords.removeAll(word);
        if (close)
            m_closingWords.append(word);
    }
    // The byte that ends each answer line over TCP (NUL unless changed).
    void setTerminator(char terminator) { m_terminator = terminator; }
    // The byte that ends each command line over TCP (NUL unless changed); a carriage return
    // before a line feed is dropped.
    void setInputTerminator(char terminator) { m_inputTerminator = terminator; }

    // Sends an answer line to every client; raw bytes go out unchanged over TCP.
    void push(const QByteArray &line);
    void pushRaw(const QByteArray &bytes);
    // Closes every client connection.
    void drop();

    // Commands as received: TCP without their NUL terminator, WebSocket messages unchanged.
    const QList<QByteArray> &commands() const { return m_commands; }
    QList<QByteArray> commands(const QByteArray &word) const;
    void clearCommands() { m_commands.clear(); }
    // Every byte received over TCP, terminators included.
    const QByteArray &rawInput() const { return m_rawInput; }
    const QList<Handshake> &handshakes() const { return m_handshakes; }
    int connectionCount() const { return m_connections; }
    int clientCount() const;

signals:
    void commandReceived(const QByteArray &command);
    void clientConnected();
    void clientDisconnected();

private:
    void onTcpConnection();
    void onTcpReadyRead(QTcpSocket *socket);
    void onWebSocketConnection();
    // True when the connection that sent the command is to be closed.
    bool onCommand(const QByteArray &command);
    void send(const QByteArray &line);

    QTcpServer *m_tcpServer = nullptr;
    QWebSocketServer *m_wsServer = nullptr;
    QList<QTcpSocket *> m_tcpClients;
    QList<QWebSocket *> m_wsClients;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPair<QByteArray, QList<QByteArray>>> m_scripts;
    QList<QByteArray> m_closingWords;
    QList<QByteArray> m_commands;
    QByteArray m_rawInput;
    QList<Handshake> m_handshakes;
    char m_terminator = '\0';
    char m_inputTerminator = '\0';
    int m_connections = 0;
};
