/*
 * Runs the session with a v1.2 server: an HTTP login, the server list with a probe of each node,
 * then a WebSocket that carries the control lines. Control passes from doApiConnect through
 * onLoginFinished, fetchServers and onFetchServersFinished to doScamdConnect, and onScamdReady
 * later loads the collections and probes the optional features. The login must be read before the
 * channel opens, because controlUrl is built from the endpoints it fills in. Several steps wait in
 * an event loop or for a reply, so they check afterwards that the connection still exists and has
 * not been stopped.
 */
#include "connection/v12connection.h"

#include "connection/legacyconnection.h"
#include "connection/serverreply.h"
#include "connection/v12playerconnection.h"
#include "connection/wsseauth.h"
#include "core/utils.h"
#include "model/exports/v12protects.h"
#include "model/omcameras.h"
#include "model/omdatetimes.h"
#include "model/omgroups.h"
#include "model/omimages.h"
#include "model/ommaps.h"
#include "model/omwebsites.h"
#include "model/v12cameras.h"
#include "model/v12datetimes.h"
#include "model/v12groups.h"
#include "model/v12images.h"
#include "model/v12maps.h"
#include "model/v12regexps.h"
#include "model/v12selections.h"
#include "model/v12websites.h"
#include "profiles/profilesettings.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

namespace {

// Gives 0 when no HTTP answer came, for example after a refused connection or an abort before the
// headers.
int httpStatus(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

V12Connection::V12Connection(const OmServer &server, QObject *parent)
    : V11Connection(server, parent)
{
    // The base constructor has already called setCameras with the v1.1 cameras, so this call has
    // to come after it. The devices it set are not replaced here.
    setCameras(new V12Cameras(this, this));
    auto *maps = new V12Maps(this, this);
    connect(maps, &V12Maps::hasMaps, this, &V12Connection::onMapsAnswered);
    setCollection<OmMaps>(maps);
    setCollection<OmWebsites>(new V12Websites(this));
    setCollection<OmImages>(new V12Images(this));
    setCollection<OmDateTimes>(new V12DateTimes(this));
    setGroups(new V12Groups(this, this));
}

V12Connection::~V12Connection()
{
    // The base destructor disconnects through the base's channel only; this one's goes here,
    // without calling back into a half-destroyed object.
    if (m_controlSocket) {
        // abort() can emit disconnected, which would run onControlDisconnected; the signals are
        // therefore cut first.
        m_controlSocket->disconnect(this);
        m_controlSocket->abort();
        delete m_controlSocket;
        m_controlSocket = nullptr;
    }
}

PlayerConnection *V12Connection::newPlayerConnection(QObject *parent)
{
    return new V12PlayerConnection(this, parent ? parent : this);
}

QString V12Connection::userName() const
{
    return m_server.url().userName(QUrl::FullyDecoded);
}

// With a salt the clear password of the URL is hashed with it; without one the hash held by the
// server record is used. FullyDecoded matters to the hash: a password written "p%40ss" in the URL
// is hashed as "p@ss".
QString V12Connection::password() const
{
    if (!m_salt.isEmpty())
        return WsseAuth::bcrypt(m_server.url().password(QUrl::FullyDecoded), m_salt);
    return m_server.passwordHash();
}

bool V12Connection::hasMaps() const
{
    return m_hasMaps;
}

// A connected socket is not enough: doScamdConnect clears m_sessionAccepted, so the channel counts
// as closed until the session has been accepted on it.
bool V12Connection::isChannelOpen() const
{
    return m_sessionAccepted && m_controlSocket
        && m_controlSocket->state() == QAbstractSocket::ConnectedState;
}

void V12Connection::onMapsAnswered()
{
    m_hasMaps = true;
}

void V12Connection::scamdReload()
{
    qDebug("TODO scamdReload()");
}

OmRegExps *V12Connection::regExps() const
{
    return m_regExps;
}

bool V12Connection::hasRegExps() const
{
    return regExps() != nullptr;
}

OmSelections *V12Connection::selections() const
{
    return m_selections;
}

bool V12Connection::hasSelections() const
{
    return selections() != nullptr;
}

bool V12Connection::offers(Capability capability) const
{
    switch (capability) {
    case LiveService:
    case ObjectsEditing:
        return true;
    case AlarmsFiltering:
        return m_capabilities.alarmsFiltering;
    case ExportsMultifiles:
        return m_capabilities.exportsMultifiles;
    case GroupsManagement:
        return m_capabilities.groupsManagement;
    case MapsStream:
        return m_capabilities.mapsStream;
    case SecondMetadata:
        // The initial version 1 and the -1 of an unreadable version both give false; 2 is the
        // first to give true.
        return m_capabilities.metadataVersion > 1;
    }
    return false;
}

// The reply is returned so that a caller can follow it, but it is released here once finished: a
// caller must not delete it or keep the pointer past that point. Null means that no request was
// sent.
QNetworkReply *V12Connection::getServerTime()
{
    QNetworkReply *reply = get("/api/v1.2/getservertime");
    if (!reply)
        return nullptr;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Deletion waits for the event loop, so the reply can still be read below, and asking for
        // it first covers the early returns.
        reply->deleteLater();
        if (httpStatus(reply) != 200)
            return;
        const qint64 timestamp = jsonObject(reply->readAll())
                                     .value(QLatin1String("serverTime"))
                                     .toObject()
                                     .value(QLatin1String("timestamp"))
                                     .toInteger();
        // A missing timestamp would give an offset of the whole epoch: the clock stays unknown.
        if (timestamp <= 0)
            return;
        setClockFromChannel(true);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The server counts in seconds and the client in milliseconds: 1700000000 becomes
        // 1700000000000.
        readServerClock(sentAt(reply, now), now, timestamp * 1000);
    });
    return reply;
}

