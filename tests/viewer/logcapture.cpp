#include "logcapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex captureMutex;
QStringList captured;
QtMessageHandler previous = nullptr;

void captureHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&captureMutex);
    captured << message;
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

void LogCapture::clear()
{
    QMutexLocker lock(&captureMutex);
    captured.clear();
}
