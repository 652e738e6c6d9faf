/*
 * Takes a download's file through three stages: reserve cleans the name and creates an empty file
 * at the first free path, openPartial opens a second file beside it for the bytes, and place puts
 * the complete file where the empty one was. freePath supplies the candidates for the first and
 * the last stage. No state is kept between the calls: the file system is the only record, so a
 * step that loses a name to another process looks again and retries.
 */
#include "exports/downloadfilename.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// Names tried before giving up on a folder.
constexpr int maxCounter = 100000;
// Files another process takes in the moment between looking and taking.
constexpr int maxAttempts = 100;

bool taken(const QString &path)
{
    // exists() follows a link and is false when the target is gone, so a dangling link is asked
    // for separately: its name is occupied all the same.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString DownloadFileName::clean(const QString &name)
{
    QString bare = name;
    for (QChar &c : bare) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    // Only the ends are cut, after the replacement above: "../cam.mkv" first becomes ".._cam.mkv"
    // and then "_cam.mkv".
    qsizetype first = 0;
    qsizetype last = bare.size();
    const auto trimmed = [](QChar c) { return c.isSpace() || c == QLatin1Char('.'); };
    while (first < last && trimmed(bare.at(first)))
        ++first;
    while (last > first && trimmed(bare.at(last - 1)))
        --last;
    return bare.mid(first, last - first);
}

QString DownloadFileName::fromUrl(const QUrl &url)
{
    // Decoding can bring out a "/" that was "%2F" inside the segment; clean turns it into "_".
    return clean(url.fileName(QUrl::FullyDecoded));
}

QString DownloadFileName::freePath(const QString &folder, const QString &name,
                                   const QString &extension)
{
    const QString bare = clean(name);
    if (bare.isEmpty())
        return QString();
    const QFileInfo first(QDir(folder).absoluteFilePath(bare));
    QString candidate = first.absoluteFilePath() + extension;
    // The counted forms keep the part before the first dot and the part after the last one.
    for (int counter = 1; taken(candidate); ++counter) {
        if (counter > maxCounter)
            return QString();
        // For "cam.front.mkv" the first counted form is "cam-1.mkv"; with the extension ".zip" it
        // is "cam-1.mkv.zip".
        candidate = QStringLiteral("%1/%2-%3.%4")
                        .arg(first.absolutePath(), first.baseName(), QString::number(counter),
                             first.suffix())
                    + extension;
    }
    // Both sides are resolved, so a folder reached through a link still matches itself. A folder
    // that does not exist resolves to an empty path and gives no name.
    const QString home = QFileInfo(folder).canonicalFilePath();
    if (home.isEmpty() || QFileInfo(QFileInfo(candidate).absolutePath()).canonicalFilePath() != home)
        return QString();
    return candidate;
}

QString DownloadFileName::reserve(const QString &folder, const QString &name, QString *error)
{
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        const QString path = freePath(folder, name);
        if (path.isEmpty()) {
            *error = QCoreApplication::translate("DownloadFileName", "no free name for %1").arg(name);
            return QString();
        }
        // Created only when no file of that name exists, in one step with the check.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        // A failure while the name is still free has another cause, such as a folder that cannot
        // be written, and another try would not help.
        if (!taken(path)) {
            *error = file.errorString();
            return QString();
        }
    }
    *error = QCoreApplication::translate("DownloadFileName", "no free name for %1").arg(name);
    return QString();
}

bool DownloadFileName::isReservation(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink() && info.size() == 0;
}

bool DownloadFileName::openPartial(QFile &file, const QString &reserved, QString *error)
{
    for (int counter = 0; counter < maxAttempts; ++counter) {
        file.setFileName(counter == 0 ? reserved + QLatin1String(".part")
                                      : QStringLiteral("%1-%2.part").arg(reserved).arg(counter));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        if (!taken(file.fileName()))
            break;
    }
    *error = file.errorString();
    // The name left in the file is not this download's to remove.
    file.setFileName(QString());
    return false;
}

QString DownloadFileName::place(QFile &file, const QString &reserved, QString *error)
{
    const QFileInfo wanted(reserved);
    // The reservation has to go first, since the rename refuses an existing name. One that was
    // filled meanwhile fails the test, stays, and sends the download to a counted name.
    if (isReservation(reserved))
        QFile::remove(reserved);
    QString target = reserved;
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        // A rename that never replaces: it fails when the name exists.
        if (file.rename(target))
            return target;
        if (!taken(target)) {
            *error = file.errorString();
            return QString();
        }
        target = freePath(wanted.absolutePath(), wanted.fileName());
        if (target.isEmpty())
            break;
    }
    *error = QCoreApplication::translate("DownloadFileName", "no free name for %1").arg(wanted.fileName());
    return QString();
}
