#pragma once

#include <QDateTime>
#include <QString>

// Replaces the configuration folder by the content of a zipped one, as the configuration export
// writes it. Every step leaves the current configuration intact when it fails.
class ConfigImport
{
public:
    // The sibling folder "<config>/../yyyyMMddhhmmss" the archive is extracted into.
    static QString extractionFolder(const QString &configDir, const QDateTime &now);

    // Extracts entry by entry; refuses (and removes what was written) an archive with an entry
    // that is absolute, climbs out with "..", or is a link.
    static bool extract(const QString &archivePath, const QString &folder);

    // "profiles" as a folder and "global" and "keys" as files at the top level.
    static bool isValidConfig(const QString &folder);

    // The name of a profile of that folder that another running client holds open (its file
    // locked), or an empty text. That client would write its profile and its keys over the
    // imported ones.
    static QString profileOpenElsewhere(const QString &profilesDir);

    // Moves the current folder aside, moves the extraction into its place and removes the old
    // one last; rolls back when the extraction cannot be moved. True when the new folder is in
    // place.
    static bool replaceFolder(const QString &configDir, const QString &extracted);
};

// Runs the import at start-up: on success reloads the global settings and clears the import flag.
bool importConfigFile(const QString &archivePath);
