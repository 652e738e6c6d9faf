/*
 * Packs files one after another into a new zip archive and leaves either a finished archive or
 * none. pack() creates the output file and the zip around it, and addFile() reads each input
 * twice, first for the CRC and then for the data. The first failure stops the loop, and its reason
 * is the one reported. The zip is closed before the output file is flushed and checked, since
 * closing still writes to it.
 */
#include "exports/zippacker.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <zlib.h>

namespace {

constexpr qint64 pieceSize = 1 << 20;
// Entries this large need the zip64 form.
constexpr qint64 zip64Threshold = 0xFFFFFFFFLL;

QString tr(const char *text)
{
    return QCoreApplication::translate("ZipPacker", text);
}

// The traditional encryption writes a check byte taken from the CRC before the data, so the
// CRC is computed in a first pass over the file.
bool crcOf(QFile &file, quint32 *crc)
{
    // With a null buffer zlib returns the starting value for a running CRC.
    uLong value = crc32(0L, Z_NULL, 0);
    QByteArray piece;
    while (!file.atEnd()) {
        piece = file.read(pieceSize);
        if (piece.isEmpty() && file.error() != QFileDevice::NoError)
            return false;
        value = crc32(value, reinterpret_cast<const Bytef *>(piece.constData()), uInt(piece.size()));
    }
    *crc = quint32(value);
    // The second pass in addFile() reads the same open file, so it must start at the beginning
    // again.
    return file.seek(0);
}

bool addFile(QuaZip &zip, const QString &path, const QByteArray &password, QString *error)
{
    QFile in(path);
    quint32 crc = 0;
    if (!in.open(QIODevice::ReadOnly) || !crcOf(in, &crc)) {
        *error = tr("%1 could not be read: %2").arg(path, in.errorString());
        return false;
    }
    // Set per entry, before it is opened: a file of 4294967295 bytes gets the zip64 form, one byte
    // less does not.
    zip.setZip64Enabled(in.size() >= zip64Threshold);
    QuaZipNewInfo info(QFileInfo(path).fileName(), path);
    info.setFilePermissions(path);
    QuaZipFile entry(&zip);
    // A null password leaves the entry unencrypted, so an empty one must not be passed as an empty
    // string.
    if (!entry.open(QIODevice::WriteOnly, info, password.isEmpty() ? nullptr : password.constData(),
                    crc, Z_DEFLATED, Z_DEFAULT_COMPRESSION)) {
        *error = tr("%1 could not be added to the archive (error %2).")
                     .arg(info.name).arg(entry.getZipError());
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray piece = in.read(pieceSize);
        if ((piece.isEmpty() && in.error() != QFileDevice::NoError)
            || entry.write(piece) != piece.size()) {
            *error = tr("%1 could not be added to the archive.").arg(info.name);
            return false;
        }
    }
    // Closing writes out what the compressor still holds, so the error is checked once more
    // afterwards.
    entry.close();
    if (entry.getZipError() != UNZ_OK) {
        *error = tr("%1 could not be added to the archive (error %2).")
                     .arg(info.name).arg(entry.getZipError());
        return false;
    }
    return true;
}

} // namespace

bool ZipPacker::pack(const QStringList &files, const QString &archivePath, const QString &password,
                     QString *error)
{
    // addFile() writes its reason without a null check, while the caller's error may be null,
    // hence the local string.
    QString reason;
    QFile out(archivePath);
    // NewOnly makes the open fail when the path exists, and the early return keeps that existing
    // file away from the removal below.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (error)
            *error = tr("%1 could not be created: %2").arg(archivePath, out.errorString());
        return false;
    }
    bool ok = true;
    {
        QuaZip zip(&out);
        zip.setUtf8Enabled(true);
        // Keeps the output file open after zip.close(), so that it can still be flushed and
        // checked.
        zip.setAutoClose(false);
        // The sizes and the CRC go into each entry's own header.
        zip.setDataDescriptorWritingEnabled(false);
        ok = zip.open(QuaZip::mdCreate);
        if (!ok)
            reason = tr("%1 could not be created (error %2).").arg(archivePath).arg(zip.getZipError());
        const QByteArray secret = password.toUtf8();
        for (const QString &file : files) {
            if (!ok)
                break;
            ok = addFile(zip, file, secret, &reason);
        }
        // The archive's central directory is written here, so an archive can fail even after every
        // entry went well.
        zip.close();
        if (ok && zip.getZipError() != UNZ_OK) {
            ok = false;
            reason = tr("%1 could not be finished (error %2).").arg(archivePath).arg(zip.getZipError());
        }
    }
    if (ok && (!out.flush() || out.error() != QFileDevice::NoError)) {
        ok = false;
        reason = tr("%1 could not be written: %2").arg(archivePath, out.errorString());
    }
    out.close();
    if (!ok) {
        // Removed only after the close, because Windows does not delete a file that is still open.
        QFile::remove(archivePath);
        if (error)
            *error = reason;
    }
    return ok;
}
