#pragma once

#include <QString>

// The folders and files of the client's configuration, "~/.config/<program>". Folders are created
// when missing; every call computes the path again, so a test's HOME takes effect at once.
namespace ConfigFolders {

// Readable by its owner only.
QString configDir();
QString profilesDir();
QString logsDir();
QString keysFilePath();
QString masterFilePath();
QString globalFilePath();

// Creates the folder when missing and returns its path.
QString ensured(const QString &path);

} // namespace ConfigFolders
