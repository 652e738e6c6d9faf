#include "tst_core.h"

#include "core/appstate.h"
#include "core/configfolders.h"
#include "core/filelock.h"
#include "core/logmessagehandler.h"
#include "core/utils.h"
#include "omversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

QString logPath(const QString &name = QStringLiteral("log"))
{
    return QDir(ConfigFolders::logsDir()).filePath(name);
}

QStringList logLines()
{
    return QString::fromUtf8(readFile(logPath())).split(QLatin1Char('\n'));
}

// Lines the file gained since it held `before` lines (the text after the last line feed is
// always empty).
QStringList newLines(int before)
{
    QStringList lines = logLines();
    lines.removeLast();
    return lines.mid(before);
}

int lineCount()
{
    return int(logLines().size()) - 1;
}

void logText(QtMsgType type, const char *category, const char *file, int line, const QString &text)
{
    const QMessageLogContext context(file, line, "function", category);
    logMessageHandler(type, context, text);
}

const QString stampPattern = QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d \\d{3}");

} // namespace

void TestCore::logLineFormat()
{
    logText(QtDebugMsg, "default", nullptr, 0, QStringLiteral("opening"));
    const int before = lineCount();
    logText(QtWarningMsg, "default", "src/thing.cpp", 42, QStringLiteral("first text"));
    logText(QtCriticalMsg, "qt.network.ssl", nullptr, 0, QStringLiteral("second text"));
    logText(QtInfoMsg, nullptr, "a.cpp", 7, QStringLiteral("third %1 text"));

    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QStringList lines = newLines(before);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(QRegularExpression(QStringLiteral("^D> %1 %2 src/thing.cpp:42\tfirst text$").arg(pid, stampPattern))
                 .match(lines.at(0)).hasMatch(), qPrintable(lines.at(0)));
    QVERIFY2(QRegularExpression(QStringLiteral("^Q> %1 %2 :0\tsecond text$").arg(pid, stampPattern))
                 .match(lines.at(1)).hasMatch(), qPrintable(lines.at(1)));
    // A placeholder in the text stays as it is.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\?> %1 %2 a.cpp:7\t").arg(pid, stampPattern)
                                + QStringLiteral("third %1 text$"))
                 .match(lines.at(2)).hasMatch(), qPrintable(lines.at(2)));
}

void TestCore::logMultiLineMessage()
{
    logText(QtDebugMsg, "default", nullptr, 0, QStringLiteral("opening"));
    int before = lineCount();
    logText(QtDebugMsg, "default", "m.cpp", 3, QStringLiteral("one\ntwo"));
    QStringList lines = newLines(before);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).endsWith(QStringLiteral("\tone")));
    QVERIFY(lines.at(1).endsWith(QStringLiteral("\ttwo")));
    QCOMPARE(lines.at(0).section(QLatin1Char('\t'), 0, 0), lines.at(1).section(QLatin1Char('\t'), 0, 0));

    before = lineCount();
    logText(QtDebugMsg, "default", nullptr, 0, QString());
    lines = newLines(before);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.at(0).endsWith(QStringLiteral(":0\t")));

    // The blank lines of a longer message stay out, as in the web engine's start-up report.
    before = lineCount();
    logText(QtDebugMsg, "default", nullptr, 0, QStringLiteral("ends with a line feed\n"));
    lines = newLines(before);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.at(0).endsWith(QStringLiteral("\tends with a line feed")));

    before = lineCount();
    logText(QtInfoMsg, "qt.webenginecontext", nullptr, 0,
            QStringLiteral("\n\nGL Type: disabled\nSurface Type: OpenGL\n  \n\nInit Parameters:\n  *  no-sandbox  \n"));
    lines = newLines(before);
    QCOMPARE(lines.size(), 4);
    for (const QString &line : lines)
        QVERIFY2(!line.section(QLatin1Char('\t'), 1).trimmed().isEmpty(), qPrintable(line));
    QVERIFY(lines.at(2).endsWith(QStringLiteral("\tInit Parameters:")));

    before = lineCount();
    logText(QtDebugMsg, "default", nullptr, 0, QStringLiteral("\n\n"));
    QCOMPARE(lineCount(), before);
}

