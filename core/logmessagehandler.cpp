#include "core/logmessagehandler.h"

#include "core/appstate.h"
#include "core/configfolders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>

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

} // namespace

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

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (AppState::isImportingConfig())
        return;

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
    if (lines.isEmpty() && type != QtFatalMsg)
        return;

    if (insideHandler) {
        writeToStandardError(lines);
    } else {
        insideHandler = true;
        QMutexLocker locker(&logMutex());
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
