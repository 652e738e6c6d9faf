/*
 * Checks how the client starts, reads its command line, restarts and supervises its child process.
 * The table-driven tests feed RunModes and AppArguments functions directly: Qt Test calls a slot's
 * "_data" function first and then the slot once per row, so the column names and types in both
 * must agree. Other tests launch the real client through OmTest::runClient with a temporary home
 * folder and look at the exit code, the output and the files left behind. The last group runs a
 * Supervisor inside the test process against a small helper program, which is steered by
 * environment variables and leaves a record file to compare.
 */
#include "tst_app.h"

#include "app/runmodes.h"
#include "app/supervisor.h"
#include "core/apparguments.h"
#include "core/utils.h"
#include "omtest.h"
#include "omversion.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <QTextStream>

#include <sys/stat.h>

namespace {

// Splits at single spaces and drops empty parts, so an argument written this way can't contain a
// space or be empty.
QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// The rows fix how a child's command line is derived from the supervisor's own: the first
// "--respawn", each import and the password go, the rest keeps its order, and "--mode slave" is
// added last. With restore false, "--no-restore" comes just before the mode.
void TestApp::childArguments_data()
{
    QTest::addColumn<QStringList>("own");
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QStringList>("child");

    QTest::newRow("first child") << words("--respawn") << true << words("--mode slave");
    QTest::newRow("short-lived child") << words("--respawn") << false << words("--no-restore --mode slave");
    // One "--respawn" is removed, not all of them: "--respawn --desk d --respawn" leaves "--desk d
    // --respawn".
    QTest::newRow("only the first respawn goes")
        << words("--respawn --desk d --respawn") << true << words("--desk d --respawn --mode slave");
    QTest::newRow("screen kept") << words("--respawn --screen http://h:8080|2") << true
                                 << words("--screen http://h:8080|2 --mode slave");
    // An option given as two words must lose both. If only "--import" went, "/tmp/a.zip" would
    // stay behind as a stray argument.
    QTest::newRow("import and value dropped")
        << words("--import /tmp/a.zip --respawn --profile p") << true << words("--profile p --mode slave");
    // In the form with an equals sign the value is part of the same word, so one word goes and the
    // following one must stay.
    QTest::newRow("import with equals dropped")
        << words("--respawn --import=/tmp/a.zip") << false << words("--no-restore --mode slave");
    QTest::newRow("import given twice") << words("--import a --import b --respawn") << true
                                        << words("--mode slave");
    QTest::newRow("password word and value dropped")
        << words("--respawn --profile p --password secret") << true << words("--profile p --mode slave");
    QTest::newRow("password with equals dropped")
        << words("--password=secret --respawn --profile p") << true << words("--profile p --mode slave");
    // The user's own "--mode master" is not stripped. The child still runs as slave because the
    // added mode comes last and the last value wins, which the row "last mode wins" in
    // optionValues_data checks for the parser.
    QTest::newRow("mode master overridden by the last value")
        << words("--respawn --mode master") << true << words("--mode master --mode slave");
}

void TestApp::childArguments()
{
    QFETCH(QStringList, own);
    QFETCH(bool, restore);
    QFETCH(QStringList, child);
    QCOMPARE(RunModes::childArguments(own, restore), child);
}

// A restart, unlike a child start, adds nothing and keeps the mode and "--no-restore" as given.
// Only the import and the password are dropped, each with its value.
void TestApp::restartArguments_data()
{
    QTest::addColumn<QStringList>("own");
    QTest::addColumn<QStringList>("restart");

    QTest::newRow("nothing") << QStringList() << QStringList();
    QTest::newRow("kept as given") << words("--profile p --desk d --mode master")
                                   << words("--profile p --desk d --mode master");
    QTest::newRow("import dropped") << words("--import /x.zip --no-restore") << words("--no-restore");
    QTest::newRow("password dropped") << words("--profile p --password s --safe") << words("--profile p --safe");
    QTest::newRow("password with equals dropped") << words("--password=s --screen u") << words("--screen u");
    // The value is removed by its position after "--import", not by its text: the same "/x.zip"
    // given to "--desk" survives.
    QTest::newRow("a value equal to the import path elsewhere is kept")
        << words("--desk /x.zip --import /x.zip") << words("--desk /x.zip");
}

void TestApp::restartArguments()
{
    QFETCH(QStringList, own);
    QFETCH(QStringList, restart);
    QCOMPARE(RunModes::restartArguments(own), restart);
}

// A restart needs both exit code 1 and the exact mode "master"; any other pair in the table ends
// without one.
void TestApp::restartOnlyInMaster_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("restart");

