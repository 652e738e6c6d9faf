#include "core/logmessagehandler.h"

#include "core/appstate.h"
#include "core/configfolders.h"
#include "core/filelock.h"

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
#include <memory>
#include <sys/stat.h>

namespace {

constexpr qint64 maximumLogSize = 10000000;
constexpr int olderFileCount = 5;
// How often a file past its size is tried again while another process writes it too.
constexpr qint64 rotationRetryMs = 1000;
// How long a process waits for another one that moves the files along.
constexpr int ShareWaitMs = 200;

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

// The processes that write "log" hold this lock shared while they have it open; the one that
// moves the files along takes it exclusive, which it gets only while no other process writes.
std::unique_ptr<FileLock> &theLogLock()
{
    static std::unique_ptr<FileLock> lock;
    return lock;
}

bool writesOwnLog = true;
bool headerWritten = false;
QElapsedTimer sinceRotationTried;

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

// Whether the open file is still the one its name leads to (another process may have moved the
// files along between two of this process's locks).
bool stillNamed(const QFile &file)
{
    struct stat open = {};
    struct stat named = {};
    return ::fstat(file.handle(), &open) == 0
           && ::stat(QFile::encodeName(file.fileName()).constData(), &named) == 0
           && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

FileLock &logLock(const QDir &logs)
{
    std::unique_ptr<FileLock> &lock = theLogLock();
    const QString path = logs.filePath(QStringLiteral("log.lock"));
    // A configuration import moves the log to another folder, and its lock with it.
    if (!lock || lock->path() != path)
        lock = std::make_unique<FileLock>(path);
    return *lock;
}

void writeHeader(QFile &file)
{
    const QString header = QStringLiteral("D> %1 %2 :0\tVersion : %3\n")
                               .arg(processId(), timeStamp(), QCoreApplication::applicationVersion());
    writeToStandardError(header);
    file.write(header.toUtf8());
    file.flush();
    headerWritten = true;
}

// Every writer opens "log" in append mode: each line then goes at the file's end as it is at that
// moment, after the lines that other processes wrote since this one opened it.
bool openForAppending(QFile &file)
{
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

// Opens "log": a fresh one, the older files moved along, when no other process writes the log;
// else the one they write. A process that writes no log of its own only adds its lines to the
// current one.
bool openLog(QFile &file)
{
    const QDir logs(ConfigFolders::logsDir());
    file.setFileName(logs.filePath(QStringLiteral("log")));
    if (!writesOwnLog) {
        if (!openForAppending(file))
            return false;
        if (!headerWritten)
            writeHeader(file);
        return true;
    }
    FileLock &lock = logLock(logs);
    if (lock.tryLock(FileLock::Exclusive)) {
        rotate(logs);
        // From exclusive to shared: a process that starts meanwhile must find the lock shared,
        // or it would move this fresh file along under this one. A change that failed dropped
        // the lock; the file is then opened as any other writer opens it.
        const bool shared = lock.tryLock(FileLock::Shared);
        if (shared && !openForAppending(file))
            return false;
        if (shared) {
            writeHeader(file);
            return true;
        }
    }
    // Another process writes the log, or moves it along at this moment: its exclusive hold
    // lasts a few renames.
    if (!lock.lock(FileLock::Shared, ShareWaitMs) || !openForAppending(file))
        return false;
    writeHeader(file);
    return true;
}

// A file past its size moves along when this process is the only one writing it; while others
// write it too it grows on, and is tried again now and then.
bool startsNewFile(QFile &file)
{
    if (!writesOwnLog)
        return false;
    if (sinceRotationTried.isValid() && sinceRotationTried.elapsed() < rotationRetryMs)
        return false;
    sinceRotationTried.start();
    const QDir logs(ConfigFolders::logsDir());
    FileLock &lock = logLock(logs);
    if (lock.tryLock(FileLock::Exclusive)) {
        sinceRotationTried.invalidate();
        return true;
    }
    if (!lock.tryLock(FileLock::Shared) || !stillNamed(file)) {
        // Moved along by another process meanwhile: this one follows to the new "log".
        file.close();
        return false;
    }
    return false;
}

// A process that writes no log of its own keeps the file open only for its message.
void releaseLogFile()
{
    if (!writesOwnLog)
        theLogFile().close();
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

int takeHeldBackRetries(const QString &prefix)
{
    QMutexLocker locker(&logMutex());
    int heldBack = 0;
    QHash<QString, RetryLine> &lines = retryLines();
    for (auto it = lines.begin(); it != lines.end();) {
        if (it.key().startsWith(prefix)) {
            heldBack += it->heldBack;
            it = lines.erase(it);
        } else {
            ++it;
        }
    }
    return heldBack;
}

QMutex &logMutex()
{
    static QMutex mutex;
    return mutex;
}

void setWritesOwnLog(bool own)
{
    QMutexLocker locker(&logMutex());
    if (own != writesOwnLog)
        theLogFile().close();
    writesOwnLog = own;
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
            if (!openLog(file))
                return nullptr;
        }
        if (file.size() <= maximumLogSize || !startsNewFile(file)) {
            if (!file.isOpen())
                continue;
            return file.isWritable() ? &file : nullptr;
        }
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
            releaseLogFile();
        }
        if (type == QtFatalMsg)
            std::abort();
        insideHandler = false;
        return;
    }
    if (type == QtFatalMsg)
        std::abort();
}
