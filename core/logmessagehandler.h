#pragma once

#include <QLoggingCategory>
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
//
// Messages of the category "retry" tell an attempt made again of something whose failure was
// logged already (a server or a stream that still cannot be reached). Of those, a message the same
// as one written less than a minute before is held back, and the next one written tells how many
// were, so that a long outage writes a line a minute per cause rather than one per attempt.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text);

// The category of those messages, for qCWarning(retryLog) and its kind.
Q_DECLARE_LOGGING_CATEGORY(retryLog)

// How long a retry message holds back its repeats; one minute unless a test shortens it.
void setRetryLogPeriod(int milliseconds);

// The retry messages starting with prefix that were held back since their last line, summed,
// and forgotten: what ends its retries (a server that answers again) tells their count itself,
// and the first message of its next failure is written whole.
int takeHeldBackRetries(const QString &prefix);

// Guards the formatting and writing of messages and the closing of the log file.
QMutex &logMutex();

// Whether this process writes a log of its own (the client, a passive screen); the others (help,
// the profile manager, the supervisor) only add their lines to the current "log", never moving
// the files along. Set before the first message; true unless told otherwise.
void setWritesOwnLog(bool own);

// The open, writable log file, opened (with rotation of the older files) when needed; null when
// it cannot be opened. Callers hold logMutex().
QFile *logFile();
