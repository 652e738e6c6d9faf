#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// Runs the program again and again as a child until a child ends normally with exit code 0.
// Blocks the calling thread while a child runs; opens no window and runs no event loop.
class Supervisor
{
public:
    // program: the executable to start; arguments: the supervisor's own arguments without the
    // program path; password: handed to every child through its environment when not empty.
    Supervisor(const QString &program, const QStringList &arguments, const QString &password);

    // Writes one dated line per event to out; returns the supervisor's exit code (0).
    int run(QTextStream &out);

private:
    void writeLine(QTextStream &out, const QString &message);

    QString m_program;
    QStringList m_arguments;
    QString m_password;
};
