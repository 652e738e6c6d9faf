/*
 * Holds what server connections have in common: state and error, the server record, retry
 * counting, the clock offset, accepted certificate chains and a registry of collections. A
 * connection may be the master of nodes; mergeNodes brings its list in line with a new one, and
 * lookups climb m_master to the root before they search. The screen login runs in steps, in which
 * the handler of a finished reply passes the cookie or the credentials it found to the matching
 * Done method. Methods that depend on the kind of server return empty values here or have empty
 * bodies.
 */
#include "connection/omconnection.h"

#include "connection/serverreply.h"
#include "core/logmessagehandler.h"
#include "model/omcameras.h"
#include "model/omcommands.h"
#include "model/omdatetimes.h"
#include "model/omdevices.h"
#include "model/omgroups.h"
#include "model/omimages.h"
#include "model/ommaps.h"
#include "model/omscreens.h"
#include "model/omwebsites.h"

#include <QDateTime>
#include <QHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QNetworkCookie>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <utility>

namespace {

// The reply's property that keeps when its request went out.
constexpr char SentAtProperty[] = "omSentAtMs";

} // namespace

// Null entries are passed over, and if an id occurs twice the first one is found.
int indexOfNode(const OmConnectionList &list, int nodeId)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i) && list.at(i)->nodeId() == nodeId)
            return i;
    }
    return -1;
}

bool containsNode(const OmConnectionList &list, int nodeId)
{
    return indexOfNode(list, nodeId) >= 0;
}

OmConnection *findNode(const OmConnectionList &list, int nodeId)
{
    const int index = indexOfNode(list, nodeId);
    return index < 0 ? nullptr : list.at(index);
}

// Key and value are percent-encoded by hand and joined to the query as it stands. A value "a&b"
// becomes "a%26b", so it cannot start a second item, and '+' is encoded too, which QUrlQuery would
// leave alone. StrictMode takes the result as already encoded.
void appendQueryItem(QUrl &url, const QString &key, const QString &value)
{
    QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    if (!query.isEmpty())
        query += '&';
    query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
}

// The number holds two decimal digits each for major, minor and patch, and digits above the sixth
// are cut off. 30215 is read as 3, 2, 15, and so is 1030215. Parts that the text lacks or that are
// no number count as 0, so 30215 against "3.2" compares patch 15 with 0 and gives 1.
int compareVersion(int version, const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    const int major = parts.value(0).toInt();
    const int minor = parts.value(1).toInt();
    const int patch = parts.value(2).toInt();
    const int vMajor = (version % 1000000) / 10000;
    const int vMinor = (version % 10000) / 100;
    const int vPatch = version % 100;
    if (vMajor != major)
        return vMajor > major ? 1 : -1;
    if (vMinor != minor)
        return vMinor > minor ? 1 : -1;
    if (vPatch != patch)
        return vPatch > patch ? 1 : -1;
    return 0;
}

bool versionAtLeast(int version, const QString &text)
{
    return compareVersion(version, text) >= 0;
}

bool versionBelow(int version, const QString &text)
{
    return compareVersion(version, text) < 0;
}

