/*
 * Keeps a session with a legacy server over two paths: HTTP requests for login, keep-alive and
 * lists, and a TCP control channel that exchanges text lines. An accepted login gives the ports
 * and the session id, the channel then logs in with that id, and its "server" line completes the
 * connection and leads to the fetching of the lists. While m_autoReconnect is set, a lost channel
 * or an unreachable server is tried again through m_reconnectTimer. In screen mode (m_mode not 0)
 * connectToServer gets the session id through the screen login instead.
 */
#include "connection/legacyconnection.h"

#include "connection/legacyindexconnection.h"
#include "connection/legacyplayerconnection.h"
#include "connection/scamdline.h"
#include "connection/serverreply.h"
#include "core/utils.h"
#include "model/legacycameras.h"
#include "model/legacygroups.h"
#include "model/legacyscreens.h"
#include "model/omcamera.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTimer>

LegacyConnection::LegacyConnection(const OmServer &server, QObject *parent)
    : OmConnection(server, parent)
{
    m_manager = new QNetworkAccessManager(this);

    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setSingleShot(true);
    // A retry starts over with the HTTP login, which brings fresh ports and a fresh session id for
    // the channel.
    connect(m_reconnectTimer, &QTimer::timeout, this, &LegacyConnection::_doHttpAuth);

    m_checkTimer = new QTimer(this);
    // Single-shot: the next interval starts when a "check" line arrives, so the client does not
    // send a second check while the first is unanswered.
    m_checkTimer->setSingleShot(true);
    m_checkTimer->setInterval(CheckIntervalMs);
    connect(m_checkTimer, &QTimer::timeout, this, &LegacyConnection::_onScamdCheckTimerTimeout);

    m_answerTimer = new QTimer(this);
    m_answerTimer->setSingleShot(true);
    m_answerTimer->setInterval(AnswerTimeoutMs);
    // An unanswered check is handled like a socket error; this is how a channel that died without
    // being closed gets noticed.
    connect(m_answerTimer, &QTimer::timeout, this, &LegacyConnection::_onScamdError);

    setCameras(new LegacyCameras(this, this));
    setGroups(new LegacyGroups(this, this));
    setScreens(new LegacyScreens(this, this));
}

LegacyConnection::~LegacyConnection()
{
    // This also emits disconnected, so directly connected receivers are called while the object is
    // being destroyed.
    disconnectFromServer();
}

OmConnection *LegacyConnection::newNodeConnection(const OmServer &server, QObject *parent)
{
    return new LegacyConnection(server, parent);
}

int LegacyConnection::serverVersion() const { return m_serverVersion; }
int LegacyConnection::livePort() const { return m_ports.live; }
int LegacyConnection::controlPort() const { return m_ports.control; }
int LegacyConnection::recordsPort() const { return m_ports.records; }
int LegacyConnection::permissions() const { return m_permissions; }
bool LegacyConnection::hasMaps() const { return false; }
bool LegacyConnection::isAdministrator() const { return true; }

QString LegacyConnection::host() const
{
    return m_server.url().host(QUrl::FullyDecoded);
}

QString LegacyConnection::sessionCookie() const
{
    return QStringLiteral("PHPSESSID=") + m_sessionId;
}

QUrl LegacyConnection::pageUrl(const QUrl &serverUrl, const QString &page)
{
    // The page is added to the server's own path: a path of "/cams/" with the page
    // "/login/check.php" gives "/cams/login/check.php". User name, password, query and fragment
    // are dropped.
    QUrl url = serverUrl;
    url.setUserInfo(QString());
    url.setQuery(QString());
    url.setFragment(QString());
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + page);
    return url;
}

QUrl LegacyConnection::loginUrl(const QUrl &serverUrl, const QString &user,
                                const QString &passwordHash)
{
    QUrl url = pageUrl(serverUrl, QStringLiteral("/login/check.php"));
    // setQuery replaces the whole query, so it has to come before the items that are appended.
    url.setQuery(QStringLiteral("fmt=json"));
    appendQueryItem(url, QStringLiteral("login"), user);
    appendQueryItem(url, QStringLiteral("passwd"), passwordHash);
    return url;
}

QUrl LegacyConnection::webInterfaceUrl() const
{
    QUrl url = pageUrl(m_server.url(), QStringLiteral("/login/check.php"));
    appendQueryItem(url, QStringLiteral("login"), m_server.url().userName(QUrl::FullyDecoded));
    appendQueryItem(url, QStringLiteral("passwd"), m_server.url().password(QUrl::FullyDecoded));
    return url;
}

