#pragma once

#include <QString>

// Packs a folder (the configuration or the logs) into a zip archive: every file and subfolder,
// hidden ones included, under its path relative to the folder, as the configuration import reads
// it back. The configuration holds the profiles and the key store, so the archive is readable by
// its owner only.
class ConfigArchive
{
public:
    // False, with the reason, when the archive could not be written completely; an unfinished
    // archive is removed.
    static bool packFolder(const QString &folder, const QString &archivePath, QString *error);
};