void V12Connection::doApiConnect()
{
    QString path = QStringLiteral("/api/v1.2/users/login");
    if (m_server.url().scheme() == QLatin1String("https"))
        path += QLatin1String("?ssl=on");
    QNetworkReply *reply = get(QUrl(path));
    if (!reply)
        return;
    // Without a limit a server that accepts the request and stays silent would hold the login
    // open; the abort ends in onLoginFinished like another network failure.
    abortAfter(reply, LoginTimeoutMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onLoginFinished(reply); });
}

void V12Connection::onLoginFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    // An answer that arrives after the connection was stopped must not start it again.
    if (!m_autoReconnect)
        return;
    // A refused certificate chain stops the connection: retried, it would be asked again.
    if (isRefusedTrust(reply)) {
        disconnectFromServer();
        return;
    }
    const int status = httpStatus(reply);
    // Only an answer read to its end is a login: one cut by its time-out, by its bound or by
    // the network still carries the status its headers gave, and is tried again as after a
    // server's failure.
    if (status == 200 && reply->error() == QNetworkReply::NoError) {
        readLoginAnswer(jsonObject(reply->readAll()), m_server.url().port(DefaultServicePort));
        fetchServers();
        return;
    }
    // An answer refused for its size, or whose body stopped coming, is named in the log.
    refusesCutAnswer(reply, "Login");
    // A 401 also sets the delay before the next attempt, from the settings when they exist. Other
    // failures, a cut 200 among them, leave the delay as it is and report a server error.
    if (status == 401) {
        setError(AuthenticationError);
        const ProfileSettings *settings = ProfileSettings::current();
        m_reconnectionDelay =
            settings ? settings->value(ReconnectionDelayKey, DefaultReconnectionDelayMs).toInt()
                     : DefaultReconnectionDelayMs;
    } else {
        setError(HttpServerError);
    }
    doScamdDisconnect();
}

void V12Connection::readLoginAnswer(const QJsonObject &answer, int fallbackPort)
{
    const QJsonObject permissions = answer.value(QLatin1String("permissions")).toObject();
    const std::pair<const char *, int> bits[] = {
        {"administration", 1}, {"maintain", 2}, {"consultation", 4}, {"sequences_protection", 8}};
    // Each granted permission adds its bit: administration and consultation alone contribute 1 | 4
    // = 5. Only a JSON true counts; a 1 or the string "true" reads as false.
    for (const auto &bit : bits) {
        if (permissions.value(QLatin1String(bit.first)).toBool())
            m_permissions |= bit.second;
    }

    const QJsonObject services = answer.value(QLatin1String("services")).toObject();
    // A service the answer does not list still gives an endpoint, with an empty scheme and path
    // and the fallback port.
    auto service = [&](const char *name) {
        return ServiceEndpoint::fromJson(services.value(QLatin1String(name)).toObject(),
                                         fallbackPort);
    };
    m_controlService = service("control");
    m_liveService = service("live");
    m_playerControlService = service("player_control");
    m_playerVideoService = service("player_video");

    // An answer without capabilities leaves those of an earlier login in place.
    if (answer.contains(QLatin1String("capabilities")))
        m_capabilities.update(answer.value(QLatin1String("capabilities")).toObject());
}

