/*
 * Keeps a session with a v1 server: HTTP requests for the login and the lists, and a TCP control
 * channel of text lines for live events. A start runs from connectToServer() through the choice of
 * an authentication scheme and the server list to doScamdConnect(), and the session counts as
 * accepted once a "server" line arrives. onScamdReady() then has the collections fetched, and
 * later lines change single cameras and screens in them. A lost channel passes through
 * onScamdDisconnected(), which arms the retry while m_autoReconnect is set. m_failureCount decides
 * whether a loss is shown, so it has to be updated before setState() is called.
 */
#include "connection/v1connection.h"

#include "connection/basicauth.h"
#include "connection/connectattempt.h"
#include "connection/legacyplayerconnection.h"
#include "connection/scamdline.h"
#include "connection/serverreply.h"
#include "connection/v1indexconnection.h"
#include "connection/wsseauth.h"
#include "core/appstate.h"
#include "core/logmessagehandler.h"
#include "model/omcamera.h"
#include "model/omcameras.h"
#include "model/omgroupref.h"
#include "model/omscreens.h"
#include "model/v1cameras.h"
#include "model/v1commands.h"
#include "model/v1groups.h"
#include "model/v1screens.h"
#include "profiles/profilesettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

V1Connection::V1Connection(const OmServer &server, QObject *parent)
    : OmConnection(server, parent)
{
    // Both check timers are single-shot and hand over to each other: onScamdCheck() starts the
    // timeout, and the answer stops it and starts the next interval. So two checks do not overlap.
    m_checkTimer = new QTimer(this);
    m_checkTimer->setInterval(CheckIntervalMs);
    m_checkTimer->setSingleShot(true);
    connect(m_checkTimer, &QTimer::timeout, this, &V1Connection::onScamdCheck);

    m_checkTimeoutTimer = new QTimer(this);
    m_checkTimeoutTimer->setInterval(CheckTimeoutMs);
    m_checkTimeoutTimer->setSingleShot(true);
    connect(m_checkTimeoutTimer, &QTimer::timeout, this, &V1Connection::onScamdCheckTimeout);

    m_manager = new QNetworkAccessManager(this);

    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &QTimer::timeout, this, &V1Connection::onRetryDue);
    m_retryAttempt = new ConnectAttempt(this);
    connect(m_retryAttempt, &ConnectAttempt::finished, this, &V1Connection::onRetryAttemptFinished);

    setCameras(new V1Cameras(this, this));
    setGroups(new V1Groups(this, this));
    setScreens(new V1Screens(this, this));
    setCollection<OmCommands>(new V1Commands(this, this));
}

// The channel goes down while m_auth still exists. Virtual calls made from a destructor reach the
// versions of this class, so a derived class has to release a channel of its own in its own
// destructor.
V1Connection::~V1Connection()
{
    disconnectFromServer();
    delete m_auth;
    m_auth = nullptr;
}

OmConnection *V1Connection::newNodeConnection(const OmServer &server, QObject *parent)
{
    return new V1Connection(server, parent);
}

void V1Connection::setState(State s, bool notify)
{
    // The first failure since the last accepted session is bridged silently: the state stays as
    // it was while the reconnection runs. Every later failure is announced.
    if (m_failureCount == 1)
        return;
    OmConnection::setState(s, notify);
}