QNetworkReply *LegacyConnection::request(const QUrl &url, const QString &method,
                                         const QByteArray &body, const QString &,
                                         QObject *receiver, const char *member)
{
    // An address without a host is taken as one on this server and gets its scheme, host and port.
    // A method other than GET or POST gives null, so callers must expect that. The reply deletes
    // itself after it has finished: a receiver may read it in its slot but must not keep it.
    QUrl target = url;
    if (target.host().isEmpty()) {
        const QUrl serverUrl = m_server.url();
        target.setScheme(serverUrl.scheme());
        target.setHost(serverUrl.host(QUrl::FullyDecoded), QUrl::DecodedMode);
        target.setPort(serverUrl.port(serverUrl.scheme() == QLatin1String("http") ? 80 : 443));
    }
    QNetworkRequest request(target);
    // The session is the one the control channel speaks for: the access manager's cookie jar
    // (which keeps whatever a page set, the start page's session for one) would replace this
    // header with its own cookie.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    if (!m_sessionId.isEmpty())
        request.setRawHeader("Cookie", "PHPSESSID=" + m_sessionId.toLatin1());
    request.setRawHeader("Content-Type", "charset=ISO-8859-1");

    QNetworkReply *reply = nullptr;
    if (method.compare(QLatin1String("GET"), Qt::CaseInsensitive) == 0) {
        reply = m_manager->get(request);
    } else if (method.compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0) {
        // Setting the header again replaces the value above, so a POST is sent as a form.
        request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
        reply = m_manager->post(request, body);
    } else {
        return nullptr;
    }
    ServerReply::bound(reply);
    noteSentAt(reply);

    // Direct, because a decision on certificate errors counts only while the signal is being
    // delivered.
    connect(
        reply, &QNetworkReply::sslErrors, reply,
        [this, reply](const QList<QSslError> &errors) { onReplySslErrors(reply, errors); },
        Qt::DirectConnection);
    // Connected before the receiver: Qt calls slots in the order of their connection, so the
    // server's clock has been read when the receiver handles the answer.
    connect(
        reply, &QNetworkReply::finished, reply,
        [this, reply] {
            if (!reply->hasRawHeader("Date"))
                return;
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            const QDateTime date = QDateTime::fromString(QString::fromUtf8(reply->rawHeader("Date")),
                                                         Qt::RFC2822Date);
            if (date.isValid())
                readServerClock(sentAt(reply, now), now, date.toMSecsSinceEpoch());
        },
        Qt::DirectConnection);
    if (receiver && member)
        connect(reply, SIGNAL(finished()), receiver, member);
    // Connected last, and it only asks for the deletion: the object goes once control is back in
    // the event loop.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    return reply;
}

IndexConnection *LegacyConnection::newIndexConnection(QObject *parent)
{
    // Without a parent the job belongs to this connection and is destroyed with it.
    return new LegacyIndexConnection(this, parent ? parent : this);
}

PlayerConnection *LegacyConnection::newPlayerConnection(QObject *parent)
{
    return new LegacyPlayerConnection(this, parent ? parent : this);
}

void LegacyConnection::scamdReload()
{
    scamdWrite(QStringLiteral("reload\n"));
}

void LegacyConnection::connectToServer()
{
    // Set before the login starts, since the failure handlers read it to choose between a retry
    // and a full disconnect.
    m_autoReconnect = true;
    // A connect asked for by the caller starts the back-off anew and takes the place of a retry
    // that is due.
    m_loginBackoff.reset();
    m_reconnectTimer->stop();
    setReconnecting(false);
    setState(Connecting);
    setError(NoError);
    if (m_mode != 0)
        startScreenAuth();
    else
        _doHttpAuth();
}

void LegacyConnection::disconnectFromServer()
{
    // Cleared first, because _onScamdDisconnected arms a retry whenever it finds this set.
    m_autoReconnect = false;
    m_reconnectTimer->stop();
    setReconnecting(false);
    // The cleanup sets Disconnected on its way, so Unconnected has to be set after it.
    _doScamdCleanup();
    _doHttpClose();
    setError(NoError);
    setState(Unconnected);
    emit disconnected();
}

