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
    // Takes the mode, waiting up to waitMs for other holders to let go. Called from the running
    // event loop of the application's thread, the wait runs that loop (the operator's input held
    // back), so that windows keep painting and data keep coming while another process holds the
    // lock; elsewhere it sleeps between tries.
    bool lock(Mode mode, int waitMs);
    void unlock();

    bool isHeld() const { return m_held; }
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
