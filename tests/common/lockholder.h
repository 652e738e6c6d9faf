#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// Another process holding the write lock of a profile file (the tests' lockholder program), or
// with SharedFileLock the lock file beside a shared file (FileLock): answer() is "locked" or
// "refused"; the lock goes with release(), or when the object does.
class LockHolder
{
public:
    enum Kind { ProfileLock, SharedFileLock };

    explicit LockHolder(const QString &path, Kind kind = ProfileLock)
    {
        QStringList arguments{path};
        if (kind == SharedFileLock)
            arguments.prepend(QStringLiteral("--shared-file"));
        m_process.start(QStringLiteral("%1/tests/lockholder").arg(qEnvironmentVariable("OM_TEST_BINARY_DIR")),
                        arguments);
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(5000))
            m_answer = m_process.readLine().trimmed();
    }
    ~LockHolder() { release(); }

    void release()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    QByteArray answer() const { return m_answer; }

private:
    QProcess m_process;
    QByteArray m_answer;
};
