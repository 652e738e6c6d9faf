#pragma once

#include <QDateTime>
#include <QDir>
#include <QString>

// The file of one snapshot: "<pictures>/<server>_<camera>_<yyyyMMdd_HHmmss>.jpg". Server and
// camera names come from the server, so every character that could leave the folder or break
// the name is replaced, each is cut to a length that keeps the file name within what file
// systems take, and the result is checked to lie inside the pictures folder. Names have
// one-second resolution: a snapshot whose name exists gets a counter, "..._120509-1.jpg".
class SnapshotFileName
{
public:
    // The bytes a server or camera name may take in the file name, as UTF-8.
    static constexpr int MaxPartBytes = 100;

    // A name part with separators, control characters and a leading dot replaced by "_", cut to
    // MaxPartBytes at a character boundary.
    static QString cleanPart(const QString &part);
    // Empty when no safe path inside the folder can be made.
    static QString path(const QDir &pictures, const QString &server, const QString &camera, const QDateTime &time);
    // Creates an empty file at the path, or at its first counted form that does not exist, in
    // one step with the check, so that two snapshots never share a file. The path taken; empty,
    // with the reason, when none could be created.
    static QString reserve(const QString &path, QString *error);
};