    QTest::newRow("master, 1") << 1 << "master" << true;
    QTest::newRow("master, 0") << 0 << "master" << false;
    QTest::newRow("master, 2") << 2 << "master" << false;
    QTest::newRow("slave, 1") << 1 << "slave" << false;
    QTest::newRow("Master, 1 (case-sensitive)") << 1 << "Master" << false;
}

void TestApp::restartOnlyInMaster()
{
    QFETCH(int, exitCode);
    QFETCH(QString, mode);
    QFETCH(bool, restart);
    QCOMPARE(RunModes::wantsRestart(exitCode, mode), restart);
}

void TestApp::screenValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("screen");

    QTest::newRow("screen 2") << "http://srv:8080|2" << "http://srv:8080" << 2;
    QTest::newRow("no bar") << "http://srv:8080" << "http://srv:8080" << 1;
    // Screen numbers start at 1, so 0 is raised to 1, yet the "|0" is still cut from the URL.
    QTest::newRow("screen 0 gives 1") << "http://srv|0" << "http://srv" << 1;
    QTest::newRow("several bars") << "http://a|b|12" << "http://a|b" << 12;
    QTest::newRow("bar without digits") << "http://a|b" << "http://a|b" << 1;
    QTest::newRow("empty") << "" << "" << 1;
}

void TestApp::screenValue()
{
    QFETCH(QString, value);
    QFETCH(QString, url);
    QFETCH(int, screen);
    const RunModes::ScreenTarget target = RunModes::parseScreenValue(value);
    QCOMPARE(target.url, url);
    QCOMPARE(target.screen, screen);
}

// The rows pin an order of precedence: the no-restore flag, then a named desk, then the default
// desk, then the saved state, and an empty window when nothing is left. The two "Null" columns are
// true when that desk is absent.
void TestApp::restoreChoice_data()
{
    QTest::addColumn<bool>("noRestore");
    QTest::addColumn<bool>("namedNull");
    QTest::addColumn<bool>("defaultNull");
    QTest::addColumn<bool>("stateEmpty");
    QTest::addColumn<int>("choice");

    using R = RunModes::Restore;
    // Both desks and a saved state are present here, so only the flag can lead to the empty
    // window.
    QTest::newRow("no-restore wins over all") << true << false << false << false << int(R::EmptyWindow);
    QTest::newRow("nothing saved") << false << true << true << true << int(R::EmptyWindow);
    QTest::newRow("named desk wins") << false << false << false << false << int(R::NamedDesk);
    QTest::newRow("default desk over state") << false << true << false << false << int(R::DefaultDesk);
    QTest::newRow("saved state") << false << true << true << false << int(R::SavedState);
    QTest::newRow("named desk without state") << false << false << true << true << int(R::NamedDesk);
}

void TestApp::restoreChoice()
{
    QFETCH(bool, noRestore);
    QFETCH(bool, namedNull);
    QFETCH(bool, defaultNull);
    QFETCH(bool, stateEmpty);
    QFETCH(int, choice);
    // The enum is compared as an int, so it needs no registration with Qt's meta-type system to be
    // a table column.
    QCOMPARE(int(RunModes::chooseRestore(noRestore, namedNull, defaultNull, stateEmpty)), choice);
}

