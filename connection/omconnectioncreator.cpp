/*
 * Finds out which API generation a server speaks and builds the matching connection. create()
 * sends one GET to /api/ and onReplyFinished() judges the answer: a known version ends in
 * created(), an accepted redirect or a network failure arms the retry timer, which calls create()
 * again, and the rest ends in an error or in silence. The state gates this: create() acts only in
 * Idle and abort() only in Requesting. After Created no further probe starts.
 */
#include "connection/omconnectioncreator.h"

#include "connection/legacyconnection.h"
#include "connection/serverreply.h"
#include "connection/v11connection.h"
#include "connection/v12connection.h"
#include "connection/v1connection.h"
#include "core/utils.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

OmConnectionCreator::OmConnectionCreator(const OmServer &server, QObject *parent)
    : QObject(parent)
    , m_server(server)
{
    m_manager = new QNetworkAccessManager(this);
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &OmConnectionCreator::create);
}

OmConnectionCreator::~OmConnectionCreator() = default;

// Tries the names newest first, so a server listing both "v1" and "v1.1" gets "v1.1". An empty
// result means that none of the four was listed.
QString OmConnectionCreator::selectApi(const QJsonObject &versions)
{
    for (const char *name : {"v1.2", "v1.1", "v1", "legacy"}) {
        if (versions.contains(QLatin1String(name)))
            return QString::fromLatin1(name);
    }
    return QString();
}

OmConnection *OmConnectionCreator::newConnection(const QString &api, const OmServer &server,
                                                 QObject *parent)
{
    if (api == QLatin1String("v1.2"))
        return new V12Connection(server, parent);
    if (api == QLatin1String("v1.1"))
        return new V11Connection(server, parent);
    if (api == QLatin1String("v1"))
        return new V1Connection(server, parent);
    // Any other text lands here, the empty one too, so the caller has to rule out an empty name
    // first.
    return new LegacyConnection(server, parent);
}

void OmConnectionCreator::create()
{
    if (m_state != Idle)
        return;
    m_retryTimer->stop();
    QUrl url = m_server.url();
    // The probe names no one: the credentials of the record stay out of it.
    url.setUserInfo(QString());
    url.setPath(QStringLiteral("/api/"));
    QNetworkRequest request(url);
    // Qt must not follow redirects by itself: followRedirect() has to judge the target first.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    m_reply = m_manager->get(request);
    QNetworkReply *reply = m_reply;
    ServerReply::bound(reply);
    connect(reply, &QNetworkReply::sslErrors, this,
            [this, reply](const QList<QSslError> &errors) { onReplySslErrors(reply, errors); });
    connect(reply, &QNetworkReply::finished, this, &OmConnectionCreator::onReplyFinished);
    setState(Requesting);
    m_error = NoError;
}

void OmConnectionCreator::abort()
{
    if (m_state != Requesting)
        return;
    m_retryTimer->stop();
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    // abort() emits finished(), so the reply is cut off from this object beforehand; otherwise
    // onReplyFinished() would run in the middle of the abort.
    reply->disconnect(this);
    reply->abort();
    delete reply;
    m_redirects = 0;
    setState(Idle);
    m_error = NoError;
    emit aborted();
}

bool OmConnectionCreator::followRedirect(const QUrl &target)
{
    const QUrl current = m_server.url();
    const QUrl resolved = current.resolved(target);
    const bool sameHost = resolved.host(QUrl::FullyDecoded)
                              .compare(current.host(QUrl::FullyDecoded), Qt::CaseInsensitive)
                          == 0;
    const bool downgrade = current.scheme() == QLatin1String("https")
                           && resolved.scheme() != QLatin1String("https");
    // The count rises only for a target that passed both other checks; MaxRedirects redirects in a
    // row are followed and the next one is refused.
    if (!sameHost || downgrade || ++m_redirects > MaxRedirects) {
        qWarning("[%s] Refused a redirect of the API probe.",
                 qPrintable(current.host(QUrl::FullyDecoded)));
        return false;
    }
    QUrl url = current;
    url.setScheme(resolved.scheme());
    url.setHost(resolved.host(QUrl::FullyDecoded), QUrl::DecodedMode);
    url.setPort(resolved.port());
    m_server.setUrl(url);
    return true;
}

void OmConnectionCreator::onReplySslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    // A slot may keep the signal waiting on the operator's answer, and this object may be deleted
    // meanwhile; the guard keeps m_asking from being written after that.
    const QPointer<OmConnectionCreator> self(this);
    m_asking = true;
    emit sslErrors(reply, errors);
    if (self)
        m_asking = false;
}

void OmConnectionCreator::onReplyFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply || reply != sender())
        return;
    m_reply = nullptr;
    reply->deleteLater();

    // Ended while the operator was asked about its certificate chain: the chain was refused (or
    // the question's server went away). Asking again every few seconds would not change that.
    if (m_asking) {
        qWarning("[%s] Certificate chain not accepted.", qUtf8Printable(m_server.name()));
        m_redirects = 0;
        setState(Idle);
        return;
    }

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    bool refused = false;
    if (ServerReply::isTooLarge(reply)) {
        // Asked again, a server that sends such an answer would send it again.
        qWarning("[%s] API probe: %s", qPrintable(m_server.url().host(QUrl::FullyDecoded)),
                 qPrintable(ServerReply::tooLargeText()));
        refused = true;
    } else if (status >= 300 && status <= 399 && target.isValid() && !target.isEmpty()) {
        if (followRedirect(target)) {
            // Idle has to be set before the timer fires, or create() would return at once.
            // m_redirects is kept here, so that a chain of redirects is counted across probes.
            setState(Idle);
            m_retryTimer->start(RedirectDelayMs);
            return;
        }
        refused = true;
    } else if (status == 200) {
        const QJsonObject versions =
            jsonObject(reply->readAll()).value(QStringLiteral("versions")).toObject();
        m_api = selectApi(versions);
    } else if (status == 404) {
        // Qt reports a 404 as a reply error as well, but the name set here is tested first below,
        // so it counts as an answer and not as a failure.
        m_api = QStringLiteral("legacy");
    }
    m_redirects = 0;

    if (!m_api.isEmpty()) {
        qDebug() << "selected API : " << m_api;
        m_backoff.reset();
        m_connection = newConnection(m_api, m_server, this);
        setState(Created);
        // The connection is a child of this object and is deleted with it unless a receiver gives
        // it another parent.
        emit created(m_connection);
    } else if (!refused && reply->error() != QNetworkReply::NoError) {
        // A status such as 500 also comes here, since Qt sets an error for it, and is tried again
        // after the back-off's next wait. A refused answer, or a 200 without a known version,
        // falls to the last branch and arms no retry.
        setState(Idle);
        setError(NetworkError);
        m_retryTimer->start(m_backoff.next());
    } else {
        setState(Idle);
        setError(UnexpectedReply);
    }
}

void OmConnectionCreator::setState(State state)
{
    m_state = state;
    emit stateChanged(state);
}

void OmConnectionCreator::setError(Error error)
{
    m_error = error;
    if (error != NoError)
        emit errorChanged(error);
}
