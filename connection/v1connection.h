#pragma once

#include "connection/omconnection.h"
#include "connection/serverlist.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QPointer>

class ConnectAttempt;
class QJsonArray;
class QNetworkAccessManager;
class QNetworkRequest;
class QTcpSocket;
class QTimer;
class Auth;
class ScamdLine;

// The connection to a server of API v1 (and the base of the later generations): login with the
// best authentication scheme the server offers, the server list with its ports and cluster
// nodes, every HTTP request, and the TCP control channel with its keep-alive and reconnection.
class V1Connection : public OmConnection
{
    Q_OBJECT
    // Whether a line written on the control channel now reaches the server: its session is
    // accepted on a channel that is open. While a lost channel is bridged silently the state
    // still reads Connected, but a line written then would be dropped.
    Q_PROPERTY(bool channelOpen READ isChannelOpen)

public:
    static constexpr int CheckIntervalMs = 3000;
    static constexpr int CheckTimeoutMs = 7000;
    static constexpr int ServerListTimeoutMs = 2000;
    // A refused login waits this long (or the profile's setting) before the next attempt.
    static constexpr int DefaultReconnectionDelayMs = 60000;
    static constexpr int ReconnectionDelayKey = 43;
    // How long the authentication probe waits for the clock request's answer at most.
    static constexpr int ClockWaitMs = 3000;
    // A control line is short: a server that sends a longer one without its line feed gets its
    // channel closed instead of filling memory.
    static constexpr int MaxLineLength = 1024 * 1024;

    V1Connection(const OmServer &server, QObject *parent);
    ~V1Connection() override;

    OmConnection *newNodeConnection(const OmServer &server, QObject *parent) override;
    void setState(State s, bool notify = true) override;
    virtual bool isChannelOpen() const;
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
    QUrlQuery authQuery(QUrlQuery *into = nullptr) const override;
    bool hasMaps() const override;
    bool isAdministrator() const override;
    QUrl webInterfaceUrl() const override;
    void scamdReload() override;

    void applyAuth(QNetworkRequest &request) override;
    virtual bool checkReply(QNetworkReply *reply);
    virtual void fetchServers();
    virtual void doScamdConnect();
    virtual void doScamdDisconnect();
    virtual void doScamdCleanup();

    // Handles one received control-channel line.
    void parseScamdLine(const QByteArray &line);

    Auth *auth() const { return m_auth; }
    int failureCount() const { return m_failureCount; }
    int reconnectionDelay() const { return m_reconnectionDelay; }
    bool isAutoReconnecting() const { return m_autoReconnect; }
    QTimer *reconnectionTimer() const { return m_reconnectTimer; }
    QTimer *checkTimer() const { return m_checkTimer; }
    QTimer *checkTimeoutTimer() const { return m_checkTimeoutTimer; }
    bool clockFromChannel() const { return m_clockFromChannel; }
    void setClockFromChannel(bool fromChannel) { m_clockFromChannel = fromChannel; }

public slots:
    void connectToServer() override;
    void disconnectFromServer() override;
    void scamdWrite(QString data) override;
    virtual void findBestAuth();
    virtual void doApiConnect();
    virtual void onFetchServersFinished();
    virtual void onScamdConnected();
    virtual void onScamdError();
    virtual void onScamdDisconnected();
    virtual void onScamdReadyRead();
    virtual void onScamdCheck();
    virtual void onScamdCheckTimeout();
    virtual void onScamdReady();
    void onStartScreenAuthDone(QString sessionId) override;
    void onContinueScreenAuthDone(QString user, QString pass) override;
    void onStartScreenClusterAuthDone(QString sessionId) override;
    // Asks for the server's clock where the generation has a request for it: the request, or
    // null when the clock comes from the answers' "Date" headers.
    virtual QNetworkReply *getServerTime();

protected:
    // Asks for the cluster's server list at path, answered in onFetchServersFinished.
    void requestServerList(const char *path);
    // In onFetchServersFinished: the list of the answer and whether it could be read; false when
    // the answer is to be dropped (connection stopped, or a failed reply already handled).
    bool readServerList(QJsonArray &servers, bool &readable);
    void setAuth(Auth *auth);
    void onAuthChoiceFinished(QNetworkReply *reply);
    // The authentication probe once the clock request has answered (or waited ClockWaitMs).
    void findBestAuthAfterClock(QNetworkReply *clock);
    void onReplyFinished(QNetworkReply *reply, const QString &method, const QString &path);
    // Writes a line to the channel; login and screen lines carry secrets and are never logged.
    void writeLine(const QString &data);
    void handleServerLine(const ScamdLine &line);
    void handleEventLine(const ScamdLine &line);
    void handleScreenUpdatedLine(const ScamdLine &line);
    void handleShowLine(const ScamdLine &line);
    QString logName() const;
    // The control channel's failure: the first of a series is logged as it comes; those of the
    // attempts made again after it are retries, whose repeats the log holds back.
    void logChannelError(const QString &cause) const;
    // The retry's turn: the login goes again, once a server that refused the last request takes
    // a connection again.
    void onRetryDue();
    void onRetryAttemptFinished(bool reached);
    // Whether the server's requests go to it without a proxy.
    bool reachesServerDirectly() const;

    Auth *m_auth = nullptr;
    int m_permissions = 0;
    QTimer *m_checkTimer = nullptr;
    QTimer *m_checkTimeoutTimer = nullptr;
    // Failed attempts since the last session the server accepted.
    int m_failureCount = 0;
    // The channel's session was accepted (its "server" line came).
    bool m_sessionAccepted = false;
    // The wait of the next attempt after a refused login, instead of the back-off's; 0: none.
    int m_reconnectionDelay = 0;
    QNetworkAccessManager *m_manager = nullptr;
    bool m_clockFromChannel = false;
    QPointer<QNetworkReply> m_clockReply;
    bool m_autoReconnect = false;
    QTimer *m_reconnectTimer = nullptr;
    // The last answer was a refused connection (not a proxy's refusal: the server's own).
    bool m_serverRefused = false;
    ConnectAttempt *m_retryAttempt = nullptr;
    QTcpSocket *m_socket = nullptr;
    ServerList::Ports m_ports;
    int m_serverVersion = 0;
};