void V12Connection::fetchServers()
{
    requestServerList("/api/v1.2/servers");
}

// Takes this server's own name from the list, builds a connection for each node when this is a
// master, then opens the control channel. Candidates are collected first and handed to mergeNodes
// together at the end, so a connection stopped midway leaves the existing nodes untouched.
void V12Connection::onFetchServersFinished()
{
    QJsonArray servers;
    bool readable = false;
    if (!readServerList(servers, readable))
        return;

    // Each node is probed in a local event loop, during which this connection may go away.
    const QPointer<V12Connection> alive(this);
    OmConnectionList candidates;
    // For a server that is no master the node check is skipped; its list is read for the entry
    // with id 0 alone.
    const bool nodesRead = !isMaster() || !ServerList::refusesNodes(this, servers);
    for (const QJsonValue &value : servers) {
        const QJsonObject entry = value.toObject();
        const int id = entry.value(QStringLiteral("id")).toInt();
        const QString name = entry.value(QStringLiteral("name")).toString();
        // The entry with id 0 describes this server, not a node; an id that is missing or not a
        // number reads as 0 too. The name "ormelian", in whatever case, is not taken over.
        if (id == 0) {
            if (name.compare(QLatin1String("ormelian"), Qt::CaseInsensitive) != 0)
                m_server.setName(name);
            continue;
        }
        if (!isMaster() || !nodesRead || entry.value(QStringLiteral("isIgnored")).toBool())
            continue;
        const OmServer record = nodeRecord(
            name,
            entry.value(QStringLiteral("tls")).toBool() ? QStringLiteral("https")
                                                        : QStringLiteral("http"),
            entry.value(QStringLiteral("host")).toString(),
            entry.value(QStringLiteral("httpPort")).toInt());
        OmConnection *candidate = newNodeConnection(record, this);
        // The candidates gathered so far are children of this connection and went with it, so
        // nothing is left to delete, and no member may be touched.
        if (!alive)
            return;
        if (!candidate)
            continue;
        adoptNode(candidate, id, name);
        candidates.append(candidate);
    }
    // The probes ran the event loop: the connection may have been stopped meanwhile.
    if (!m_autoReconnect) {
        qDeleteAll(candidates);
        return;
    }

    // Works on a copy, so the stored capabilities stay as read. The signal is sent even if the
    // login named no rule; it then carries the rule held before, or an empty one.
    OmRegExp rule = m_capabilities.defaultRegExp;
    rule.isDefault = false;
    emit regexpChanged(rule);

    if (isMaster()) {
        // A list that could not be read, or whose nodes were refused, must not pass for a list
        // without nodes: its candidates are dropped and mergeNodes is not called. The channel
        // opens in either case.
        if (readable && nodesRead)
            mergeNodes(candidates);
        else
            qDeleteAll(candidates);
    }
    doScamdConnect();
}

// Blocks in a local event loop until the probe has ended, and returns null if this connection was
// destroyed meanwhile. The node is built from the local record, not from server, because a
// redirect may have changed the record's URL.
OmConnection *V12Connection::newNodeConnection(const OmServer &server, QObject *parent)
{
    OmServer record = server;
    const QPointer<V12Connection> alive(this);
    const QString generation = probeNodeGeneration(record, alive);
    if (!alive)
        return nullptr;
    if (!generation.isEmpty())
        qDebug().noquote() << "selected API slave : " + generation;
    if (generation == QLatin1String("v1.2"))
        return new V12Connection(record, parent);
    if (generation == QLatin1String("v1"))
        return new V1Connection(record, parent);
    if (generation == QLatin1String("legacy"))
        return new LegacyConnection(record, parent);
    // Serves v1.1 and also a node whose generation stayed unknown: a timed-out probe, a status
    // such as 500, or an answer that lists no known version.
    return new V11Connection(record, parent);
}

