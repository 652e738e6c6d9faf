/*
 * Runs, follows and kills seqindex processes on the server through its procs.php page, one current
 * job at a time. startIndexing sends the run command and takes the job as current at once; the pid
 * arrives later, in onRunResponse. A timer polls the process list, which refreshes m_processes and
 * the job's progress and shows when the job has ended. Since answers can arrive after the job has
 * changed, m_jobSerial tells one start from the next. Whenever m_currentJob is set or cleared,
 * updateState must follow to adjust the polling and send the signals.
 */
#include "connection/legacyindexconnection.h"

#include "connection/omconnection.h"
#include "connection/serverreply.h"

#include <QDebug>
#include <QNetworkReply>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>

namespace {

// What was known when a list was asked for travels on its reply, because the job may change before
// the answer comes.
constexpr char SerialProperty[] = "indexJobSerial";
constexpr char PidKnownProperty[] = "indexPidKnown";

// The server works in whole seconds; a job is remembered the way the server will list it.
QDateTime wholeSeconds(const QDateTime &time)
{
    // Without this, two requests for 12:00:05.200 and 12:00:05.700 would count as different jobs
    // in startIndexing.
    return QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch(), QTimeZone::utc());
}

QDateTime secondsWord(const QString &word)
{
    // A word that is not a number becomes 0, so the time is then the start of 1970 and not an
    // invalid one.
    return QDateTime::fromSecsSinceEpoch(word.toUInt(), QTimeZone::utc());
}

bool isSuccess(QNetworkReply *reply)
{
    // A reply that got no HTTP answer has no status attribute; it reads as 0 and fails the range
    // check.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
}

} // namespace

LegacyIndexConnection::LegacyIndexConnection(OmConnection *connection, QObject *parent)
    : IndexConnection(connection, parent)
    , m_pollTimer(new QTimer(this))
    , m_pidPattern(QStringLiteral("obj.pid\\s*=\\s*([0-9]+)"))
{
    m_pollTimer->setInterval(IdlePollMs);
    connect(m_pollTimer, &QTimer::timeout, this, &LegacyIndexConnection::_doListProcsRequest);
    m_pollTimer->start();
}

bool LegacyIndexConnection::isIndexing() const
{
    return !m_currentJob.isNull();
}

double LegacyIndexConnection::progress() const
{
    return m_currentJob.progress;
}

int LegacyIndexConnection::pollInterval() const
{
    return m_pollTimer->interval();
}

IndexProcess LegacyIndexConnection::parseProcessLine(const QString &line)
{
    // The greedy match takes the command up to the last quote of the line. For {pid: 412,
    // cmd:"seqindex 7 r 1000 2000 a b 0.5"} the result is pid 412, camera 7, seconds 1000 to 2000
    // and progress 0.5.
    static const QRegularExpression pattern(QStringLiteral("\\{pid:\\s*([0-9]+),\\s*cmd:\"(.+)\""));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return IndexProcess();
    // "seqindex <camera> r <from> <to> <a> <b> <progress>": a shorter command lacks the words
    // this channel reads and is skipped.
    const QStringList words = match.captured(2).split(QLatin1Char(' '));
    if (words.size() < 8)
        return IndexProcess();
    IndexProcess process;
    process.pid = match.captured(1).toInt();
    process.cameraId = words.at(1).toInt();
    process.from = secondsWord(words.at(3));
    process.to = secondsWord(words.at(4));
    process.progress = words.at(7).toDouble();
    return process;
}

void LegacyIndexConnection::startIndexing(int cameraId, QDateTime from, QDateTime to)
{
    IndexProcess job;
    job.cameraId = cameraId;
    job.from = wholeSeconds(from);
    job.to = wholeSeconds(to);
    // Asking again for the running job changes nothing and sends no signal. A different job first
    // stops the current one, so listeners get stopped before started.
    if (isIndexing()) {
        if (m_currentJob.cameraId == job.cameraId && m_currentJob.from == job.from
            && m_currentJob.to == job.to)
            return;
        stopIndexing();
    }
    if (!m_connection)
        return;

    const QString path = QStringLiteral("/lib/js/procs.php?req=run&out=/tmp/seqindex.out"
                                        "&cmd=seqindex %1 r %2 %3&_id=0")
                             .arg(cameraId)
                             .arg(job.from.toSecsSinceEpoch())
                             .arg(job.to.toSecsSinceEpoch());
    // TolerantMode accepts the plain spaces inside the command, which strict parsing would reject.
    QNetworkReply *reply = m_connection->get(QUrl(path, QUrl::TolerantMode));
    m_currentJob = job;
    // The serial separates two starts of the same camera and range, which a comparison of the jobs
    // alone could not do.
    const quint64 serial = ++m_jobSerial;
    if (reply) {
        connect(reply, &QNetworkReply::finished, this,
                [this, reply, job, serial]() { onRunResponse(reply, job, serial); });
    }
    updateState();
}

