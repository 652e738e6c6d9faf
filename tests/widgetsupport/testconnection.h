#pragma once

#include "connection/omconnection.h"

#include <QStringList>

#include <functional>

// A connection of no generation for widget tests: every answer the cells read is settable,
// requests are recorded and answered with 404 (or forwarded to a test server), and the login
// signals are emitted on demand.
class TestConnection : public OmConnection
{
    Q_OBJECT
    Q_PROPERTY(bool channelOpen READ isChannelOpen)

public:
    explicit TestConnection(const OmServer &server, int nodeId = 0, QObject *parent = nullptr);

    // Sends requests to that server (scheme, host and port replaced, path and query kept).
    void forwardTo(const QUrl &server) { m_forward = server; }

    void emitConnected() { emit connected(); }
    void setZone(const QTimeZone &zone) { m_timeZone = zone; }
    void emitDisconnected() { emit disconnected(); }
    // The session lost and tried again (true), or back (false).
    void setRetrying(bool retrying) { setReconnecting(retrying); }

    OmConnection *newNodeConnection(const OmServer &server, QObject *parent) override;
    int serverVersion() const override { return version; }
    int livePort() const override { return 8001; }
    int controlPort() const override { return 8003; }
    int recordsPort() const override { return recordsPortNumber; }
    int permissions() const override { return permissionBits; }
    QNetworkReply *request(const QUrl &url, const QString &method, const QByteArray &body,
                           const QString &contentType, QObject *receiver, const char *member) override;
    IndexConnection *newIndexConnection(QObject *parent) override { return indexMaker ? indexMaker(parent) : nullptr; }
    PlayerConnection *newPlayerConnection(QObject *parent) override { return playerMaker ? playerMaker(parent) : nullptr; }
    QString sessionCookie() const override { return cookie; }
    QString userName() const override { return user; }
    QString password() const override { return pass; }
    qint64 serverTimeOffset() const override { return timeOffset; }
    OmSnapshots *snapshots() const override { return snapshotCollection; }
    bool hasMaps() const override { return false; }
    bool isAdministrator() const override { return administrator; }
    QUrl webInterfaceUrl() const override { return {}; }
    void scamdReload() override {}
    // As a connection that bridges a lost channel silently tells it.
    bool isChannelOpen() const { return !channelLost && isConnected(); }

    int version = 10100;
    int recordsPortNumber = 8002;
    int permissionBits = 0;
    bool administrator = false;
    QString cookie = QStringLiteral("PHPSESSID=test");
    QString user;
    QString pass;
    qint64 timeOffset = -1;
    OmSnapshots *snapshotCollection = nullptr;
    // The control channel is being replaced while the state still reads as it was.
    bool channelLost = false;
    QStringList requests;
    // The playback and post-indexing channels the recordings cells open; none unless set.
    std::function<PlayerConnection *(QObject *parent)> playerMaker;
    std::function<IndexConnection *(QObject *parent)> indexMaker;

public slots:
    void connectToServer() override {}
    void disconnectFromServer() override {}

private:
    QUrl m_forward;
};
