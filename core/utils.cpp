#include "core/utils.h"

#include "core/appstate.h"
#include "core/atomicfilewriter.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWidget>

QJsonObject jsonObject(const QByteArray &bytes)
{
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
    if (!window)
        window = QApplication::activeWindow();
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!window || !screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void fitWindowToScreen(QWidget *window, const QSize &wanted)
{
    const QWidget *active = QApplication::activeWindow();
    const QScreen *screen = active && active != window ? active->screen() : QGuiApplication::primaryScreen();
    if (!window || !screen)
        return;
    const QRect available = screen->availableGeometry();
    // Before the first show the window manager has not framed the window yet: room is kept for
    // a title bar and borders of the usual size.
    QMargins frame(5, 30, 5, 5);
    if (window->isVisible()) {
        const QRect outer = window->frameGeometry();
        const QRect inner = window->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    const QSize room = available.marginsRemoved(frame).size();
    window->resize(wanted.boundedTo(room).expandedTo(window->minimumSize().boundedTo(room)));
    // A top-level window's position is that of its frame.
    QRect outer(window->pos(), window->size().grownBy(frame));
    if (!window->isVisible()) {
        outer.moveCenter(available.center());
    } else {
        outer.moveRight(qMin(outer.right(), available.right()));
        outer.moveBottom(qMin(outer.bottom(), available.bottom()));
        outer.moveLeft(qMax(outer.left(), available.left()));
        outer.moveTop(qMax(outer.top(), available.top()));
    }
    window->move(outer.topLeft());
}

void callLater(std::function<void()> callable, int delayMs)
{
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setInterval(delayMs);
    QObject::connect(timer, &QTimer::timeout, timer, std::move(callable), Qt::DirectConnection);
    QObject::connect(timer, &QTimer::timeout, timer, &QObject::deleteLater);
    timer->start();
}

void invokeLater(QObject *receiver, const char *slot, int delayMs)
{
    QTimer::singleShot(delayMs, receiver, slot);
}

void setScaledFont(QWidget *widget, int basePixelSize)
{
    if (!widget)
        return;
    const Settings *settings = AppState::profileStore();
    const double factor = settings ? settings->value(InterfaceFontSizeKey, 1.0).toDouble() : 1.0;
    QFont font = widget->font();
    font.setPixelSize(int(basePixelSize * factor));
    widget->setFont(font);
}

QString sizeText(qint64 bytes)
{
    // Units of 1024, named as such, as the client names its other sizes ("MiB" of a refused
    // answer): 18,119,393 bytes read "17.28 MiB", not "17.28 MB".
    const double x = double(bytes);
    if (x >= 1073741824.0)
        return QCoreApplication::translate("Utils", "%1 GiB").arg(x / 1073741824.0, 0, 'f', 2);
    if (x >= 1048576.0)
        return QCoreApplication::translate("Utils", "%1 MiB").arg(x / 1048576.0, 0, 'f', 2);
    if (x >= 1024.0)
        return QCoreApplication::translate("Utils", "%1 KiB").arg(x / 1024.0, 0, 'f', 2);
    return QCoreApplication::translate("Utils", "%1 bytes").arg(bytes);
}

QString attachmentFileName(const QString &contentDisposition)
{
    static const QRegularExpression re(QStringLiteral("attachment; filename=\"?([\\p{L}\\d\\-\\s._]+)\"?"));
    const QRegularExpressionMatch match = re.match(contentDisposition);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString randomString(int length)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("ddhhmmsszzz"));
    const int n = qMax(length, 11) - 11;
    // The letters key profile ciphers, session ids and nonces: draw them from the system's
    // cryptographic source, keeping the interleaved shape every reader expects.
    QRandomGenerator *random = QRandomGenerator::system();
    QString result;
    result.reserve(n + 11);
    for (int i = 0; i < n; ++i) {
        if (i < 11)
            result += stamp.at(i);
        result += QLatin1Char(letters[random->bounded(52)]);
    }
    for (int i = n; i < 11; ++i)
        result += stamp.at(i);
    return result;
}

namespace {

// The language of the date texts, fixed for the process on first use.
QString &localeCode()
{
    static QString code;
    if (code.isEmpty()) {
        // The language the client chose at start-up; the system's before that.
        code = AppState::language();
        if (code.isEmpty())
            code = QLocale::system().name().section(QLatin1Char('_'), 0, 0);
    }
    return code;
}

} // namespace

QString dateRangeText(const QDateTime &start, const QDateTime &end)
{
    const QLocale locale(localeCode());
    const QString dateFormat = QCoreApplication::translate("Utils", "MMMM d");
    // The 24-hour clock of the rest of the client (timeline, events, status overlay).
    const QString timeFormat = QCoreApplication::translate("Utils", "HH:mm:ss");
    QString text;
    if (start.date() == end.date()) {
        text = QCoreApplication::translate("Utils", "%1, from %2 to %3")
                   .arg(locale.toString(start, dateFormat), locale.toString(start, timeFormat),
                        locale.toString(end, timeFormat));
    } else {
        text = QCoreApplication::translate("Utils", "From %1 at %2 to %3 at %4")
                   .arg(locale.toString(start, dateFormat), locale.toString(start, timeFormat),
                        locale.toString(end, dateFormat), locale.toString(end, timeFormat));
    }
    return capitalizeFirst(text);
}

QString formatDateTime(const QDateTime &dateTime, const QString &format)
{
    return QLocale(localeCode()).toString(dateTime, format);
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

// The program as the first word of an Exec line: quoted when it holds a reserved character,
// with the characters that quoting leaves special escaped, then written as a string value
// (whose own escape doubles every backslash); a "%" would start a field code.
QString execProgram(const QString &program)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (const QChar c : program)
        quote = quote || reserved.contains(c);
    QString word;
    for (const QChar c : program) {
        if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            word += QLatin1Char('\\');
        word += c;
    }
    if (quote)
        word = QLatin1Char('"') + word + QLatin1Char('"');
    return word.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("%%"));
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
    fileName.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        fileName.prepend(QLatin1Char('_'));
    const QString path = dir.filePath(fileName + QStringLiteral(".desktop"));
    const QString exec = execProgram(desktopEntryValue(program)) + QLatin1Char(' ')
        + QString(desktopEntryValue(arguments))
              .replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
              .replace(QLatin1Char('%'), QStringLiteral("%%"));
    QString content;
    content += QStringLiteral("[Desktop Entry]\n");
    content += QStringLiteral("Type=Application\n");
    content += QStringLiteral("Name=") + desktopEntryValue(name) + QLatin1Char('\n');
    content += QStringLiteral("Exec=") + exec + QLatin1Char('\n');
    content += QStringLiteral("Icon=") + desktopEntryValue(icon) + QLatin1Char('\n');
    // A shortcut rewritten over an older one is replaced whole; launchers need it executable.
    return AtomicFileWriter::writeFile(path, content.toUtf8(),
                                       QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                           | QFileDevice::ReadOther | QFileDevice::ExeOther);
}

} // namespace Utils

namespace DateHelper {

QString humanString(const QDateTime &dateTime)
{
    const qint64 days = dateTime.daysTo(QDateTime::currentDateTime());
    const QLocale locale;
    const QString time = locale.toString(dateTime, QCoreApplication::translate("DateHelper", "h:mm:ss ap", "humanString"));
    if (days == 0)
        return time;
    if (days == 1)
        return QCoreApplication::translate("DateHelper", "Yesterday at %1").arg(time);
    if (days >= 2 && days <= 6) {
        return capitalizeFirst(QCoreApplication::translate("DateHelper", "%1 at %2", "humanString")
                                   .arg(locale.toString(dateTime, QStringLiteral("dddd")), time));
    }
    return capitalizeFirst(dateTime.toString(Qt::TextDate));
}

} // namespace DateHelper