void LegacyConnection::onStartScreenAuthDone(QString sessionId)
{
    // From here on the steps are those that follow an accepted HTTP login.
    m_sessionId = sessionId;
    _startHttpAlive();
    _doScamdOpen();
}

void LegacyConnection::onContinueScreenAuthDone(QString user, QString pass)
{
    OmConnection::onContinueScreenAuthDone(user, pass);
    // In screen mode the lists are fetched here, since handleServerLine calls continueScreenAuth
    // in place of _fetchAll.
    _fetchAll();
}

void LegacyConnection::_doHttpOpen()
{
    if (!m_sessionId.isEmpty())
        _doHttpAlive();
    else
        _doHttpAuth();
}

void LegacyConnection::abortPending(QNetworkReply *&reply)
{
    if (!reply)
        return;
    // The member is cleared before the abort, because abort makes the reply emit finished at once.
    // The connections to this object are cut as well, so no response slot takes the abort for a
    // network error.
    QNetworkReply *pending = reply;
    reply = nullptr;
    pending->disconnect(this);
    pending->abort();
    pending->deleteLater();
}

void LegacyConnection::_doHttpClose()
{
    // The timer goes first, so that no new keep-alive is sent once the pending one is dropped.
    _stopHttpAlive();
    abortPending(m_authReply);
    abortPending(m_aliveReply);
    abortPending(m_serversReply);
}

void LegacyConnection::_doHttpAuth()
{
    // One login at a time: m_authReply stays set while one is running, and the response slot
    // clears it before doing anything else with the answer.
    if (m_authReply) {
        qWarning("[%s] Warning: _doHttpAuth() called while _httpAuthResponse already in use. "
                 "Nothing done.",
                 qPrintable(host()));
        return;
    }
    m_authReply = get(loginUrl(m_server.url(), m_server.url().userName(QUrl::FullyDecoded),
                               m_server.passwordHash()),
                      this, SLOT(_onHttpAuthResponse()));
    // The wait for an answer is bounded, because no further login can start while m_authReply is
    // set.
    if (m_authReply)
        abortAfter(m_authReply, LoginTimeoutMs);
    qDebug("[%s] Sending http auth request.", qPrintable(host()));
}

void LegacyConnection::_onHttpAuthResponse()
{
    QNetworkReply *reply = m_authReply;
    // A finished signal from a reply that is no longer the current one is ignored.
    if (!reply || reply != sender())
        return;
    m_authReply = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        qWarning("[%s] Network error: %s.", qPrintable(host()),
                 qPrintable(ServerReply::networkErrorText(reply)));
        setError(HttpServerError);
        // Only an unreachable server is asked again; an answer such as 404 ends the connection and
        // its retries.
        if (m_autoReconnect && isUnreachable(reply))
            retryLogin();
        else
            disconnectFromServer();
        return;
    }
    const QJsonObject answer = jsonObject(reply->readAll());
    if (answer.value(QStringLiteral("login")).toInt() == 1) {
        qDebug("[%s] Authenticated with success.", qPrintable(host()));
        // The server answers again: the failure that kept the login retrying is over.
        if (m_error == HttpServerError)
            setError(NoError);
        // Each login brings the ports anew, and they have to be in place before _doScamdOpen,
        // which connects to m_ports.control.
        m_ports.live = answer.value(QStringLiteral("view")).toInt();
        m_ports.control = answer.value(QStringLiteral("ctrl")).toInt();
        m_ports.records = answer.value(QStringLiteral("play")).toInt();
        m_sessionId = answer.value(QStringLiteral("sessid")).toString();
        // Handed back to the server as the last word of the channel's login line.
        m_loginBegin = answer.value(QStringLiteral("begin")).toInt();
        _startHttpAlive();
        _doScamdOpen();
    } else {
        qWarning("[%s] Authentication error.", qPrintable(host()));
        // A refused login is not tried again.
        setReconnecting(false);
        setError(AuthenticationError);
    }
}

bool LegacyConnection::isUnreachable(QNetworkReply *reply) const
{
    // A refused certificate chain ends the reply without a status too; asking again every
    // retry would put the same question to the operator again and again.
    if (isRefusedTrust(reply))
        return false;
    // A reply without an HTTP status, as after a refused connection, reads as 0 here. A 503 counts
    // as unreachable too, while a 404 is the answer of a working server.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status == 0 || status >= 500;
}

