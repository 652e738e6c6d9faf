#include "core/filelock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Between two tries: short against a holder that keeps the lock for one small write.
constexpr int RetryMs = 5;

// Inside the event loop of the application's thread: what waits there would freeze the windows.
bool insideRunningEventLoop()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread()
           && QThread::currentThread()->loopLevel() > 0;
}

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
    if (tryLock(mode))
        return true;
    if (m_error != EWOULDBLOCK)
        return false;
    const QDeadlineTimer deadline(waitMs);
    if (!insideRunningEventLoop()) {
        while (!deadline.hasExpired()) {
            QThread::msleep(RetryMs);
            if (tryLock(mode))
                return true;
            if (m_error != EWOULDBLOCK)
                return false;
        }
        return false;
    }
    // Tried again from a timer: the window's thread never waits on another process.
    QEventLoop loop;
    QTimer retry;
    retry.setInterval(RetryMs);
    QObject::connect(&retry, &QTimer::timeout, &loop, [&] {
        if (tryLock(mode) || m_error != EWOULDBLOCK || deadline.hasExpired())
            loop.quit();
    });
    retry.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return m_held;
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
