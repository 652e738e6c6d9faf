#include "screentext.h"

#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace ScreenText {

namespace {

// The client's text is small; the labels burnt into pictures are large already.
int scaleOf(Ink ink)
{
    return ink == Ink::Widgets ? 3 : 1;
}
constexpr int ToolMs = 60000;

// Lower case letters and digits only: what is left of a word once punctuation the tool may
// read around it is gone.
QString plain(const QString &word)
{
    QString result;
    for (const QChar c : word) {
        if (c.isLetterOrNumber())
            result += c.toLower();
    }
    return result;
}

QByteArray prepared(const QImage &image, Ink ink)
{
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8)
                      .scaled(image.size() * scaleOf(ink), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    qint64 sum = 0;
    for (int y = 0; y < grey.height(); ++y) {
        uchar *line = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (ink == Ink::Picture)
                line[x] = line[x] > 230 ? 0 : 255;
            sum += line[x];
        }
    }
    // The client's look is light text on dark ground.
    if (ink == Ink::Widgets && sum / (qint64(grey.width()) * grey.height()) < 128)
        grey.invertPixels();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    grey.save(&buffer, "PNG");
    return png;
}

} // namespace

QList<Word> words(const QImage &image, Ink ink, QString *error)
{
    QList<Word> found;
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("nothing to read");
        return found;
    }
    QProcess tool;
    // One thread: the machine runs other tests beside this one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    tool.setProcessEnvironment(environment);
    // Sparse text: labels, rows and names over pictures rather than a page.
    tool.start(QStringLiteral("tesseract"), {"stdin", "stdout", "--psm", "11", "-l", "eng", "tsv"});
    if (!tool.waitForStarted(ToolMs)) {
        if (error)
            *error = QStringLiteral("tesseract does not start: %1").arg(tool.errorString());
        return found;
    }
    tool.write(prepared(image, ink));
    const int scale = scaleOf(ink);
    tool.closeWriteChannel();
    if (!tool.waitForFinished(ToolMs) || tool.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("tesseract failed: %1").arg(QString::fromLocal8Bit(tool.readAllStandardError()));
        tool.kill();
        return found;
    }
    // level page block paragraph line word left top width height confidence text
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &row : lines) {
        const QStringList fields = row.split(QLatin1Char('\t'));
        if (fields.size() < 12 || fields.at(0) != QLatin1String("5") || fields.at(11).trimmed().isEmpty())
            continue;
        Word word;
        word.text = fields.at(11).trimmed();
        word.box = QRect(fields.at(6).toInt() / scale, fields.at(7).toInt() / scale, fields.at(8).toInt() / scale,
                         fields.at(9).toInt() / scale);
        word.line = fields.at(2).toInt() * 1000000 + fields.at(3).toInt() * 1000 + fields.at(4).toInt();
        found.append(word);
    }
    return found;
}

QString text(const QList<Word> &words)
{
    QStringList texts;
    for (const Word &word : words)
        texts.append(word.text);
    return texts.join(QLatin1Char(' '));
}

QRect find(const QList<Word> &words, const QString &phrase)
{
    QStringList wanted;
    for (const QString &part : phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!plain(part).isEmpty())
            wanted.append(plain(part));
    }
    for (int first = 0; first + wanted.size() <= words.size() && !wanted.isEmpty(); ++first) {
        QRect box;
        int i = 0;
        for (; i < wanted.size(); ++i) {
            const Word &word = words.at(first + i);
            if (word.line != words.at(first).line || plain(word.text) != wanted.at(i))
                break;
            box |= word.box;
        }
        if (i == wanted.size())
            return box;
    }
    return QRect();
}

} // namespace ScreenText
