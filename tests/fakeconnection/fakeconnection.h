#pragma once

#include "cannedreply.h"

#include "connection/omconnection.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringList>
#include <QTimeZone>

#include <functional>

class FakeCameras;
class OmCamera;

// A connection of no generation: answers requests from a table of canned replies, or sends them
// to a real HTTP server (every method, with its body), records every request path and control
// line, and joins a cluster through the master's node list. A test sets what the later
// generations learn from their servers: the time zone, the user's rights, the cameras, the
// exports and protected-recordings collections and the authentication query.
class FakeConnection : public OmConnection
{
    Q_OBJECT

public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
    };

    explicit FakeConnection(const OmServer &server, int nodeId = 0, QObject *parent = nullptr);
    ~FakeConnection() override;

    void answer(const QString &pathAndQuery, const Answer &answer) { answers.insert(pathAndQuery, answer); }
    // Sends the requests to a real HTTP server instead, keeping only their path and query.
    void forwardTo(const QUrl &server) { m_forward = server; }

    void setTimeZone(const QTimeZone &zone) { m_timeZone = zone; }
    using OmConnection::setServerTimeOffset;
    void setPermissions(int bits) { m_permissions = bits; }
    void setExports(OmExports *exports);
    void setProtects(OmProtects *protects);
    void setSnapshots(OmSnapshots *snapshots);
    void setAuthQuery(const QUrlQuery &query) { m_authQuery = query; }
    // A camera collection of this connection holding the camera, made on first use.
    FakeCameras *addCamera(int id, const QString &name, bool exportAllowed = true,
                           bool protectAllowed = true);
    // This connection as the master of a cluster with one node of that id; the node is owned
    // by this connection.
    // by this connection. prepare runs on the node before the cluster announces it.
    FakeConnection *addNode(const QString &name, int nodeId,
                            const std::function<void(FakeConnection *)> &prepare = {});

    QStringList requests;
    QStringList lines;
    QHash<QString, Answer> answers;
    int live = 8001;
    int version = 10000;
    bool administrator = false;
    // Writes (every method but GET) are refused as a generation without them refuses them.
    bool refuseWrites = false;

    OmConnection *newNodeConnection(const OmServer &server, QObject *parent) override;
    int serverVersion() const override { return version; }
    int livePort() const override { return live; }
    int controlPort() const override { return 8003; }
    int recordsPort() const override { return 8002; }
    int permissions() const override { return m_permissions; }
    QNetworkReply *request(const QUrl &url, const QString &method, const QByteArray &body,
                           const QString &contentType, QObject *receiver,
                           const char *member) override;
    QUrlQuery authQuery(QUrlQuery *into = nullptr) const override;
    OmExports *exports() const override;
    OmProtects *protects() const override;
    OmSnapshots *snapshots() const override;
    bool hasExports(bool inCluster = false) const override;
    bool hasProtects(bool inCluster = false) const override;
    bool hasSnapshots(bool inCluster = false) const override;
    IndexConnection *newIndexConnection(QObject *) override { return nullptr; }
    PlayerConnection *newPlayerConnection(QObject *) override { return nullptr; }
    QString sessionCookie() const override { return {}; }
    bool hasMaps() const override { return false; }
    bool isAdministrator() const override { return administrator; }
    QUrl webInterfaceUrl() const override { return {}; }
    void scamdReload() override {}

public slots:
    void connectToServer() override {}
    void disconnectFromServer() override {}
    void scamdWrite(QString data) override { lines << data; }

private:
    QUrl m_forward;
    QNetworkAccessManager m_network;
    int m_permissions = 0;
    QPointer<OmExports> m_exports;
    QPointer<OmProtects> m_protects;
    QPointer<OmSnapshots> m_snapshots;
    QUrlQuery m_authQuery;
};
