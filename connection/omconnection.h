#pragma once

#include "connection/serverclock.h"
#include "connection/serviceendpoint.h"
#include "core/backoff.h"
#include "profiles/servers/omserver.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <QVariant>

#include <typeinfo>

class QNetworkReply;
class QTimer;
class QNetworkRequest;
class OmConnection;
class OmCamera;
class OmCameras;
class OmCommands;
class OmDevices;
class OmGroups;
class OmScreens;
class OmMaps;
class OmWebsites;
class OmImages;
class OmDateTimes;
class OmExports;
class OmSnapshots;
class OmProtects;
class OmRegExps;
class OmRegExp;
class OmSelections;
class IndexConnection;
class PlayerConnection;


// The master first, then its node connections.
using OmConnectionList = QList<OmConnection *>;
Q_DECLARE_METATYPE(OmConnectionList)

int indexOfNode(const OmConnectionList &list, int nodeId);
bool containsNode(const OmConnectionList &list, int nodeId);
OmConnection *findNode(const OmConnectionList &list, int nodeId);

// An encoded version (major * 10000 + minor * 100 + patch) against the text "major.minor.patch":
// -1 when the encoded one is older, 0 when equal, 1 when newer.
int compareVersion(int version, const QString &text);

// Appends key=value to the URL's query with every byte of the value other than A-Z a-z 0-9
// "-" "." "_" "~" percent-encoded, so that "&", "#", "+" or "%" in a user name or a password
// cannot change the request.
void appendQueryItem(QUrl &url, const QString &key, const QString &value);
bool versionAtLeast(int version, const QString &text);
bool versionBelow(int version, const QString &text);

// The connection to one recording server (the master) or to one further server of its cluster
// (a node). Each API generation derives its own class; the rest of the program only sees this one.
class OmConnection : public QObject
{
    Q_OBJECT

public:
    enum State { Unconnected = 0, Connecting = 1, Connected = 2, Disconnected = 3 };
    Q_ENUM(State)

    enum Error {
        NoError = 0,
        HostNotFoundError = 1,
        HttpServerError = 2,
        VideoServerError = 3,
        AuthenticationError = 4,
        VersionError = 5
    };
    Q_ENUM(Error)

    // What a server offers beyond what every generation speaks. The rest of the program asks
    // for these rather than looking at the connection's generation; the older generations
    // offer none of them.
    enum Capability {
        // Streams and event feeds come from the live service announced at login and carry the
        // credentials in each request (liveService, applyAuth).
        LiveService,
        // The server keeps the maps and mosaics the client creates, edits and deletes.
        ObjectsEditing,
        // The login announced: alarms filtered by date; exports in several files; mosaics
        // managed by the client; the maps stream of camera objects; device and camera
        // metadata of the second interface (metadata version above 1).
        AlarmsFiltering,
        ExportsMultifiles,
        GroupsManagement,
        MapsStream,
        SecondMetadata,
    };
    Q_ENUM(Capability)

    OmConnection(const OmServer &server, QObject *parent);
    ~OmConnection() override;

    static QString stateText(int state);
    static QString errorText(int error);

    virtual Error error() const;
    virtual QString errorString() const;
    virtual bool hasError() const { return error() != NoError; }
    virtual int screenId() const;
    virtual void setScreenId(int id);
    virtual State state() const;
    virtual QString stateString() const;
    virtual bool isConnected() const;
    virtual bool isConnecting() const { return m_state == Connecting; }
    // A lost session, or a server that could not be reached, is being tried again on its own:
    // a retry is armed or under way. A refusal that stops the connection ends it. While it
    // lasts, what is made on the connection (streams, playback channels) makes no attempt of its
    // own: it waits for connected() and starts again then.
    bool isReconnecting() const { return m_reconnecting; }
    // The waits of the session's login attempts, started again once a session has lasted.
    const Backoff &loginBackoff() const { return m_loginBackoff; }
    virtual OmConnection *newNodeConnection(const OmServer &server, QObject *parent) = 0;
    virtual void setError(Error e);
    virtual void setState(State s, bool notify = true);
    virtual int serverVersion() const = 0;
    virtual int livePort() const = 0;
    virtual int controlPort() const = 0;
    virtual int recordsPort() const = 0;
    virtual int permissions() const = 0;
    virtual QNetworkReply *get(const char *path, QObject *receiver = nullptr,
                               const char *member = nullptr);
    virtual QNetworkReply *get(const QUrl &url, QObject *receiver = nullptr,
                               const char *member = nullptr);
    virtual QNetworkReply *request(const QUrl &url, const QString &method, const QByteArray &body,
                                   const QString &contentType, QObject *receiver,
                                   const char *member) = 0;
    virtual IndexConnection *newIndexConnection(QObject *parent = nullptr) = 0;
    virtual PlayerConnection *newPlayerConnection(QObject *parent = nullptr) = 0;
    virtual QString sessionCookie() const = 0;
    virtual QString userName() const;
    virtual QString password() const;
    virtual QUrlQuery authQuery(QUrlQuery *into = nullptr) const;
    virtual OmExports *exports() const;
    virtual OmSnapshots *snapshots() const;
    virtual OmProtects *protects() const;
    virtual bool hasExports(bool inCluster = false) const;
    virtual bool hasSnapshots(bool inCluster = false) const;
    virtual bool hasProtects(bool inCluster = false) const;
    virtual OmRegExps *regExps() const;
    virtual bool hasRegExps() const;
    virtual OmSelections *selections() const;
    virtual bool hasSelections() const;
    virtual bool hasMaps() const = 0;
    virtual bool isAdministrator() const = 0;
    virtual QUrl webInterfaceUrl() const = 0;
    virtual qint64 serverTimeOffset() const;
    virtual bool offers(Capability capability) const;
    // The live service of a server that offers LiveService; empty otherwise.
    virtual ServiceEndpoint liveService() const;
    // Adds the connection's credentials to a request made outside it (an event feed).
    virtual void applyAuth(QNetworkRequest &request);
    virtual void scamdReload() = 0;