// A connected socket is not enough: between the TCP connection and the "server" line the login is
// still unanswered and this stays false.
bool V1Connection::isChannelOpen() const
{
    return m_sessionAccepted && m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

int V1Connection::serverVersion() const { return m_serverVersion; }
int V1Connection::livePort() const { return m_ports.live; }
int V1Connection::controlPort() const { return m_ports.control; }
int V1Connection::recordsPort() const { return m_ports.records; }
int V1Connection::permissions() const { return m_permissions; }
bool V1Connection::hasMaps() const { return false; }
// Tests the lowest bit: permissions of 5 (binary 101) give true, 4 (binary 100) gives false.
bool V1Connection::isAdministrator() const { return m_permissions & 1; }

QString V1Connection::logName() const
{
    return m_server.name();
}

// Takes the path and query from the given URL and the scheme, host and port from the server's
// address, so callers pass addresses such as "/api/v1/servers". A method other than GET, DELETE,
// POST, PUT or PATCH gives nullptr, which callers have to expect. The reply is handed back to the
// caller, whose handler releases it.
QNetworkReply *V1Connection::request(const QUrl &url, const QString &method,
                                     const QByteArray &body, const QString &contentType,
                                     QObject *receiver, const char *member)
{
    const QUrl serverUrl = m_server.url();
    QUrl target = url;
    target.setUserInfo(QString());
    target.setScheme(serverUrl.scheme());
    target.setHost(serverUrl.host(QUrl::FullyDecoded), QUrl::DecodedMode);
    // A port in the server's address wins; without one, http gets 80 and any other scheme 443.
    target.setPort(serverUrl.port(serverUrl.scheme() == QLatin1String("http") ? 80 : 443));

    QNetworkRequest request(target);
    applyAuth(request);
    request.setRawHeader("Accept-Language", AppState::language().toLatin1());

    QNetworkReply *reply = nullptr;
    if (method.compare(QLatin1String("GET"), Qt::CaseInsensitive) == 0) {
        reply = m_manager->get(request);
    } else if (method.compare(QLatin1String("DELETE"), Qt::CaseInsensitive) == 0) {
        reply = m_manager->deleteResource(request);
    } else {
        const bool post = method.compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0;
        const bool put = method.compare(QLatin1String("PUT"), Qt::CaseInsensitive) == 0;
        const bool patch = method.compare(QLatin1String("PATCH"), Qt::CaseInsensitive) == 0;
        if (!post && !put && !patch)
            return nullptr;
        request.setRawHeader("Content-Type",
                             contentType.isEmpty() ? QByteArray("application/x-www-form-urlencoded")
                                                   : contentType.toLatin1());
        if (post)
            reply = m_manager->post(request, body);
        else if (put)
            reply = m_manager->put(request, body);
        else
            reply = m_manager->sendCustomRequest(request, "PATCH", body);
    }
    ServerReply::bound(reply);
    // The time of sending is noted here and read back in onReplyFinished(), where the server's
    // clock is measured against it.
    noteSentAt(reply);

    connect(reply, &QNetworkReply::sslErrors, this,
            [this, reply](const QList<QSslError> &errors) { onReplySslErrors(reply, errors); });
    // The path without its query is what the log gets, so query items such as a password stay out
    // of it.
    const QString path = target.path();
    // Connected before the receiver and run directly, so m_serverRefused and the clock offset are
    // up to date when the receiver's slot handles the same signal.
    connect(
        reply, &QNetworkReply::finished, reply,
        [this, reply, method, path] { onReplyFinished(reply, method, path); },
        Qt::DirectConnection);
    if (receiver && member)
        connect(reply, SIGNAL(finished()), receiver, member);
    return reply;
}

void V1Connection::onReplyFinished(QNetworkReply *reply, const QString &method,
                                   const QString &path)
{
    // Overwritten by each finished reply: one that ends in anything but a refused connection
    // clears the flag again. onRetryDue() reads it to choose between a login and a bare connection
    // attempt.
    m_serverRefused = reply->error() == QNetworkReply::ConnectionRefusedError;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The header is a fallback for the clock: it counts while the channel has given no time. It is
    // read for the first measurement, and again on a 401, because a token stamped with a wrong
    // time can be the reason for the refusal.
    if (reply->hasRawHeader("Date") && !m_clockFromChannel
        && (status == 401 || m_firstServerTimeOffset == -1)) {
        // The C locale is needed for the English day and month names, and the M of GMT is quoted
        // because it would otherwise be read as a month.
        QDateTime date = QLocale::c().toDateTime(QString::fromUtf8(reply->rawHeader("Date")),
                                                 QStringLiteral("ddd, dd MMM yyyy hh:mm:ss G'M'T"));
        // An unreadable date measures nothing.
        if (date.isValid()) {
            // The text was parsed as local time; this relabels it without shifting the digits. On
            // a client two hours ahead of UTC, "10:00:00 GMT" would otherwise count as 08:00 UTC.
            date.setTimeSpec(Qt::UTC);
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            readServerClock(sentAt(reply, now), now, date.toMSecsSinceEpoch());
        }
    }
    qDebug("[%s] %s %s => %d %s", logName().toLocal8Bit().constData(),
           method.toLocal8Bit().constData(), path.toLocal8Bit().constData(), status,
           reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute)
               .toString()
               .toLocal8Bit()
               .constData());
}

// Before a scheme is chosen the request goes out without credentials, as the probe of
// findBestAuth() does on a fresh connection.
void V1Connection::applyAuth(QNetworkRequest &request)
{
    if (m_auth)
        m_auth->addToRequest(request);
}

// True means the answer can be used. On false the error is already set and the retry or the stop
// is already under way, so callers just return.
bool V1Connection::checkReply(QNetworkReply *reply)
{
    if (reply->error() == QNetworkReply::NoError)
        return true;
    qDebug() << "Request error:" << ServerReply::networkErrorText(reply);
    // A refused certificate chain stops the connection: retried, it would be asked again.
    if (isRefusedTrust(reply)) {
        disconnectFromServer();
        return false;
    }
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 401) {
        const ProfileSettings *settings = ProfileSettings::current();
        // Set before doScamdDisconnect() below, because the retry armed there takes its wait from
        // this value. Without a loaded profile the default applies.
        m_reconnectionDelay =
            settings ? settings->value(ReconnectionDelayKey, DefaultReconnectionDelayMs).toInt()
                     : DefaultReconnectionDelayMs;
        setError(AuthenticationError);
    } else {
        setError(HttpServerError);
    }
    // After a lost session a failed step before the channel is a failed attempt too: a server
    // that answers no request is not left shown as connected.
    if (m_failureCount > 0 && !m_socket) {
        // Without a socket doScamdCleanup() returns before it counts, so the failure is counted
        // here. A lost session leaves the count at 1 and the state untouched; a login request that
        // then fails makes it 2, and setState() lets Disconnected through.
        ++m_failureCount;
        setState(Disconnected);
    }
    doScamdDisconnect();
    return false;
}

