#include "core/logmessagehandler.h"

#include "core/appstate.h"
#include "core/configfolders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr qint64 maximumLogSize = 10000000;
constexpr int olderFileCount = 5;

QString timeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss zzz"));
}

QString processId()
{
    return QString::number(QCoreApplication::applicationPid());
}

void writeToStandardError(const QString &text)
{
    QTextStream err(stderr);
    err << text;
    err.flush();
}

QFile &theLogFile()
{
    static QFile file;
    return file;
}

void rotate(QDir logs)
{
    const QString base = QStringLiteral("log");
    for (int n = olderFileCount - 2; n >= 0; --n) {
        const QString older = base + QString::number(n);
        if (logs.exists(older)) {
            logs.remove(base + QString::number(n + 1));
            logs.rename(older, base + QString::number(n + 1));
        }
    }
    if (logs.exists(base))
        logs.rename(base, base + QLatin1Char('0'));
}

// A message raised while this thread is already writing one (by Qt code run from inside the
// handler) must not wait for the mutex this thread holds.
thread_local bool insideHandler = false;

// The retry messages written lately, by text: when each was written and how many of the same
// were held back since. Held under logMutex().
struct RetryLine
{
    qint64 writtenAt = 0;
    int heldBack = 0;
};
constexpr int retryLineLimit = 1000;
std::atomic<int> retryPeriodMs{60000};

QHash<QString, RetryLine> &retryLines()
{
    static QHash<QString, RetryLine> lines;
    return lines;
}

qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// Whether a retry message is written now; if so, `shown` is its text with the number of the same
// held back since the last one written.
bool admitRetry(const QString &text, QString *shown)
{
    const qint64 now = monotonicMs();
    const qint64 period = retryPeriodMs.load();
    QHash<QString, RetryLine> &lines = retryLines();
    auto found = lines.find(text);
    if (found != lines.end() && now - found->writtenAt < period) {
        ++found->heldBack;
        return false;
    }
    const int heldBack = found != lines.end() ? found->heldBack : 0;
    if (found == lines.end() && lines.size() >= retryLineLimit) {
        // Causes of more than a minute ago are forgotten: their next message is written whole.
        for (auto it = lines.begin(); it != lines.end();)
            it = now - it->writtenAt >= period ? lines.erase(it) : std::next(it);
        if (lines.size() >= retryLineLimit)
            lines.clear();
    }
    lines.insert(text, RetryLine{now, 0});
    *shown = heldBack > 0 ? QStringLiteral("%1 (%2 more since the last such line)").arg(text).arg(heldBack) : text;
    return true;
}

} // namespace

Q_LOGGING_CATEGORY(retryLog, "retry")

void setRetryLogPeriod(int milliseconds)
{
    retryPeriodMs = milliseconds;
}

QMutex &logMutex()
{
    static QMutex mutex;
    return mutex;
}

namespace {

QString logLine(const char *category, const char *file, int line, const QString &stamp, const QString &text)
{
    const QChar letter = category && *category ? QChar::fromLatin1(*category).toUpper() : QLatin1Char('?');
    return QStringLiteral("%1> %2 %3 %4:%5\t%6\n")
        .arg(QString(letter), processId(), stamp, QString::fromUtf8(file ? file : ""),
             QString::number(line), text);
}

} // namespace

QFile *logFile()
{
    QFile &file = theLogFile();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!file.isOpen() || !file.isWritable()) {
            file.close();
            // The folder is only known while the application object exists.
            if (!QCoreApplication::instance())
                return nullptr;
            QDir logs(ConfigFolders::logsDir());
            rotate(logs);
            file.setFileName(logs.filePath(QStringLiteral("log")));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return nullptr;
            const QString header = QStringLiteral("D> %1 %2 :0\tVersion : %3\n")
                                       .arg(processId(), timeStamp(), QCoreApplication::applicationVersion());
            writeToStandardError(header);
            file.write(header.toUtf8());
            file.flush();
        }
        if (file.size() <= maximumLogSize)
            return file.isWritable() ? &file : nullptr;
        file.close();
    }
    return nullptr;
}

namespace {

QString linesOf(const QMessageLogContext &context, const QString &text)
{
    const QString stamp = timeStamp();
    QString lines;
    const QStringList parts = text.split(QLatin1Char('\n'));
    for (const QString &part : parts) {
        // A blank line within a longer message carries nothing but a time stamp: the web
        // engine's start-up report frames its sections with them.
        if (parts.size() > 1 && part.trimmed().isEmpty())
            continue;
        lines += logLine(context.category, context.file, context.line, stamp, part);
    }
    return lines;
}

} // namespace

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (AppState::isImportingConfig())
        return;

    const bool retry = context.category && qstrcmp(context.category, retryLog().categoryName()) == 0;
    if (insideHandler) {
        const QString lines = linesOf(context, text);
        if (!lines.isEmpty())
            writeToStandardError(lines);
    } else {
        insideHandler = true;
        QMutexLocker locker(&logMutex());
        QString shown = text;
        if (retry && type != QtFatalMsg && !admitRetry(text, &shown)) {
            insideHandler = false;
            return;
        }
        const QString lines = linesOf(context, shown);
        if (lines.isEmpty() && type != QtFatalMsg) {
            insideHandler = false;
            return;
        }
        writeToStandardError(lines);
        if (QFile *file = logFile()) {
            file->write(lines.toUtf8());
            file->flush();
        }
        if (type == QtFatalMsg)
            std::abort();
        insideHandler = false;
        return;
    }
    if (type == QtFatalMsg)
        std::abort();
}