// A connection starts as its own master, which marks it as a root: the climbs through m_master
// stop at a null pointer or at an object that points to itself.
OmConnection::OmConnection(const OmServer &server, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_timeZone(QTimeZone::utc())
    , m_master(this)
    , m_userPattern(QStringLiteral("\\.user\\s+=\\s+\"(.*)\";"))
    , m_passPattern(QStringLiteral("\\.pass\\s+=\\s+\"(.*)\";"))
{
    // Queued delivery looks an argument type up by the name written in the signal's signature, so
    // the enums are registered under both their qualified and their short names.
    qRegisterMetaType<OmConnectionList>("OmConnectionList");
    qRegisterMetaType<OmConnection::State>("OmConnection::State");
    qRegisterMetaType<OmConnection::State>("State");
    qRegisterMetaType<OmConnection::Error>("OmConnection::Error");
    qRegisterMetaType<OmConnection::Error>("Error");
}

OmConnection::~OmConnection() = default;

QString OmConnection::stateText(int state)
{
    switch (state) {
    case Unconnected: return tr("Unconnected");
    case Connecting: return tr("Connecting");
    case Connected: return tr("Connected");
    case Disconnected: return tr("Disconnected");
    default: return tr("Unknown state");
    }
}

QString OmConnection::errorText(int error)
{
    switch (error) {
    case NoError: return tr("No Error");
    case HostNotFoundError: return tr("Host not found");
    case HttpServerError: return tr("The HTTP server of the remote host seems to be down");
    case VideoServerError: return tr("The video server of the remote host seems to be down");
    case AuthenticationError: return tr("Bad username or password");
    case VersionError: return tr("Unsupported server version");
    default: return tr("Unknown error");
    }
}

OmConnection::Error OmConnection::error() const
{
    return m_error;
}

QString OmConnection::errorString() const
{
    return errorText(m_error);
}

int OmConnection::screenId() const
{
    return m_screenId;
}

void OmConnection::setScreenId(int id)
{
    // startScreenAuth() puts the id into its request, so an established connection is opened anew.
    // In any other state the id is only stored.
    m_screenId = id;
    if (isConnected())
        reconnectToServer();
}

OmConnection::State OmConnection::state() const
{
    return m_state;
}

QString OmConnection::stateString() const
{
    return stateText(m_state);
}

bool OmConnection::isConnected() const
{
    return m_state == Connected;
}

void OmConnection::setError(Error e)
{
    // An unchanged error emits nothing. The new one is stored before the signal, so a slot that
    // asks error() gets the same value.
    if (e == m_error)
        return;
    m_error = e;
    emit error(e);
}

void OmConnection::setState(State s, bool notify)
{
    // A change made with notify false still counts: a later call with the same state returns here,
    // and stateChanged() is not emitted for it any more.
    if (s == m_state)
        return;
    m_state = s;
    if (notify)
        emit stateChanged(s);
}

QNetworkReply *OmConnection::get(const char *path, QObject *receiver, const char *member)
{
    return get(QUrl(QString::fromUtf8(path)), receiver, member);
}

QNetworkReply *OmConnection::get(const QUrl &url, QObject *receiver, const char *member)
{
    return request(url, QStringLiteral("GET"), QByteArray(), QString(), receiver, member);
}

QString OmConnection::userName() const
{
    return QString();
}

QString OmConnection::password() const
{
    return QString();
}

QUrlQuery OmConnection::authQuery(QUrlQuery *) const
{
    return QUrlQuery();
}

// The defaults for these optional collections are null pointers, so callers have to check before
// using one.
OmExports *OmConnection::exports() const { return nullptr; }
OmSnapshots *OmConnection::snapshots() const { return nullptr; }
OmProtects *OmConnection::protects() const { return nullptr; }
bool OmConnection::hasExports(bool) const { return false; }
bool OmConnection::hasSnapshots(bool) const { return false; }
bool OmConnection::hasProtects(bool) const { return false; }
OmRegExps *OmConnection::regExps() const { return nullptr; }
bool OmConnection::hasRegExps() const { return false; }
OmSelections *OmConnection::selections() const { return nullptr; }
bool OmConnection::hasSelections() const { return false; }

QString OmConnection::refusedDocuments() const
{
    QStringList lines;
    for (auto it = m_refusedDocuments.cbegin(); it != m_refusedDocuments.cend(); ++it)
        lines.append(it.key() + QLatin1String(": ") + it.value());
    return lines.join(QLatin1Char('\n'));
}

void OmConnection::setDocumentRefused(const QString &what, const QString &why)
{
    // A document without an entry reads as an empty reason. Clearing one that was not refused, or
    // giving the same reason again, therefore ends here without a signal; an empty reason for a
    // refused one removes its entry.
    if (m_refusedDocuments.value(what) == why)
        return;
    if (why.isEmpty())
        m_refusedDocuments.remove(what);
    else
        m_refusedDocuments.insert(what, why);
    emit refusedDocumentsChanged();
}

void OmConnection::noteAnnouncedName(const QByteArray &word)
{
    // The first character is not part of the name: "xoffice" gives "office", and a word of one
    // character gives none. A name that is already known is kept.
    if (m_serverName.isEmpty() && word.size() > 1)
        m_serverName = QString::fromUtf8(word.mid(1));
}

qint64 OmConnection::serverTimeOffset() const
{
    return m_serverTimeOffset;
}

bool OmConnection::offers(Capability) const
{
    return false;
}

ServiceEndpoint OmConnection::liveService() const
{
    return {};
}

void OmConnection::applyAuth(QNetworkRequest &) {}

void OmConnection::setReconnecting(bool reconnecting)
{
    // A further failure within the same outage returns here, so the clock and the attempt count
    // keep running for the line that noteSessionBack() logs.
    if (reconnecting == m_reconnecting)
        return;
    m_reconnecting = reconnecting;
    if (reconnecting) {
        m_outage.start();
        m_outageAttempts = 0;
    }
    emit reconnectingChanged(reconnecting);
}

int OmConnection::nextRetryDelay(int *refusedDelay)
{
    ++m_outageAttempts;
    // A delay set by a refusal is used once: exchange() returns it and leaves 0 behind. With 30000
    // in it this call returns 30000 and the next one takes the back-off's wait, which has not
    // moved on in between.
    if (refusedDelay && *refusedDelay > 0)
        return std::exchange(*refusedDelay, 0);
    return m_loginBackoff.next();
}

void OmConnection::noteSessionBack(const QString &logName)
{
    if (!m_reconnecting)
        return;
    const QString prefix = QStringLiteral("[%1] ").arg(logName);
    qInfo("%sSession back after %.1f s: %d attempts, %d of their log lines held back.",
          qUtf8Printable(prefix), double(m_outage.elapsed()) / 1000.0, m_outageAttempts,
          takeHeldBackRetries(prefix));
    setReconnecting(false);
}

void OmConnection::readServerClock(qint64 sentMs, qint64 receivedMs, qint64 serverMs)
{
    setServerTimeOffset(m_serverClock.read(sentMs, receivedMs, serverMs));
}

void OmConnection::noteSentAt(QNetworkReply *reply)
{
    // The time is kept on the reply itself, so requests under way at the same moment do not mix
    // and nothing has to be cleared when a reply goes.
    if (reply)
        reply->setProperty(SentAtProperty, QDateTime::currentMSecsSinceEpoch());
}

qint64 OmConnection::sentAt(const QNetworkReply *reply, qint64 otherwise)
{
    // A null reply, or one that noteSentAt() has not marked, yields the caller's substitute.
    const QVariant sent = reply ? reply->property(SentAtProperty) : QVariant();
    return sent.isValid() ? sent.toLongLong() : otherwise;
}

void OmConnection::setServerTimeOffset(qint64 offset)
{
    m_serverTimeOffset = offset;
    // Here -1 stands for "no offset so far". Later measures have already renewed
    // m_serverTimeOffset above and return without another log line.
    if (m_firstServerTimeOffset != -1)
        return;
    m_firstServerTimeOffset = offset;
    // Once for the connection's life: later measures follow the same clock.
    qInfo("[%s] Server's time offset: %lld ms", qUtf8Printable(m_server.name()), offset);
}

void OmConnection::setServer(const OmServer &server)
{
    m_server = server;
    // Any state but Unconnected, a login under way included, is started over so that the new
    // record takes effect. An unconnected one uses it at the next connectToServer().
    if (m_state != Unconnected)
        reconnectToServer();
}

QUuid OmConnection::rootId() const
{
    const OmConnection *root = this;
    while (root->m_master && root->m_master != root)
        root = root->m_master;
    return root->m_server.id();
}

OmConnection *OmConnection::nodeConnection(int nodeId) const
{
    // Id 0 means the direct master, which for a root is the root itself. Other ids are searched in
    // the root's list, so a node can find its siblings as well.
    if (nodeId == 0)
        return m_master;
    const OmConnection *root = this;
    while (root->m_master && root->m_master != root)
        root = root->m_master;
    return findNode(root->m_nodes, nodeId);
}

OmServer OmConnection::nodeServer(int nodeId) const
{
    if (OmConnection *node = nodeConnection(nodeId))
        return node->server();
    return OmServer();
}

OmConnectionList OmConnection::connections() const
{
    // The list holds non-const pointers, hence the cast. The root always comes first, followed by
    // its nodes in their own order, whichever member of the group is asked.
    OmConnection *root = m_master ? m_master : const_cast<OmConnection *>(this);
    while (root->m_master && root->m_master != root)
        root = root->m_master;
    OmConnectionList list;
    list.append(root);
    list.append(root->m_nodes);
    return list;
}

bool OmConnection::isTrustedChain(const QList<QSslCertificate> &presented) const
{
    // The chains must agree in length, order and DER bytes. With no stored chain nothing matches,
    // not even an empty presented one.
    if (m_trustedCertificates.isEmpty() || m_trustedCertificates.size() != presented.size())
        return false;
    for (int i = 0; i < presented.size(); ++i) {
        if (m_trustedCertificates.at(i).toDer() != presented.at(i).toDer())
            return false;
    }
    return true;
}

namespace {

// The timer of abortAfter, a child of its reply.
const char ReplyTimeoutName[] = "replyTimeout";

QTimer *replyTimeout(QNetworkReply *reply)
{
    // Null for a reply that was given no timer; the caller tests for it.
    return reply->findChild<QTimer *>(QLatin1String(ReplyTimeoutName), Qt::FindDirectChildrenOnly);
}

} // namespace

void OmConnection::onReplySslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    // A reply aborted (its time-out, a stop) while its handshake was under way may still report
    // its errors: there is nothing left to trust, and a question's event loop would delete the
    // reply under the network layer, which reads it once this returns.
    if (reply->isFinished())
        return;
    if (isTrustedChain(reply->sslConfiguration().peerCertificateChain())) {
        // This has an effect only while the reply's SSL errors are being handled, so a known chain
        // must be recognized here and not at some later time.
        reply->ignoreSslErrors();
        return;
    }
    // The question runs an event loop of its own. Aborted meanwhile, the reply would be deleted
    // while the network layer still waits for the question's answer, and the answer would be lost.
    QTimer *timeout = replyTimeout(reply);
    // Remembered because stop() makes the timer inactive. Afterwards only a timer that was running
    // starts again, and it does so with its full interval.
    const bool timed = timeout && timeout->isActive();
    if (timeout)
        timeout->stop();
    // While the question's event loop runs, this connection or the reply may be deleted. Both are
    // watched, and no member is touched after the signal until self has been tested.
    const QPointer<OmConnection> self(this);
    const QPointer<QNetworkReply> guard(reply);
    // Listed for as long as the question is open, which is what isRefusedTrust() looks at.
    m_questionedReplies.append(reply);
    emit sslErrors(reply, errors, m_server.name());
    if (!self)
        return;
    m_questionedReplies.removeOne(reply);
    if (guard && guard->isFinished())
        qWarning("[%s] Certificate chain not accepted.", qUtf8Printable(m_server.name()));
    // The answer's wait starts again once the chain is accepted.
    if (timed && guard && !guard->isFinished())
        timeout->start();
}