QString V1Connection::sessionCookie() const
{
    return QStringLiteral("PHPSESSID=") + (m_auth ? m_auth->sessionId() : QString());
}

// Collects the scheme's items in a scratch URL. Without `into` they are returned alone; with it
// they are appended to it and a copy of the whole comes back. When there is no scheme, or it adds
// nothing to a URL, the result is empty and `into` stays as it was.
QUrlQuery V1Connection::authQuery(QUrlQuery *into) const
{
    QUrl url;
    if (!m_auth || !m_auth->addToUrl(url))
        return QUrlQuery();
    const QUrlQuery items(url);
    if (!into)
        return items;
    // The items are copied in their encoded form, so an encoded "&" or "=" inside a value is not
    // taken for a separator.
    for (const auto &item : items.queryItems(QUrl::FullyEncoded))
        into->addQueryItem(item.first, item.second);
    return *into;
}

// Without a parent the new object belongs to this connection and is destroyed with it.
IndexConnection *V1Connection::newIndexConnection(QObject *parent)
{
    return new V1IndexConnection(this, parent ? parent : this);
}

PlayerConnection *V1Connection::newPlayerConnection(QObject *parent)
{
    return new LegacyPlayerConnection(this, parent ? parent : this);
}

// Gives the plain server address without credentials, unless the scheme can express itself in a
// URL; then its items become the query. That query is already encoded, and StrictMode keeps it
// from being corrected a second time.
QUrl V1Connection::webInterfaceUrl() const
{
    QUrl url = m_server.url();
    url.setUserInfo(QString());
    if (m_auth) {
        QUrl withAuth;
        if (m_auth->addToUrl(withAuth)) {
            url.setQuery(withAuth.query(QUrl::FullyEncoded), QUrl::StrictMode);
            url.setPath(QStringLiteral("/api/v1/openheadband"));
        }
    }
    return url;
}

void V1Connection::scamdReload()
{
    scamdWrite(QStringLiteral("reload\n"));
}

// Takes ownership of the scheme and deletes the previous one. The comparison keeps a scheme that
// is set again from being deleted while it stays in use.
void V1Connection::setAuth(Auth *auth)
{
    if (m_auth == auth)
        return;
    delete m_auth;
    m_auth = auth;
}

// Starts from Unconnected alone: a connection that is waiting for a retry is in another state, and
// a second start would run beside the first.
void V1Connection::connectToServer()
{
    if (m_state != Unconnected)
        return;
    // Set before the first request goes out, because the handlers of the answers drop what arrives
    // while it is false.
    m_autoReconnect = true;
    m_reconnectionDelay = 0;
    m_loginBackoff.reset();
    m_reconnectTimer->stop();
    m_retryAttempt->abort();
    setReconnecting(false);
    setState(Connecting);
    setError(NoError);
    QNetworkReply *clock = getServerTime();
    if (clock)
        findBestAuthAfterClock(clock);
    else
        findBestAuth();
    if (isMaster()) {
        // A copy of the list is walked, so a change to the cluster during the calls does not
        // disturb the loop. The nodes are not masters, so the calls go no deeper.
        const OmConnectionList all = connections();
        for (OmConnection *c : all) {
            if (c != this)
                c->connectToServer();
        }
    }
}

// Stops for good: automatic retries are switched off first, so that answers still on their way
// find the flag cleared and start nothing. Calling it again once Unconnected does nothing.
void V1Connection::disconnectFromServer()
{
    if (m_state == Unconnected)
        return;
    m_autoReconnect = false;
    m_reconnectTimer->stop();
    m_retryAttempt->abort();
    setReconnecting(false);
    doScamdCleanup();
    // The cleanup above may have raised the count to 1, and at 1 setState() would swallow the
    // change to Unconnected.
    m_failureCount = 0;
    setError(NoError);
    setState(Unconnected);
    emit disconnected();
    if (isMaster()) {
        const OmConnectionList all = connections();
        for (OmConnection *c : all) {
            if (c != this)
                c->disconnectFromServer();
        }
    }
}

void V1Connection::findBestAuthAfterClock(QNetworkReply *clock)
{
    // The probe and the login it leads to go out once the server's clock is known: sent beside
    // the clock request they carry no clock offset, and a WSSE token is stamped with the
    // server's time. A clock request left unanswered holds the login back ClockWaitMs at most.
    m_clockReply = clock;
    const auto proceed = [this, clock] {
        // Once per start: the answer or the wait, whichever comes first; a later start has a
        // clock request of its own.
        if (m_clockReply != clock)
            return;
        m_clockReply = nullptr;
        if (isRefusedTrust(clock)) {
            disconnectFromServer();
            return;
        }
        // Only now is a missing clock a fault: the requests before the answer cannot carry it.
        if (m_serverTimeOffset == -1)
            qWarning("Error server's time offset not defined (%lld)", m_serverTimeOffset);
        // disconnectFromServer() leaves m_clockReply set, so a stop during the wait is noticed
        // here.
        if (m_autoReconnect)
            findBestAuth();
    };
    connect(clock, &QNetworkReply::finished, this, proceed);
    // The wait stops while the operator is asked about the server's certificate chain: the
    // login would otherwise go out beside the question and ask it again.
    connect(startReplyTimeout(clock, ClockWaitMs), &QTimer::timeout, this, proceed);
}

