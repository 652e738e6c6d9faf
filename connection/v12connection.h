#pragma once

#include "connection/serviceendpoint.h"
#include "connection/v11connection.h"
#include "connection/v12capabilities.h"

#include <QAbstractSocket>
#include <QPointer>
#include <QSslError>

class QWebSocket;
class V12RegExps;
class V12Selections;

// The connection to a server of API v1.2: one login request that gives permissions, service
// endpoints and capabilities, the server clock, a cluster whose nodes report their own
// generation, and the control channel over a WebSocket.
class V12Connection : public V11Connection
{
    Q_OBJECT

public:
    static constexpr int LoginTimeoutMs = 5000;
    static constexpr int NodeProbeTimeoutMs = 5000;
    // A control message is one line: a larger one closes the channel instead of filling memory.
    static constexpr int MaxMessageBytes = 1024 * 1024;
    static constexpr int DefaultServicePort = 8000;
    // A node probe follows at most this many redirects; past them the node counts as v1.1.
    static constexpr int MaxNodeRedirects = 5;

    V12Connection(const OmServer &server, QObject *parent);
    ~V12Connection() override;

    OmConnection *newNodeConnection(const OmServer &server, QObject *parent) override;
    PlayerConnection *newPlayerConnection(QObject *parent = nullptr) override;
    QString userName() const override;
    QString password() const override;
    bool hasMaps() const override;
    void scamdReload() override;
    OmRegExps *regExps() const override;
    bool hasRegExps() const override;
    OmSelections *selections() const override;
    bool hasSelections() const override;
    bool offers(Capability capability) const override;
    bool isChannelOpen() const override;

    void fetchServers() override;
    void doScamdConnect() override;
    void doScamdDisconnect() override;
    void doScamdCleanup() override;

    ServiceEndpoint controlService() const { return m_controlService; }
    ServiceEndpoint liveService() const override { return m_liveService; }
    ServiceEndpoint playerControlService() const { return m_playerControlService; }
    ServiceEndpoint playerVideoService() const { return m_playerVideoService; }
    V12Capabilities capabilities() const { return m_capabilities; }
    int metadataVersion() const { return m_capabilities.metadataVersion; }
    bool mapsStream() const { return m_capabilities.mapsStream; }

    // The address of the control channel: the server URL with the control service's scheme,
    // port and path.
    QUrl controlUrl() const;

public slots:
    QNetworkReply *getServerTime() override;
    void doApiConnect() override;
    void onFetchServersFinished() override;
    void onScamdReady() override;
    void scamdWrite(QString data) override;
    void onScamdConnected() override;
    void onScamdError() override;
    void onTextMessageReceived(QString message);
    void checkRegexpsFeature() override;
    void checkSelectionsFeature() override;
    void checkProtectsFeature() override;

protected:
    void onLoginFinished(QNetworkReply *reply);
    void readLoginAnswer(const QJsonObject &answer, int fallbackPort);
    void onControlSslErrors(const QList<QSslError> &errors);
    void onControlDisconnected();
    void onMapsAnswered();
    // The generation a node reports at "/api/", following redirects by hand; empty without a
    // usable answer. Runs a local event loop: `alive` turns null when this connection is gone.
    QString probeNodeGeneration(OmServer &record, const QPointer<V12Connection> &alive);

    QWebSocket *m_controlSocket = nullptr;
    ServiceEndpoint m_controlService;
    ServiceEndpoint m_liveService;
    ServiceEndpoint m_playerControlService;
    ServiceEndpoint m_playerVideoService;
    V12Capabilities m_capabilities;
    bool m_hasMaps = false;
    V12RegExps *m_regExps = nullptr;
    V12Selections *m_selections = nullptr;
};
