/*
 * Swaps the configuration folder for the content of a zip archive. The archive is unpacked into a
 * sibling folder and checked for the expected top-level entries. The import then stops if another
 * client holds a profile locked; otherwise the log and profile files are closed and the folders
 * are exchanged by renaming. After a successful exchange the import flag stays set until
 * importConfigFile() has reloaded the global settings.
 */
#include "app/configimport.h"

#include "app/app.h"
#include "core/logmessagehandler.h"
#include "profiles/globalsettings.h"
#include "profiles/profilesettings.h"
#include "profiles/qtlockedfile.h"
#include "settingsdialog/systemressourceslogger.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMutexLocker>
#include <QThread>

namespace {

// Together these limit the wait for the resource logger to 20 polls of 100 ms, about two seconds.
constexpr int LoggerStopPolls = 20;
constexpr int LoggerStopPollMs = 100;

// A name that stays inside the extraction folder: relative, without ".." components.
bool isSafeEntryName(const QString &name)
{
    // A backslash is refused anywhere in the name, because the split below only knows the forward
    // slash as a separator.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || QDir::isAbsolutePath(name) || name.contains(QLatin1Char('\\')))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // Only a whole component counts: "a/../b" is refused, "a..b" is accepted.
        if (part == QLatin1String(".."))
            return false;
    }
    return !parts.isEmpty();
}

bool extractEntry(QuaZip &zip, const QString &name, const QString &target)
{
    // A name ending in a slash stands for a folder and has no data to copy.
    if (name.endsWith(QLatin1Char('/')))
        return QDir().mkpath(target);
    // An archive may hold "profiles/x" without an entry for "profiles/" itself, so the parent is
    // created here.
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    // Reads whichever entry the archive is positioned on; name is not looked up, so the caller
    // must have moved the archive to it first.
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const qint64 count = entry.read(buffer, sizeof buffer);
        if (count < 0) {
            ok = false;
            break;
        }
        if (count == 0)
            break;
        if (out.write(buffer, count) != count) {
            ok = false;
            break;
        }
    }
    entry.close();
    // The library compares the checksum when a fully read entry is closed, so the error code has
    // to be read after close(). A damaged entry whose reads all succeeded is caught here.
    ok = ok && entry.getZipError() == UNZ_OK;
    // flush() stands first so that it runs even when ok is already false. It brings out write
    // errors, such as a full disk, that buffering had hidden.
    return out.flush() && ok;
}

bool extractAll(const QString &archivePath, const QString &folder)
{
    QuaZip zip(archivePath);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdUnzip))
        return false;
    const QDir root(folder);
    // The closing slash keeps a neighbour such as "/a/123x" from matching the root "/a/123".
    const QString rootPath = root.absolutePath() + QLatin1Char('/');
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return false;
        const QString name = info.name;
        if (!isSafeEntryName(name) || info.isSymbolicLink())
            return false;
        const QString target = QDir::cleanPath(root.absoluteFilePath(name));
        // The target gets a slash as well, so that an entry like "./", which resolves to the root
        // itself, still matches.
        if (!(target + QLatin1Char('/')).startsWith(rootPath))
            return false;
        if (!extractEntry(zip, name, target))
            return false;
    }
    // The loop ends both after the last entry and on an archive error, and only the error code
    // tells the two apart.
    return zip.getZipError() == UNZ_OK;
}

// Only translates; showing the box is left to the caller. The context has to be "QApplication" for
// the translation files' entries to be found.
QString critical(const char *text)
{
    return QApplication::translate("QApplication", text);
}

} // namespace

// A sibling normally lies on the same file system as the configuration, which lets replaceFolder()
// move it with a plain rename.
QString ConfigImport::extractionFolder(const QString &configDir, const QDateTime &now)
{
    return QStringLiteral("%1/../%2")
        .arg(QDir(configDir).absolutePath(), now.toString(QStringLiteral("yyyyMMddhhmmss")));
}

bool ConfigImport::extract(const QString &archivePath, const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    if (extractAll(archivePath, folder))
        return true;
    QDir(folder).removeRecursively();
    return false;
}

bool ConfigImport::isValidConfig(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return false;
    const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden);
    return folders.contains(QStringLiteral("profiles")) && files.contains(QStringLiteral("global"))
        && files.contains(QStringLiteral("keys"));
}