void LegacyConnection::retryLogin()
{
    // The session the alive requests kept is gone; the next login starts them again.
    _stopHttpAlive();
    setReconnecting(true);
    setState(Disconnected);
    // The channel's loss may have armed the retry already.
    if (!m_reconnectTimer->isActive())
        m_reconnectTimer->start(nextRetryDelay());
}

void LegacyConnection::_startHttpAlive()
{
    // The timer object itself marks that keep-alives are running; _stopHttpAlive has to clear it
    // before a new start takes effect.
    if (m_aliveTimer) {
        qWarning("[%s] Warning: _startHttpAlive() called while _httpAliveTimer already in use. "
                 "Nothing done.",
                 qPrintable(host()));
        return;
    }
    m_aliveTimer = new QTimer(this);
    connect(m_aliveTimer, &QTimer::timeout, this, &LegacyConnection::_doHttpAlive);
    // The first keep-alive goes out one interval from now, not at once.
    m_aliveTimer->start(AliveIntervalMs);
}

void LegacyConnection::_stopHttpAlive()
{
    if (!m_aliveTimer)
        return;
    m_aliveTimer->stop();
    m_aliveTimer->deleteLater();
    m_aliveTimer = nullptr;
}

void LegacyConnection::_doHttpAlive()
{
    // When an answer is slow, the next tick passes without a request, so requests do not pile up.
    if (m_aliveReply) {
        qWarning("[%s] Warning: _doHttpAlive() called while _httpAliveResponse already in use. "
                 "Nothing done.",
                 qPrintable(host()));
        return;
    }
    QUrl url = pageUrl(m_server.url(), QStringLiteral("/lib/query.php"));
    url.setQuery(QStringLiteral("fmt=json&req=alive&add=2"));
    m_aliveReply = get(url, this, SLOT(_onHttpAliveResponse()));
    qDebug("[%s] Sending http alive request.", qPrintable(host()));
}

void LegacyConnection::_onHttpAliveResponse()
{
    QNetworkReply *reply = m_aliveReply;
    if (!reply || reply != sender())
        return;
    m_aliveReply = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        qWarning("[%s] Network error: %s.", qPrintable(host()),
                 qPrintable(ServerReply::networkErrorText(reply)));
        if (m_autoReconnect && isUnreachable(reply)) {
            // The session went with its server: logged in again once the server is back.
            setError(HttpServerError);
            // The cleanup cuts the socket's signals, so closing the channel does not arm a retry
            // of its own before retryLogin does.
            _doScamdCleanup();
            retryLogin();
            return;
        }
        // Disconnecting clears the error, so the error is set afterwards to stay readable. Retries
        // are off from here on, until connectToServer is called again.
        disconnectFromServer();
        setError(HttpServerError);
        return;
    }
    if (jsonObject(reply->readAll()).value(QStringLiteral("login")).toInt() != 1) {
        qWarning("[%s] HTTP alive request rejected by the server.", qPrintable(host()));
        setError(AuthenticationError);
        disconnectFromServer();
    }
}

void LegacyConnection::_fetchAll()
{
    // Connections to nodes fetch just their cameras; the server list, groups and screens are read
    // by the master alone.
    _doHttpServers();
    if (OmCameras *c = cameras())
        c->fetch();
    if (isMaster()) {
        if (OmGroups *c = groups())
            c->fetch();
        if (OmScreens *c = screens())
            c->fetch();
    }
}

void LegacyConnection::_doHttpServers()
{
    if (!isMaster() || m_serversReply)
        return;
    QUrl url = pageUrl(m_server.url(), QStringLiteral("/lib/query.php"));
    url.setQuery(QStringLiteral("req=servers"));
    m_serversReply = get(url, this, SLOT(_onHttpServersResponse()));
    qDebug("[%s] Getting server list.", qPrintable(host()));
}

void LegacyConnection::_onHttpServersResponse()
{
    QNetworkReply *reply = m_serversReply;
    if (!reply || reply != sender())
        return;
    m_serversReply = nullptr;
    // A failed or unreadable list says nothing about the cluster: the nodes stay as they are.
    if (reply->error() != QNetworkReply::NoError) {
        qWarning("[%s] Network error: %s.", qPrintable(host()),
                 qPrintable(ServerReply::networkErrorText(reply)));
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        qWarning("[%s] Unreadable server list.", qPrintable(host()));
        return;
    }
    static const ServerList::Keys keys{QLatin1String("view_port"), QLatin1String("ctrl_port"),
                                      QLatin1String("play_port"), QLatin1String("http_port"),
                                      QLatin1String("id_srv")};
    bool nodesRead = false;
    const OmConnectionList candidates = ServerList::readEntries(
        this, m_server, document.array(), keys, m_server.url().scheme(), m_ports, nodesRead);
    // An empty candidate list could mean a cluster without nodes or a list that was not read; the
    // flag tells them apart, so that known nodes are not merged with nothing by mistake.
    if (nodesRead)
        mergeNodes(candidates);
}

