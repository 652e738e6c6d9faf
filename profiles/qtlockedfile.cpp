#include "qtlockedfile.h"

#include <QDebug>
#include <QHash>
#include <QPair>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One entry per locked file of this process: a descriptor of its own holding the operating
// system's lock at the strongest mode any holder asked for.
struct LockEntry
{
    int fd = -1;
    int readers = 0;
    int writers = 0;
    QtLockedFile::LockMode osMode = QtLockedFile::NoLock;
};

using LockKey = QPair<quint64, quint64>;

QHash<LockKey, LockEntry> &registry()
{
    static QHash<LockKey, LockEntry> entries;
    return entries;
}

// 0 on success, otherwise errno.
int setOsLock(int fd, QtLockedFile::LockMode mode, bool block)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    fl.l_type = mode == QtLockedFile::WriteLock ? F_WRLCK
        : mode == QtLockedFile::ReadLock        ? F_RDLCK
                                                : F_UNLCK;
    const int result = ::fcntl(fd, block ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    return result == -1 ? errno : 0;
}

void warnFcntl(const char *operation, int error)
{
    qWarning("QtLockedFile::%s(): fcntl: %s", operation, std::strerror(error));
}

QtLockedFile::LockMode requiredMode(const LockEntry &entry)
{
    if (entry.writers > 0)
        return QtLockedFile::WriteLock;
    if (entry.readers > 0)
        return QtLockedFile::ReadLock;
    return QtLockedFile::NoLock;
}

} // namespace

QtLockedFile::QtLockedFile() = default;

QtLockedFile::QtLockedFile(const QString &name) : QFile(name) {}

QtLockedFile::~QtLockedFile()
{
    if (isOpen())
        unlock();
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

    struct stat info;
    if (::fstat(handle(), &info) != 0) {
        warnFcntl("lock", errno);
        return false;
    }
    const LockKey key(quint64(info.st_dev), quint64(info.st_ino));
    auto &entries = registry();
    const bool existed = entries.contains(key);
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
        const int error = setOsLock(entry.fd, mode, block);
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

    m_device = key.first;
    m_inode = key.second;
    m_lockMode = mode;
    return true;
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
    const LockKey key(m_device, m_inode);
    auto it = entries.find(key);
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
