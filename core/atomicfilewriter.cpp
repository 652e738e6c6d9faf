#include "core/atomicfilewriter.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::function<void(const QString &)> &beforeCommitHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString &path, QFileDevice::Permissions permissions)
    : m_file(path), m_permissions(permissions)
{
}

bool AtomicFileWriter::open()
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = m_file.errorString();
        return false;
    }
    // Before any byte is written, so that a secret never sits in a file others can read.
    if (!m_file.setPermissions(m_permissions)) {
        m_error = m_file.errorString();
        m_file.cancelWriting();
        return false;
    }
    return true;
}

bool AtomicFileWriter::write(const QByteArray &bytes)
{
    if (m_file.write(bytes) != bytes.size() || !m_file.flush()) {
        m_error = m_file.errorString();
        m_file.cancelWriting();
        return false;
    }
    return true;
}

int AtomicFileWriter::handle() const
{
    return m_file.handle();
}

bool AtomicFileWriter::commit()
{
    if (beforeCommitHook())
        beforeCommitHook()(m_file.fileName());
    // The save file reaches the disk before it replaces the old one: the save file's own commit
    // syncs only where it can and does not tell a sync that failed, which would leave a file
    // that reads as saved and is lost at a power cut.
    if (::fsync(m_file.handle()) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        m_file.cancelWriting();
        return false;
    }
    if (!m_file.commit()) {
        m_error = m_file.errorString();
        return false;
    }
    syncFolderOf(m_file.fileName());
    return true;
}

void AtomicFileWriter::cancel()
{
    // The save file goes with the writer; the old file stays.
    m_file.cancelWriting();
}

QString AtomicFileWriter::errorString() const
{
    return m_error;
}

bool AtomicFileWriter::writeFile(const QString &path, const QByteArray &bytes,
                                 QFileDevice::Permissions permissions, QString *error)
{
    AtomicFileWriter writer(path, permissions);
    const bool written = writer.open() && writer.write(bytes) && writer.commit();
    if (!written && error)
        *error = writer.errorString();
    return written;
}

void AtomicFileWriter::syncFolderOf(const QString &path)
{
    // The rename itself reaches the disk only with its folder.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void AtomicFileWriter::setBeforeCommitHook(std::function<void(const QString &)> hook)
{
    beforeCommitHook() = std::move(hook);
}
