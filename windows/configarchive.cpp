/*
 * Writes a folder tree into a new zip file. packFolder() creates the archive and hands it to
 * addFolder(), which walks the tree and passes each regular file to addFile(). The first failure
 * stops the walk, and its reason comes back through the error pointer, which the helpers use
 * without a null check. The entries share one QuaZip, so each is closed before the next one opens.
 */
#include "windows/configarchive.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ConfigArchive", text);
}

bool addFile(QuaZip &zip, const QString &path, const QString &entry, QString *error)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = tr("%1 could not be read: %2").arg(QDir::toNativeSeparators(path), source.errorString());
        return false;
    }
    QuaZipFile target(&zip);
    if (!target.open(QIODevice::WriteOnly, QuaZipNewInfo(entry, path))) {
        *error = tr("%1 could not be added to the archive.").arg(entry);
        return false;
    }
    // A fixed buffer keeps memory use independent of the file's size: 150000 bytes pass as 65536,
    // 65536 and 18928, then a read of 0 ends the loop.
    char buffer[65536];
    for (;;) {
        const qint64 read = source.read(buffer, sizeof buffer);
        if (read < 0) {
            *error = tr("%1 could not be read: %2").arg(QDir::toNativeSeparators(path), source.errorString());
            return false;
        }
        if (read == 0)
            break;
        if (target.write(buffer, read) != read) {
            *error = tr("%1 could not be added to the archive.").arg(entry);
            return false;
        }
    }
    // Closed by hand, not by the destructor, because finishing the entry can fail too and the
    // error is read afterwards.
    target.close();
    if (target.getZipError() != UNZ_OK) {
        *error = tr("%1 could not be added to the archive.").arg(entry);
        return false;
    }
    return true;
}

bool addFolder(QuaZip &zip, const QDir &root, const QString &skipped, QString *error)
{
    QDirIterator it(root.absolutePath(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // The archive may lie inside the packed folder and must not be packed into itself while it
        // grows. Links are left out.
        if (info.isSymLink() || info.absoluteFilePath() == skipped)
            continue;
        const QString entry = root.relativeFilePath(path);
        if (info.isDir()) {
            // The trailing slash marks a folder entry, so an empty subfolder is kept as well.
            QuaZipFile folder(&zip);
            if (!folder.open(QIODevice::WriteOnly, QuaZipNewInfo(entry + QLatin1Char('/'), path))) {
                *error = tr("%1 could not be added to the archive.").arg(entry);
                return false;
            }
            folder.close();
            continue;
        }
        if (!addFile(zip, path, entry, error))
            return false;
    }
    return true;
}

} // namespace

bool ConfigArchive::packFolder(const QString &folder, const QString &archivePath, QString *error)
{
    QString reason;
    // A caller may pass null; the reason then goes to a local string.
    QString *why = error ? error : &reason;
    const QDir root(folder);
    if (!root.exists()) {
        *why = tr("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    // Created private from the start; an existing file is made private before it is truncated.
    const QByteArray native = QFile::encodeName(archivePath);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0 || ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        if (fd >= 0)
            ::close(fd);
        *why = tr("%1 could not be written.").arg(QDir::toNativeSeparators(archivePath));
        return false;
    }
    QFile file;
    // From here the QFile owns the descriptor and closes it; until this succeeds, each failure
    // path has to close it by hand.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = tr("%1 could not be written.").arg(QDir::toNativeSeparators(archivePath));
        return false;
    }
    bool ok = false;
    {
        QuaZip zip(&file);
        if (zip.open(QuaZip::mdCreate)) {
            ok = addFolder(zip, root, QFileInfo(archivePath).absoluteFilePath(), why);
            // Closing writes the zip's central directory, so it can fail after every entry went
            // well. The error is checked only when the walk succeeded, to keep an earlier reason.
            zip.close();
            if (ok && zip.getZipError() != ZIP_OK) {
                *why = tr("%1 could not be written.").arg(QDir::toNativeSeparators(archivePath));
                ok = false;
            }
        } else {
            *why = tr("%1 could not be written.").arg(QDir::toNativeSeparators(archivePath));
        }
    }
    file.close();
    if (!ok)
        QFile::remove(archivePath);
    return ok;
}
