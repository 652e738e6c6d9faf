#include "profiles/qtlockedfile.h"

#include "core/atomicfilewriter.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One entry per locked path of this process: a descriptor of its own holding the operating
// system's lock at the strongest mode any holder asked for.
struct LockEntry
{
    int fd = -1;
    int readers = 0;
    int writers = 0;
    QtLockedFile::LockMode osMode = QtLockedFile::NoLock;
};

QHash<QString, LockEntry> &registry()
{
    static QHash<QString, LockEntry> entries;
    return entries;
}

void warnFcntl(const char *operation, int error)
{
    qWarning("QtLockedFile::%s(): fcntl: %s", operation, std::strerror(error));
}

// 0 on success, otherwise errno. The lock covers the bytes from start on, to the end of the file
// and beyond.
int setOsLockFrom(int fd, short type, off_t start, bool block)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 0;
    fl.l_type = type;
    const int result = ::fcntl(fd, block ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    return result == -1 ? errno : 0;
}

// 0 on success, otherwise errno.
int setOsLock(int fd, QtLockedFile::LockMode mode, bool block)
{
    const short type = mode == QtLockedFile::WriteLock ? F_WRLCK
        : mode == QtLockedFile::ReadLock               ? F_RDLCK
                                                       : F_UNLCK;
    return setOsLockFrom(fd, type, 0, block);
}

// Moves the write lock of a file from one descriptor to another one of the same file with no
// moment in which another process could take it. The two descriptors' locks exclude each other
// as any two do, so the old one first gives up all but the first byte, the new one takes the
// rest, the old one lets go and the new one widens to the whole file: another process asks for
// the whole file, which overlaps either part. False, with the old descriptor holding the lock,
// when the new one could not take its part.
bool moveWriteLock(int from, int to)
{
    if (setOsLockFrom(from, F_UNLCK, 1, false) != 0)
        return false;
    if (setOsLockFrom(to, F_WRLCK, 1, false) != 0) {
        setOsLockFrom(from, F_WRLCK, 0, false);
        return false;
    }
    setOsLockFrom(from, F_UNLCK, 0, false);
    // Only a lock on the first byte alone could refuse the whole file, and no client takes one;
    // the part already held keeps every other client out either way.
    const int error = setOsLockFrom(to, F_WRLCK, 0, false);
    if (error != 0)
        warnFcntl("replaceContents", error);
    return true;
}

QtLockedFile::LockMode requiredMode(const LockEntry &entry)
{
    if (entry.writers > 0)
        return QtLockedFile::WriteLock;
    if (entry.readers > 0)
        return QtLockedFile::ReadLock;
    return QtLockedFile::NoLock;
}

// Whether the descriptor's file is the one the path names now: a file replaced since it was
// opened can be locked, but locking it protects nothing.
bool isCurrentFile(int fd, const QString &path)
{
    struct stat opened;
    struct stat current;
    if (::fstat(fd, &opened) != 0 || ::stat(QFile::encodeName(path).constData(), &current) != 0)
        return false;
    return opened.st_dev == current.st_dev && opened.st_ino == current.st_ino;
}

