#include "tst_settingsdialog.h"

#include "settingsdialog/systemressourceslogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// A logs folder, a /proc of our own and a stand-in GPU tool, with a clock the test moves.
struct LoggerFixture
{
    QTemporaryDir root;
    QDateTime clock = QDateTime(QDate(2024, 3, 12), QTime(8, 15, 1, 123));

    // mode: "ok", "nomib" (figures without units), "fail" or "hang".
    SystemRessourcesLogger::Environment environment(const QString &mode = QStringLiteral("ok"))
    {
        QDir(root.path()).mkpath(QStringLiteral("logs"));
        const QString proc = root.filePath(QStringLiteral("proc"));
        const QString pid = QString::number(QCoreApplication::applicationPid());
        QDir(proc).mkpath(pid);
        writeFile(proc + QStringLiteral("/") + pid + QStringLiteral("/status"),
                  "Name:\tomclient\nVmPeak:\t  500000 kB\nVmRSS:\t  358400 kB\nThreads:\t9\n");
        writeFile(proc + QStringLiteral("/stat"), "cpu  100 0 100 800 0 0 0 0 0 0\ncpu0 1 2 3 4\n");

        const QString tool = root.filePath(QStringLiteral("nvidia-smi"));
        QByteArray script = "#!/bin/sh\n";
        if (mode == QLatin1String("ok"))
            script += "printf 'memory.free [MiB], memory.total [MiB]\\r\\n7000 MiB, 8192 MiB\\r\\n'\n";
        else if (mode == QLatin1String("nomib"))
            script += "printf 'memory.free, memory.total\\n7000, 8192\\n'\n";
        else if (mode == QLatin1String("fail"))
            script += "echo 'NVIDIA-SMI has failed' >&2\nexit 9\n";
        else
            script += "exec sleep 30\n";
        writeFile(tool, script);
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        SystemRessourcesLogger::Environment environment;
        environment.logsDir = root.filePath(QStringLiteral("logs"));
        environment.procRoot = proc;
        environment.gpuProgram = tool;
        environment.now = [this] { return clock; };
        environment.cpuWaitMs = 20;
        environment.gpuTimeoutMs = 1000;
        return environment;
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QDir folder() const { return QDir(root.filePath(QStringLiteral("logs/system_ressources"))); }
    QStringList files() const { return folder().entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name); }
    QList<QByteArray> lines(const QString &name) const
    {
        QFile file(folder().filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
};

} // namespace

void TestSettingsDialog::loggerLineShape_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("gpuAvailable");

    const QByteArray start = "12/03/2024 08:15:01 123;" + QByteArray::number(QCoreApplication::applicationPid()) + ";350;";
    // The stand-in counters never advance, so the load is unknown and its field empty.
    QTest::newRow("gpu figures") << "ok" << start + "7000;8192;" << 7000;
    QTest::newRow("no units") << "nomib" << start + ";" << -1;
    QTest::newRow("tool fails") << "fail" << start + ";" << -1;
}

void TestSettingsDialog::loggerLineShape()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, line);
    QFETCH(int, gpuAvailable);

    LoggerFixture fixture;
    SystemRessourcesLogger logger(fixture.environment(mode));
    QSignalSpy values(&logger, &SystemRessourcesLogger::newValues);
    logger.updateFromSettings(true, false);
    QVERIFY(logger.isLogFileOpen());
    QCOMPARE(fixture.files(), QStringList{"20240312081501.csv"});
    logger.sample();

    const QList<QByteArray> lines = fixture.lines(QStringLiteral("20240312081501.csv"));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0) + '\n', SystemRessourcesLogger::header());
    QVERIFY(lines.at(1).endsWith('\r'));
    const QByteArray written = lines.at(1).chopped(1);
    QCOMPARE(written.count(';'), 7);
    QVERIFY2(written.startsWith(line), written.constData());
    QVERIFY(!written.contains("nan"));
    QVERIFY(written.endsWith(';'));

    const SystemRessourcesLogger::Figures figures = logger.figures();
    QCOMPARE(figures.processMemory, 350);
    QCOMPARE(figures.gpuAvailable, gpuAvailable);
    QVERIFY(figures.memTotal > 0);
    QCOMPARE(figures.cpuLoad, -1.0);
    QCOMPARE(values.size(), 1);
    QCOMPARE(values.first().first().toBool(), true);
}

void TestSettingsDialog::loggerCpuLoad()
{
    // The machine's own counters advance: the load is a figure with one decimal.
    LoggerFixture fixture;
    SystemRessourcesLogger::Environment environment = fixture.environment();
    environment.procRoot = QStringLiteral("/proc");
    environment.cpuWaitMs = 200;
    SystemRessourcesLogger logger(environment);
    logger.updateFromSettings(true, false);
    logger.sample();
    const QByteArray line = fixture.lines(fixture.files().value(0)).value(1).trimmed();
    const QByteArray cpu = line.mid(line.lastIndexOf(';') + 1).trimmed();
    bool ok = false;
    const double load = cpu.toDouble(&ok);
    QVERIFY2(ok && load >= 0.0 && load <= 100.0, line.constData());
    QCOMPARE(cpu.size() - cpu.indexOf('.'), 2);
    QVERIFY(logger.figures().processMemory > 0);
}

