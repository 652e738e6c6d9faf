#pragma once

#include <QString>
#include <QStringList>

// Writes files into a new zip archive, each under its bare name, deflated, with its time
// stamps, and encrypted with the zip format's traditional password encryption, which standard
// unzip tools read. That encryption only hides the content from a casual reader; it is no
// protection against a determined attack. Files are read in pieces, so that an export of any
// size never sits in memory.
class ZipPacker
{
public:
    // False, with the reason, when the archive could not be written; an archive already at
    // that path is never replaced, and an unfinished one is removed.
    static bool pack(const QStringList &files, const QString &archivePath, const QString &password,
                     QString *error);
};
