#pragma once

#include "events/event.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class OmConnection;
class QNetworkRequest;
class QWebSocket;

// The real-time event feed of a source on a WebSocket of the server's live service: each text
// message is one event. The socket is kept alive by a repeating timer: a ping while connected,
// otherwise a call to open it again (the owner knows the address), and a handshake that has not
// finished after a while is given up first. TLS errors are ignored only for the certificate chain
// the user accepted for the server.
class EventFeedSocket : public QObject
{
    Q_OBJECT

public:
    static constexpr int KeepAliveMs = 5000;
    static constexpr int ConnectTimeoutMs = 15000;
    // An event is a small JSON object: a larger message closes the feed instead of filling memory.
    static constexpr int MaxMessageBytes = 1024 * 1024;

    explicit EventFeedSocket(QObject *parent = nullptr);
    ~EventFeedSocket() override;

    // Opens the feed (a handshake under way is given up) and (re)starts the keep-alive timer;
    // the connection's accepted chain decides on TLS errors.
    void open(const QNetworkRequest &request, OmConnection *connection);
    // The address the socket opens: a service's http and https addresses as ws and wss.
    static QUrl socketUrl(const QUrl &url);
    // Closes a connected feed normally; the keep-alive timer keeps running.
    void close();

    QWebSocket *socket() const { return m_socket; }
    bool isKeepAliveActive() const { return m_keepAlive.isActive(); }
    // Shorter periods for tests.
    void setIntervals(int keepAliveMs, int connectTimeoutMs);

signals:
    // An event of the feed; messages that are no JSON object and actors' events are dropped.
    void eventReceived(Event event);
    // The feed is not connected at a keep-alive tick: the owner opens it again.
    void reopenRequested();

private:
    void keepAlive();
    void onTextMessage(const QString &message);

    QWebSocket *m_socket = nullptr;
    QTimer m_keepAlive;
    QElapsedTimer m_openedAt;
    QPointer<OmConnection> m_connection;
    int m_keepAliveMs = KeepAliveMs;
    int m_connectTimeoutMs = ConnectTimeoutMs;
};