void OmConnection::abortAfter(QNetworkReply *reply, int timeoutMs)
{
    // The timer is a child of the reply and the reply is the receiver, so a reply deleted early
    // takes its timer with it and no abort follows.
    connect(startReplyTimeout(reply, timeoutMs), &QTimer::timeout, reply, &QNetworkReply::abort);
}

QTimer *OmConnection::startReplyTimeout(QNetworkReply *reply, int timeoutMs)
{
    auto *timer = new QTimer(reply);
    // replyTimeout() finds the timer by this name; without it the wait would run on while a
    // certificate question is open.
    timer->setObjectName(QLatin1String(ReplyTimeoutName));
    timer->setSingleShot(true);
    timer->start(timeoutMs);
    return timer;
}

bool OmConnection::refusesCutAnswer(const QNetworkReply *reply, const char *what) const
{
    // Only an answer that was too large or stalled is refused here, with a warning in the log.
    // Other network errors give false and are left to the caller.
    if (!ServerReply::isTooLarge(reply) && !ServerReply::isStalled(reply))
        return false;
    qWarning("[%s] %s: %s", qUtf8Printable(m_server.name()), what,
             qUtf8Printable(ServerReply::networkErrorText(reply)));
    return true;
}

bool OmConnection::isRefusedTrust(QNetworkReply *reply) const
{
    // A reply that finished while its question was still open got no acceptance in time. Once
    // onReplySslErrors() has taken it off the list, this gives false again.
    return reply && reply->isFinished() && m_questionedReplies.contains(reply);
}

