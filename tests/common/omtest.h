#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <initializer_list>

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

} // namespace OmTest

// A main for tests that need a QApplication but not the client's App object.
#define OM_TEST_MAIN(TestObject)                                                                   \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        OmTest::useTemporaryHome();                                                                \
        QApplication app(argc, argv);                                                              \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