void LegacyConnection::_doScamdOpen()
{
    // Drops a channel that is still open, so there is at most one socket, and stops both of its
    // timers.
    _doScamdCleanup();
    // Each channel has to earn this anew: until its "server" line is accepted, a "check" does not
    // reset the back-off.
    m_sessionAccepted = false;
    m_socket = new QTcpSocket(this);
    // Room for one line of the greatest length and its line feed; the rest waits in the system.
    m_socket->setReadBufferSize(MaxLineLength + 1);
    connect(m_socket, &QTcpSocket::connected, this, &LegacyConnection::_onScamdConnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &LegacyConnection::_onScamdError);
    connect(m_socket, &QTcpSocket::disconnected, this, &LegacyConnection::_onScamdDisconnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &LegacyConnection::_onScamdData);
    // Returns at once; success, failure and data arrive through the slots, which are therefore
    // connected beforehand.
    m_socket->connectToHost(host(), quint16(m_ports.control), QIODevice::ReadWrite,
                            QAbstractSocket::AnyIPProtocol);
}

void LegacyConnection::_doScamdClose()
{
    // An open socket reports its own closing, and that signal brings _onScamdDisconnected. A
    // socket that is absent or still connecting may not send it, so the slot is called directly.
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->disconnectFromHost();
    else
        _onScamdDisconnected();
}

void LegacyConnection::_doScamdCleanup()
{
    if (m_socket) {
        // The signals are cut before the abort, which would otherwise run _onScamdDisconnected and
        // arm a retry even for a channel closed on purpose. Deletion is put off because this can
        // run inside one of the socket's own signals.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_checkTimer->stop();
    m_answerTimer->stop();
    setState(Disconnected);
}

void LegacyConnection::_onScamdConnected()
{
    qDebug("[%s] Connection to scamd opened.", qPrintable(host()));
    // The first line ties the channel to the session: by screen id in screen mode, otherwise by
    // user, password hash and session id. The login line is filled in one pass, so a user name
    // holding "%2" is not altered.
    if (m_mode != 0)
        scamdWrite(QStringLiteral("screen %1 %2\n").arg(m_screenId).arg(m_sessionId));
    else
        scamdWrite(QStringLiteral("login %1 %2 %3 %4\n")
                       .arg(m_server.url().userName(QUrl::FullyDecoded), m_server.passwordHash(),
                            m_sessionId, QString::number(m_loginBegin)));
    // The interval runs from the connection, not from the "server" line, so a server that takes
    // the connection and then stays silent is noticed too.
    m_checkTimer->start();
    m_answerTimer->stop();
}

void LegacyConnection::_onScamdError()
{
    // Also called for an unanswered check and for a repeated "show" line, when the socket may have
    // no error of its own; those cases end as VideoServerError.
    const QString text = m_socket ? m_socket->errorString() : QString();
    qWarning("[%s] Scamd socket error: %s.", qPrintable(host()), qPrintable(text));
    setError(m_socket && m_socket->error() == QAbstractSocket::HostNotFoundError
                 ? HostNotFoundError
                 : VideoServerError);
    _doScamdClose();
}

void LegacyConnection::_onScamdDisconnected()
{
    // A line written while the channel is down finds the retry armed already: it stays as it is.
    if (m_autoReconnect && !m_reconnectTimer->isActive()) {
        setReconnecting(true);
        m_reconnectTimer->start(nextRetryDelay());
    }
    // The cleanup leaves m_reconnectTimer alone, so the retry armed above stands.
    _doScamdCleanup();
}

void LegacyConnection::scamdWrite(QString data)
{
    // The lines that open a session carry the password hash or the session id and are kept out of
    // the log.
    if (!data.startsWith(QLatin1String("login ")) && !data.startsWith(QLatin1String("screen ")))
        qDebug("[%s] Sending '%s'.", qPrintable(host()), qPrintable(data.trimmed()));
    // Writing to a channel that is down counts as losing it: the data is dropped and a retry is
    // armed if allowed.
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        _onScamdDisconnected();
        return;
    }
    m_socket->write(data.toLatin1());
}

