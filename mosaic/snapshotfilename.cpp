#include "mosaic/snapshotfilename.h"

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
    return clean;
}

QString SnapshotFileName::path(const QDir &pictures, const QString &server, const QString &camera,
                               const QDateTime &time)
{
    const QString folder = pictures.absolutePath();
    const QString name = QStringLiteral("%1_%2_%3.jpg")
                             .arg(cleanPart(server), cleanPart(camera), time.toString(QStringLiteral("yyyyMMdd_HHmmss")));
    const QString file = QStringLiteral("%1/%2").arg(folder, name);
    if (QFileInfo(file).absolutePath() != QDir::cleanPath(folder) || QFileInfo(file).fileName() != name)
        return QString();
    return file;
}