// Asks which schemes the server offers this user. A user named "a/b" gives
// /api/v1.1/users/a%2Fb/auth.
void V1Connection::findBestAuth()
{
    const QString user = m_server.url().userName(QUrl::FullyDecoded);
    // The user name is one path segment: percent-encoded, a "/" or "?" in it stays in it.
    const QUrl url(QStringLiteral("/api/v1.1/users/%1/auth")
                       .arg(QString::fromLatin1(QUrl::toPercentEncoding(user))));
    QNetworkReply *reply = get(url);
    if (!reply)
        return;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onAuthChoiceFinished(reply); });
}

// Picks the scheme for the session and goes on to the login. A 200 brings a list to choose from, a
// 404 selects WSSE without a salt, and any other outcome leaves no scheme and sets
// HostNotFoundError.
void V1Connection::onAuthChoiceFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    // An answer that arrives after the connection was stopped must not start it again.
    if (!m_autoReconnect)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The old scheme goes before the choice is made, so a choice that fails leaves the connection
    // without one instead of with a stale one.
    setAuth(nullptr);
    Auth *chosen = nullptr;
    if (status == 200 && !refusesCutAnswer(reply, "Authentication choice")) {
        // The chain is empty when the answer came over plain http; the stored one is then kept.
        const QList<QSslCertificate> peer = reply->sslConfiguration().peerCertificateChain();
        if (!peer.isEmpty() && peer != m_trustedCertificates)
            m_trustedCertificates = peer;
        const QJsonArray schemes =
            QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("auth")).toArray();
        const QString password = m_server.url().password(QUrl::FullyDecoded);
        // The order of the server's list decides: the first entry that yields a scheme wins. A
        // "wsse" entry with a salt of another form yields none, so a "basic" entry after it is
        // taken.
        for (const QJsonValue &entry : schemes) {
            if (chosen)
                break;
            const QJsonObject object = entry.toObject();
            const QString type = object.value(QStringLiteral("type")).toString();
            if (type == QLatin1String("wsse")) {
                m_salt = object.value(QStringLiteral("salt")).toString();
                if (password.isEmpty())
                    m_salt.clear();
                if (!m_salt.isEmpty()) {
                    // The prefix marks a bcrypt salt, the one form accepted here.
                    if (m_salt.startsWith(QLatin1String("$2y$")))
                        chosen = new WsseAuth(this, m_salt);
                } else {
                    QUrl url(QStringLiteral("/api/v1.1/users"));
                    appendQueryItem(url, QStringLiteral("_username"),
                                    m_server.url().userName(QUrl::FullyDecoded));
                    appendQueryItem(url, QStringLiteral("_password"), password);
                    get(url);
                    chosen = new WsseAuth(this, QString());
                }
            } else if (type == QLatin1String("basic")) {
                chosen = new BasicAuth(this);
            }
        }
    } else if (status == 404) {
        chosen = new WsseAuth(this, QString());
    }
    if (chosen) {
        setAuth(chosen);
        doApiConnect();
    } else {
        setError(HostNotFoundError);
    }
}

// The start of each login, the first one as well as a retry. It is virtual, so a derived class can
// put its own login in front of the server list.
void V1Connection::doApiConnect()
{
    fetchServers();
}

void V1Connection::onRetryDue()
{
    // A request to a server that refuses costs two connection attempts (Qt tries each address
    // twice); while it keeps refusing, each retry makes one of its own, and the login goes only
    // once the server takes it. Through a proxy the request itself is the one attempt.
    if (!m_serverRefused || !reachesServerDirectly()) {
        doApiConnect();
        return;
    }
    const QUrl url = m_server.url();
    m_retryAttempt->start(url.host(QUrl::FullyDecoded),
                          quint16(url.port(url.scheme() == QLatin1String("http") ? 80 : 443)));
}

void V1Connection::onRetryAttemptFinished(bool reached)
{
    if (!m_autoReconnect)
        return;
    if (reached) {
        // The flag is cleared because the server took a connection; the login that follows sets it
        // again if it is refused.
        m_serverRefused = false;
        doApiConnect();
        return;
    }
    // Still refused: a failed attempt like a refused login, retried after the next wait.
    doScamdDisconnect();
}

