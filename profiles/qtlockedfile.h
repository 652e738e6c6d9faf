#pragma once

#include <QFile>

// A file with an advisory whole-file lock that binds other processes only. The lock is an
// open-file-description lock shared by every QtLockedFile of this process on the same file, so
// opening and closing the file elsewhere in the process (password checks, temporary stores) never
// drops it, and two holders in one process both succeed.
class QtLockedFile : public QFile
{
    Q_OBJECT

public:
    enum LockMode { NoLock = 0, ReadLock, WriteLock };
    Q_ENUM(LockMode)

    QtLockedFile();
    explicit QtLockedFile(const QString &name);
    ~QtLockedFile() override;

    bool open(OpenMode mode) override;

    bool lock(LockMode mode, bool block = true);
    bool unlock();
    bool holdsLock() const { return m_lockMode != NoLock; }
    LockMode heldLockMode() const { return m_lockMode; }

private:
    LockMode m_lockMode = NoLock;
    quint64 m_device = 0;
    quint64 m_inode = 0;
};
