#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The rules of the entry point that decide, from plain values, what a new process is given
// and what the client opens. Kept free of any application state so that tables can check them.
namespace RunModes {

// The environment variable through which a profile password reaches a supervised child or a
// restarted process, so that it never appears on a command line.
extern const char passwordEnvironmentVariable[];

// The password handed over by the process that started this one; the variable is removed from
// this process's environment so that nothing started later inherits it by accident.
QString takeHandedPassword();

// The arguments without every word that carries the option of that name: "--name" with the
// word after it, or one word "--name=value".
QStringList withoutOption(const QStringList &arguments, const QString &name);

// A supervised child's arguments from the supervisor's own (without the program path).
QStringList childArguments(const QStringList &ownArguments, bool restore);

// A restarted process's arguments from this process's own (without the program path).
QStringList restartArguments(const QStringList &ownArguments);

// True when a run that ended with this exit code starts the program again: exit code 1, and only
// in "master" mode (a supervised child is started again by its supervisor instead).
bool wantsRestart(int exitCode, const QString &mode);

// True when a supervised child lived long enough for the next one to restore its windows.
bool restoreAfter(qint64 livedMs);

// The supervisor's pause before it starts a child again, given the pause before the child that
// ended and how long that child lived: none after a child that lived, else 1 s at first and twice
// the previous pause after each further short life, at most 60 s.
int pauseBeforeRestart(int previousPauseMs, qint64 livedMs);

// The server URL and the wall screen number (1 or more) of a "server-url[|screen]" value.
struct ScreenTarget
{
    QString url;
    int screen = 1;
};
ScreenTarget parseScreenValue(const QString &value);

// What the interactive client opens, first match wins.
enum class Restore { EmptyWindow, NamedDesk, DefaultDesk, SavedState };
Restore chooseRestore(bool noRestore, bool namedDeskIsNull, bool defaultDeskIsNull, bool savedStateIsEmpty);

// One line of the supervisor's report on standard output, without its end of line.
QString supervisorLine(const QDateTime &when, const QString &message);

} // namespace RunModes