void LegacyConnection::_onScamdCheckTimerTimeout()
{
    // Started before the write: when the channel is down, scamdWrite cleans up and stops this
    // timer again. The other order would leave it running without a channel.
    m_answerTimer->start();
    scamdWrite(QStringLiteral("check\n"));
}

void LegacyConnection::_onScamdData()
{
    // Only complete lines are handled; a partial line waits in the socket for its line feed.
    while (m_socket && m_socket->state() == QAbstractSocket::ConnectedState
           && m_socket->canReadLine()) {
        // A handled line can close the channel and set m_socket to null, which is why the loop
        // tests both at each turn.
        const QByteArray line = m_socket->readLine().trimmed();
        if (!line.isEmpty())
            handleScamdLine(line);
    }
    // The buffer holds MaxLineLength + 1 bytes. Once it is full without a line feed, no complete
    // line can ever form, and the channel would wait without end.
    if (m_socket && m_socket->bytesAvailable() > MaxLineLength && !m_socket->canReadLine()) {
        qWarning("[%s] Control channel: a line of more than %d bytes, the channel is closed.",
                 qPrintable(host()), MaxLineLength);
        _doScamdClose();
    }
}

void LegacyConnection::handleScamdLine(const QByteArray &bytes)
{
    const ScamdLine line(bytes);
    qDebug("[%s] Received '%s'.", qPrintable(host()), line.text().constData());
    const QByteArray form = line.form();
    if (form == "check") {
        // Only the answer to a keep-alive the client sent shows that the session has lasted
        // (its loss is then retried after the back-off's first wait): a "check" that the server
        // sends unasked, with its "server" line before closing the channel, earns nothing.
        if (m_sessionAccepted && m_answerTimer->isActive())
            m_loginBackoff.reset();
        // Asked for or not, a "check" ends the wait for an answer and begins a new interval.
        m_answerTimer->stop();
        m_checkTimer->start();
    } else if (form == "server") {
        handleServerLine(line);
    } else if (form == "event") {
        handleEventLine(line);
    } else if (form == "popup") {
        OmCameras *c = cameras();
        // The line gives just the camera's id; the root and node ids complete the reference. A
        // camera that the collection does not hold shows no popup.
        const OmCameraRef ref(rootId(), m_nodeId, line.intToken(2));
        if (c && c->contains(ref))
            emit showPopup(c->get(ref));
    } else if (form == "show") {
        handleShowLine(line);
    }
}

void LegacyConnection::handleServerLine(const ScamdLine &line)
{
    m_serverVersion = line.intToken(1);
    // The zone is made from an offset in seconds east of UTC: 3600 gives UTC+01:00. An offset out
    // of range gives an invalid zone, and the former one is kept.
    const QTimeZone zone(line.intToken(2));
    if (zone.isValid())
        m_timeZone = zone;
    // Noted before the version is judged, so a server that is refused has its name recorded too.
    noteAnnouncedName(line.token(9));
    // The accepted range runs from 11.0.3 up to, but not including, 13.0.0.
    if (versionBelow(m_serverVersion, QStringLiteral("11.0.3"))
        || versionAtLeast(m_serverVersion, QStringLiteral("13.0.0"))) {
        setError(VersionError);
        disconnectFromServer();
        return;
    }
    // For a node, an "f" in this place ends the connection without a retry; the master is not
    // tested.
    if (!isMaster() && line.token(5) == "f") {
        disconnectFromServer();
        return;
    }
    m_permissions |= line.permissionFlags();
    // The back-off starts again only once the session has answered a keep-alive: a server that
    // accepts every login and closes the channel at once is retried at ever longer waits.
    m_sessionAccepted = true;
    noteSessionBack(host());
    // Set before the signal, so receivers of connected find the state already changed.
    setState(Connected);
    emit connected();
    m_connectedSince = QDateTime::currentDateTime();
    // Screen mode has one more step before the lists can be fetched: onContinueScreenAuthDone does
    // it.
    if (m_mode != 0)
        continueScreenAuth();
    else
        _fetchAll();
}

