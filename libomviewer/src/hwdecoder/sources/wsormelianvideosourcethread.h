#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>

#include <atomic>

class QTimer;
class QWebSocket;
class WSOrmelianVideoSource;

// Lives on the WebSocket source's Qt thread: opens the stream with WS-Security UsernameToken
// headers, pings every 5 s while connected and reconnects every 5 s while not.
class WSOrmelianVideoSourceThread : public QObject
{
    Q_OBJECT

public:
    static constexpr int TimerMillis = 5000;

    explicit WSOrmelianVideoSourceThread(WSOrmelianVideoSource *source, QObject *parent = nullptr);
    ~WSOrmelianVideoSourceThread() override;

    // Any thread: close the socket when the next message arrives.
    void requestStop() { m_stopRequested = true; }

    static QString createNonce(const QDateTime &utc);
    static QString createdText(const QDateTime &utc, int clockOffsetMillis);
    static QByteArray passwordDigest(const QString &nonce, const QString &created,
                                     const QString &password);

signals:
    void sendStatus(const QString &rStatus);

public slots:
    void doConnect(const QString &url, const QString &user, const QString &password, int clockOffset);
    void onBinaryMessageReceived(const QByteArray &message);
    void onConnected();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);
    void onSslErrors(const QList<QSslError> &errors);
    void onTimer();
    // Releases the socket and the timer on the worker's own thread before it ends.
    void shutdown();

private:
    void connectSocket();
    void closeSocket();

    QWebSocket *m_socket = nullptr;
    QTimer *m_timer = nullptr;
    WSOrmelianVideoSource *m_source = nullptr;
    QString m_url;
    QString m_user;
    QString m_password;
    int m_clockOffset = 0;
    std::atomic<bool> m_stopRequested{false};
    int m_state = 0;
};