// The manager's own proxy comes first, then its factory, then the application's setting. The first
// proxy of the list decides, and an empty list counts as not direct, so that onRetryDue() sends
// the request itself.
bool V1Connection::reachesServerDirectly() const
{
    // The proxy the manager would take for the server's requests, as it chooses one.
    const QNetworkProxyQuery query(m_server.url());
    QList<QNetworkProxy> proxies;
    if (m_manager->proxy().type() != QNetworkProxy::DefaultProxy)
        proxies.append(m_manager->proxy());
    else if (QNetworkProxyFactory *factory = m_manager->proxyFactory())
        proxies = factory->queryProxy(query);
    else
        proxies = QNetworkProxyFactory::proxyForQuery(query);
    return !proxies.isEmpty() && proxies.first().type() == QNetworkProxy::NoProxy;
}

void V1Connection::fetchServers()
{
    requestServerList("/api/v1/servers");
}

void V1Connection::requestServerList(const char *path)
{
    QNetworkReply *reply = get(path, this, SLOT(onFetchServersFinished()));
    if (reply)
        abortAfter(reply, ServerListTimeoutMs);
}

// Has to be called from the slot that the reply's signal reached, because it finds the reply
// through sender(). False means the caller has to stop, since the failure is already handled or
// the connection was stopped. True with `readable` false means that an answer came but held no
// list.
bool V1Connection::readServerList(QJsonArray &servers, bool &readable)
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return false;
    reply->deleteLater();
    if (!m_autoReconnect)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    if (!checkReply(reply))
        return false;
    const QJsonValue serversValue = document.object().value(QStringLiteral("servers"));
    // A list that cannot be read says nothing about the cluster: the nodes stay as they are.
    readable = document.isObject() && serversValue.isArray();
    servers = serversValue.toArray();
    return true;
}

void V1Connection::onFetchServersFinished()
{
    QJsonArray servers;
    bool readable = false;
    if (!readServerList(servers, readable))
        return;

    static const ServerList::Keys keys{QLatin1String("livePort"), QLatin1String("controlPort"),
                                      QLatin1String("recordsPort"), QLatin1String("httpPort"),
                                      QLatin1String("id")};
    bool nodesRead = false;
    const OmConnectionList candidates = ServerList::readEntries(
        this, m_server, servers, keys, QStringLiteral("http"), m_ports, nodesRead);
    if (!candidates.isEmpty() && m_server.url().scheme() == QLatin1String("https"))
        qWarning("[%s] The cluster's further servers are reached over plain http.",
                 logName().toLocal8Bit().constData());
    // The candidates are merged when both the document and its entries could be read. Otherwise
    // they are deleted here, as nothing else holds them, and the known nodes stay.
    if (isMaster()) {
        if (readable && nodesRead)
            mergeNodes(candidates);
        else
            qDeleteAll(candidates);
    }

    // In mode 0 the channel opens at once. Other modes need a session id first;
    // onStartScreenAuthDone() or onStartScreenClusterAuthDone() stores it and then opens the
    // channel.
    if (m_mode == 0)
        doScamdConnect();
    else
        startScreenAuth();
}

// Clears away an earlier socket first, so one control socket exists at a time. The signals are
// connected before connectToHost(), so that no early error is missed, and m_ports must already
// have been filled from the server list.
void V1Connection::doScamdConnect()
{
    doScamdCleanup();
    m_sessionAccepted = false;
    m_socket = new QTcpSocket(this);
    // Room for one line of the greatest length and its line feed; the rest waits in the system.
    m_socket->setReadBufferSize(MaxLineLength + 1);
    connect(m_socket, &QTcpSocket::connected, this, &V1Connection::onScamdConnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &V1Connection::onScamdError);
    connect(m_socket, &QTcpSocket::disconnected, this, &V1Connection::onScamdDisconnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &V1Connection::onScamdReadyRead);
    m_socket->connectToHost(m_server.url().host(QUrl::FullyDecoded), quint16(m_ports.control),
                            QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    setState(Connecting);
}

// Both ways lead to onScamdDisconnected(): a connected socket reports its end by signal, while one
// that is missing or still connecting would report none, so the handler is called directly.
void V1Connection::doScamdDisconnect()
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->disconnectFromHost();
    else
        onScamdDisconnected();
}

void V1Connection::doScamdCleanup()
{
    if (!m_socket)
        return;
    // Cut off before abort(), whose disconnected signal would otherwise lead back into this
    // method. The socket is deleted later because the call may come from one of its own signals.
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
    m_checkTimer->stop();
    m_checkTimeoutTimer->stop();
    // Counted for setState(): the first loss makes it 1 and stays silent, and when the retry's
    // socket fails too it becomes 2 and Disconnected is announced. Without a socket this is not
    // reached, so repeated calls do not count twice.
    ++m_failureCount;
    setState(Disconnected);
}

// The first line identifies the client: the login line in mode 0, otherwise the screen with its
// session. Screen 3 with session abc sends "screen 3 abc".
void V1Connection::onScamdConnected()
{
    if (m_mode == 0)
        writeLine((m_auth ? m_auth->loginLine() : QString()) + QLatin1Char('\n'));
    else
        writeLine(QStringLiteral("screen %1 %2\n")
                      .arg(m_screenId)
                      .arg(m_auth ? m_auth->sessionId() : QString()));
    // Started before the login is answered, so a server that accepts the connection and then stays
    // silent is also found out, by the first check it leaves unanswered.
    m_checkTimer->start();
    m_checkTimeoutTimer->stop();
}