OmServer OmConnection::nodeRecord(const QString &name, const QString &scheme,
                                  const QString &host, int port) const
{
    OmServer record;
    record.setName(name);
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPort(port);
    // Nodes are reached with this server's own credentials. Reading them fully decoded and setting
    // them in DecodedMode carries a '%' in a password over as it is, where parsing could take it
    // for the start of an encoding.
    url.setUserName(m_server.url().userName(QUrl::FullyDecoded), QUrl::DecodedMode);
    url.setPassword(m_server.url().password(QUrl::FullyDecoded), QUrl::DecodedMode);
    record.setUrl(url);
    return record;
}

void OmConnection::adoptNode(OmConnection *candidate, int nodeId, const QString &name)
{
    candidate->setMaster(this);
    candidate->setNodeId(nodeId);
    // Popups and certificate questions of a node come out as this connection's own signals, so
    // whoever listens to the master hears them too.
    connect(candidate, &OmConnection::showPopup, this, &OmConnection::showPopup);
    connect(candidate, &OmConnection::sslErrors, this, &OmConnection::sslErrors);
    // The candidate keeps the chain only if this name equals the one in its server record; under
    // any other name setTrustedCertificates() looks among the candidate's own nodes.
    candidate->setTrustedCertificates(m_server.certificatesFor(name), name);
}