void LegacyIndexConnection::onRunResponse(QNetworkReply *reply, const IndexProcess &job,
                                          quint64 serial)
{
    const QRegularExpressionMatch match = m_pidPattern.match(QString::fromUtf8(reply->readAll()));
    reply->deleteLater();
    if (!match.hasMatch())
        return;
    const int pid = match.captured(1).toInt();
    // Both checks are needed: stopping clears the job but leaves the serial as it was, while
    // stopping and starting the same range again gives an equal job under a new serial.
    if (serial == m_jobSerial && m_currentJob.isSameJob(job)) {
        m_currentJob.pid = pid;
        return;
    }
    // The job was stopped before its pid was known: the kill it could not get then goes now.
    sendKill(pid);
}

void LegacyIndexConnection::stopIndexing()
{
    if (!isIndexing())
        return;
    // Without a pid the kill waits for the run answer (see onRunResponse): a kill of pid 0
    // would reach the whole process group on the server.
    sendKill(m_currentJob.pid);
    // Cleared after the kill, which needs the pid, and before updateState, which reads the new
    // state.
    m_currentJob = IndexProcess();
    updateState();
}

void LegacyIndexConnection::sendKill(int pid)
{
    if (pid <= 0 || !m_connection)
        return;
    QNetworkReply *reply = m_connection->get(
        QUrl(QStringLiteral("/lib/js/procs.php?req=kill&bin=seqindex&pids=%1&_id=0").arg(pid),
             QUrl::TolerantMode));
    // The reply is its own context object, so it is freed even if this connection object is gone
    // by then.
    if (reply)
        connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

void LegacyIndexConnection::updateState()
{
    if (isIndexing()) {
        // Changing the interval of a running timer restarts its wait, so the first poll comes a
        // full JobPollMs after the start.
        m_pollTimer->setInterval(JobPollMs);
        emit started();
        emit isIndexingChanged(Running);
    } else {
        m_pollTimer->setInterval(IdlePollMs);
        emit stopped();
        // Lost is sent both for a requested stop and for a job that vanished from the server's
        // list.
        emit isIndexingChanged(Lost);
    }
}

void LegacyIndexConnection::_doListProcsRequest()
{
    if (m_listReply) {
        // Disconnecting comes first because abort emits finished at once, which would otherwise
        // run the response slot for a list that is being dropped.
        m_listReply->disconnect(this);
        m_listReply->abort();
        m_listReply->deleteLater();
    }
    if (!m_connection)
        return;
    QNetworkReply *reply = m_connection->get("/lib/js/procs.php?req=list&bin=seqindex&_id=0", this,
                                             SLOT(_onListProcsResponse()));
    if (!reply)
        return;
    // If a list goes out under serial 4 and a job then starts as serial 5, the answer may lack
    // that job without meaning that it ended.
    reply->setProperty(SerialProperty, m_jobSerial);
    reply->setProperty(PidKnownProperty, isIndexing() && m_currentJob.pid > 0);
    m_listReply = reply;
}

void LegacyIndexConnection::_onListProcsResponse()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    if (reply == m_listReply)
        m_listReply = nullptr;
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();

    // A failed list says nothing about the server's processes: the job stays followed.
    if (!isSuccess(reply)) {
        qWarning() << "Index process list failed:" << ServerReply::networkErrorText(reply);
        return;
    }

    m_processes.clear();
    bool found = false;
    // A blank line still holds its line feed, so an empty result means the end of the data.
    for (QByteArray bytes = reply->readLine(); !bytes.isEmpty(); bytes = reply->readLine()) {
        const IndexProcess process = parseProcessLine(QString::fromUtf8(bytes));
        if (process.isNull())
            continue;
        m_processes.append(process);
        if (isIndexing() && process.isSameJob(m_currentJob)) {
            m_currentJob.progress = process.progress;
            found = true;
            // A directly connected receiver may stop or replace the job here, so the job and its
            // serial are looked at again after this point.
            emit progressChanged(m_currentJob.progress);
        }
    }

    // Only a list asked for while this job's pid was known can tell that the job has ended.
    const bool askedForThisJob = reply->property(SerialProperty).toULongLong() == m_jobSerial
                                 && reply->property(PidKnownProperty).toBool();
    if (isIndexing() && askedForThisJob && !found) {
        // No kill is sent, as the process is already gone from the list.
        m_currentJob = IndexProcess();
        updateState();
    }
}
