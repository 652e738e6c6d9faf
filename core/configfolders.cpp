#include "core/configfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace ConfigFolders {

QString ensured(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

QString configDir()
{
    const QString home = qEnvironmentVariable("HOME");
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    const QString path = ensured(QStringLiteral("%1/.config/%2").arg(home, program));
    // The key store and the profiles in it are for the user alone; a folder made open by an
    // earlier version is closed again.
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info;
    if (::stat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 077) != 0)
        ::chmod(encoded.constData(), info.st_mode & 0700);
    return path;
}

QString profilesDir()
{
    return ensured(QStringLiteral("%1/profiles").arg(QDir(configDir()).absolutePath()));
}

QString logsDir()
{
    return ensured(QStringLiteral("%1/logs").arg(QDir(configDir()).absolutePath()));
}

QString keysFilePath()
{
    return QDir(configDir()).filePath(QStringLiteral("keys"));
}

QString masterFilePath()
{
    return QDir(configDir()).filePath(QStringLiteral("master"));
}

QString globalFilePath()
{
    return QDir(configDir()).filePath(QStringLiteral("global"));
}

} // namespace ConfigFolders