// Takes over the candidates: each is either deleted or becomes a node, so the caller must not use
// them by its own pointers without checking. A node whose id is still listed keeps its object.
// With nodes 1 and 2 and candidates 2 and 3, node 1 is removed, node 2 stays and is updated if its
// record differs, and 3 is added and connected.
void OmConnection::mergeNodes(const OmConnectionList &candidates)
{
    OmConnectionList removed;
    OmConnectionList updated;
    OmConnectionList added;

    // Nodes are matched by id through hashes: a long list costs no more than its length.
    QSet<int> candidateIds;
    candidateIds.reserve(candidates.size());
    for (const OmConnection *candidate : candidates)
        candidateIds.insert(candidate->nodeId());
    OmConnectionList kept;
    QHash<int, OmConnection *> keptById;
    for (OmConnection *node : qAsConst(m_nodes)) {
        if (candidateIds.contains(node->nodeId())) {
            kept.append(node);
            // The first node of an id answers for it, as a walk of the list finds it.
            if (!keptById.contains(node->nodeId()))
                keptById.insert(node->nodeId(), node);
        } else {
            removed.append(node);
            // Deleted later, because nodesRemoved() below still hands the pointer to its
            // listeners.
            node->deleteLater();
        }
    }
    m_nodes = kept;
    for (OmConnection *candidate : candidates) {
        if (OmConnection *node = keptById.value(candidate->nodeId())) {
            // A candidate's record is built afresh with a new identifier; the node keeps its
            // own, so only a change of what the server list says counts.
            OmServer record = candidate->server();
            record.setId(node->server().id());
            if (node->server() != record) {
                // This also makes a node that is not Unconnected log in again, which is why an
                // unchanged record must not get here.
                node->setServer(record);
                updated.append(node);
            }
            delete candidate;
        } else {
            candidate->setMaster(this);
            m_nodes.append(candidate);
            // Entered at once, so a second candidate with the same id meets this one and is merged
            // into it instead of becoming a twin.
            keptById.insert(candidate->nodeId(), candidate);
            added.append(candidate);
            candidate->connectToServer();
        }
    }
    // Built anew because names may have changed along with the records; setTrustedCertificates()
    // finds the nodes through it.
    m_nodesByName.clear();
    for (OmConnection *node : qAsConst(m_nodes))
        m_nodesByName.insert(node->server().name(), node);

    // The signals come last, when the list and the name index already show the new nodes, so a
    // slot can look them up.
    if (!removed.isEmpty())
        emit nodesRemoved(removed);
    if (!updated.isEmpty())
        emit nodesUpdated(updated);
    if (!added.isEmpty())
        emit nodesAdded(added);
}

void OmConnection::setTrustedCertificates(const QList<QSslCertificate> &chain,
                                          const QString &serverName)
{
    // The name decides whose chain this is: the connection's own or that of a node in the name
    // index. An unknown name changes nothing.
    if (serverName == m_server.name()) {
        m_trustedCertificates = chain;
        return;
    }
    if (OmConnection *node = m_nodesByName.value(serverName))
        node->m_trustedCertificates = chain;
}

void OmConnection::setCollectionObject(const QString &key, QObject *collection)
{
    // The registry owns what it holds, and an object stored under a used key deletes the one
    // before it. Pointers from collectionObject() do not outlive such a change, and the same
    // object must not be stored twice. take() comes first, so a lookup made during the deletion
    // does not find the dying object.
    if (m_registry.contains(key)) {
        QObject *old = m_registry.take(key).value<QObject *>();
        delete old;
    }
    m_registry.insert(key, QVariant::fromValue<QObject *>(collection));
}

