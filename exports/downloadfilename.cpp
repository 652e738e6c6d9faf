#include "exports/downloadfilename.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

bool taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString DownloadFileName::clean(const QString &name)
{
    QString bare = name;
    for (QChar &c : bare) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    qsizetype first = 0;
    qsizetype last = bare.size();
    const auto trimmed = [](QChar c) { return c.isSpace() || c == QLatin1Char('.'); };
    while (first < last && trimmed(bare.at(first)))
        ++first;
    while (last > first && trimmed(bare.at(last - 1)))
        --last;
    return bare.mid(first, last - first);
}

QString DownloadFileName::fromUrl(const QUrl &url)
{
    return clean(url.fileName(QUrl::FullyDecoded));
}

QString DownloadFileName::freePath(const QString &folder, const QString &name,
                                   const QString &extension)
{
    const QString bare = clean(name);
    if (bare.isEmpty())
        return QString();
    const QFileInfo first(QDir(folder).absoluteFilePath(bare));
    QString candidate = first.absoluteFilePath() + extension;
    // The counted forms keep the part before the first dot and the part after the last one.
    for (int counter = 1; taken(candidate); ++counter) {
        if (counter > 100000)
            return QString();
        candidate = QStringLiteral("%1/%2-%3.%4")
                        .arg(first.absolutePath(), first.baseName(), QString::number(counter),
                             first.suffix())
                    + extension;
    }
    const QString home = QFileInfo(folder).canonicalFilePath();
    if (home.isEmpty() || QFileInfo(QFileInfo(candidate).absolutePath()).canonicalFilePath() != home)
        return QString();
    return candidate;
}
