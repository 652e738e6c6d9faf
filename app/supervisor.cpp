/*
 * Each round of the loop starts one child, blocks until it ends and either leaves or prepares the
 * next round. Two values pass between rounds: whether the next child's arguments are built with
 * the restore flag, and the length of the last pause. Both are worked out from how long the child
 * lived.
 */
#include "app/supervisor.h"

#include "app/runmodes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QThread>

namespace {

// The logs folder's files, newest first, as the log handler shifts them.
const char *const logNames[] = {"log", "log0", "log1", "log2", "log3", "log4"};
const char keptCrashLogName[] = "log.crash";

} // namespace

Supervisor::Supervisor(const QString &program, const QStringList &arguments, const QString &password,
                       const QString &logsDir)
    : m_program(program), m_arguments(arguments), m_password(password), m_logsDir(logsDir),
      m_pause([](int ms) { QThread::msleep(ulong(ms)); })
{
}

int Supervisor::run(QTextStream &out)
{
    // The first child is started with restore set; for later ones the lifetime of the child before
    // decides.
    bool restore = true;
    int pauseMs = 0;
    for (;;) {
        const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();

        QProcess child;
        child.setProgram(m_program);
        child.setArguments(RunModes::childArguments(m_arguments, restore));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removed first, so that a value the supervisor itself inherited does not reach the child
        // when m_password is empty.
        environment.remove(QString::fromLatin1(RunModes::passwordEnvironmentVariable));
        if (!m_password.isEmpty())
            environment.insert(QString::fromLatin1(RunModes::passwordEnvironmentVariable), m_password);
        child.setProcessEnvironment(environment);
        // With its output sent to the null device, a long-lived child cannot fill the supervisor's
        // memory through QProcess's read buffers.
        child.setStandardOutputFile(QProcess::nullDevice());
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start();

        writeLine(out, QStringLiteral("App started."));
        // Stays 0 when the start fails, which keepCrashLog takes as no log to look for.
        qint64 childPid = 0;
        if (child.waitForStarted(-1)) {
            childPid = child.processId();
            child.waitForFinished(-1);
        }

        // The error has to be tested too: a program that could not be started still reports
        // NormalExit and exit code 0.
        if (child.exitStatus() == QProcess::NormalExit && child.error() == QProcess::UnknownError
            && child.exitCode() == 0)
            break;

        writeLine(out, QStringLiteral("App crashed (exit code %1): %2.").arg(child.exitCode()).arg(child.errorString()));
        const qint64 lived = QDateTime::currentMSecsSinceEpoch() - startedAt;
        restore = RunModes::restoreAfter(lived);
        // The first crash of a series tells why; each start after it shifts the logs once more.
        if (pauseMs == 0 || restore)
            keepCrashLog(childPid);
        // Must follow the test above, which needs the pause of the round before.
        pauseMs = RunModes::pauseBeforeRestart(pauseMs, lived);
        if (pauseMs > 0) {
            qWarning("The client ended %lld ms after its start: it is started again in %d ms",
                     lived, pauseMs);
            m_pause(pauseMs);
        }
    }
    writeLine(out, QStringLiteral("App stopped."));
    return 0;
}

void Supervisor::keepCrashLog(qint64 childPid) const
{
    if (m_logsDir.isEmpty() || childPid <= 0)
        return;
    const QDir logs(m_logsDir);
    // The closing space keeps process 432 from matching the log of process 4321, whose header is
    // "D> 4321 ".
    const QByteArray header = "D> " + QByteArray::number(childPid) + ' ';
    for (const char *name : logNames) {
        QFile log(logs.filePath(QLatin1String(name)));
        if (!log.open(QIODevice::ReadOnly) || !log.readLine(header.size() + 1).startsWith(header))
            continue;
        log.close();
        const QString kept = logs.filePath(QLatin1String(keptCrashLogName));
        // QFile::copy refuses to overwrite, so the log kept earlier has to go first.
        QFile::remove(kept);
        if (!QFile::copy(log.fileName(), kept))
            qWarning("The log of the crashed client %s could not be kept as %s", qPrintable(log.fileName()),
                     qPrintable(kept));
        return;
    }
}

void Supervisor::writeLine(QTextStream &out, const QString &message)
{
    // Qt::endl also flushes, so the line is out before the supervisor blocks on the child.
    out << RunModes::supervisorLine(QDateTime::currentDateTime(), message) << Qt::endl;
}