QObject *OmConnection::collectionObject(const QString &key) const
{
    return m_registry.value(key).value<QObject *>();
}

OmCameras *OmConnection::cameras() const { return collection<OmCameras>(); }
OmCommands *OmConnection::commands() const { return collection<OmCommands>(); }
OmDevices *OmConnection::devices() const { return collection<OmDevices>(); }
OmGroups *OmConnection::groups() const { return collection<OmGroups>(); }
OmScreens *OmConnection::screens() const { return collection<OmScreens>(); }
OmMaps *OmConnection::maps() const { return collection<OmMaps>(); }
OmWebsites *OmConnection::websites() const { return collection<OmWebsites>(); }
OmImages *OmConnection::images() const { return collection<OmImages>(); }
OmDateTimes *OmConnection::dateTimes() const { return collection<OmDateTimes>(); }

void OmConnection::reconnectToServer()
{
    disconnectFromServer();
    connectToServer();
}

void OmConnection::scamdWrite(QString) {}

QString OmConnection::replySessionCookie(QNetworkReply *reply)
{
    // An answer that sets no cookie leaves the session as it was, so the cookie sent with the
    // request is used. Only the first cookie counts; without any the result is empty.
    QList<QNetworkCookie> cookies;
    if (reply->hasRawHeader("Set-Cookie"))
        cookies = reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
    else
        cookies = reply->request().header(QNetworkRequest::CookieHeader).value<QList<QNetworkCookie>>();
    return cookies.isEmpty() ? QString() : QString::fromUtf8(cookies.first().value());
}

void OmConnection::startScreenAuth()
{
    QNetworkReply *reply = get(QUrl(QStringLiteral("/start.php?id=%1").arg(m_screenId)));
    if (!reply)
        return;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // With any other status the login stops here without a word to the next step. The reply is
        // released either way.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
            onStartScreenAuthDone(replySessionCookie(reply));
        reply->deleteLater();
    });
}

void OmConnection::onStartScreenAuthDone(QString) {}

void OmConnection::continueScreenAuth()
{
    QNetworkReply *reply = get("/screens/login.php");
    if (!reply)
        return;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200) {
            const QString body = QString::fromUtf8(reply->readAll());
            // The patterns want white space on both sides of the equals sign: a line holding .user
            // = "anna"; yields anna. Both values must be found, or the nodes keep their records.
            const QRegularExpressionMatch user = m_userPattern.match(body);
            const QRegularExpressionMatch pass = m_passPattern.match(body);
            if (user.hasMatch() && pass.hasMatch())
                onContinueScreenAuthDone(user.captured(1), pass.captured(1));
        }
        reply->deleteLater();
    });
}

void OmConnection::onContinueScreenAuthDone(QString user, QString pass)
{
    // A copy is walked, because connecting a node may run code that changes m_nodes.
    const OmConnectionList nodes = m_nodes;
    for (OmConnection *node : nodes) {
        OmServer record = node->server();
        QUrl url = record.url();
        url.setUserName(user, QUrl::DecodedMode);
        record.setUrl(url);
        // The password goes into the record as a hash and not into the URL, which receives only
        // the user name.
        record.setPassHash(pass);
        // setServer() restarts a node unless it is Unconnected; the call after it starts those as
        // well.
        node->setServer(record);
        node->connectToServer();
    }
}

void OmConnection::startScreenClusterAuth()
{
    const QString user = m_server.url().userName(QUrl::FullyDecoded);
    // Only the path is logged, since the query built below carries the password hash.
    qDebug("[%s] GET %s (user %s)", qPrintable(m_server.url().host(QUrl::FullyDecoded)),
           "/login/check.php", qPrintable(user));
    QUrl url(QStringLiteral("/login/check.php"));
    appendQueryItem(url, QStringLiteral("login"), user);
    appendQueryItem(url, QStringLiteral("passwd"), m_server.passwordHash());
    QNetworkReply *reply = get(url);
    if (!reply)
        return;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Called whatever the reply's status, unlike in startScreenAuth(), so the receiving method
        // must expect an empty string.
        onStartScreenClusterAuthDone(replySessionCookie(reply));
        reply->deleteLater();
    });
}

void OmConnection::onStartScreenClusterAuthDone(QString) {}

void OmConnection::checkRegexpsFeature() {}

void OmConnection::checkSelectionsFeature() {}
