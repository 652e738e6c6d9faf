#include "app/supervisor.h"

#include "app/runmodes.h"

#include <QDateTime>
#include <QProcess>
#include <QTextStream>

Supervisor::Supervisor(const QString &program, const QStringList &arguments, const QString &password)
    : m_program(program), m_arguments(arguments), m_password(password)
{
}

int Supervisor::run(QTextStream &out)
{
    bool restore = true;
    for (;;) {
        const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();

        QProcess child;
        child.setProgram(m_program);
        child.setArguments(RunModes::childArguments(m_arguments, restore));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QString::fromLatin1(RunModes::passwordEnvironmentVariable));
        if (!m_password.isEmpty())
            environment.insert(QString::fromLatin1(RunModes::passwordEnvironmentVariable), m_password);
        child.setProcessEnvironment(environment);
        child.setStandardOutputFile(QProcess::nullDevice());
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start();

        writeLine(out, QStringLiteral("App started."));
        if (child.waitForStarted(-1))
            child.waitForFinished(-1);

        if (child.exitStatus() == QProcess::NormalExit && child.error() == QProcess::UnknownError
            && child.exitCode() == 0)
            break;

        writeLine(out, QStringLiteral("App crashed (exit code %1): %2.").arg(child.exitCode()).arg(child.errorString()));
        restore = RunModes::restoreAfter(QDateTime::currentMSecsSinceEpoch() - startedAt);
    }
    writeLine(out, QStringLiteral("App stopped."));
    return 0;
}

void Supervisor::writeLine(QTextStream &out, const QString &message)
{
    out << RunModes::supervisorLine(QDateTime::currentDateTime(), message) << Qt::endl;
}
