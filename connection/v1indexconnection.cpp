/*
 * Creates an indexing job on the server for a camera and a time span, then follows it by polling
 * until it ends. The job's URL, taken from the creation answer, is the shared state: while it is
 * set a job is being followed, and clearing it means idle. Replies arrive asynchronously, so poll
 * and cancel answers carry the URL they were sent for and are ignored once another job has taken
 * its place. Whichever way a followed job ends, by its status, a failed poll or a confirmed
 * cancel, it passes through endJob.
 */
#include "connection/v1indexconnection.h"

#include "connection/omconnection.h"
#include "connection/serverreply.h"
#include "core/utils.h"

#include <QDebug>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

namespace {

int httpStatus(QNetworkReply *reply)
{
    // Without an HTTP answer the attribute is invalid and converts to 0, so a network failure
    // counts as unsuccessful in isSuccess.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

QByteArray isoTime(const QDateTime &time)
{
    // UTC gives a "Z" suffix instead of an offset: 12:00 at +02:00 becomes 10:00:00.000Z.
    return time.toUTC().toString(Qt::ISODateWithMs).toLatin1();
}

} // namespace

V1IndexConnection::V1IndexConnection(OmConnection *connection, QObject *parent)
    : IndexConnection(connection, parent)
    , m_pollTimer(new QTimer(this))
    , m_firstPollTimer(new QTimer(this))
{
    m_pollTimer->setObjectName(QStringLiteral("pollTimer"));
    m_pollTimer->setInterval(PollMs);
    connect(m_pollTimer, &QTimer::timeout, this, &V1IndexConnection::poll);
    m_firstPollTimer->setObjectName(QStringLiteral("firstPollTimer"));
    m_firstPollTimer->setSingleShot(true);
    m_firstPollTimer->setInterval(FirstPollDelayMs);
    connect(m_firstPollTimer, &QTimer::timeout, this, [this]() {
        if (!isIndexing())
            return;
        m_pollTimer->start();
        poll();
    });
}

bool V1IndexConnection::isIndexing() const
{
    return !m_jobUrl.isEmpty();
}

double V1IndexConnection::progress() const
{
    return m_progress;
}

bool V1IndexConnection::isPolling() const
{
    // Still false between a job's creation and its first poll, when only the single-shot timer
    // runs.
    return m_pollTimer->isActive();
}

void V1IndexConnection::startIndexing(int cameraId, QDateTime from, QDateTime to)
{
    // Only sends the cancel request; the old job stays current until its cancel is confirmed or
    // the new job's URL replaces it.
    if (isIndexing())
        stopIndexing();
    if (!m_connection)
        return;
    const QByteArray body = "indexing[from]=" + isoTime(from) + "&indexing[to]=" + isoTime(to);
    QNetworkReply *reply = m_connection->request(
        QUrl(QStringLiteral("/api/v1/cameras/%1/indexing").arg(cameraId)), QStringLiteral("post"),
        body, QString(), nullptr, nullptr);
    if (reply)
        connect(reply, &QNetworkReply::finished, this, [this, reply]() { onStartResponse(reply); });
}

void V1IndexConnection::onStartResponse(QNetworkReply *reply)
{
    reply->deleteLater();
    const int status = httpStatus(reply);
    if (!isSuccess(status)) {
        qWarning() << "Indexing job not created, HTTP status" << status
                   << ServerReply::networkErrorText(reply);
        return;
    }
    const QString location = QString::fromUtf8(reply->rawHeader("Location"));
    if (location.isEmpty()) {
        // Without the job's URL there is nothing to follow or cancel.
        qWarning() << "Indexing job created without a Location header; not followed";
        return;
    }
    m_jobUrl = location;
    m_progress = 0;
    // A replaced job may still be polling; its timer would query the new job before the first
    // delay has passed.
    m_pollTimer->stop();
    m_firstPollTimer->start();
    emit started();
    emit isIndexingChanged(Running);
}

void V1IndexConnection::poll()
{
    if (!isIndexing() || !m_connection) {
        m_pollTimer->stop();
        return;
    }
    if (m_pollReply) {
        // Disconnect before aborting: abort() emits finished, and onPollResponse would take the
        // missing status for a lost job.
        m_pollReply->disconnect(this);
        m_pollReply->abort();
        m_pollReply->deleteLater();
    }
    QNetworkReply *reply = m_connection->get(QUrl(m_jobUrl));
    m_pollReply = reply;
    if (reply) {
        const QString jobUrl = m_jobUrl;
        connect(reply, &QNetworkReply::finished, this,
                [this, reply, jobUrl]() { onPollResponse(reply, jobUrl); });
    }
}

void V1IndexConnection::onPollResponse(QNetworkReply *reply, const QString &jobUrl)
{
    reply->deleteLater();
    if (jobUrl != m_jobUrl)
        return;
    const int status = httpStatus(reply);
    if (!isSuccess(status)) {
        // One failed poll ends the following: 410 reports Cancelled, anything else, even no answer
        // at all, Lost.
        endJob(status == 410 ? Cancelled : Lost);
        return;
    }
    const QJsonObject answer = jsonObject(reply->readAll());
    const QJsonValue jobStatus = answer.value(QLatin1String("status"));
    // An answer without a status counts as still running; a value other than 1 ends the job and is
    // passed on to listeners.
    if (jobStatus.isUndefined() || jobStatus.toInt() == 1) {
        const double p100 = answer.value(QLatin1String("p100")).toDouble();
        m_progress = qBound(0.0, p100, 100.0);
        emit progressChanged(p100);
        return;
    }
    endJob(jobStatus.toInt());
}

void V1IndexConnection::stopIndexing()
{
    if (!isIndexing() || !m_connection)
        return;
    const QString jobUrl = m_jobUrl;
    QNetworkReply *reply = m_connection->request(QUrl(jobUrl), QStringLiteral("delete"),
                                                 QByteArray(), QString(), nullptr, nullptr);
    if (reply) {
        connect(reply, &QNetworkReply::finished, this,
                [this, reply, jobUrl]() { onCancelResponse(reply, jobUrl); });
    }
}

void V1IndexConnection::onCancelResponse(QNetworkReply *reply, const QString &jobUrl)
{
    reply->deleteLater();
    // If the cancel fails, the job stays current and polling goes on.
    if (isSuccess(httpStatus(reply)) && jobUrl == m_jobUrl)
        endJob(Cancelled);
}

void V1IndexConnection::endJob(int status)
{
    // State is reset before the signals, so their slots already see no job running.
    m_jobUrl.clear();
    m_progress = 0;
    m_pollTimer->stop();
    m_firstPollTimer->stop();
    if (m_pollReply) {
        m_pollReply->disconnect(this);
        m_pollReply->deleteLater();
    }
    emit stopped();
    emit isIndexingChanged(status);
}