void TestCore::logRotationAtLimit()
{
    logText(QtDebugMsg, "default", nullptr, 0, QStringLiteral("opening"));
    {
        QMutexLocker locker(&logMutex());
        QFile *file = logFile();
        QVERIFY(file);
        const qint64 missing = 10000001 - file->size();
        QVERIFY(missing > 0);
        file->write(QByteArray(missing, 'x'));
        file->flush();
        QCOMPARE(file->size(), qint64(10000001));
    }
    logText(QtDebugMsg, "default", nullptr, 0, QStringLiteral("after the limit"));

    QCOMPARE(QFileInfo(logPath(QStringLiteral("log0"))).size(), qint64(10000001));
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 3);
    QVERIFY2(QRegularExpression(QStringLiteral("^D> %1 %2 :0\tVersion : %3$")
                                    .arg(QString::number(QCoreApplication::applicationPid()), stampPattern,
                                         QRegularExpression::escape(QStringLiteral(OM_VERSION_TEXT))))
                 .match(lines.at(0)).hasMatch(), qPrintable(lines.at(0)));
    QVERIFY(lines.at(1).endsWith(QStringLiteral("\tafter the limit")));
}

void TestCore::logSilentWhileImporting()
{
    logText(QtDebugMsg, "default", nullptr, 0, QStringLiteral("opening"));
    const QByteArray before = readFile(logPath());
    AppState::setImportingConfig(true);
    logText(QtWarningMsg, "default", nullptr, 0, QStringLiteral("must not appear"));
    AppState::setImportingConfig(false);
    QCOMPARE(readFile(logPath()), before);
    logText(QtWarningMsg, "default", nullptr, 0, QStringLiteral("appears"));
    QVERIFY(readFile(logPath()).endsWith("\tappears\n"));
}

namespace {

// Closes the log as a new process starts without it: the next message opens it again.
void closeLog()
{
    QMutexLocker locker(&logMutex());
    if (QFile *file = logFile())
        file->close();
}

// What a client writing the log holds while it runs, taken here as another process would.
std::unique_ptr<FileLock> runningClient()
{
    auto lock = std::make_unique<FileLock>(logPath(QStringLiteral("log.lock")));
    return lock->tryLock(FileLock::Shared) ? std::move(lock) : nullptr;
}

} // namespace

void TestCore::logOfARunningClientStays_data()
{
    QTest::addColumn<bool>("ownLog");
    QTest::addColumn<bool>("clientRuns");
    // A second client, or a passive screen, started beside the running client.
    QTest::newRow("second client") << true << true;
    // Help, the version, the profile manager, the supervisor: with or without a client running.
    QTest::newRow("no log of its own, client running") << false << true;
    QTest::newRow("no log of its own, alone") << false << false;
}

void TestCore::logOfARunningClientStays()
{
    QFETCH(bool, ownLog);
    QFETCH(bool, clientRuns);
    logText(QtDebugMsg, "default", nullptr, 0, QStringLiteral("the client's line"));
    const auto client = clientRuns ? runningClient() : nullptr;
    QVERIFY(!clientRuns || client);
    const QByteArray clientLog = readFile(logPath());
    const QByteArray older = readFile(logPath(QStringLiteral("log0")));

    // Six starts of the other process: none moves the client's log along, none drops it.
    setWritesOwnLog(ownLog);
    for (int start = 0; start < 6; ++start) {
        closeLog();
        logText(QtDebugMsg, "default", nullptr, 0, QStringLiteral("start %1").arg(start));
    }
    setWritesOwnLog(true);

    QCOMPARE(readFile(logPath(QStringLiteral("log0"))), older);
    const QByteArray log = readFile(logPath());
    QVERIFY(log.startsWith(clientLog));
    QVERIFY(log.endsWith("\tstart 5\n"));
    // A client's lines follow a header of its own, which tells them apart by their process.
    if (ownLog)
        QVERIFY(log.mid(clientLog.size()).contains("\tVersion : "));
}

