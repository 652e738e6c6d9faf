#pragma once

#include "core/filelock.h"

#include <QObject>

#include <atomic>

class QThread;

// Waits for a FileLock that another process holds, on a thread of its own, so that the window's
// thread never waits on another process: finished tells, through the event loop of the thread
// that made the waiter, whether the lock was taken within the time given. The lock is then held
// by the FileLock, which outlives the waiter. A waiter that goes first stops its wait.
class LockWaiter : public QObject
{
    Q_OBJECT

public:
    LockWaiter(FileLock &lock, FileLock::Mode mode, int waitMs, QObject *parent = nullptr);
    ~LockWaiter() override;

signals:
    void finished(bool held);

private:
    std::atomic<bool> m_stopped{false};
    QThread *m_thread = nullptr;
};
