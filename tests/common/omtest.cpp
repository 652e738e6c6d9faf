#include "omtest.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>
#include <QXmlStreamReader>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/prctl.h>
#include <unistd.h>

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

bool endWithParent(pid_t parent, int signal)
{
    return ::prctl(PR_SET_PDEATHSIG, signal) == 0 && ::getppid() == parent;
}

void endWithThisProcess(QProcess &process)
{
    process.setChildProcessModifier([parent = ::getpid()] {
        if (!endWithParent(parent, SIGKILL))
            ::_exit(127);
    });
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
    endWithThisProcess(process);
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

namespace {

// What the test objects of this process came to, function by function (or row by row).
struct Tally
{
    int checked = 0;
    int skipped = 0;
    bool known = true; // false once a command line chose its own logs
};

Tally &tally()
{
    static Tally tally;
    return tally;
}

bool hasOption(int argc, char **argv, std::initializer_list<const char *> options)
{
    for (int index = 1; index < argc; ++index) {
        for (const char *option : options) {
            if (std::strcmp(argv[index], option) == 0)
                return true;
        }
    }
    return false;
}

// A command line that picks QtTest's logs, or only lists, is left as it is.
bool choosesItsLogs(int argc, char **argv)
{
    return onlyLists(argc, argv)
        || hasOption(argc, argv, {"-o", "-txt", "-csv", "-xml", "-lightxml", "-junitxml", "-teamcity", "-tap"});
}

// Counts the results of the XML log, one incident per function or data row; the set-up and
// clean-up of the test case check nothing of their own. The log is XML, not TAP: QtTest's TAP
// logger gathers each message in a buffer of its own without a lock, and the viewer's threads log
// at the same time, which corrupted the heap and then hung the crash handler.
void count(const QByteArray &log)
{
    QXmlStreamReader reader(log);
    QString function;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("TestFunction")) {
            function = reader.attributes().value(QLatin1String("name")).toString();
            continue;
        }
        if (reader.name() != QLatin1String("Incident"))
            continue;
        const bool skip = reader.attributes().value(QLatin1String("type")) == QLatin1String("skip");
        if (function == QLatin1String("initTestCase") || function == QLatin1String("cleanupTestCase")) {
            if (skip)
                ++tally().skipped;
            continue;
        }
        if (skip)
            ++tally().skipped;
        else
            ++tally().checked;
    }
    if (reader.hasError())
        tally().known = false;
}

} // namespace

bool onlyLists(int argc, char **argv)
{
    return hasOption(argc, argv, {"-functions", "-datatags", "-help", "--help"});
}

int exec(QObject *test, int argc, char **argv)
{
    QTemporaryFile log(QDir::temp().filePath(QStringLiteral("omtest-XXXXXX.xml")));
    if (choosesItsLogs(argc, argv) || !log.open()) {
        tally().known = false;
        return QTest::qExec(test, argc, argv);
    }
    log.close();
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments << QString::fromLocal8Bit(argv[index]);
    arguments << QStringLiteral("-o") << QStringLiteral("-,txt") << QStringLiteral("-o")
              << log.fileName() + QStringLiteral(",xml");
    const int status = QTest::qExec(test, arguments);
    QFile written(log.fileName());
    if (written.open(QIODevice::ReadOnly))
        count(written.readAll());
    else
        tally().known = false;
    return status;
}

int exitCode(int status)
{
    const Tally &run = tally();
    if (status != 0 || !run.known || run.skipped == 0)
        return status;
    const bool mustRunAll = qgetenv("OM_TEST_MUST_RUN") == "1";
    if (run.checked > 0 && !mustRunAll)
        return status;
    std::fprintf(stderr, "%d skipped, %d checked%s: the entry counts as not run\n", run.skipped, run.checked,
                 mustRunAll ? " in an entry that must run every function" : "");
    return SkippedExitCode;
}

} // namespace OmTest
