#pragma once

#include <QString>

// The advisory lock that processes sharing a file take on a lock file of its own beside it
// (flock on "<file>.lock"): exclusive for a process that rewrites or moves what it guards,
// shared for processes that only use it side by side. Each FileLock opens the lock file anew,
// so two of them conflict even within one process. The lock goes with the object, or with the
// process however it ends.
class FileLock
{
public:
    enum Mode { Shared, Exclusive };

    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Takes, or changes to, the mode when no other holder stands against it; never waits. A
    // change that fails leaves no lock held.
    bool tryLock(Mode mode);
    // Takes the mode, waiting up to waitMs for other holders to let go; it sleeps between tries.
    // On the window's thread only for a holder known to let go at once: a wait for another
    // process's save goes through a LockWaiter.
    bool lock(Mode mode, int waitMs);
    void unlock();

    bool isHeld() const { return m_held; }
    // Whether the last attempt failed because another holder stands against it.
    bool isHeldElsewhere() const;
    QString path() const { return m_path; }
    // Why the last attempt failed.
    QString errorString() const;

private:
    bool open();

    QString m_path;
    int m_fd = -1;
    int m_error = 0;
    bool m_held = false;
};
