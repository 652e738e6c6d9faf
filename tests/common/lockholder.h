#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// Another process holding the write lock of a profile file (the tests' lockholder program):
// answer() is "locked" or "refused"; the lock goes when the object does.
class LockHolder
{
public:
    explicit LockHolder(const QString &path)
    {
        m_process.start(QStringLiteral("%1/tests/lockholder").arg(qEnvironmentVariable("OM_TEST_BINARY_DIR")),
                        {path});
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(5000))
            m_answer = m_process.readLine().trimmed();
    }
    ~LockHolder()
    {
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
