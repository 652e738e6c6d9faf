#pragma once

#include <QString>

class QUrl;

// The names downloads are saved under. Names come from the server or are typed by the
// operator, so each is made a bare file name that stays in the chosen folder, and a name
// already taken gets a counter: export.mkv, then export-1.mkv, export-2.mkv.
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
};