void V1Connection::onScamdError()
{
    if (!m_socket)
        return;
    logChannelError(QStringLiteral("Scamd socket error: %1.").arg(m_socket->errorString()));
    // The error is read and set before doScamdDisconnect(), which may release m_socket.
    setError(m_socket->error() == QAbstractSocket::HostNotFoundError ? HostNotFoundError
                                                                     : VideoServerError);
    doScamdDisconnect();
}

// While a reconnection runs, the same failure can recur with each retry; those lines go to the
// retryLog category, where they can be filtered apart.
void V1Connection::logChannelError(const QString &cause) const
{
    const QString line = QStringLiteral("[%1] %2").arg(logName(), cause);
    if (isReconnecting())
        qCWarning(retryLog).noquote() << line;
    else
        qWarning().noquote() << line;
}

void V1Connection::onScamdDisconnected()
{
    // A line written while the channel is down finds the retry armed already: it stays as it is.
    if (m_autoReconnect && !m_reconnectTimer->isActive()) {
        setReconnecting(true);
        m_reconnectTimer->start(nextRetryDelay(&m_reconnectionDelay));
    }
    // The retry armed above survives the cleanup, which stops just the two check timers.
    doScamdCleanup();
}

// m_socket is tested anew in each round, because handling a line can close the channel and set it
// to nullptr.
void V1Connection::onScamdReadyRead()
{
    // Only complete lines are handled; a partial line waits in the socket for its line feed.
    while (m_socket && m_socket->canReadLine()) {
        const QByteArray line = m_socket->readLine().trimmed();
        if (!line.isEmpty())
            parseScamdLine(line);
    }
    // The buffer holds MaxLineLength + 1 bytes, so the longest allowed line still fits with its
    // line feed. A full buffer without a line feed can take no more, and the channel would stand
    // still if it were not closed here.
    if (m_socket && m_socket->bytesAvailable() > MaxLineLength && !m_socket->canReadLine()) {
        qWarning("[%s] Control channel: a line of more than %d bytes, the channel is closed.",
                 logName().toLocal8Bit().constData(), MaxLineLength);
        doScamdDisconnect();
    }
}

// The timeout starts before the write: on a dead channel the write ends in doScamdCleanup(), which
// stops both timers. In the other order the timeout would be left running without a channel.
void V1Connection::onScamdCheck()
{
    m_checkTimeoutTimer->start();
    scamdWrite(QStringLiteral("check\n"));
}

void V1Connection::onScamdCheckTimeout()
{
    doScamdDisconnect();
}

// Sends the text as given, so the caller supplies the line feed; trimming is for the log alone.
// Login and screen lines are not logged because they carry what authenticates the session. Writing
// to a channel that is down counts as its loss and arms the retry.
void V1Connection::writeLine(const QString &data)
{
    const QString trimmed = data.trimmed();
    if (trimmed != QLatin1String("check") && !trimmed.startsWith(QLatin1String("login"))
        && !trimmed.startsWith(QLatin1String("screen")))
        qDebug().nospace() << "[" << logName() << "] output> " << trimmed;
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->write(data.toLatin1());
    else
        onScamdDisconnected();
}

void V1Connection::scamdWrite(QString data)
{
    writeLine(data);
}

// Runs when the server has accepted the session. In mode 0 the collections are fetched now; in
// other modes the screen login goes on first, and onContinueScreenAuthDone() fetches them.
void V1Connection::onScamdReady()
{
    if (m_mode != 0) {
        continueScreenAuth();
        return;
    }
    if (OmCameras *c = cameras())
        c->fetch();
    if (OmCommands *c = commands())
        c->fetch();
    if (OmGroups *c = groups())
        c->fetch();
    if (OmScreens *c = screens())
        c->fetch();
}

// The session id has to be stored before the channel opens, since onScamdConnected() sends it in
// the first line.
void V1Connection::onStartScreenAuthDone(QString sessionId)
{
    if (m_auth)
        m_auth->setSessionId(sessionId);
    doScamdConnect();
}

void V1Connection::onStartScreenClusterAuthDone(QString sessionId)
{
    if (m_auth)
        m_auth->setSessionId(sessionId);
    doScamdConnect();
}

void V1Connection::onContinueScreenAuthDone(QString user, QString pass)
{
    OmConnection::onContinueScreenAuthDone(user, pass);
    if (OmCameras *c = cameras())
        c->fetch();
    if (OmCommands *c = commands())
        c->fetch();
    // Groups and screens are fetched by the master alone; cameras and commands are fetched by each
    // node too.
    if (isMaster()) {
        if (OmGroups *c = groups())
            c->fetch();
        if (OmScreens *c = screens())
            c->fetch();
    }
}

// No clock request in this version: connectToServer() then goes straight to the login, and the
// clock comes from the Date header of a reply or from a "server-time" line.
QNetworkReply *V1Connection::getServerTime()
{
    return nullptr;
}