void LegacyConnection::handleEventLine(const ScamdLine &line)
{
    OmCameras *collection = cameras();
    const OmCameraRef ref(rootId(), m_nodeId, line.intToken(2));
    if (!collection || !collection->contains(ref))
        return;
    const QByteArray kind = line.token(1);
    // Recording and alarm changes are announced as state events, the other kinds as data events.
    const OmCameras::eventType type =
        kind == "regul" || kind == "alarm" ? OmCameras::StateEvent : OmCameras::DataEvent;
    // Made again on a camera list being read meanwhile, when it lands.
    const OmCamera camera = collection->change(ref, [line, kind](OmCamera &camera) {
        // The line and its kind are captured by value, because the change can be made again after
        // this call has returned. A kind without a branch leaves the camera as it is, though the
        // update is still announced.
        if (kind == "connect") {
            camera.setStatus(line.intToken(3));
        } else if (kind == "regul") {
            camera.setRecordingState(line.intToken(3));
        } else if (kind == "encoding") {
            camera.setStreamEncoding(0, QString::fromUtf8(line.token(3)));
        } else if (kind == "alarm") {
            const int a = line.intToken(3);
            const int b = line.intToken(5);
            // A b of 0 gives state 0 whatever a is. Otherwise a of 0 gives 3, a of 1 gives 1 and
            // other values give 2: a = 2 with b = 1 ends as 2.
            camera.setAlarmState(b == 0 ? 0 : (a == 0 ? 3 : (a == 1 ? 1 : 2)));
        }
    });
    OmCameraMap updated;
    updated.insert(camera.id(), camera);
    emit collection->updated(OmCameraMap(), updated, OmCameraMap(), type);
}

int LegacyConnection::sessionAge() const
{
    // Before the first accepted session the age is 0, which handleShowLine takes as recent.
    if (!m_connectedSince.isValid())
        return 0;
    return int(m_connectedSince.secsTo(QDateTime::currentDateTime()));
}

void LegacyConnection::handleShowLine(const ScamdLine &line)
{
    // A show signal is sent when the target changes, and -1 stands for no camera or group. The
    // shown ids outlive the channel, so a server that names the same target on a new channel
    // repeats itself. Such a repeat early in a session is handled as a channel error, which closes
    // the channel, and m_repeatCount limits how often.
    const QByteArray kind = line.token(1);
    const int id = line.lastToken().toInt();
    const bool recent = sessionAge() <= RecentSeconds;
    if (kind == "camera") {
        const int serverId = line.intToken(2);
        if (serverId != m_shownServerId || id != m_shownCameraId) {
            m_shownServerId = serverId;
            m_shownCameraId = id;
            m_shownGroupId = -1;
            m_repeatCount = 0;
            // Sent after the members are updated, so a slot that leads back here finds the new
            // target.
            emit showCamera(serverId, id);
        } else if (recent && m_repeatCount <= 3) {
            // Counts 0 to 3 allow four such errors in a row; the fifth repeat resets the count and
            // leaves the channel open.
            ++m_repeatCount;
            _onScamdError();
        } else {
            m_repeatCount = 0;
            m_shownGroupId = -1;
        }
    } else if (kind == "group") {
        if (id == m_shownGroupId && recent) {
            if (m_repeatCount <= 3) {
                ++m_repeatCount;
                _onScamdError();
                return;
            }
            m_repeatCount = 0;
            m_shownServerId = -1;
            m_shownCameraId = -1;
            return;
        }
        // An equal id gets this far only when the session is no longer recent; it resets the count
        // and the camera ids but sends no signal.
        const bool differed = id != m_shownGroupId;
        m_shownGroupId = id;
        m_repeatCount = 0;
        m_shownServerId = -1;
        m_shownCameraId = -1;
        if (differed)
            emit showGroup(id);
    } else if (kind == "none") {
        // Read before the ids are cleared below. A "none" with nothing shown is a repeat as well:
        // in a recent session four of them close the channel, and the fifth falls through to reset
        // the count without a signal.
        const bool shown = m_shownCameraId != -1 || m_shownGroupId != -1;
        if (!shown && recent) {
            if (m_repeatCount <= 3) {
                ++m_repeatCount;
                _onScamdError();
                return;
            }
        }
        m_shownServerId = -1;
        m_shownCameraId = -1;
        m_shownGroupId = -1;
        m_repeatCount = 0;
        if (shown)
            emit showNone();
    }
}
