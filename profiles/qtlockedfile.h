#pragma once

#include <QFile>

// A file with an advisory whole-file lock that binds other processes only. The lock is an
// open-file-description lock shared by every QtLockedFile of this process on the same path, so
// opening and closing the file elsewhere in the process (password checks, temporary stores) never
// drops it, and two holders in one process both succeed. The file is rewritten by replacing it
// whole, the lock moving to the new file before it takes the old one's place; it is held through
// a descriptor opened by the file's name, so the process's open files show the file it locks.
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

    // Whether another process holds a lock on the file at that path; asks without taking one.
    static bool isLockedElsewhere(const QString &path);

    // Writes the file anew through a save file (a crash leaves the old one) and keeps, or for a
    // file that did not exist takes, the write lock on the new file. Needs the write lock when the
    // file exists. On success the file is open read-write on the new content.
    bool replaceContents(const QByteArray &bytes, QString *error = nullptr);

private:
    QString lockKey() const;

    LockMode m_lockMode = NoLock;
    QString m_lockKey;
};