void TestApp::supervisorLineFormat()
{
    // The 500 milliseconds show that the stamp cuts fractions off: 07:08:09.500 is written as
    // 07:08:09, not rounded up.
    const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9, 500));
    QCOMPARE(RunModes::supervisorLine(when, QStringLiteral("App started.")),
             QStringLiteral(">> 2024-03-05T07:08:09 App started."));
}

// Taking the password also removes the variable, so processes started later don't inherit it, and
// a second call yields an empty string.
void TestApp::handedPasswordIsTakenOnce()
{
    qputenv(RunModes::passwordEnvironmentVariable, "s3cret");
    QCOMPARE(RunModes::takeHandedPassword(), QStringLiteral("s3cret"));
    QVERIFY(!qEnvironmentVariableIsSet(RunModes::passwordEnvironmentVariable));
    QCOMPARE(RunModes::takeHandedPassword(), QString());
}

void TestApp::optionValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("isSet");
    QTest::addColumn<QString>("value");

    // An option that wasn't given reports isSet false but can still have a value, here the default
    // "master".
    QTest::newRow("mode defaults to master") << QStringList() << "mode" << false << "master";
    QTest::newRow("desk defaults to empty") << QStringList() << "desk" << false << "";
    QTest::newRow("last mode wins") << words("--mode master --mode slave") << "mode" << true << "slave";
    QTest::newRow("value after equals") << words("--profile=Night") << "profile" << true << "Night";
    QTest::newRow("channel accepted") << words("--channel anything") << "channel" << true << "anything";
    // A flag carries no value, so its presence shows only in isSet.
    QTest::newRow("flag") << words("--safe") << "safe" << true << "";
    QTest::newRow("screen value with bar") << words("--screen http://h|3") << "screen" << true << "http://h|3";
}

void TestApp::optionValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, option);
    QFETCH(bool, isSet);
    QFETCH(QString, value);
    // The parser expects the program name as the first entry, as in argv, so one is put before the
    // row's arguments.
    const AppArguments parsed(QStringList(QStringLiteral("omclient")) + arguments);
    QCOMPARE(parsed.isSet(option), isSet);
    QCOMPARE(parsed.value(option), value);
}

void TestApp::versionAndHelp_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("--version") << "--version";
    QTest::newRow("-v") << "-v";
    QTest::newRow("--help") << "--help";
    QTest::newRow("-h") << "-h";
}

void TestApp::versionAndHelp()
{
    QFETCH(QString, option);
    QTemporaryDir home;
    const OmTest::ClientRun run = OmTest::runClient({option}, home.path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    const QString out = QString::fromUtf8(run.standardOutput);
    // Only "--version" and "-v" contain a "v", so this tells the two version rows from the two
    // help rows. The version output is compared whole, the help text in parts.
    if (option.contains(QLatin1Char('v'))) {
        QCOMPARE(out, QStringLiteral("Ormelian Client " OM_VERSION_TEXT "\n"));
        return;
    }
    QVERIFY(out.contains(QStringLiteral("--screen <server-url[|screen]>")));
    QVERIFY(out.contains(QStringLiteral("Start a passive screen.")));
    QVERIFY(out.contains(QStringLiteral("--mode <mode>")));
    QVERIFY(out.contains(QStringLiteral("Internal option (master|slave)")));
    QVERIFY(out.contains(QStringLiteral("--password <password>")));
    // Every option is listed, in the declared order.
    const QStringList order = words("--ask-profile --desk --respawn --screen --profile --profiles --no-restore "
                                    "--mode --channel --user --import --password --safe");
    int position = 0;
    for (const QString &name : order) {
        // The name must have white space before it and white space or "=" after it, so "--profile"
        // doesn't match inside "--profiles". Each search starts at the previous hit, which makes
        // the list order count.
        const int found = out.indexOf(QRegularExpression(QStringLiteral("\\s%1[\\s=]").arg(QRegularExpression::escape(name))), position);
        // This one comparison covers both failures: a missing option gives -1, and one listed too
        // early isn't found from this position on.
        QVERIFY2(found > position, qPrintable(name));
        position = found;
    }
}

void TestApp::malformedCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown option") << words("--no-such-option") << "Unknown option 'no-such-option'.";
    // After a single dash each letter is read as an option of its own, hence the seven names in
    // the message.
    QTest::newRow("one dash profile") << words("-profile x") << "Unknown options: p, r, o, f, i, l, e.";
    QTest::newRow("missing value") << words("--desk") << "Missing value after '--desk'.";
}

