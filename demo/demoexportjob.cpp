/*
 * Runs one ffmpeg process that writes the export to m_path and reports how far it is. start()
 * launches it, onOutput() turns its progress lines into rising percentages, and the run ends with
 * finished(), whose text is empty on success and otherwise says what went wrong. m_process is set
 * only while a run lasts, which is what isRunning() and the destructor go by.
 */
#include "demoexportjob.h"

#include <QFile>
#include <QProcess>

#include <algorithm>

// The length is raised to at least 1 ms because onOutput() divides by it.
DemoExportJob::DemoExportJob(const QStringList &arguments, const QString &path, qint64 lengthMs,
                             QObject *parent)
    : QObject(parent), m_arguments(arguments), m_path(path), m_lengthMs(qMax<qint64>(1, lengthMs))
{
}

DemoExportJob::~DemoExportJob()
{
    if (m_process) {
        // Disconnected first, or the kill would call back into an object being destroyed.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

void DemoExportJob::start()
{
    m_process = new QProcess(this);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &DemoExportJob::onOutput);
    connect(m_process, &QProcess::finished, this, &DemoExportJob::onFinished);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        m_process->deleteLater();
        m_process = nullptr;
        emit finished(QStringLiteral("ffmpeg could not be started"));
    });
    // "-progress" writes "key=value" lines on the standard output while the file grows.
    m_process->start(QStringLiteral("ffmpeg"),
                     QStringList{"-y", "-nostats", "-progress", "pipe:1"} + m_arguments + QStringList{m_path});
}

bool DemoExportJob::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void DemoExportJob::onOutput()
{
    m_buffer += m_process->readAllStandardOutput();
    int end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(end).trimmed();
        m_buffer.remove(0, end + 1);
        if (!line.startsWith("out_time_us="))
            continue;
        // 100 is kept for the finished file.
        const qint64 writtenMs = line.mid(12).toLongLong() / 1000;
        // The value is in microseconds: 3500000 is 3500 ms, which of a 10000 ms export makes 35. A
        // value that is not a number reads as 0 and, like any that does not rise, is not reported.
        const int p100 = int(std::clamp<qint64>(writtenMs * 100 / m_lengthMs, 0, 99));
        if (p100 > m_p100) {
            m_p100 = p100;
            emit progressed(p100);
        }
    }
}

void DemoExportJob::onFinished(int exitCode, QProcess::ExitStatus status)
{
    // Read before the process is given up. The pointer is cleared before the signal, so a receiver
    // already sees isRunning() as false.
    const QString errors = QString::fromLocal8Bit(m_process->readAllStandardError()).trimmed();
    m_process->deleteLater();
    m_process = nullptr;
    // A missing file also has size 0, so an exit code of 0 without any output counts as a failure.
    if (status != QProcess::NormalExit || exitCode != 0 || QFile(m_path).size() == 0) {
        QFile::remove(m_path);
        emit finished(errors.isEmpty() ? QStringLiteral("ffmpeg could not cut the export") : errors);
        return;
    }
    emit finished(QString());
}