// Asks the node's /api/ which versions it offers, following redirects by changing record and
// asking again. Returns the generation, or an empty string when it cannot be told. Other events
// run during the wait, so the caller must check alive before using this connection again.
QString V12Connection::probeNodeGeneration(OmServer &record, const QPointer<V12Connection> &alive)
{
    // The counter holds the redirects already followed. With a MaxNodeRedirects of 3, three are
    // followed and a fourth ends the probe, after four requests at most.
    for (int redirects = 0;; ++redirects) {
        // The probe carries no credentials; redirects are followed here, with a bound.
        QUrl url = record.url().adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery
                                         | QUrl::RemoveFragment);
        url.setPath(QStringLiteral("/api/"));
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        // Held in a QPointer because the reply may be deleted while the loop below runs.
        const QPointer<QNetworkReply> reply = m_manager->get(request);
        ServerReply::bound(reply);

        QTimer timeout;
        timeout.setSingleShot(true);
        // Aborting makes the reply finish, and that ends the loop; the timer does not need to quit
        // it.
        connect(&timeout, &QTimer::timeout, reply, &QNetworkReply::abort);
        const QString name = record.name();
        connect(reply, &QNetworkReply::sslErrors, this,
                [this, reply, &timeout, name](const QList<QSslError> &errors) {
                    // While a certificate question is open the probe waits without a limit.
                    timeout.stop();
                    // The decision must fall before this handler returns: a reply not told by then
                    // to ignore its errors fails its handshake, and the probe ends without a
                    // generation. A handler of sslErrors that asks the user therefore has to wait
                    // for the answer.
                    if (isTrustedChain(reply->sslConfiguration().peerCertificateChain()))
                        reply->ignoreSslErrors();
                    else
                        emit sslErrors(reply, errors, name);
                });
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply deleted during the wait may never emit finished, and its timer connection goes
        // with it; without this line the loop would not end.
        connect(reply, &QObject::destroyed, &loop, &QEventLoop::quit);
        timeout.start(NodeProbeTimeoutMs);
        loop.exec();
        if (!alive || !reply)
            return QString();

        reply->deleteLater();
        // The sslErrors handler refers to the local timer, and the reply outlives this turn until
        // deleteLater takes effect, so the handler is removed now.
        reply->disconnect(this);
        const int status = httpStatus(reply);
        if (status >= 300 && status <= 399) {
            const QUrl target =
                url.resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
            if (!reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid()
                || !target.isValid() || target.host().isEmpty())
                return QString();
            if (redirects >= MaxNodeRedirects) {
                qWarning("Node probe of %s: too many redirects.", qUtf8Printable(name));
                return QString();
            }
            // Moving from http to https is accepted, the reverse is not.
            if (url.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https")) {
                qWarning("Node probe of %s: redirect from https to %s refused.", qUtf8Printable(name),
                         qUtf8Printable(target.scheme()));
                return QString();
            }
            QUrl moved = record.url();
            moved.setScheme(target.scheme());
            moved.setHost(target.host());
            moved.setPort(target.port());
            record.setUrl(moved);
            continue;
        }
        // A server that does not know /api/ at all is taken for a legacy one.
        if (status == 404)
            return QStringLiteral("legacy");
        if (status != 200 || refusesCutAnswer(reply, "Node probe"))
            return QString();
        const QJsonObject versions =
            jsonObject(reply->readAll()).value(QLatin1String("versions")).toObject();
        // The order is the preference: a node that lists both v1 and v1.1 is used as v1.1.
        for (const char *generation : {"v1.2", "v1.1", "v1", "legacy"}) {
            if (versions.contains(QLatin1String(generation)))
                return QString::fromLatin1(generation);
        }
        return QString();
    }
}

QUrl V12Connection::controlUrl() const
{
    QUrl url = m_server.url();
    url.setScheme(m_controlService.scheme);
    url.setPort(m_controlService.port);
    url.setPath(m_controlService.path(), QUrl::DecodedMode);
    return url;
}