void TestApp::malformedCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QTemporaryDir home;
    const OmTest::ClientRun run = OmTest::runClient(arguments, home.path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    // The message is looked for on standard error, within whatever else the client writes there.
    QVERIFY2(run.standardError.contains(error.toUtf8()), run.standardError.constData());
    // The command line never reaches the log.
    const QByteArray log = readFile(home.path() + QStringLiteral("/.config/omclient/logs/log"));
    QVERIFY(log.contains("Application started at"));
    QVERIFY(!log.contains(arguments.last().toUtf8()));
}

void TestApp::optionsWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");

    QTest::newRow("--help") << words("--help") << 0 << "--screen <server-url[|screen]>";
    QTest::newRow("--version") << words("--version") << 0 << "Ormelian Client " OM_VERSION_TEXT "\n";
    // "-platform xcb" belongs to Qt. If it reached the client's own parser, it would be split into
    // unknown single-letter options like "-profile" above, and the run would end with 1.
    QTest::newRow("Qt's own option kept out") << words("-platform xcb --version") << 0 << "Ormelian Client " OM_VERSION_TEXT "\n";
    QTest::newRow("unknown option") << words("--no-such-option") << 1 << "Unknown option 'no-such-option'.";
}

void TestApp::optionsWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);

    // A terminal without any display: the GUI application could not start.
    QProcessEnvironment noDisplay;
    // The variables are set to empty values rather than left out, so that they can take the place
    // of those the test itself was started with.
    noDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QString());
    noDisplay.insert(QStringLiteral("DISPLAY"), QString());
    noDisplay.insert(QStringLiteral("WAYLAND_DISPLAY"), QString());
    QTemporaryDir home;
    const OmTest::ClientRun run = OmTest::runClient(arguments, home.path(), noDisplay);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, exitCode);
    // A successful run answers on standard output, a refused one on standard error, so the exit
    // code picks the stream to read.
    const QString text = QString::fromUtf8(exitCode == 0 ? run.standardOutput : run.standardError);
    QVERIFY2(text.contains(output), qPrintable(text));
    // The start is still in the log.
    QVERIFY(readFile(home.path() + QStringLiteral("/.config/omclient/logs/log")).contains("Application started at"));
}

// Starts from files that are readable by others and expects the client to narrow them to the
// owner, and to create its new profile file that way too.
void TestApp::privateFiles()
{
    // What an earlier version left: an open folder and an open key store.
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral(".config/omclient"));
    QVERIFY(QDir().mkpath(config));
    // Qt's permission flags use one hexadecimal digit each for owner, user, group and other, so
    // 0x7755 is mode 0755 and 0x6644 below is 0644.
    QVERIFY(QFile::setPermissions(config, QFileDevice::Permissions(0x7755)));
    const QString keys = config + QStringLiteral("/keys");
    {
        // The block closes the file, and so writes its buffered data, before the permissions
        // change and the client opens it.
        QFile file(keys);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream stream(&file);
        stream << Q_UINT64_C(0x4F4D434C2D4B4559) << qint32(132469) << qint32(0);
    }
    QVERIFY(QFile::setPermissions(keys, QFileDevice::Permissions(0x6644)));

    // Gives the permission bits without the file type, or -1 when the file can't be read by stat.
    // A file not created yet therefore simply compares unequal, which lets the condition below be
    // asked again and again.
    const auto mode = [](const QString &path) {
        struct stat info;
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    // The first run creates "Default" (and saves the key store), then waits in its window.
    const OmTest::ClientRun run = OmTest::runClient(
        words("--no-restore"), home.path(), QProcessEnvironment(), 30000, [&](const QByteArray &) {
            return mode(config) == 0700 && mode(keys) == 0600
                && mode(config + QStringLiteral("/profiles/Default.omjs")) == 0600;
        });
    // The client is expected to be still running in its window. The modes are compared once more
    // afterwards because a failing QCOMPARE names the value that was wrong, which the combined
    // condition can't.
    QVERIFY(!run.finished);
    QCOMPARE(mode(config), 0700);
    QCOMPARE(mode(keys), 0600);
    QCOMPARE(mode(config + QStringLiteral("/profiles/Default.omjs")), 0600);
}