// Hands each complete line to its handler by its form. A line of an unknown form is logged and
// otherwise ignored.
void V1Connection::parseScamdLine(const QByteArray &bytes)
{
    const ScamdLine line(bytes);
    if (line.text() != "check")
        qDebug("[%s] input> %s", logName().toLocal8Bit().constData(), line.text().constData());
    if (!line.isComplete()) {
        qDebug("[%s] Ignored a short line.", logName().toLocal8Bit().constData());
        return;
    }
    const QByteArray form = line.form();
    if (form == "nologin") {
        // This order matters: disconnectFromServer() resets the error to NoError, so the reason is
        // set after it. It also ends the automatic retries, so a refused login is not repeated.
        disconnectFromServer();
        setError(AuthenticationError);
    } else if (form == "server") {
        handleServerLine(line);
    } else if (form == "event") {
        handleEventLine(line);
    } else if (form == "popup") {
        OmCameras *c = cameras();
        const OmCameraRef ref(rootId(), m_nodeId, line.intToken(1));
        // A popup for a camera that is not in the collection is dropped.
        if (c && c->contains(ref))
            emit showPopup(c->get(ref));
    } else if (form == "screen-updated") {
        handleScreenUpdatedLine(line);
    } else if (form == "show") {
        handleShowLine(line);
    } else if (form == "check") {
        // Only the answer to a keep-alive the client sent shows that the session has lasted
        // (its loss is then retried after the back-off's first wait): a "check" that the server
        // sends unasked, with its "server" line before closing the channel, earns nothing.
        if (m_sessionAccepted && m_checkTimeoutTimer->isActive())
            m_loginBackoff.reset();
        m_checkTimeoutTimer->stop();
        // Restarts the interval, so a "check" from the server, even an unasked one, puts off the
        // client's next one.
        m_checkTimer->start();
    } else if (form == "msg") {
        if (line.count() >= 3)
            emit showMessage(line.messageSender(), line.messageText());
        else if (line.count() == 2)
            emit showMessage(QString::fromUtf8(line.token(1)), QString());
    } else if (form == "server-time") {
        // A missing or zero timestamp would give an offset of the whole epoch.
        const qint64 timestamp = line.count() >= 2 ? line.serverTimestamp() : 0;
        if (timestamp > 0) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // The line answers no request, so the same moment stands for sending and receiving.
            // The timestamp is in seconds: 1700000000 becomes 1700000000000 milliseconds.
            readServerClock(now, now, timestamp * 1000);
        }
    }
}

// Turns an accepted login into a session: takes over the version, time zone, name and permissions,
// then resets the failure count and announces the connection. A node whose line has "f" as token 5
// is stopped instead.
void V1Connection::handleServerLine(const ScamdLine &line)
{
    if (!isMaster() && line.token(5) == "f") {
        disconnectFromServer();
        return;
    }
    m_serverVersion = line.intToken(1);
    // The token is the offset from UTC in seconds: 3600 is one hour ahead. An offset out of range
    // gives an invalid zone, and the previous one stays.
    const QTimeZone zone(line.intToken(2));
    if (zone.isValid())
        m_timeZone = zone;
    noteAnnouncedName(line.token(9));
    // Flags are added, not replaced: 4 held before and 1 from the line give 5.
    m_permissions |= line.permissionFlags();
    // The back-off starts again only once the session has answered a keep-alive: a server that
    // accepts every login and closes the channel at once is retried at ever longer waits.
    m_sessionAccepted = true;
    // Reset before setState() below; after a single silent failure the count is 1, and Connected
    // would be swallowed.
    m_failureCount = 0;
    noteSessionBack(logName());
    onScamdReady();
    setError(NoError);
    setState(Connected);
    emit connected();
}