void V12Connection::doScamdConnect()
{
    // Drops the previous socket first, so that one channel exists at a time and no late signal of
    // the old one reaches this connection.
    doScamdCleanup();
    m_sessionAccepted = false;
    const QUrl url = controlUrl();
    qDebug("doScamdConnect : %s", qUtf8Printable(url.toString(QUrl::RemoveUserInfo)));
    QNetworkRequest request(url);
    applyAuth(request);
    m_controlSocket = new QWebSocket(QString(), QWebSocketProtocol::Version13, this);
    // A larger message makes the socket close with CloseCodeTooMuchData, which
    // onControlDisconnected reports under its own text.
    m_controlSocket->setMaxAllowedIncomingMessageSize(MaxMessageBytes);
    m_controlSocket->setMaxAllowedIncomingFrameSize(MaxMessageBytes);
    connect(m_controlSocket, &QWebSocket::connected, this, &V12Connection::onScamdConnected);
    connect(m_controlSocket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &V12Connection::onScamdError);
    connect(m_controlSocket, &QWebSocket::disconnected, this, &V12Connection::onControlDisconnected);
    connect(m_controlSocket, &QWebSocket::textMessageReceived, this,
            &V12Connection::onTextMessageReceived);
    connect(m_controlSocket, &QWebSocket::sslErrors, this, &V12Connection::onControlSslErrors);
    m_controlSocket->open(request);
    // Has to follow doScamdCleanup, which sets Disconnected when it removes a socket.
    setState(Connecting);
}

// Unlike the node probe, this asks no question: a chain not trusted already is logged and the
// handshake is left to fail.
void V12Connection::onControlSslErrors(const QList<QSslError> &errors)
{
    if (!m_controlSocket)
        return;
    if (isTrustedChain(m_controlSocket->sslConfiguration().peerCertificateChain())) {
        m_controlSocket->ignoreSslErrors();
        return;
    }
    qWarning("[%s] Control channel: %d TLS errors, certificate chain not trusted.",
             qUtf8Printable(logName()), int(errors.size()));
}