// The helper ends with code 1 the first time and normally the second, so the supervisor must start
// it twice and then return 0 itself.
void TestApp::supervisorRestartsUntilCleanExit()
{
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("children"));
    // Must be set before the run, since the helper inherits it from this process and writes its
    // arguments and password to the named file.
    qputenv("OM_CHILD_RECORD", record.toLocal8Bit());
    const QString child = QDir(OmTest::binaryDir()).filePath(QStringLiteral("tests/supervisedchild"));

    QString output;
    QTextStream out(&output);
    // The password is passed twice on purpose of the check: as part of the own arguments, where it
    // must be dropped, and separately, to be handed on through the environment.
    Supervisor supervisor(child, words("--respawn --profile p --password pw --import /x.zip"),
                          QStringLiteral("pw"));
    QCOMPARE(supervisor.run(out), 0);
    qunsetenv("OM_CHILD_RECORD");

    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two starts, one crash and one normal stop make four lines.
    QCOMPARE(lines.size(), 4);
    const QString stamp = QStringLiteral("^>> \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d ");
    QVERIFY(QRegularExpression(stamp + QStringLiteral("App started\\.$")).match(lines.at(0)).hasMatch());
    QVERIFY2(QRegularExpression(stamp + QStringLiteral("App crashed \\(exit code 1\\): .*\\.$")).match(lines.at(1)).hasMatch(),
             qPrintable(lines.at(1)));
    QVERIFY(QRegularExpression(stamp + QStringLiteral("App started\\.$")).match(lines.at(2)).hasMatch());
    QVERIFY(QRegularExpression(stamp + QStringLiteral("App stopped\\.$")).match(lines.at(3)).hasMatch());

    // The first child restores; the one after a short life does not. The password travels in the
    // environment only.
    const QStringList children = QString::fromUtf8(readFile(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(children, QStringList({QStringLiteral("--profile p --mode slave | password=pw"),
                                    QStringLiteral("--profile p --no-restore --mode slave | password=pw")}));
}

// A child that lived less than 6000 ms counts as short-lived. The pause then starts at 1000 ms,
// doubles with each further short life and is held at 60000; a longer life sets it back to 0.
void TestApp::pauseBeforeRestart_data()
{
    QTest::addColumn<int>("previous");
    QTest::addColumn<qint64>("lived");
    QTest::addColumn<int>("pause");

    QTest::newRow("first short life") << 0 << qint64(200) << 1000;
    QTest::newRow("second short life") << 1000 << qint64(200) << 2000;
    // 5999 ms is the longest life that still counts as short; the row with 6000 shows the other
    // side of the limit.
    QTest::newRow("doubling") << 8000 << qint64(5999) << 16000;
    // Doubling 32000 would give 64000, so the limit of 60000 applies.
    QTest::newRow("up to a minute") << 32000 << qint64(10) << 60000;
    QTest::newRow("a minute at most") << 60000 << qint64(10) << 60000;
    QTest::newRow("a child that lived") << 60000 << qint64(6000) << 0;
    QTest::newRow("lived, no series") << 0 << qint64(3600000) << 0;
}

void TestApp::pauseBeforeRestart()
{
    QFETCH(int, previous);
    QFETCH(qint64, lived);
    QFETCH(int, pause);
    QCOMPARE(RunModes::pauseBeforeRestart(previous, lived), pause);
}

void TestApp::supervisorPausesAndKeepsFirstCrashLog()
{
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("children"));
    const QString logs = folder.filePath(QStringLiteral("logs"));
    QVERIFY(QDir().mkpath(logs));
    qputenv("OM_CHILD_RECORD", record.toLocal8Bit());
    qputenv("OM_CHILD_LOGS", logs.toLocal8Bit());
    // Makes the helper fail eight times, enough to take the pause up to its limit and to repeat it
    // there.
    qputenv("OM_CHILD_CRASHES", "8");
    const QString child = QDir(OmTest::binaryDir()).filePath(QStringLiteral("tests/supervisedchild"));

    QString output;
    QTextStream out(&output);
    Supervisor supervisor(child, words("--respawn"), QString(), logs);
    QList<int> pauses;
    // Records the pauses instead of waiting them out, which would take 183 seconds in all.
    supervisor.setPause([&pauses](int ms) { pauses.append(ms); });
    QCOMPARE(supervisor.run(out), 0);
    qunsetenv("OM_CHILD_RECORD");
    qunsetenv("OM_CHILD_LOGS");
    qunsetenv("OM_CHILD_CRASHES");

    // Eight children that die at once, then one that ends normally; the supervisor's lines are
    // those of every start and crash.
    QCOMPARE(pauses, QList<int>({1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000}));
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each of the eight crashes gives a start line and a crash line; the ninth child adds a start
    // and a stop, 18 in total. There are only eight pauses because none follows the normal end.
    QCOMPARE(lines.size(), 2 * 8 + 2);
    QVERIFY(lines.last().endsWith(QLatin1String(" App stopped.")));
    // The starts have shifted the first child's log out of the folder; its copy stays.
    const QByteArray kept = readFile(QDir(logs).filePath(QStringLiteral("log.crash")));
    // The copy must still be the first child's, so the seven later crashes must not overwrite it,
    // while the plain "log" belongs to the ninth start.
    QVERIFY2(kept.endsWith("start 1\n"), kept.constData());
    QVERIFY(readFile(QDir(logs).filePath(QStringLiteral("log"))).endsWith("start 9\n"));
    QVERIFY(!readFile(QDir(logs).filePath(QStringLiteral("log4"))).endsWith("start 1\n"));
}

