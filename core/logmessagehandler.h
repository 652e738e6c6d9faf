#pragma once

#include <QString>
#include <QtGlobal>

class QFile;
class QMutex;
class QMessageLogContext;

// The process's Qt message handler: every message goes, line by line, to standard error and to
// the rotating file "log" in the logs folder. Safe from any thread.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text);

// Guards the formatting and writing of messages and the closing of the log file.
QMutex &logMutex();

// The open, writable log file, opened (with rotation of the older files) when needed; null when
// it cannot be opened. Callers hold logMutex().
QFile *logFile();