bool isSameFile(int first, int second)
{
    struct stat one;
    struct stat other;
    if (::fstat(first, &one) != 0 || ::fstat(second, &other) != 0)
        return false;
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// A descriptor of the file the save file became, opened by the path. The save file may have
// been created without a name and given the path only by the commit: its own descriptor goes on
// showing the nameless file, which reads as a deleted file held open. -1 when it cannot be had.
int openCommittedFile(int saveFd, const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0 && !isSameFile(fd, saveFd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QtLockedFile::QtLockedFile() = default;

QtLockedFile::QtLockedFile(const QString &name) : QFile(name) {}

QtLockedFile::~QtLockedFile()
{
    if (isOpen())
        unlock();
}

QString QtLockedFile::lockKey() const
{
    return QFileInfo(fileName()).absoluteFilePath();
}

bool QtLockedFile::open(OpenMode mode)
{
    if (mode & QIODevice::Truncate) {
        qWarning("QtLockedFile::open(): Truncate mode not allowed.");
        return false;
    }
    return QFile::open(mode);
}

bool QtLockedFile::lock(LockMode mode, bool block)
{
    if (!isOpen()) {
        qWarning("QtLockedFile::lock(): file is not opened");
        return false;
    }
    if (mode == NoLock)
        return unlock();
    if (mode == m_lockMode)
        return true;
    if (m_lockMode != NoLock)
        unlock();

    const QString key = lockKey();
    auto &entries = registry();
    const bool existed = entries.contains(key);
    if (!existed && !isCurrentFile(handle(), key)) {
        // Replaced since it was opened here: lock what the path names now.
        const OpenMode openedMode = openMode();
        QFile::close();
        if (!QFile::open(openedMode))
            return false;
    }
    LockEntry &entry = entries[key];
    if (!existed) {
        entry.fd = ::fcntl(handle(), F_DUPFD_CLOEXEC, 0);
        if (entry.fd < 0) {
            const int error = errno;
            entries.remove(key);
            warnFcntl("lock", error);
            return false;
        }
    }

    if (mode > entry.osMode) {
        int error = setOsLock(entry.fd, mode, block);
        // Another process replaced the file between the open and the lock: the lock is stale.
        if (error == 0 && !existed && !isCurrentFile(entry.fd, key)) {
            setOsLock(entry.fd, NoLock, true);
            error = EAGAIN;
        }
        if (error != 0) {
            if (entry.readers == 0 && entry.writers == 0) {
                ::close(entry.fd);
                entries.remove(key);
            }
            if (error != EINTR && error != EAGAIN && error != EACCES)
                warnFcntl("lock", error);
            return false;
        }
        entry.osMode = mode;
    }
    if (mode == WriteLock)
        ++entry.writers;
    else
        ++entry.readers;

    m_lockKey = key;
    m_lockMode = mode;
    return true;
}

bool QtLockedFile::isLockedElsewhere(const QString &path)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    // A write lock of this process leaves room for no other process's lock.
    const auto held = registry().constFind(key);
    if (held != registry().constEnd() && held->osMode == WriteLock)
        return false;
    const int fd = ::open(QFile::encodeName(key).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_whence = SEEK_SET;
    fl.l_type = F_WRLCK;
    const bool asked = ::fcntl(fd, F_OFD_GETLK, &fl) == 0;
    ::close(fd);
    // A read lock of this process shows up too: it is told apart by its own entry.
    if (!asked || fl.l_type == F_UNLCK)
        return false;
    return !(held != registry().constEnd() && fl.l_type == F_RDLCK);
}

bool QtLockedFile::unlock()
{
    if (!isOpen()) {
        qWarning("QtLockedFile::unlock(): file is not opened");
        return false;
    }
    if (m_lockMode == NoLock)
        return true;

    auto &entries = registry();
    auto it = entries.find(m_lockKey);
    if (it != entries.end()) {
        LockEntry &entry = it.value();
        if (m_lockMode == WriteLock)
            entry.writers = qMax(0, entry.writers - 1);
        else
            entry.readers = qMax(0, entry.readers - 1);
        const LockMode needed = requiredMode(entry);
        if (needed == NoLock) {
            const int error = setOsLock(entry.fd, NoLock, true);
            ::close(entry.fd);
            entries.erase(it);
            if (error != 0) {
                warnFcntl("unlock", error);
                m_lockMode = NoLock;
                return false;
            }
        } else if (needed < entry.osMode) {
            // A downgrade from write to read cannot conflict with anyone.
            if (setOsLock(entry.fd, needed, true) == 0)
                entry.osMode = needed;
        }
    }
    m_lockMode = NoLock;
    return true;
}

bool QtLockedFile::replaceContents(const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString key = lockKey();
    if (m_lockMode != WriteLock && QFileInfo::exists(key))
        return fail(QStringLiteral("the file is not locked for writing"));

    AtomicFileWriter writer(fileName());
    if (!writer.open() || !writer.write(bytes))
        return fail(writer.errorString());
    // The new file is locked before it takes the old one's place, so that no other client can
    // take it in between; nobody else knows it yet, so the lock cannot be refused.
    int fd = ::fcntl(writer.handle(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    const int lockError = setOsLock(fd, WriteLock, false);
    if (lockError != 0) {
        ::close(fd);
        return fail(QString::fromLocal8Bit(std::strerror(lockError)));
    }
    if (!writer.commit()) {
        ::close(fd);
        return fail(writer.errorString());
    }
    // The lock goes over to a descriptor opened by the file's name; where none can be had, the
    // save file's own descriptor keeps it, which locks the same file all the same.
    const int lockFd = openCommittedFile(fd, key);
    if (lockFd >= 0 && moveWriteLock(fd, lockFd)) {
        ::close(fd);
        fd = lockFd;
    } else if (lockFd >= 0) {
        ::close(lockFd);
    }

    auto &entries = registry();
    LockEntry &entry = entries[key];
    // The old file is gone from the folder: its lock protects nothing any more.
    if (entry.fd >= 0)
        ::close(entry.fd);
    entry.fd = fd;
    entry.osMode = WriteLock;
    if (m_lockMode == NoLock) {
        ++entry.writers;
        m_lockMode = WriteLock;
        m_lockKey = key;
    }

    if (isOpen())
        QFile::close();
    if (!QFile::open(QIODevice::ReadWrite))
        return fail(errorString());
    return true;
}