    const OmServer &server() const { return m_server; }
    void setServer(const OmServer &server);
    QTimeZone timeZone() const { return m_timeZone; }
    // The name the server announced on its control channel; empty until then.
    QString serverName() const { return m_serverName; }
    // The documents of this server that were refused (past a bound of their size or of what
    // they hold, or whose body stopped coming) and not read since, one line each ("Camera list:
    // <why>"), for the operator: the server's row in the tree and the status line show them.
    // Empty when none.
    QString refusedDocuments() const;
    // Notes that the document what was refused for why, or with an empty why that it has been
    // read since; refusedDocumentsChanged tells a change.
    void setDocumentRefused(const QString &what, const QString &why);
    qint64 firstServerTimeOffset() const { return m_firstServerTimeOffset; }
    int mode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    OmConnection *master() const { return m_master; }
    void setMaster(OmConnection *master) { m_master = master; }
    int nodeId() const { return m_nodeId; }
    void setNodeId(int id) { m_nodeId = id; }
    bool isMaster() const { return m_master == this; }
    QUuid rootId() const;
    OmConnection *nodeConnection(int nodeId) const;
    OmServer nodeServer(int nodeId) const;
    OmConnectionList connections() const;
    OmConnectionList nodes() const { return m_nodes; }
    void mergeNodes(const OmConnectionList &candidates);
    // The record of a further server of this cluster, reached with this connection's credentials.
    OmServer nodeRecord(const QString &name, const QString &scheme, const QString &host,
                        int port) const;
    // Makes a new node connection part of this cluster: its master, node id, relayed signals
    // and the chain trusted for it.
    void adoptNode(OmConnection *candidate, int nodeId, const QString &name);
    QList<QSslCertificate> trustedCertificates() const { return m_trustedCertificates; }
    // The chain a peer presented is the one the operator accepted for this server: the same
    // certificates in the same order. An empty accepted chain trusts nothing.
    bool isTrustedChain(const QList<QSslCertificate> &presented) const;
    void setTrustedCertificates(const QList<QSslCertificate> &chain, const QString &serverName);

    // The registry of the server's collections, keyed by the type name of the collection's
    // pointer type ("P9OmCameras", "P8OmGroups", ...). Registering under a key that is already
    // taken deletes the collection it held.
    template<class T> static QString collectionKey()
    {
        return QString::fromLatin1(typeid(T *).name());
    }
    template<class T> void setCollection(T *collection)
    {
        setCollectionObject(collectionKey<T>(), collection);
    }
    template<class T> T *collection() const
    {
        return dynamic_cast<T *>(collectionObject(collectionKey<T>()));
    }
    void setCollectionObject(const QString &key, QObject *collection);
    QObject *collectionObject(const QString &key) const;

