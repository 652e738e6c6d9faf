#include "omtest.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

namespace OmTest {

QTemporaryDir &useTemporaryHome()
{
    static QTemporaryDir home;
    qputenv("HOME", QDir(home.path()).absolutePath().toLocal8Bit());
    return home;
}

QString binaryDir()
{
    return QString::fromLocal8Bit(qgetenv("OM_TEST_BINARY_DIR"));
}

QString sourceDir()
{
    return QString::fromLocal8Bit(qgetenv("OM_TEST_SOURCE_DIR"));
}

AppCommandLine::AppCommandLine(const char *program, std::initializer_list<const char *> options)
{
    m_words.append(QByteArray(program));
    for (const char *option : options) {
        if (option)
            m_words.append(QByteArray(option));
    }
    for (QByteArray &word : m_words)
        m_pointers.append(word.data());
    m_pointers.append(nullptr);
    argc = int(m_words.size());
    argv = m_pointers.data();
}

ClientRun runClient(const QStringList &arguments, const QString &home,
                    const QProcessEnvironment &extraEnvironment, int timeoutMs,
                    const std::function<bool(const QByteArray &)> &reached)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString &name : extraEnvironment.keys())
        environment.insert(name, extraEnvironment.value(name));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QDir(binaryDir()).filePath(QStringLiteral("omclient")), arguments);
    ClientRun run;
    run.processId = process.processId();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        run.finished = process.waitForFinished(reached ? 100 : timeoutMs);
        run.standardError += process.readAllStandardError();
        if (run.finished || !reached || reached(run.standardError) || clock.elapsed() >= timeoutMs)
            break;
    }
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardOutput = process.readAllStandardOutput();
    run.standardError += process.readAllStandardError();
    return run;
}

} // namespace OmTest
