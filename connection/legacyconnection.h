#pragma once

#include "connection/omconnection.h"
#include "connection/serverlist.h"

#include <QDateTime>

class QNetworkAccessManager;
class QTcpSocket;
class QTimer;
class ScamdLine;

// The connection to a server of the oldest generation: a login over its PHP pages gives a
// session id and the ports, an alive page keeps the session, a server list gives the cluster's
// nodes, and a TCP control channel carries the login line, keep-alive, camera events, pop-up
// requests and wall-screen commands.
class LegacyConnection : public OmConnection
{
    Q_OBJECT

public:
    static constexpr int AliveIntervalMs = 120000;
    static constexpr int CheckIntervalMs = 3000;
    static constexpr int AnswerTimeoutMs = 7000;
    // A login page that has not answered within this time counts as a server that cannot be
    // reached: the login is tried again. A certificate question about it stops the clock.
    static constexpr int LoginTimeoutMs = 10000;
    // Within this many seconds of a session's start, repeated wall-screen commands mean a
    // broken channel.
    static constexpr int RecentSeconds = 4;
    // A control line is short: a server that sends a longer one without its line feed gets its
    // channel closed instead of filling memory.
    static constexpr int MaxLineLength = 1024 * 1024;

    LegacyConnection(const OmServer &server, QObject *parent);
    ~LegacyConnection() override;

    OmConnection *newNodeConnection(const OmServer &server, QObject *parent) override;
    int serverVersion() const override;
    int livePort() const override;
    int controlPort() const override;
    int recordsPort() const override;
    int permissions() const override;
    QNetworkReply *request(const QUrl &url, const QString &method, const QByteArray &body,
                           const QString &contentType, QObject *receiver,
                           const char *member) override;
    IndexConnection *newIndexConnection(QObject *parent = nullptr) override;
    PlayerConnection *newPlayerConnection(QObject *parent = nullptr) override;
    QString sessionCookie() const override;
    bool hasMaps() const override;
    bool isAdministrator() const override;
    QUrl webInterfaceUrl() const override;
    void scamdReload() override;

    QString sessionId() const { return m_sessionId; }
    int loginBegin() const { return m_loginBegin; }
    bool isAutoReconnecting() const { return m_autoReconnect; }
    QTimer *reconnectionTimer() const { return m_reconnectTimer; }
    QTimer *aliveTimer() const { return m_aliveTimer; }

    // The URL of the login page for the server URL, user and password hash.
    static QUrl loginUrl(const QUrl &serverUrl, const QString &user, const QString &passwordHash);
    // A page of the server beside its own path ("/lib/query.php" on ".../base/" gives
    // ".../base/lib/query.php"), without user information.
    static QUrl pageUrl(const QUrl &serverUrl, const QString &page);

    // Handles one received control-channel line.
    void handleScamdLine(const QByteArray &line);

public slots:
    void connectToServer() override;
    void disconnectFromServer() override;
    void scamdWrite(QString data) override;
    void onStartScreenAuthDone(QString sessionId) override;
    void onContinueScreenAuthDone(QString user, QString pass) override;

private slots:
    void _doHttpOpen();
    void _doHttpClose();
    void _doHttpAuth();
    void _doHttpAlive();
    void _startHttpAlive();
    void _stopHttpAlive();
    void _doHttpServers();
    void _fetchAll();
    void _doScamdOpen();
    void _doScamdClose();
    void _doScamdCleanup();
    void _onHttpAuthResponse();
    void _onHttpAliveResponse();
    void _onHttpServersResponse();
    void _onScamdConnected();
    void _onScamdError();
    void _onScamdDisconnected();
    void _onScamdData();
    void _onScamdCheckTimerTimeout();

private:
    QString host() const;
    void abortPending(QNetworkReply *&reply);
    // A failed request that did not reach a working server (no answer, or a 5xx status), as
    // opposed to one the server refused or whose certificate chain the operator refused.
    bool isUnreachable(QNetworkReply *reply) const;
    // The server cannot be reached (restarting after a lost session, for one): the login is tried
    // again after the back-off's next wait, the state Disconnected and the error HttpServerError saying
    // so meanwhile.
    void retryLogin();
    void handleServerLine(const ScamdLine &line);
    void handleEventLine(const ScamdLine &line);
    void handleShowLine(const ScamdLine &line);
    int sessionAge() const;

    QNetworkAccessManager *m_manager = nullptr;
    QNetworkReply *m_authReply = nullptr;
    QNetworkReply *m_aliveReply = nullptr;
    QNetworkReply *m_serversReply = nullptr;
    QTimer *m_aliveTimer = nullptr;
    bool m_autoReconnect = false;
    QTimer *m_reconnectTimer = nullptr;
    QTcpSocket *m_socket = nullptr;
    QDateTime m_connectedSince;
    // The channel's session was accepted (its "server" line came).
    bool m_sessionAccepted = false;
    QTimer *m_checkTimer = nullptr;
    QTimer *m_answerTimer = nullptr;
    ServerList::Ports m_ports;
    int m_serverVersion = 0;
    QString m_sessionId;
    int m_loginBegin = 0;
    int m_permissions = 0;
    int m_repeatCount = 0;
    int m_shownServerId = -1;
    int m_shownCameraId = -1;
    int m_shownGroupId = -1;
};
