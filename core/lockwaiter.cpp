#include "core/lockwaiter.h"

#include <QDeadlineTimer>
#include <QThread>

namespace {

// Between two tries: short against a holder that keeps the lock for one small write.
constexpr int RetryMs = 5;

} // namespace

LockWaiter::LockWaiter(FileLock &lock, FileLock::Mode mode, int waitMs, QObject *parent)
    : QObject(parent)
{
    m_thread = QThread::create([this, &lock, mode, waitMs] {
        const QDeadlineTimer deadline(waitMs);
        bool held = lock.tryLock(mode);
        while (!held && lock.isHeldElsewhere() && !deadline.hasExpired() && !m_stopped) {
            QThread::msleep(RetryMs);
            held = lock.tryLock(mode);
        }
        if (m_stopped)
            return;
        // Told on the waiter's own thread; dropped when the waiter is gone by then.
        QMetaObject::invokeMethod(this, [this, held] { emit finished(held); }, Qt::QueuedConnection);
    });
    m_thread->start();
}

LockWaiter::~LockWaiter()
{
    m_stopped = true;
    m_thread->wait();
    delete m_thread;
}
