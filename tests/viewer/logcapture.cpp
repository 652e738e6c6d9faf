/*
 * Routes the process's Qt messages into two file-level lists for as long as an instance lives,
 * with one mutex guarding them because messages may arrive from any thread; the lists are global,
 * so building another instance empties what an earlier one collected.
 */
#include "logcapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex captureMutex;
QStringList captured;
// Runs parallel to captured: entry i in both lists belongs to the same message, so the two must be
// appended and cleared together under the mutex.
QStringList categories;
QtMessageHandler previous = nullptr;

void captureHandler(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker lock(&captureMutex);
    captured << message;
    categories << QString::fromLatin1(context.category ? context.category : "");
}

} // namespace

LogCapture::LogCapture()
{
    clear();
    previous = qInstallMessageHandler(captureHandler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&captureMutex);
    return captured;
}

int LogCapture::count(const QString &fragment) const
{
    QMutexLocker lock(&captureMutex);
    int n = 0;
    for (const QString &line : std::as_const(captured))
        n += line.contains(fragment) ? 1 : 0;
    return n;
}

int LogCapture::count(const QString &fragment, const QString &category) const
{
    QMutexLocker lock(&captureMutex);
    int n = 0;
    for (qsizetype i = 0; i < captured.size(); ++i)
        n += captured.at(i).contains(fragment) && categories.at(i) == category ? 1 : 0;
    return n;
}

void LogCapture::clear()
{
    QMutexLocker lock(&captureMutex);
    captured.clear();
    categories.clear();
}
