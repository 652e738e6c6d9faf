/*
 * Derives the per-user configuration paths from the HOME variable and the program's own file name.
 * Asking for a folder also creates it with its parents, while a file path creates only the folder
 * around it.
 */
#include "configfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ConfigFolders {

QString ensured(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

QString configDir()
{
    const QString home = qEnvironmentVariable("HOME");
    // baseName() stops at the first dot, so "client" and "client.bin" share one folder.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    return ensured(QStringLiteral("%1/.config/%2").arg(home, program));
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
