#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QTextStream;

// Runs the program again and again as a child until a child ends normally with exit code 0.
// Blocks the calling thread while a child runs; opens no window and runs no event loop. A child
// that dies soon after its start is started again only after a pause that grows with each such
// death, and the log of the first crash of such a series is kept aside ("log.crash" in the logs
// folder) before the starts after it shift the logs away.
class Supervisor
{
public:
    // program: the executable to start; arguments: the supervisor's own arguments without the
    // program path; password: handed to every child through its environment when not empty;
    // logsDir: the children's logs folder, without which no log is kept aside.
    Supervisor(const QString &program, const QStringList &arguments, const QString &password,
               const QString &logsDir = QString());

    // How the supervisor waits between two starts; it sleeps unless told otherwise.
    void setPause(std::function<void(int ms)> pause) { m_pause = std::move(pause); }

    // Writes one dated line per event to out; returns the supervisor's exit code (0).
    int run(QTextStream &out);

private:
    void writeLine(QTextStream &out, const QString &message);
    // Copies the newest log the child wrote (its header names its process) to "log.crash".
    void keepCrashLog(qint64 childPid) const;

    QString m_program;
    QStringList m_arguments;
    QString m_password;
    QString m_logsDir;
    std::function<void(int ms)> m_pause;
};