void TestSettingsDialog::loggerRotation()
{
    LoggerFixture fixture;
    SystemRessourcesLogger::Environment environment = fixture.environment();
    // Any line takes the file past this size.
    environment.rotationSize = SystemRessourcesLogger::header().size() + 10;
    SystemRessourcesLogger logger(environment);
    logger.updateFromSettings(true, false);
    QCOMPARE(fixture.files(), QStringList{"20240312081501.csv"});
    QCOMPARE(fixture.lines(QStringLiteral("20240312081501.csv")).size(), 1);

    fixture.clock = fixture.clock.addSecs(1);
    logger.sample();
    // The full file is renamed after its start and end, the new one holds only the header.
    QCOMPARE(fixture.files(), (QStringList{"20240312081501_20240312081502.csv", "20240312081502.csv"}));
    QCOMPARE(fixture.lines(QStringLiteral("20240312081501_20240312081502.csv")).size(), 2);
    QCOMPARE(fixture.lines(QStringLiteral("20240312081502.csv")),
             QList<QByteArray>{SystemRessourcesLogger::header().chopped(1)});

    // Two rotations within one second: the second rename picks a free name rather than
    // overwriting the first.
    logger.sample();
    logger.sample();
    QCOMPARE(fixture.files(), (QStringList{"20240312081501_20240312081502.csv", "20240312081502.csv",
                                           "20240312081502_20240312081502-1.csv",
                                           "20240312081502_20240312081502.csv"}));
    QCOMPARE(fixture.lines(QStringLiteral("20240312081502_20240312081502-1.csv")).size(), 2);
}

void TestSettingsDialog::loggerHoldingKeepsTheFile()
{
    LoggerFixture fixture;
    SystemRessourcesLogger logger(fixture.environment());
    logger.updateFromSettings(true, true);
    logger.sample();
    // Logging off while the figures are still shown: the file stays open and gets no line.
    logger.updateFromSettings(false, true);
    QVERIFY(logger.isLogFileOpen());
    logger.sample();
    fixture.clock = fixture.clock.addSecs(5);
    logger.updateFromSettings(true, true);
    logger.sample();
    QCOMPARE(fixture.files(), QStringList{"20240312081501.csv"});
    const QList<QByteArray> lines = fixture.lines(QStringLiteral("20240312081501.csv"));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.count(SystemRessourcesLogger::header().chopped(1)), 1);

    // The folder gone (a configuration import) is made again for the next file.
    logger.stop();
    QVERIFY(fixture.folder().removeRecursively());
    logger.updateFromSettings(true, false);
    QVERIFY(logger.isLogFileOpen());
    QCOMPARE(fixture.files().size(), 1);
}

void TestSettingsDialog::loggerStopRenamesOnce()
{
    LoggerFixture fixture;
    {
        SystemRessourcesLogger logger(fixture.environment());
        QSignalSpy values(&logger, &SystemRessourcesLogger::newValues);
        logger.updateFromSettings(false, false);
        QCOMPARE(values.size(), 1);
        QCOMPARE(values.takeFirst().first().toBool(), false);
        QVERIFY(fixture.files().isEmpty());

        logger.updateFromSettings(true, false);
        logger.sample();
        fixture.clock = fixture.clock.addSecs(59);
        logger.updateFromSettings(false, false);
        QCOMPARE(values.size(), 2);
        QCOMPARE(values.last().first().toBool(), false);
        QVERIFY(!logger.isLogFileOpen());
        QCOMPARE(fixture.files(), QStringList{"20240312081501_20240312081600.csv"});

        // A stop request is seen by the next tick, which samples nothing.
        logger.updateFromSettings(true, false);
        logger.requestStop();
        values.clear();
        logger.sample();
        QCOMPARE(values.size(), 1);
        QCOMPARE(values.first().first().toBool(), false);
        QVERIFY(!logger.isLogFileOpen());
        // Starting again clears the request.
        logger.updateFromSettings(true, false);
        QVERIFY(!logger.isStopRequested());
    }
    // Destroyed while logging: the file is closed and renamed.
    const QStringList files = fixture.files();
    QCOMPARE(files.size(), 3);
    for (const QString &file : files)
        QVERIFY2(file.contains(QLatin1Char('_')), qPrintable(file));
}

void TestSettingsDialog::loggerStopsPromptlyWhileGpuToolHangs()
{
    LoggerFixture fixture;
    SystemRessourcesLogger::Environment environment = fixture.environment(QStringLiteral("hang"));
    environment.cpuWaitMs = 700;

    // As the application runs it: on a thread of its own, deleted when the thread ends.
    auto *logger = new SystemRessourcesLogger(environment);
    auto *thread = new QThread;
    logger->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, logger, &QObject::deleteLater);
    thread->start();
    QMetaObject::invokeMethod(logger, [logger] { logger->updateFromSettings(true, false); logger->sample(); },
                              Qt::QueuedConnection);
    // Let the tick get into the hanging tool, then stop as the application does at exit.
    QTRY_VERIFY_WITH_TIMEOUT(logger->isLogFileOpen(), 5000);
    QTest::qWait(300);
    QElapsedTimer elapsed;
    elapsed.start();
    logger->requestStop();
    thread->quit();
    QVERIFY(thread->wait(5000));
    QVERIFY2(elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed())));
    delete thread;
    const QStringList files = fixture.files();
    QCOMPARE(files.size(), 1);
    QVERIFY2(files.first().contains(QLatin1Char('_')), qPrintable(files.first()));
    // The killed tool left its GPU fields empty.
    const QByteArray line = fixture.lines(files.first()).value(1);
    QVERIFY(line.contains(";350;;"));
}