// The raw line is passed on first, even for a camera that is not known here. After that, a known
// camera is changed and listeners are told of it.
void V1Connection::handleEventLine(const ScamdLine &line)
{
    emit v1eventReceived(this, QString::fromUtf8(line.text()));
    OmCameras *collection = cameras();
    const OmCameraRef ref(rootId(), m_nodeId, line.eventCameraId());
    if (!collection || !collection->contains(ref))
        return;
    const QByteArray kind = line.token(1);
    // A "regul" event, or an "alarm" with a state of 0 or more, is a state event; the other kinds,
    // and an alarm with a negative state, are data events.
    const OmCameras::eventType type = kind == "regul" || (kind == "alarm" && line.alarmState() >= 0)
                                          ? OmCameras::StateEvent
                                          : OmCameras::DataEvent;
    // Made again on a camera list being read meanwhile, when it lands.
    const OmCamera camera = collection->change(ref, [line, kind, collection](OmCamera &camera) {
        // The line is captured by copy because the change may be applied again after this method
        // has returned. An unknown kind leaves the camera as it is.
        if (kind == "connect") {
            camera.setStatus(line.intToken(3));
        } else if (kind == "regul") {
            camera.setRecordingState(line.intToken(3));
        } else if (kind == "encoding") {
            camera.setStreamEncoding(0, QString::fromUtf8(line.token(3)));
        } else if (kind == "alarm") {
            const int state = line.alarmState();
            if (state >= 0)
                camera.setAlarmState(state);
        } else if (kind == "presets-updated") {
            QList<Preset> presets;
            // Text that cannot be parsed gives an empty array, and the camera then has no presets.
            const QJsonArray array = QJsonDocument::fromJson(line.payloadFrom('[')).array();
            for (const QJsonValue &value : array) {
                const QJsonObject object = value.toObject();
                presets.append(Preset(object.value(QStringLiteral("id")).toString(),
                                      object.value(QStringLiteral("name")).toString()));
            }
            std::sort(presets.begin(), presets.end());
            camera.setPresets(presets);
        } else if (kind == "tours-updated") {
            QList<GuardTour> tours;
            const QJsonArray array = QJsonDocument::fromJson(line.payloadFrom('[')).array();
            for (const QJsonValue &value : array) {
                const QJsonObject object = value.toObject();
                tours.append(GuardTour(object.value(QStringLiteral("id")).toString(),
                                       object.value(QStringLiteral("name")).toString()));
            }
            // Unlike the presets, the tours keep the order in which the server sent them.
            camera.setTours(tours);
        } else if (kind == "activetour-updated") {
            // The bare word null means that no tour is running and clears the value. Otherwise the
            // quotes are taken off, so "7" in quotes is stored as 7.
            if (line.token(3) == "null")
                camera.setActiveTour(QString());
            else
                camera.setActiveTour(QString::fromUtf8(line.payloadFrom('"')).remove(QLatin1Char('"')));
        } else if (kind == "position-updated") {
            const QJsonObject position = QJsonDocument::fromJson(line.payloadFrom('{')).object();
            const QJsonValue ptSpace = position.value(QStringLiteral("ptSpace"));
            // Coordinates are comparable just within one space, so a position in another space
            // than the camera's absolute one is skipped. Zoom is checked separately below, so one
            // part can be taken without the other.
            if (ptSpace.isString()
                && ScamdLine::spaceKind(ptSpace.toString()) == camera.absolutePanTiltSpace()) {
                // Each axis is taken by itself, and a missing one keeps its value. The conversion
                // cuts the fraction: 12.7 becomes 12 and -12.7 becomes -12.
                if (position.value(QStringLiteral("x")).isDouble())
                    camera.setPositionX(int(position.value(QStringLiteral("x")).toDouble()));
                if (position.value(QStringLiteral("y")).isDouble())
                    camera.setPositionY(int(position.value(QStringLiteral("y")).toDouble()));
            }
            const QJsonValue zSpace = position.value(QStringLiteral("zSpace"));
            if (zSpace.isString()
                && ScamdLine::spaceKind(zSpace.toString()) == camera.absoluteZoomSpace()) {
                if (position.value(QStringLiteral("z")).isDouble())
                    camera.setPositionZ(int(position.value(QStringLiteral("z")).toDouble()));
            }
        } else if (kind == "ptz-ready") {
            collection->parsePtz(QJsonDocument::fromJson(line.payloadFrom('{')).object(), camera);
        }
    });
    OmCameraMap updated;
    updated.insert(camera.id(), camera);
    emit collection->updated(OmCameraMap(), updated, OmCameraMap(), type);
}

// Changes what a known screen shows. One of the two references is filled and the other left empty,
// so assigning a camera removes the group and the reverse.
void V1Connection::handleScreenUpdatedLine(const ScamdLine &line)
{
    OmScreens *collection = screens();
    const OmScreenRef ref(rootId(), m_nodeId, line.intToken(1));
    if (!collection || !collection->contains(ref))
        return;
    const QByteArray kind = line.token(2);
    if (kind != "camera" && kind != "group")
        return;
    // On the master, token 3 names the camera's node; a node uses its own id instead.
    // "screen-updated 2 camera 5 17" means camera 17 of node 5 on the master, and camera 17 of the
    // node itself elsewhere.
    const OmCameraRef camera =
        kind == "camera" ? OmCameraRef(rootId(), isMaster() ? line.intToken(3) : m_nodeId, line.intToken(4))
                         : OmCameraRef();
    const OmGroupRef group = kind == "camera" ? OmGroupRef() : OmGroupRef(rootId(), m_nodeId, line.intToken(3));
    // Made again on a screen list being read meanwhile, when it lands.
    const OmScreen screen = collection->change(ref, [camera, group](OmScreen &screen) {
        screen.setCameraRef(camera);
        screen.setGroupRef(group);
    });
    OmScreenMap updated;
    updated.insert(screen.id(), screen);
    emit collection->updated(OmScreenMap(), updated, OmScreenMap());
}

// The id is the last token, whatever stands before it: "show camera 5 17" emits showCamera(5, 17).
// For "none" the last token is no number, and the resulting 0 is not used.
void V1Connection::handleShowLine(const ScamdLine &line)
{
    const QByteArray kind = line.token(1);
    const int id = line.lastToken().toInt();
    if (kind == "camera")
        emit showCamera(line.intToken(2), id);
    else if (kind == "group")
        emit showGroup(id);
    else if (kind == "none")
        emit showNone();
}
