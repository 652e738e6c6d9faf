#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QSslConfiguration>

class QWebSocket;
class QWebSocketServer;

// A WebSocket media server on 127.0.0.1: records the handshake of each connection, checks its
// WS-Security digest against a password, and sends one packet per binary message.
class WsMediaServer : public QObject
{
    Q_OBJECT

public:
    struct Handshake
    {
        QNetworkRequest request;
        bool digestValid = false;
        QString user;
        QString nonce;
        QString created;
    };

    // With an SSL configuration the server speaks wss.
    explicit WsMediaServer(const QString &password,
                           const QSslConfiguration &ssl = QSslConfiguration(),
                           QObject *parent = nullptr);
    ~WsMediaServer() override;

    quint16 port() const;
    QList<Handshake> handshakes() const { return m_handshakes; }
    int openClients() const { return int(m_clients.size()); }

    void send(const QByteArray &message);
    void sendAll(const QList<QByteArray> &messages);
    void closeClients();

private:
    void onNewConnection();

    QWebSocketServer *m_server;
    QString m_password;
    QList<QWebSocket *> m_clients;
    QList<Handshake> m_handshakes;
};
