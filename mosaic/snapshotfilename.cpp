/*
 * Builds the file name of a snapshot from names it does not control and claims it on disk. path()
 * cleans both names with cleanPart(), joins them with the time and checks the result against the
 * folder; reserve() then creates the file, adding a counter while names are taken. path() touches
 * no file, so only the name returned by reserve() belongs to the caller.
 */
#include "mosaic/snapshotfilename.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

QString SnapshotFileName::cleanPart(const QString &part)
{
    QString clean;
    clean.reserve(part.size());
    for (const QChar c : part) {
        const bool unsafe = c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20
                         || c.unicode() == 0x7F || c.category() == QChar::Other_Control;
        clean.append(unsafe ? QLatin1Char('_') : c);
    }
    if (clean.startsWith(QLatin1Char('.')))
        clean[0] = QLatin1Char('_');
    // A long camera name must not make the name longer than file systems take (255 bytes).
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < clean.size()) {
        // A surrogate pair counts as one step, so the cut cannot split it. With characters of
        // three bytes, 33 fit (99 bytes) and the 34th would make 102.
        const qsizetype next = end + (clean.at(end).isHighSurrogate() && end + 1 < clean.size() ? 2 : 1);
        bytes += QStringView(clean).mid(end, next - end).toUtf8().size();
        if (bytes > MaxPartBytes)
            break;
        end = next;
    }
    clean.truncate(end);
    return clean;
}

QString SnapshotFileName::path(const QDir &pictures, const QString &server, const QString &camera,
                               const QDateTime &time)
{
    const QString folder = pictures.absolutePath();
    // The arg() call with several arguments replaces all places in one pass, so a "%1" inside a
    // server name stays as it is.
    const QString name = QStringLiteral("%1_%2_%3.jpg")
                             .arg(cleanPart(server), cleanPart(camera), time.toString(QStringLiteral("yyyyMMdd_HHmmss")));
    const QString file = QStringLiteral("%1/%2").arg(folder, name);
    // Resolving the finished path must give back the same folder and the same name; otherwise a
    // part was read as a path.
    if (QFileInfo(file).absolutePath() != QDir::cleanPath(folder) || QFileInfo(file).fileName() != name)
        return QString();
    return file;
}

QString SnapshotFileName::reserve(const QString &path, QString *error)
{
    const QFileInfo first(path);
    const QString stem = first.absolutePath() + QLatin1Char('/') + first.completeBaseName();
    const QString suffix = first.suffix().isEmpty() ? QString() : QLatin1Char('.') + first.suffix();
    // Each snapshot of one second takes a number; the bound only stops a folder that refuses all.
    for (int counter = 0; counter < 1000; ++counter) {
        const QString candidate = counter == 0 ? path : QStringLiteral("%1-%2%3").arg(stem).arg(counter).arg(suffix);
        QFile file(candidate);
        // NewOnly makes the open fail if the name exists, so check and creation are one operation.
        // The file closes on return and stays behind, empty, as the reservation.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return candidate;
        const QFileInfo info(candidate);
        // Nothing holds this name, so the folder itself refused and further numbers would not
        // help. A link to a missing target does not "exist" but still occupies the name, hence the
        // second test.
        if (!info.exists() && !info.isSymLink()) {
            *error = file.errorString();
            return QString();
        }
    }
    *error = QCoreApplication::translate("SnapshotFileName", "every name of that second is taken");
    return QString();
}
