#include "core/filelock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Between two tries: short against a holder that keeps the lock for one small write.
constexpr int RetryMs = 5;

} // namespace

FileLock::FileLock(const QString &path) : m_path(path) {}

FileLock::~FileLock()
{
    // Closing the only descriptor releases the lock.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileLock::open()
{
    if (m_fd >= 0)
        return true;
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_error = errno;
        return false;
    }
    return true;
}

bool FileLock::tryLock(Mode mode)
{
    if (!open())
        return false;
    int result = 0;
    do {
        result = ::flock(m_fd, (mode == Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        m_error = errno;
        // A change of mode that failed has dropped the lock held before it.
        m_held = false;
        return false;
    }
    m_held = true;
    return true;
}

bool FileLock::lock(Mode mode, int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    bool held = tryLock(mode);
    while (!held && isHeldElsewhere() && !deadline.hasExpired()) {
        QThread::msleep(RetryMs);
        held = tryLock(mode);
    }
    return held;
}

bool FileLock::isHeldElsewhere() const
{
    return m_error == EWOULDBLOCK;
}

void FileLock::unlock()
{
    if (m_fd >= 0 && m_held)
        ::flock(m_fd, LOCK_UN);
    m_held = false;
}

QString FileLock::errorString() const
{
    return QString::fromLocal8Bit(std::strerror(m_error));
}
