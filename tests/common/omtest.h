#pragma once

#include <QByteArray>
#include <QObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <initializer_list>

#include <sys/types.h>

class QProcess;

namespace OmTest {

// Points HOME at a fresh temporary folder for the life of the process, so that no test
// reads or writes the operator's real configuration. Call before any application object exists.
QTemporaryDir &useTemporaryHome();

// The build tree's root (where omclient lives) and the source tree's root.
QString binaryDir();
QString sourceDir();

// A command line of the program name and the given options, kept alive for the application
// object that refers to it.
struct AppCommandLine
{
    AppCommandLine(const char *program, std::initializer_list<const char *> options);
    int argc = 0;
    char **argv = nullptr;

private:
    QList<QByteArray> m_words;
    QList<char *> m_pointers;
};

// For a child between fork and exec (only system calls there): the kernel sends it `signal` once
// the thread of `parent` that forked it ends, however it ends (a crash, a fatal failure, an
// exit() that skips the destructors, a kill by ctest's timeout). False when the parent has gone
// already.
bool endWithParent(pid_t parent, int signal);
// Makes whatever `process` starts from now on end (SIGKILL) with the thread of this process that
// starts it, so that no program a test started outlives the test.
void endWithThisProcess(QProcess &process);

// The outcome of one run of the client's executable.
struct ClientRun
{
    bool finished = false;
    qint64 processId = 0;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

// Runs build/omclient with the arguments, HOME set to home and the extra environment, and waits
// up to timeoutMs for it to end (it is killed after that, and finished stays false). With
// `reached`, the wait ends as soon as it holds for the standard error so far: a client that
// stays up is then killed once it got there, however long the machine took.
ClientRun runClient(const QStringList &arguments, const QString &home,
                    const QProcessEnvironment &extraEnvironment = QProcessEnvironment(), int timeoutMs = 20000,
                    const std::function<bool(const QByteArray &)> &reached = {});

// QtTest's exit code counts failures only: a run whose every test function was skipped ends with
// 0, and ctest would read it as passed having checked nothing. The test's entries are given this
// code as their skip code (tests/CMakeLists.txt).
constexpr int SkippedExitCode = 77;

// The command line asks only for a listing (-functions, -datatags) or the help: nothing is run.
bool onlyLists(int argc, char **argv);

// The one way a test main runs a test object: it runs it as QtTest does, and keeps how many of its
// test functions (or data rows) were checked and how many skipped. QtTest writes an XML log of the
// run beside its usual output for it, unless the command line chooses the logs itself.
int exec(QObject *test, int argc, char **argv);

// What the process ends with after exec() of each test object came to `status`: SkippedExitCode
// when all went well but nothing was checked and something was skipped, or, in an entry that
// must run every function (OM_TEST_MUST_RUN=1, tests labelled "must-run"), when anything was
// skipped.
int exitCode(int status);

} // namespace OmTest

// A main for tests that need a QApplication but not the client's App object.
#define OM_TEST_MAIN(TestObject)                                                                   \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        OmTest::useTemporaryHome();                                                                \
        QApplication app(argc, argv);                                                              \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return OmTest::exitCode(OmTest::exec(&tc, argc, argv));                                    \
    }
