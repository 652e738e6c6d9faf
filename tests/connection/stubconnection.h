/*
 * Lets tests drive the connection base class without a real login. Connecting and disconnecting
 * only count the call and set the state, and both screen login callbacks append their session id
 * to one list, so a test can read back what the base class asked for. Requests do reach the
 * network, through one manager that the connection owns.
 */
#pragma once

#include "connection/omconnection.h"

#include <QNetworkAccessManager>

// The smallest connection that can be built: its requests go to the host of its server record
// (as the later generations send them), everything else answers the defaults.
class StubConnection : public OmConnection
{
    Q_OBJECT

public:
    explicit StubConnection(const OmServer &server, QObject *parent = nullptr)
        : OmConnection(server, parent)
        , m_manager(new QNetworkAccessManager(this))
    {
    }

    OmConnection *newNodeConnection(const OmServer &server, QObject *parent) override
    {
        return new StubConnection(server, parent);
    }
    int serverVersion() const override { return 0; }
    int livePort() const override { return 8000; }
    int controlPort() const override { return 8001; }
    int recordsPort() const override { return 8002; }
    int permissions() const override { return 0; }
    QNetworkReply *request(const QUrl &url, const QString &method, const QByteArray &,
                           const QString &, QObject *receiver, const char *member) override
    {
        // Any other method gets no reply object, so callers must be ready for null.
        if (method.compare(QLatin1String("GET"), Qt::CaseInsensitive) != 0)
            return nullptr;
        // Path and query stay the caller's; the record's user name and password are not copied.
        QUrl target = url;
        target.setScheme(server().url().scheme());
        target.setHost(server().url().host());
        target.setPort(server().url().port());
        QNetworkReply *reply = m_manager->get(QNetworkRequest(target));
        // The string-based connect is needed because the slot arrives as text; without a receiver
        // the caller has to watch the reply itself.
        if (receiver && member)
            connect(reply, SIGNAL(finished()), receiver, member);
        return reply;
    }
    IndexConnection *newIndexConnection(QObject *) override { return nullptr; }
    PlayerConnection *newPlayerConnection(QObject *) override { return nullptr; }
    QString sessionCookie() const override { return QString(); }
    bool hasMaps() const override { return false; }
    bool isAdministrator() const override { return true; }
    QUrl webInterfaceUrl() const override { return QUrl(); }
    void scamdReload() override {}

    using OmConnection::onReplySslErrors;
    void setOffset(qint64 offset) { m_serverTimeOffset = offset; }
    // Writes the field directly, so no stateChanged is emitted, unlike setState() in the slots
    // below.
    void setStateField(State s) { m_state = s; }

    int connectCalls = 0;
    int disconnectCalls = 0;
    QStringList startSessions;

public slots:
    void connectToServer() override
    {
        ++connectCalls;
        setState(Connecting);
    }
    void disconnectFromServer() override
    {
        ++disconnectCalls;
        setState(Unconnected);
    }
    void onStartScreenAuthDone(QString sessionId) override { startSessions.append(sessionId); }
    void onStartScreenClusterAuthDone(QString sessionId) override
    {
        startSessions.append(sessionId);
    }

private:
    QNetworkAccessManager *m_manager;
};
