#pragma once

#include <QDateTime>
#include <QDir>
#include <QString>

// The file of one snapshot: "<pictures>/<server>_<camera>_<yyyyMMdd_HHmmss>.jpg". Server and
// camera names come from the server, so every character that could leave the folder or break
// the name is replaced, and the result is checked to lie inside the pictures folder.
class SnapshotFileName
{
public:
    // A name part with separators, control characters and a leading dot replaced by "_".
    static QString cleanPart(const QString &part);
    // Empty when no safe path inside the folder can be made.
    static QString path(const QDir &pictures, const QString &server, const QString &camera, const QDateTime &time);
};
