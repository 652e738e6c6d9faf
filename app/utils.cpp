/*
 * Free helpers for JSON, files, text, windows, timers and random strings, plus a writer of desktop
 * entries. The readers and parsers report failure as an empty value, so a caller cannot tell an
 * unreadable file from an empty one. createDesktopShortcut strips control characters from each
 * text before it goes into the entry, and uses escapeQuotes for the program path.
 */
#include "utils.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWidget>

QJsonObject jsonObject(const QByteArray &bytes)
{
    // Bytes that do not parse, or whose top level is an array, give an empty object.
    return QJsonDocument::fromJson(bytes).object();
}

QJsonArray jsonArray(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).array();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString capitalizeFirst(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString result = text;
    result[0] = result.at(0).toUpper();
    return result;
}

// Puts a backslash before each double quote: say "hi" becomes say \"hi\". unescapeQuotes turns
// each such pair back into a plain quote.
QString escapeQuotes(const QString &text)
{
    QString result = text;
    return result.replace(QLatin1Char('"'), QLatin1String("\\\""));
}

QString unescapeQuotes(const QString &text)
{
    QString result = text;
    return result.replace(QLatin1String("\\\""), QLatin1String("\""));
}

namespace Utils {

void centerWindow(QWidget *window)
{
    // Null stands for the active window, which may be missing as well, hence the test after it.
    if (!window)
        window = QApplication::activeWindow();
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!window || !screen)
        return;
    // The frame includes title bar and borders, and move() places the frame too, so the decorated
    // window ends up centred in the area that panels leave free.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void callLater(std::function<void()> callable, int delayMs)
{
    // The timer has no parent and frees itself: the second connection runs after the callable, as
    // slots are called in the order they were connected. The calling thread needs an event loop
    // for it to fire.
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setInterval(delayMs);
    QObject::connect(timer, &QTimer::timeout, timer, std::move(callable), Qt::DirectConnection);
    QObject::connect(timer, &QTimer::timeout, timer, &QObject::deleteLater);
    timer->start();
}

void invokeLater(QObject *receiver, const char *slot, int delayMs)
{
    // Nothing is called if the receiver is destroyed before the delay is over.
    QTimer::singleShot(delayMs, receiver, slot);
}

// Units are powers of 1024, tried from the largest down: 1023 gives "1023 bytes" and 1536 gives
// "1.50 KB". Rounding comes after the unit is chosen, so 1048575 reads "1024.00 KB".
QString sizeText(qint64 bytes)
{
    const double x = double(bytes);
    if (x >= 1073741824.0)
        return QObject::tr("%1 GB").arg(x / 1073741824.0, 0, 'f', 2);
    if (x >= 1048576.0)
        return QObject::tr("%1 MB").arg(x / 1048576.0, 0, 'f', 2);
    if (x >= 1024.0)
        return QObject::tr("%1 KB").arg(x / 1024.0, 0, 'f', 2);
    return QObject::tr("%1 bytes").arg(bytes);
}

QString attachmentFileName(const QString &contentDisposition)
{
    // The name ends at the first character outside letters, digits, whitespace, hyphen, dot and
    // underscore. A slash is not among them, so the result holds no path separator:
    // filename="a/b.txt" gives "a".
    static const QRegularExpression re(QStringLiteral("attachment; filename=\"?([\\p{L}\\d\\-\\s._]+)\"?"));
    const QRegularExpressionMatch match = re.match(contentDisposition);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString randomString(int length)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Day, hour, minute, second and milliseconds make 2+2+2+2+3 = 11 digits, the 11 used below.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("ddhhmmsszzz"));
    // The number of random letters. A length below 11 gives 0 letters and still the whole stamp,
    // so the result has max(length, 11) characters.
    const int n = qMax(length, 11) - 11;
    // The letters key profile ciphers, session ids and nonces: draw them from the system's
    // cryptographic source, keeping the interleaved shape every reader expects.
    QRandomGenerator *random = QRandomGenerator::system();
    QString result;
    result.reserve(n + 11);
    // Stamp digits and letters alternate while digits last. Length 32 gives n = 21: 11 pairs, then
    // 10 letters.
    for (int i = 0; i < n; ++i) {
        if (i < 11)
            result += stamp.at(i);
        result += QLatin1Char(letters[random->bounded(52)]);
    }
    // Adds the digits not yet used when there are fewer than 11 letters: length 13 gives n = 2,
    // two pairs and then 9 digits.
    for (int i = n; i < 11; ++i)
        result += stamp.at(i);
    return result;
}

namespace {

// A desktop entry value may not span lines; control characters are dropped.
QString desktopEntryValue(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control)
            result += c;
    }
    return result;
}

} // namespace

bool createDesktopShortcut(const QString &program, const QString &folder, const QString &name,
                           const QString &arguments, const QString &icon)
{
    QDir dir(folder);
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
    // The name stays inside the folder whatever it holds.
    QString fileName = desktopEntryValue(name);
    // So "a/b" is written as a_b.desktop, and an empty name as _.desktop.
    fileName.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        fileName.prepend(QLatin1Char('_'));
    QFile file(dir.filePath(fileName + QStringLiteral(".desktop")));
    // An entry of the same name is overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QString program1 = desktopEntryValue(program);
    // Without the quotes, Exec would split the path at its space.
    const QString quotedProgram = program1.contains(QLatin1Char(' '))
        ? QLatin1Char('"') + escapeQuotes(program1) + QLatin1Char('"') : program1;
    QString content;
    content += QStringLiteral("[Desktop Entry]\n");
    content += QStringLiteral("Type=Application\n");
    content += QStringLiteral("Name=") + desktopEntryValue(name) + QLatin1Char('\n');
    // The arguments go in without quoting, so the caller must have quoted those that hold spaces.
    content += QStringLiteral("Exec=") + quotedProgram + QLatin1Char(' ') + desktopEntryValue(arguments)
        + QLatin1Char('\n');
    content += QStringLiteral("Icon=") + desktopEntryValue(icon) + QLatin1Char('\n');
    file.write(content.toUtf8());
    file.close();
    // Many desktops start an entry outside the application folders only when it is marked
    // executable.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                        | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                        | QFileDevice::ReadOther | QFileDevice::ExeOther);
    return true;
}

} // namespace Utils
