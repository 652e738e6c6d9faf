#pragma once

#include <QString>
#include <QtGlobal>

class QFile;
class QMutex;
class QMessageLogContext;

// The process's Qt message handler: every message goes, line by line, to standard error and to
// the rotating file "log" in the logs folder. Safe from any thread.
//
// Several processes may share the logs folder (a second client, a passive screen, a supervisor
// and its child, the profile manager). "log" is the log of the client that writes it: no process
// moves or deletes a log that another process still writes. A process that writes a log of its own
// starts a fresh "log" (the older files moved along) only when no other process writes the log,
// and else adds its lines to the current one; each line names its process.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text);

// Guards the formatting and writing of messages and the closing of the log file.
QMutex &logMutex();

// Whether this process writes a log of its own (the client, a passive screen); the others (help,
// the profile manager, the supervisor) only add their lines to the current "log", never moving
// the files along. Set before the first message; true unless told otherwise.
void setWritesOwnLog(bool own);

// The open, writable log file, opened (with rotation of the older files) when needed; null when
// it cannot be opened. Callers hold logMutex().
QFile *logFile();