void TestCore::logPastItsSizeWhileAnotherWrites()
{
    logText(QtDebugMsg, "default", nullptr, 0, QStringLiteral("opening"));
    auto client = runningClient();
    QVERIFY(client);
    const QByteArray older = readFile(logPath(QStringLiteral("log0")));
    {
        QMutexLocker locker(&logMutex());
        QFile *file = logFile();
        QVERIFY(file);
        file->write(QByteArray(10000001 - file->size(), 'x'));
        file->flush();
    }
    // The other process still writes that file: it is not moved from under it.
    logText(QtDebugMsg, "default", nullptr, 0, QStringLiteral("past the size"));
    QCOMPARE(readFile(logPath(QStringLiteral("log0"))), older);
    QVERIFY(QFileInfo(logPath()).size() > 10000001);
    QVERIFY(readFile(logPath()).endsWith("\tpast the size\n"));

    // Once it has ended, the file moves along at a later message.
    client.reset();
    QTRY_VERIFY_WITH_TIMEOUT((logText(QtDebugMsg, "default", nullptr, 0, QStringLiteral("later")),
                              QFileInfo(logPath()).size() < 10000),
                             10000);
    QVERIFY(QFileInfo(logPath(QStringLiteral("log0"))).size() > 10000001);
}

int TestCore::runLogWriter(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(OM_VERSION_TEXT));
    qInstallMessageHandler(logMessageHandler);
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        qInfo().noquote() << QString::fromLocal8Bit(line).trimmed();
        std::printf("logged\n");
        std::fflush(stdout);
    }
    return 0;
}

namespace {

// Another client that writes the log in a home folder of its own.
class LogWriter
{
public:
    explicit LogWriter(const QString &home)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QString::fromLatin1(TestCore::LogWriterVariable), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        m_process.start(QCoreApplication::applicationFilePath());
    }
    ~LogWriter()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

    // Logs the text and waits until it is written.
    bool log(const QByteArray &text)
    {
        m_process.write(text + '\n');
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000))
                return false;
        }
        return m_process.readLine().trimmed() == "logged";
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

} // namespace

// The first client of a session starts a fresh log; a second client started after it adds its
// lines. They write in turn, the first one last: every line goes at the log's end, none over the
// lines of the other.
void TestCore::logWritersTakeTurns()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    qint64 pids[2] = {};
    {
        LogWriter first(home.path());
        QVERIFY(first.log("first, one"));
        LogWriter second(home.path());
        QVERIFY(second.log("second, one"));
        QVERIFY(second.log("second, two"));
        QVERIFY(first.log("first, two"));
        pids[0] = first.pid();
        pids[1] = second.pid();
    }
    const QString log = QStringLiteral("%1/.config/%2/logs/log")
                            .arg(home.path(), QFileInfo(QCoreApplication::applicationFilePath()).baseName());
    QStringList lines = QString::fromUtf8(readFile(log)).split(QLatin1Char('\n'));
    QCOMPARE(lines.takeLast(), QString());
    // Each process's header, then its lines: the writer's pid and the text, whatever stands
    // between them.
    struct Line
    {
        int writer;
        QString text;
    };
    const QList<Line> expected{{0, QStringLiteral("\tVersion : ")}, {0, QStringLiteral("\tfirst, one")},
                               {1, QStringLiteral("\tVersion : ")}, {1, QStringLiteral("\tsecond, one")},
                               {1, QStringLiteral("\tsecond, two")}, {0, QStringLiteral("\tfirst, two")}};
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i);
        const QString process = QStringLiteral("> %1 ").arg(pids[expected.at(i).writer]);
        QVERIFY2(line.mid(1).startsWith(process) && line.contains(expected.at(i).text),
                 qPrintable(QStringLiteral("line %1: %2").arg(i).arg(line)));
    }
}