void TestApp::logRotationAcrossStarts()
{
    // "--version" writes no log of its own: its starts move no file along, each adds its lines to
    // the one log after a header of its own.
    QTemporaryDir home;
    QList<qint64> pids;
    for (int start = 0; start < 7; ++start) {
        const OmTest::ClientRun run = OmTest::runClient({QStringLiteral("--version")}, home.path());
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        pids.append(run.processId);
    }
    const QDir logs(home.filePath(QStringLiteral(".config/omclient/logs")));
    QCOMPARE(logs.entryList(QDir::Files, QDir::Name), QStringList({"log"}));
    const QByteArray content = readFile(logs.filePath(QStringLiteral("log")));
    // The first start's header must still open the file after seven runs, which shows that later
    // starts append rather than replace. The space after the process number keeps 12 from matching
    // 123.
    QVERIFY2(content.startsWith("D> " + QByteArray::number(pids.first()) + ' '), content.left(200).constData());
    for (const qint64 pid : pids)
        QVERIFY2(content.contains("D> " + QByteArray::number(pid) + ' ') , qPrintable(QString::number(pid)));
    // One version line per start shows that each run wrote its full header exactly once, even if
    // the system had given two runs the same process number.
    QCOMPARE(content.count("\tVersion : " OM_VERSION_TEXT "\n"), 7);
}
