#pragma once

#include "connection/legacyplayerconnection.h"

#include <QSslError>
#include <QTimer>
#include <QUrl>

class QWebSocket;

// The playback channel of v1.2 servers: the same protocol over the WebSocket of the server's
// "player_control" service, one text message per command, with the video streams served by
// its "player_video" service.
class V12PlayerConnection : public LegacyPlayerConnection
{
    Q_OBJECT

public:
    static constexpr int PingIntervalMs = 5000;

    V12PlayerConnection(OmConnection *connection, QObject *parent = nullptr);
    ~V12PlayerConnection() override;

    bool isOpen() const override;
    bool isReady() const override;
    QAbstractSocket::SocketState state() const override;
    QAbstractSocket::SocketError error() const override;
    QString errorString() const override;
    void setCameraRef(const OmCameraRef &ref) override;
    QString streamUrl() const override;
    void closeStream() override;

    // The address the channel opens for the played camera; empty without a v1.2 connection.
    QUrl channelUrl() const;
    const QTimer &pingTimer() const { return m_pingTimer; }

    using LegacyPlayerConnection::_send;

public slots:
    void connectToServer() override;
    void disconnectFromServer() override;
    void onTextMessageReceived(QString message);
    void _send(const QByteArray &data) override;
    void pingTimeout();
    void _onConnected() override;
    void _onDisconnected() override;
    void _onError(QAbstractSocket::SocketError error);

private:
    void onSslErrors(const QList<QSslError> &errors);
    void closeSocket();

    QWebSocket *m_webSocket = nullptr;
    QTimer m_pingTimer;
};