QString ConfigImport::profileOpenElsewhere(const QString &profilesDir)
{
    const QFileInfoList files = QDir(profilesDir).entryInfoList(
        {QStringLiteral("*.omjs"), QStringLiteral("*.omcl")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &file : files) {
        // The first locked file in name order is enough to stop the import. Only the last suffix
        // is cut, so "a.b.omjs" is reported as "a.b".
        if (QtLockedFile::isLockedElsewhere(file.absoluteFilePath()))
            return file.completeBaseName();
    }
    return QString();
}

bool ConfigImport::replaceFolder(const QString &configDir, const QString &extracted)
{
    const QString current = QDir(configDir).absolutePath();
    // Milliseconds in the name make a clash with a folder left by an earlier import unlikely, and
    // such a clash would make the rename fail.
    const QString aside = current + QStringLiteral(".replaced-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    QDir parent = QFileInfo(current).absoluteDir();
    const bool hadCurrent = QFileInfo::exists(current);
    if (hadCurrent && !parent.rename(current, aside))
        return false;
    // The path must be cleaned before use: extractionFolder() names the extraction through the
    // current folder ("<config>/../..."), which has just been renamed, so the raw path would no
    // longer resolve.
    if (!parent.rename(QDir(extracted).absolutePath(), current)) {
        if (hadCurrent)
            parent.rename(aside, current);
        return false;
    }
    // The new configuration is in place; a leftover of the old one is only clutter.
    if (hadCurrent && !QDir(aside).removeRecursively())
        qWarning() << "could not remove the previous configuration" << aside;
    return true;
}

// extractedPath is written only on success. From then on the caller has to move or remove that
// folder; an extraction that fails the check is deleted here.
bool App::extractConfig(const QString &archivePath, QString &extractedPath)
{
    if (!QFileInfo::exists(archivePath))
        return false;
    const QString folder = ConfigImport::extractionFolder(configDir(), QDateTime::currentDateTime());
    if (!ConfigImport::extract(archivePath, folder))
        return false;
    if (!ConfigImport::isValidConfig(folder)) {
        QDir(folder).removeRecursively();
        return false;
    }
    extractedPath = QDir(folder).absolutePath();
    return true;
}

// Returns true with the import flag still set, leaving the caller to clear it. Failures either
// come before the flag is set or clear it again.
bool App::importConfig(const QString &archivePath)
{
    QString extracted;
    if (!extractConfig(archivePath, extracted)) {
        QMessageBox::critical(nullptr, critical("Error"), critical("Wrong import file config"));
        return false;
    }
    // Checked while nothing of the running client has been stopped or closed, so refusing needs no
    // undoing beyond deleting the extraction.
    const QString openElsewhere = ConfigImport::profileOpenElsewhere(profilesDir());
    if (!openElsewhere.isEmpty()) {
        QDir(extracted).removeRecursively();
        qWarning("The configuration is not imported: the profile %s is open in another client",
                 qPrintable(openElsewhere));
        QMessageBox::critical(nullptr, critical("Error"),
                              QApplication::translate("QApplication",
                                                      "The configuration cannot be imported while the "
                                                      "profile \"%1\" is open in another client: close "
                                                      "that client, then import again.")
                                  .arg(openElsewhere));
        return false;
    }

    if (m_resourceLogger) {
        m_resourceLogger->requestStop();
        // requestStop() is only a request, so the log file is polled until it is closed. The
        // import goes on once the polls are used up.
        for (int i = 0; i < LoggerStopPolls && m_resourceLogger->isLogFileOpen(); ++i)
            QThread::msleep(LoggerStopPollMs);
    }

    setImportingConfig(true);
    bool replaced = false;
    {
        // Held from closing the log until the folders are exchanged, so that code taking the same
        // mutex cannot use the log file halfway through the move.
        QMutexLocker locker(&logMutex());
        if (QFile *log = logFile())
            log->close();
        if (m_profileSettings)
            m_profileSettings->closeFile();
        replaced = ConfigImport::replaceFolder(configDir(), extracted);
    }
    if (!replaced) {
        // The current configuration was put back: keep working on it as before.
        QDir(extracted).removeRecursively();
        setImportingConfig(false);
        if (m_profileSettings) {
            // closeFile() gave up the profile file before the move, so it has to be opened and
            // locked again. The false asks for the lock without waiting for it.
            QtLockedFile &file = m_profileSettings->file();
            if (file.open(QIODevice::ReadWrite))
                file.lock(QtLockedFile::WriteLock, false);
        }
        // Shown after the log mutex is released: messages raised meanwhile must not wait for it.
        QMessageBox::critical(nullptr, critical("Error"), critical("Can not remove current config"));
    }
    return replaced;
}

bool importConfigFile(const QString &archivePath)
{
    App *app = App::instance();
    if (!app || !app->importConfig(archivePath)) {
        qDebug() << "error config file";
        return false;
    }
    if (app->globalSettings())
        app->globalSettings()->load();
    app->setImportingConfig(false);
    return true;
}