    // Each collection is registered under its base class, and found as that class: what a
    // collection of one generation can do beyond its base, it says itself (OmGroups::isEditable).
    // The setters resolve where they are called, so that this header needs none of the
    // collection headers.
    template<class T = OmCameras> void setCameras(T *cameras) { setCollection<OmCameras>(cameras); }
    template<class T = OmGroups> void setGroups(T *groups) { setCollection<OmGroups>(groups); }
    template<class T = OmScreens> void setScreens(T *screens) { setCollection<OmScreens>(screens); }
    OmCameras *cameras() const;
    OmCommands *commands() const;
    OmDevices *devices() const;
    OmGroups *groups() const;
    OmScreens *screens() const;
    OmMaps *maps() const;
    OmWebsites *websites() const;
    OmImages *images() const;
    OmDateTimes *dateTimes() const;

public slots:
    virtual void connectToServer() = 0;
    virtual void disconnectFromServer() = 0;
    virtual void reconnectToServer();
    virtual void scamdWrite(QString data);
    virtual void startScreenAuth();
    virtual void onStartScreenAuthDone(QString sessionId);
    virtual void continueScreenAuth();
    virtual void onContinueScreenAuthDone(QString user, QString pass);
    virtual void startScreenClusterAuth();
    virtual void onStartScreenClusterAuthDone(QString sessionId);
    // Ask the server again for its display-code rules and its folders, for a server that has
    // them; the others have nothing to ask.
    virtual void checkRegexpsFeature();
    virtual void checkSelectionsFeature();

signals:
    void connected();
    void disconnected();
    void error(OmConnection::Error error);
    void stateChanged(OmConnection::State state);
    void reconnectingChanged(bool reconnecting);
    void sslErrors(QNetworkReply *reply, QList<QSslError> sslErrors, QString i_serverName);
    void v1eventReceived(OmConnection *conn, QString eventString);
    void nodesAdded(OmConnectionList nodes);
    void nodesRemoved(OmConnectionList nodes);
    void nodesUpdated(OmConnectionList nodes);
    void showPopup(const OmCamera &camera);
    void showCamera(int serverId, int cameraId);
    void showGroup(int groupId);
    void showNone();
    void regexpChanged(const OmRegExp &regexp);
    void showMessage(QString from, QString message);
    void selectionsCreated();
    void refusedDocumentsChanged();

protected:
    // TLS errors of a reply are ignored only for the accepted chain; otherwise they are passed on,
    // and the operator is asked whether to trust the chain. While that question is open, the
    // reply's time-out (abortAfter) waits.
    void onReplySslErrors(QNetworkReply *reply, const QList<QSslError> &errors);
    // Aborts the reply once it has waited timeoutMs for its answer. The time spent on a
    // certificate question about it does not count: the network layer holds the reply until the
    // question ends, and an operator's "Yes" must find it there.
    static void abortAfter(QNetworkReply *reply, int timeoutMs);
    // A single-shot timer of the reply, started, whose time stops during a certificate question
    // about the reply as abortAfter's does; the caller connects its timeout.
    static QTimer *startReplyTimeout(QNetworkReply *reply, int timeoutMs);
    // The reply ended while the operator was asked about its certificate chain: the chain was
    // refused (or the question's server went away). That is no server to try again.
    bool isRefusedTrust(QNetworkReply *reply) const;
    // The reply's answer passed its bound, or its body stopped coming (ServerReply::bound): a
    // warning names what was asked, and the caller, which judges a reply by its status, takes it
    // as no answer.
    bool refusesCutAnswer(const QNetworkReply *reply, const char *what) const;
    // The text of the first "Set-Cookie" of a reply, else of the cookie the request carried.
    static QString replySessionCookie(QNetworkReply *reply);
    // Word 9 of the control channel's "server" line carries the server's name after one lead
    // character; the first such word longer than that character is kept.
    void noteAnnouncedName(const QByteArray &word);
    // Stores a measured clock offset; the first one ever measured is kept apart.
    void setServerTimeOffset(qint64 offset);
    // A reading of the server's whole-second clock (serverMs) between sentMs and receivedMs of
    // the local clock, stored as the offset the readings so far tell (ServerClock).
    void readServerClock(qint64 sentMs, qint64 receivedMs, qint64 serverMs);
    // The local time a request was sent at, kept on its reply for readServerClock.
    static void noteSentAt(QNetworkReply *reply);
    static qint64 sentAt(const QNetworkReply *reply, qint64 otherwise);
    // The start (true) and end (false) of the retries of a lost session, announced.
    void setReconnecting(bool reconnecting);
    // The wait before the next attempt of a session that failed or was lost: a refused login's
    // delay (*refusedDelay when set, then cleared) or else the back-off's next wait.
    int nextRetryDelay(int *refusedDelay = nullptr);
    // A session accepted again after retries: the log tells how long it was away, how many
    // attempts it took and how many of its retry lines were held back; the retries end.
    void noteSessionBack(const QString &logName);

    QString m_salt;
    OmServer m_server;
    qint64 m_serverTimeOffset = -1;
    qint64 m_firstServerTimeOffset = -1;
    ServerClock m_serverClock;
    QMap<QString, OmConnection *> m_nodesByName;
    QList<QSslCertificate> m_trustedCertificates;
    // The replies whose certificate question is open.
    QList<QNetworkReply *> m_questionedReplies;
    QTimeZone m_timeZone;
    QString m_serverName;
    QMap<QString, QString> m_refusedDocuments;
    OmConnection *m_master = nullptr;
    int m_nodeId = 0;
    Error m_error = NoError;
    int m_screenId = -1;
    State m_state = Unconnected;
    bool m_reconnecting = false;
    // The session's login attempts: doubled waits, reset once a session has lasted.
    Backoff m_loginBackoff{Backoff::Session};
    // Since the retries began, and the attempts armed since.
    QElapsedTimer m_outage;
    int m_outageAttempts = 0;
    int m_mode = 0;
    OmConnectionList m_nodes;
    QMap<QString, QVariant> m_registry;
    QRegularExpression m_userPattern;
    QRegularExpression m_passPattern;
};

Q_DECLARE_METATYPE(OmConnection *)