// A server that stays down: its first failure is logged as it comes, and the attempts after it
// are retries, of which one line per cause and period is written, the next one telling how many
// were held back. Lines of other categories are never held back.
void TestCore::logRetriesHeldBack()
{
    constexpr int PeriodMs = 300;
    setRetryLogPeriod(PeriodMs);
    logText(QtDebugMsg, "default", nullptr, 0, QStringLiteral("opening"));
    const int before = lineCount();
    const QString down = QStringLiteral("[Site] Control channel error: Connection refused.");
    const QString stream = QStringLiteral("still unable to connect to server");
    logText(QtWarningMsg, "default", "c.cpp", 1, down);
    for (int attempt = 0; attempt < 5; ++attempt) {
        logText(QtWarningMsg, "retry", "c.cpp", 1, down);
        logText(QtWarningMsg, "retry", "s.cpp", 2, stream);
        logText(QtWarningMsg, "default", "c.cpp", 1, down);
    }
    QStringList lines = newLines(before);
    QCOMPARE(lines.size(), 1 + 2 + 5);
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("R> ")) && lines.at(1).endsWith(QLatin1Char('\t') + down), qPrintable(lines.at(1)));
    QVERIFY(lines.at(2).endsWith(QLatin1Char('\t') + stream));
    QCOMPARE(lines.filter(QLatin1Char('\t') + down).size(), 1 + 1 + 5);

    // Once the period has passed, the next retry is written with the count of those held back.
    QTRY_VERIFY((logText(QtWarningMsg, "retry", "c.cpp", 1, down), newLines(before).size() > 8));
    setRetryLogPeriod(60000);
    lines = newLines(before);
    QCOMPARE(lines.size(), 9);
    const QRegularExpressionMatch held =
        QRegularExpression(QStringLiteral("\t\\Q%1\\E \\((\\d+) more since the last such line\\)$").arg(down)).match(lines.last());
    QVERIFY2(held.hasMatch(), qPrintable(lines.last()));
    QVERIFY(held.captured(1).toInt() >= 4);
}

void TestCore::logRetriesHeldBackTakenAtTheEnd()
{
    // An outage's retries, all within the period: the first one written, the rest held back.
    setRetryLogPeriod(60000);
    const QString down = QStringLiteral("[Site] Control channel error: Connection refused.");
    const QString other = QStringLiteral("[Yard] Control channel error: Connection refused.");
    // What an earlier test left of these causes is forgotten first.
    takeHeldBackRetries(QStringLiteral("[Site] "));
    takeHeldBackRetries(QStringLiteral("[Yard] "));
    logText(QtDebugMsg, "default", nullptr, 0, QStringLiteral("opening"));
    const int before = lineCount();
    for (int attempt = 0; attempt < 4; ++attempt) {
        logText(QtWarningMsg, "retry", "c.cpp", 1, down);
        logText(QtWarningMsg, "retry", "c.cpp", 1, other);
    }
    QCOMPARE(newLines(before).size(), 2);

    // The server that answers again takes its own count, and only its own.
    QCOMPARE(takeHeldBackRetries(QStringLiteral("[Site] ")), 3);
    QCOMPARE(takeHeldBackRetries(QStringLiteral("[Site] ")), 0);
    // Its next outage starts whole, without the count of the last one.
    logText(QtWarningMsg, "retry", "c.cpp", 1, down);
    const QStringList lines = newLines(before);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.last().endsWith(QLatin1Char('\t') + down), qPrintable(lines.last()));
    QCOMPARE(takeHeldBackRetries(QStringLiteral("[Yard] ")), 3);
}