void V12Connection::onControlDisconnected()
{
    // A failed opening reports its end before its error: the error is taken into account here.
    if (m_controlSocket && m_controlSocket->error() != QAbstractSocket::UnknownSocketError) {
        // onScamdError goes on to onScamdDisconnected through doScamdDisconnect, so returning here
        // keeps one loss from being handled twice.
        onScamdError();
        return;
    }
    // A server that closes the channel (after refusing the login, for one) is named in the log
    // as a failed opening is.
    if (m_controlSocket && m_controlSocket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
        qWarning("[%s] Control channel: a message of more than %d bytes, the channel is closed.",
                 qUtf8Printable(logName()), MaxMessageBytes);
    else
        qWarning("[%s] Control channel closed by the server.", qUtf8Printable(logName()));
    onScamdDisconnected();
}

// Also reached after a failed login, when there may be no socket. An open one is detached first,
// so that its later closing does not run onScamdDisconnected a second time.
void V12Connection::doScamdDisconnect()
{
    if (m_controlSocket && m_controlSocket->state() == QAbstractSocket::ConnectedState)
        m_controlSocket->disconnect(this);
    onScamdDisconnected();
}

// Without a socket neither the timers nor the state are touched. The signals are cut before
// abort(), which could otherwise report the closing as a new loss.
void V12Connection::doScamdCleanup()
{
    if (!m_controlSocket)
        return;
    m_controlSocket->disconnect(this);
    m_controlSocket->abort();
    // Deferred because this can run inside a slot called by the socket itself, where deleting it
    // at once would pull it from under its own signal.
    m_controlSocket->deleteLater();
    m_controlSocket = nullptr;
    // The keep-alive belongs to the closed channel: fired later, it would take the channel it
    // cannot write to as lost again and push the next attempt back.
    m_checkTimer->stop();
    m_checkTimeoutTimer->stop();
    setState(Disconnected);
}

void V12Connection::onScamdConnected()
{
    // The first line sent tells the server who speaks: mode 0 logs in, other modes join as a
    // screen with the session id. Screen 3 with session "abc" sends "screen 3 abc". Without m_auth
    // the line still goes out, with that part empty.
    if (m_mode == 0)
        scamdWrite((m_auth ? m_auth->loginLine() : QString()) + QLatin1Char('\n'));
    else
        scamdWrite(QStringLiteral("screen %1 %2\n")
                       .arg(m_screenId)
                       .arg(m_auth ? m_auth->sessionId() : QString()));
    m_checkTimer->start();
    // A time-out left running from an earlier check would end the new channel.
    m_checkTimeoutTimer->stop();
}

void V12Connection::onScamdError()
{
    if (!m_controlSocket)
        return;
    // The error is read before doScamdDisconnect, after which the socket may no longer be there.
    logChannelError(QStringLiteral("Control channel error: %1.").arg(m_controlSocket->errorString()));
    setError(m_controlSocket->error() == QAbstractSocket::HostNotFoundError ? HostNotFoundError
                                                                            : VideoServerError);
    doScamdDisconnect();
}

void V12Connection::onTextMessageReceived(QString message)
{
    // One message is parsed as one line, without the line end it may carry.
    parseScamdLine(message.trimmed().toLocal8Bit());
}

void V12Connection::scamdWrite(QString data)
{
    const QString trimmed = data.trimmed();
    // The keep-alive, the login line's credentials and the screen line's session id stay out
    // of the log.
    if (trimmed != QLatin1String("check") && !data.startsWith(QLatin1String("login"))
        && !data.startsWith(QLatin1String("screen")))
        qDebug().nospace().noquote() << "[" << logName() << "] output> \"" << trimmed << "\"";
    // Writing to a channel that is not open counts as losing it, so a caller must be ready for the
    // disconnect handling to run inside this call.
    if (m_controlSocket && m_controlSocket->state() == QAbstractSocket::ConnectedState)
        m_controlSocket->sendTextMessage(data);
    else
        onScamdDisconnected();
}

void V12Connection::onScamdReady()
{
    // In a mode other than 0 the base classes are not called: cameras are fetched, and groups on a
    // master, with no devices, maps or feature probes.
    if (m_mode != 0) {
        if (OmCameras *c = cameras())
            c->fetch();
        if (isMaster()) {
            if (OmGroups *c = groups())
                c->fetch();
        }
        return;
    }
    // The v1.1 step probes the snapshots, fetches the devices and calls checkProtectsFeature,
    // which resolves to the v1.2 version below.
    V11Connection::onScamdReady();
    if (OmMaps *c = maps())
        c->fetch();
    // Websites, images, date-times, display-code rules and folders are asked of a master alone.
    if (!isMaster())
        return;
    if (OmWebsites *c = websites())
        c->fetch();
    if (OmImages *c = images())
        c->fetch();
    if (OmDateTimes *c = dateTimes())
        c->fetch();
    checkRegexpsFeature();
    checkSelectionsFeature();
}

void V12Connection::checkRegexpsFeature()
{
    QNetworkReply *reply = get("/api/v1.2/regex");
    if (!reply)
        return;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // An answer past its bound says nothing of the rules: those held stay.
        if (refusesCutAnswer(reply, "Display-code rules"))
            return;
        // A true result guarantees that m_regExps exists. The probe looks at the status and leaves
        // the body unread, so readAll still gets all of it; a status other than 200 removes the
        // rules.
        if (applyProbe<V12RegExps>(reply, m_regExps))
            m_regExps->setData(reply->readAll());
    });
}

void V12Connection::checkSelectionsFeature()
{
    QUrl url(QStringLiteral("/api/v1.2/folders"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("details"), QStringLiteral("true"));
    url.setQuery(query);
    QNetworkReply *reply =
        request(url, QStringLiteral("get"), QByteArray(), QString(), nullptr, nullptr);
    if (!reply)
        return;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // An answer past its bound says nothing of the folders: those held stay.
        if (refusesCutAnswer(reply, "Folders"))
            return;
        if (applyProbe<V12Selections>(reply, m_selections)) {
            m_selections->setData(reply->readAll());
            // Sent after setData, so listeners find the folders loaded. It is sent at each
            // successful probe, also when the object existed before.
            emit selectionsCreated();
        }
    });
}

void V12Connection::checkProtectsFeature()
{
    QNetworkReply *reply = get("/api/v1.2/precords");
    if (!reply)
        return;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // Here the status is the whole answer: the body is not read, and the collection is created
        // empty-handed or kept.
        applyProbe<V12Protects>(reply, m_protects);
    });
}
