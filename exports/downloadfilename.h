#pragma once

#include <QString>

class QFile;
class QUrl;

// The names downloads are saved under. Names come from the server or are typed by the
// operator, so each is made a bare file name that stays in the chosen folder, and a name
// already taken gets a counter: export.mkv, then export-1.mkv, export-2.mkv. Downloads run side
// by side and often get one name (one camera and start, one URL), so a download reserves its
// name when it starts and never takes over a file that exists when it ends.
class DownloadFileName
{
public:
    // Separators and control characters become "_", white space and dots are cut at both ends;
    // empty when nothing usable is left ("", ".", "..").
    static QString clean(const QString &name);
    // The last segment of the URL's path, fully decoded and cleaned.
    static QString fromUrl(const QUrl &url);
    // The first path in the folder, for the name or its counted forms, at which no file exists,
    // with the extension appended to each candidate (a ".zip" beside the name). Empty when the
    // path would not lie directly in the folder.
    static QString freePath(const QString &folder, const QString &name,
                            const QString &extension = QString());
    // Takes the first free path by creating an empty file there, so that no other download picks
    // it meanwhile; when another was quicker, the next free one. Empty, with the reason, when no
    // file can be created.
    static QString reserve(const QString &folder, const QString &name, QString *error);
    // Whether the path holds what reserve left there: an empty plain file.
    static bool isReservation(const QString &path);
    // Opens a new file beside the reserved path for the bytes while they arrive ("<path>.part",
    // or a counted form when that exists). On failure the file is left without a name.
    static bool openPartial(QFile &file, const QString &reserved, QString *error);
    // Gives the closed partial file the reserved name in place of its reservation, without ever
    // replacing a file: when the name was taken meanwhile, the next free one. The path the file
    // went to; empty, with the reason, when it could not be moved.
    static QString place(QFile &file, const QString &reserved, QString *error);
};
