/*
 * Drives one export job through a chain of asynchronous answers: generate() creates the export or
 * picks up an existing one, onCreated() starts the single-shot timer, and onProgress() fetches the
 * job and rearms the timer until p100 reaches 100. The job held in video doubles as the busy flag,
 * so becomeIdle() ends a job by clearing it. The callbacks compare the m_job value they captured
 * with the current one, which keeps the answers of an earlier job from touching a later one.
 */
#include "exports/generatemanager.h"

#include "connection/omconnection.h"
#include "model/exports/omexports.h"
#include "model/exports/omprotects.h"

GenerateManager::GenerateManager(QObject *parent) : QObject(parent)
{
    timer.setSingleShot(true);
    timer.setInterval(500);
    connect(&timer, &QTimer::timeout, this, &GenerateManager::onProgress);
}

bool GenerateManager::generate(const OmVideo &job)
{
    if (isBusy())
        return false;
    OmExports *exports = job.exports();
    if (!exports) {
        emit error(tr("The server does not offer exports."));
        return false;
    }
    video = job;
    // cancel() leaves this number as it is, so the creation's answer also checks isBusy() to
    // notice that its job was cancelled.
    const quint64 stamp = ++m_job;
    m_followed = job.parameter(QStringLiteral("id")).toInt() != 0;
    if (m_followed) {
        // Created earlier: follow it.
        emit progress(job.parameter(QStringLiteral("p100")).toInt());
        onProgress();
        return true;
    }
    exports->create(job, this, [this, stamp](const OmVideo &item, const QString &failure) {
        if (stamp == m_job && isBusy())
            onCreated(item, failure);
        else
            removeAbandoned(item, failure, stamp);
    });
    OmProtects *protects = job.connection()->protects();
    if (protects && job.parameter(QStringLiteral("protected")).toBool()) {
        protects->create(job, this, [this, stamp](const OmVideo &item, const QString &failure) {
            if (stamp == m_job)
                onProtected(item, failure);
        });
    }
    return true;
}

void GenerateManager::cancel()
{
    if (!isBusy())
        return;
    const quint64 stamp = m_job;
    // Copied before becomeIdle() clears video, because the removal still needs the job and its
    // collection.
    const OmVideo current = video;
    const bool created = !current.parameter(QStringLiteral("url")).toString().isEmpty();
    becomeIdle();
    if (m_followed) {
        // Someone else's export: only the following stops.
        QTimer::singleShot(0, this, [this, stamp] {
            // This runs after cancel() has returned; a generate() called in between has raised
            // m_job, and the signal is then dropped.
            if (stamp == m_job)
                emit cancelled();
        });
        return;
    }
    // While the creation is pending there is no export to address yet: its answer does it.
    if (created)
        removeExport(current, stamp);
}

void GenerateManager::onCreated(OmVideo item, QString failure)
{
    if (!failure.isEmpty()) {
        qWarning("Error generating video: %s", failure.toLocal8Bit().constData());
        becomeIdle();
        emit error(failure);
        return;
    }
    // The server's copy replaces the request, so that later polls and cancel() work with its url.
    video = item;
    timer.start();
    emit progress(0);
}

void GenerateManager::onProtected(OmVideo, QString failure)
{
    if (failure.isEmpty())
        return;
    qWarning("Error protecting sequence: %s", failure.toLocal8Bit().constData());
    // One failure sends both signals, while video and the timer stay untouched, so the polling
    // continues.
    emit error(failure);
    emit protectionFailed(failure);
}

void GenerateManager::onProgress()
{
    if (!isBusy())
        return;
    OmExports *exports = video.exports();
    if (!exports) {
        qWarning("Error collection is Q_NULLPTR");
        becomeIdle();
        emit error(tr("The server no longer offers exports."));
        return;
    }
    const quint64 stamp = m_job;
    exports->get(video, this, [this, stamp](const OmVideo &item, const QString &failure) {
        if (stamp != m_job || !isBusy())
            return;
        if (!failure.isEmpty()) {
            qWarning("Error generating video: %s", failure.toLocal8Bit().constData());
            becomeIdle();
            emit error(failure);
            return;
        }
        video = item;
        // At 99 the timer is armed for another round; 100 ends the job.
        if (video.parameter(QStringLiteral("p100")).toInt() < 100) {
            timer.start();
            emit progress(video.parameter(QStringLiteral("p100")).toInt());
            return;
        }
        // Copied and cleared before the signal, so that a slot connected to finished() finds the
        // manager idle and can call generate() at once.
        const OmVideo done = video;
        becomeIdle();
        emit finished(done);
    });
}

void GenerateManager::becomeIdle()
{
    timer.stop();
    video = OmVideo();
}

void GenerateManager::removeAbandoned(const OmVideo &created, const QString &failure,
                                      quint64 job)
{
    if (!failure.isEmpty() || created.parameter(QStringLiteral("url")).toString().isEmpty()) {
        // Nothing was made on the server.
        if (job == m_job)
            emit cancelled();
        return;
    }
    removeExport(created, job);
}

void GenerateManager::removeExport(const OmVideo &created, quint64 job)
{
    OmExports *exports = created.exports();
    if (!exports) {
        QTimer::singleShot(0, this, [this, job] {
            if (job == m_job)
                emit cancelled();
        });
        return;
    }
    // The answer's text is not looked at: cancelled() follows whether the removal succeeded or
    // not.
    exports->remove(created, this, [this, job](const QString &) {
        // A job started since then has its own story to tell.
        if (job == m_job)
            emit cancelled();
    });
}
