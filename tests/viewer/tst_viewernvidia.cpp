/*
 * Tests four things: a registry that opens shared libraries at run time, CUDA and video decoder
 * calls that bind to such libraries on first use, the text made from CUDA error codes, and the
 * arithmetic and failure results of colour conversion. The loader tests run in the test process
 * and read the log lines captured from standard output. The binding tests start this same
 * executable again with "--scenario", because a binding lasts as long as its process. main() sends
 * such a child to runScenario(), which prints results for runChild() to collect and valueOf() to
 * pick out. The loader's registry and name lists outlive a single test, so tests use their own
 * base names, unload what they opened or reset what they set.
 */
#include "cudaapi.h"
#include "cudacolorconversion.h"
#include "cudaerror.h"
#include "cuviddecapi.h"
#include "dllapi/dllapi.h"
#include "logcapture.h"
#include "nvcuvidapi.h"
#include "omtest.h"
#include "stdstreamcapture.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>

using namespace dllapi::cuda;

namespace {

// Scenarios of the lazily bound entry points. Binding happens once per process, so each runs in
// a child process of its own, with the library search path the test chose. Results go to
// standard output as "name=value" lines beside the loader's own lines.
void print(const char *name, int value)
{
    std::printf("%s=%d\n", name, value);
    // Standard output is a pipe in the child and therefore block buffered. Flushing puts each
    // result out before the next call runs, so it is not lost if that call ends the process.
    std::fflush(stdout);
}

// The exit code only tells whether the scenario was known and ran to its end. Failing CUDA calls
// still give 0, and the parent judges them by the printed values.
int runScenario(const char *scenario)
{
    if (std::strcmp(scenario, "decoder-twice") == 0) {
        CUvideoctxlock lock = nullptr;
        print("first", cuvidCtxLockCreate(&lock, nullptr));
        // The repeated call shows what happens once the first binding has failed: it must fail
        // again without another round of load attempts.
        print("second", cuvidCtxLockCreate(&lock, nullptr));
        return 0;
    }
    // Calls entry points from the cuda, cuviddec and nvcuvid groups. No result stops the sequence,
    // so one run records the outcome of every call, even with a library missing.
    if (std::strcmp(scenario, "all-groups") == 0) {
        int version = 0;
        print("cuInit", cuInit(0));
        print("cuDriverGetVersion", cuDriverGetVersion(&version));
        print("version", version);
        CUvideoctxlock lock = nullptr;
        print("cuvidCtxLockCreate", cuvidCtxLockCreate(&lock, nullptr));
        print("cuvidCtxLock", cuvidCtxLock(lock, 0));
        print("cuvidCtxUnlock", cuvidCtxUnlock(lock, 0));
        // The second call shows that an entry point that could not be resolved keeps reporting its
        // failure, with one error line per call.
        print("cuvidCtxUnlockAgain", cuvidCtxUnlock(lock, 0));
        print("cuvidCtxLockDestroy", cuvidCtxLockDestroy(lock));
        CUvideoparser parser = nullptr;
        print("cuvidCreateVideoParser", cuvidCreateVideoParser(&parser, nullptr));
        print("cuvidDestroyVideoParser", cuvidDestroyVideoParser(parser));
        print("cuvidGetVideoSourceState", cuvidGetVideoSourceState(nullptr));
        return 0;
    }
    if (std::strcmp(scenario, "two-threads") == 0) {
        // The preset is 999, which differs from the 3 the parent asks for, so a thread that stored
        // nothing would show up.
        CUresult results[2] = {CUDA_ERROR_UNKNOWN, CUDA_ERROR_UNKNOWN};
        std::thread first([&results] { results[0] = cuInit(0); });
        std::thread second([&results] { results[1] = cuInit(0); });
        first.join();
        second.join();
        print("first", results[0]);
        print("second", results[1]);
        // The library is taken from the registry the calls themselves filled, so the counter read
        // here belongs to the copy they used. A result of -1 means that the library or its counter
        // was not found.
        dllapi::DllObject *library = dllapi::find("cuda");
        auto calls = library ? reinterpret_cast<int (*)()>(library->resolve("fakeCudaInitCalls")) : nullptr;
        print("calls", calls ? calls() : -1);
        return 0;
    }
    // A misspelt scenario name ends here, and the callers' check for exit code 0 then fails.
    return 2;
}

struct ScenarioRun
{
    // Stays -1 when the child did not start or did not finish in time. The output is then empty
    // too.
    int exitCode = -1;
    QString output;
    QStringList errorLines;
};

// The search path has to be in the environment before the process starts, since the dynamic linker
// reads LD_LIBRARY_PATH at startup. Changing it inside the running test would not affect later
// dlopen calls.
ScenarioRun runChild(const QString &scenario, const QString &libraryPath,
                     const QProcessEnvironment &extra = QProcessEnvironment())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_LIBRARY_PATH", libraryPath);
    // Inserted last, so a variable in extra replaces one of the same name, LD_LIBRARY_PATH
    // included.
    environment.insert(extra);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--scenario", scenario});
    ScenarioRun run;
    // Waits at most 20 seconds, so a deadlock in the binding code becomes a failed test instead of
    // a hang. Destroying the QProcess on return kills a child that is still running.
    if (!child.waitForFinished(20000))
        return run;
    run.exitCode = child.exitCode();
    run.output = QString::fromUtf8(child.readAllStandardOutput());
    run.errorLines = QString::fromUtf8(child.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return run;
}

// Returns INT_MIN when no line carries the name, a value that no equality check here expects.
int valueOf(const QString &output, const QString &name)
{
    // Multiline mode lets the anchors match at each line, so results are found between loader
    // lines. The equals sign must follow the name directly: "cuvidCtxLock" matches
    // "cuvidCtxLock=0" but not "cuvidCtxLockCreate=0".
    const QRegularExpression line("^" + QRegularExpression::escape(name) + "=(-?\\d+)$",
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(output);
    return match.hasMatch() ? match.captured(1).toInt() : INT_MIN;
}

// True when the system's own search path finds one of the files, as on a machine with the driver.
bool systemHasAny(std::initializer_list<const char *> files)
{
    for (const char *file : files) {
        // A bare file name makes dlopen search as it would for the loader. The handle is closed at
        // once, so the probe holds no reference to the library.
        if (void *library = dlopen(file, RTLD_LAZY)) {
            dlclose(library);
            return true;
        }
    }
    return false;
}

QStringList lines(const QByteArray &text)
{
    // Skipping empty parts keeps the final newline from counting as a line, so sizes equal the
    // number of lines written.
    return QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
}

QStringList matching(const QStringList &all, const QString &fragment)
{
    // This is a case-sensitive substring match, so "cuda" does not pick up lines that only contain
    // "CUDA".
    return all.filter(fragment);
}

} // namespace

// Qt Test runs the private slots in the order they are declared and pairs each "_data" slot with
// the slot of the same name, so renaming one means renaming both.
class TstViewerNvidia : public QObject
{
    Q_OBJECT

private slots:
    // Run-time library loader
    void loadTriesPrefixAndResolves();
    void absentLibraryLeavesRegistryUnchanged();
    void quietLoadWritesOnlyWhatOpened();
    void registeredUnderRequestedName();
    void fileNames_data();
    void fileNames();
    void candidateNames();
    void globalNamesAreIndependent();
    void concurrentEnsureLoadedOpensOnce();

    // Lazily bound entry points
    void absentLibraryFailsEveryCallWithOneLoadRound();
    void presentLibrariesAndMissingEntryPoint();
    void driverWithoutDecoderLibraries();
    void firstCallFromTwoThreads();

    // Error text and colour conversion
    void errorText_data();
    void errorText();
    void colorMatrix_data();
    void colorMatrix();
    void unknownStandardWritesNothing();
    void conversionGrid_data();
    void conversionGrid();
    void conversionWithoutDevice();

private:
    // Both directories come from the environment of the test run and are empty strings when the
    // variables are unset. This one becomes the child's library search path, while fakeDllDir() is
    // put in front of file names to form full paths.
    QString fakeNvidiaDir() const { return qEnvironmentVariable("OM_FAKE_NVIDIA_DIR"); }
    QString fakeDllDir() const { return qEnvironmentVariable("OM_FAKE_DLL_DIR"); }
};

void TstViewerNvidia::loadTriesPrefixAndResolves()
{
    // Each take() must return only what was written since the one before, because the checks below
    // tie each piece of output to a single call.
    StdStreamCapture out(1);
    QVERIFY(dllapi::load("omdlltest"));
    const QStringList loaded = lines(out.take());
    // One line comes from the object that opened the file and one from the registry. The patterns
    // leave the source line number open, so edits to the loader do not break them.
    QCOMPARE(loaded.size(), 2);
    QVERIFY2(QRegularExpression("^\\[.*dllobject\\.cpp\\] bool dllapi::DllObject::_load\\(bool\\)@\\d+: "
                                "dll name: libomdlltest\\.so, handle: 0x[0-9a-f]+$")
                 .match(loaded[0]).hasMatch(),
             qPrintable(loaded[0]));
    QVERIFY2(QRegularExpression("^\\[.*dllapi\\.cpp\\] bool dllapi::load\\(const char\\*\\)@\\d+: "
                                "'libomdlltest\\.so' is loaded~~~$")
                 .match(loaded[1]).hasMatch(),
             qPrintable(loaded[1]));

    dllapi::DllObject *library = dllapi::find("omdlltest");
    QVERIFY(library);
    auto foo = reinterpret_cast<int (*)()>(library->resolve("foo"));
    QVERIFY(foo);
    QCOMPARE(foo(), 42);
    QVERIFY(library->lastError().empty());
    auto bar = reinterpret_cast<int (*)()>(library->resolve("bar"));
    QVERIFY(bar);
    QCOMPARE(bar(), 7);
    QCOMPARE(library->resolve("baz"), nullptr);
    QVERIFY(!library->lastError().empty());
    // resolve() found "bar" above, yet this lookup with false returns null. The pair pins that
    // resolve() goes beyond this single lookup to find the symbol.
    QCOMPARE(library->_resolve("bar", false), nullptr);

    // Loading a name twice succeeds but writes a message, whereas ensureLoaded() succeeds
    // silently. Code that runs repeatedly can use the latter without filling the log.
    QVERIFY(dllapi::load("omdlltest"));
    QVERIFY(QString::fromUtf8(out.take()).endsWith(": 'omdlltest' is already loaded\n"));
    QVERIFY(dllapi::ensureLoaded("omdlltest"));
    QVERIFY(out.take().isEmpty());

    QVERIFY(dllapi::unload("omdlltest"));
    QVERIFY(out.take().isEmpty());
    QCOMPARE(dllapi::find("omdlltest"), nullptr);
    // Unloading a name that is not registered still returns true; only the message tells it apart
    // from a real unload.
    QVERIFY(dllapi::unload("omdlltest"));
    const QStringList notLoaded = lines(out.take());
    QCOMPARE(notLoaded.size(), 1);
    QVERIFY(notLoaded[0].contains("bool dllapi::unload(const char*)@"));
    QVERIFY(notLoaded[0].endsWith(": 'omdlltest' is not loaded"));
}

void TstViewerNvidia::absentLibraryLeavesRegistryUnchanged()
{
    // The variable argument list has to end with nullptr, which marks where the names stop. The
    // base name itself becomes the first candidate.
    dllapi::addNames("omabsent", "omabsent2", nullptr);
    StdStreamCapture out(1);
    QVERIFY(!dllapi::load("omabsent"));
    const QStringList attempts = lines(out.take());
    // Each of the two candidates writes two lines, one from the object and one from the registry,
    // and a closing line follows: 2 * 2 + 1 = 5.
    QCOMPARE(attempts.size(), 5);
    QVERIFY(attempts[0].contains(": failed to load libomabsent.so: "));
    QVERIFY(attempts[1].contains("bool dllapi::load(const char*)@"));
    QVERIFY(attempts[2].contains(": failed to load libomabsent2.so: "));
    QVERIFY(attempts[4].endsWith(": No dll loaded"));
    QCOMPARE(dllapi::find("omabsent"), nullptr);
    QVERIFY(!dllapi::ensureLoaded("omabsent"));
}

// The GPU probe says once itself that the driver is missing: its loads list no attempts.
void TstViewerNvidia::quietLoadWritesOnlyWhatOpened()
{
    dllapi::addNames("omquietabsent", "omquietabsent2", nullptr);
    StdStreamCapture out(1);
    QVERIFY(!dllapi::ensureLoadedQuietly("omquietabsent"));
    QCOMPARE(out.take(), QByteArray());
    QCOMPARE(dllapi::find("omquietabsent"), nullptr);

    // The first candidate does not exist, so this checks that its failure stays silent while the
    // two lines for the file that did open are still written.
    dllapi::setNames("omquietalias", {"omnothere", "omdlltest"});
    QVERIFY(dllapi::ensureLoadedQuietly("omquietalias"));
    const QStringList opened = lines(out.take());
    QCOMPARE(opened.size(), 2);
    QVERIFY(opened[0].contains("dll name: libomdlltest.so"));
    QVERIFY(opened[1].endsWith(": 'libomdlltest.so' is loaded~~~"));
    QVERIFY(dllapi::unload("omquietalias"));

    // Later loads list their attempts again.
    QVERIFY(!dllapi::load("omquietabsent"));
    // The count is five as for an ordinary failed load, which shows that quietness belongs to the
    // single call and not to the name.
    QCOMPARE(lines(out.take()).size(), 5);
}

void TstViewerNvidia::registeredUnderRequestedName()
{
    dllapi::setNames("omalias", {"omnothere", "omdlltest"});
    StdStreamCapture out(1);
    QVERIFY(dllapi::load("omalias"));
    const QString log = QString::fromUtf8(out.take());
    QVERIFY(log.contains("failed to load libomnothere.so"));
    QVERIFY(log.contains("'libomdlltest.so' is loaded~~~"));
    QVERIFY(dllapi::find("omalias"));
    // The registry key is the name asked for, not the file that opened. Finding and unloading
    // therefore have to use the alias.
    QCOMPARE(dllapi::find("omdlltest"), nullptr);
    QVERIFY(dllapi::unload("omalias"));

    // An empty list makes the base name its only candidate.
    dllapi::setNames("omdlltest", {});
    QVERIFY(dllapi::load("omdlltest"));
    QVERIFY(dllapi::unload("omdlltest"));
}

// "fileName" is the name right after construction and "opened" the name after load(), which
// changes even when loading fails. "failures" counts log lines for the whole load:
// "/nonexistent/omdlltest" ends up with the lib prefix but writes one line.
void TstViewerNvidia::fileNames_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<int>("failures");

    const QString dir = fakeDllDir();
    QTest::newRow("suffix added, then prefix") << "omdlltest" << "omdlltest.so" << true
                                               << "libomdlltest.so" << 0;
    QTest::newRow("suffix kept") << "libomdlltest.so" << "libomdlltest.so" << true
                                 << "libomdlltest.so" << 0;
    QTest::newRow("versioned name kept") << "libomnothing.so.1" << "libomnothing.so.1" << false
                                         << "libomnothing.so.1" << 1;
    // A name that already starts with "lib" must not become "liblibomnothing.so".
    QTest::newRow("lib prefix tried once") << "libomnothing" << "libomnothing.so" << false
                                           << "libomnothing.so" << 1;
    // The prefix belongs after the last slash; put in front of the whole string, it would spoil
    // the directory.
    QTest::newRow("prefix goes before the file's own name")
        << dir + "/omdlltest" << dir + "/omdlltest.so" << true << dir + "/libomdlltest.so" << 0;
    QTest::newRow("missing directory") << "/nonexistent/omdlltest" << "/nonexistent/omdlltest.so"
                                       << false << "/nonexistent/libomdlltest.so" << 1;
}

void TstViewerNvidia::fileNames()
{
    QFETCH(QString, given);
    QFETCH(QString, fileName);
    QFETCH(bool, opens);
    QFETCH(QString, opened);
    QFETCH(int, failures);

    // Uses the object directly, without the registry, so the names and log lines are those of a
    // single candidate.
    dllapi::DllObject library(given.toUtf8().constData());
    QCOMPARE(QString::fromStdString(library.name()), fileName);
    StdStreamCapture out(1);
    QCOMPARE(library.load(), opens);
    QCOMPARE(QString::fromStdString(library.name()), opened);
    const QStringList log = lines(out.take());
    QCOMPARE(matching(log, "failed to load").size(), failures);
    // The error text is empty exactly when the load succeeded. The unload below must return true
    // in both cases.
    QCOMPARE(library.lastError().empty(), opens);
    QVERIFY(library.unload());
    QVERIFY(!library.isLoaded());
}

void TstViewerNvidia::candidateNames()
{
    using List = dllapi::NameList;
    QVERIFY(dllapi::names("omfresh").empty());
    dllapi::addNames("omcuda", "omnvcuda", nullptr);
    QCOMPARE(dllapi::names("omcuda"), (List{"omcuda", "omnvcuda"}));
    // Adding the same name again leaves the list as it was, so callers may repeat their
    // registration. The next case shows the same for the base name given as its own alternative.
    dllapi::addNames("omcuda", "omnvcuda", nullptr);
    QCOMPARE(dllapi::names("omcuda"), (List{"omcuda", "omnvcuda"}));
    dllapi::addNames("omcuvid", "omcuvid", nullptr);
    QCOMPARE(dllapi::names("omcuvid"), (List{"omcuvid"}));

    // The array form also stops at nullptr, so "ignored" must not appear in the list.
    const char *const array[] = {"b", "c", nullptr, "ignored"};
    dllapi::addNames("oma", array);
    QCOMPARE(dllapi::names("oma"), (List{"oma", "b", "c"}));
    dllapi::removeNames("oma", {"b", "absent"});
    QCOMPARE(dllapi::names("oma"), (List{"oma", "c"}));

    // Setting replaces the list and does not put the base name in. Adding to a list that has
    // entries does not put it in either: {x, y} plus {y, z} gives {x, y, z}.
    dllapi::setNames("oma", {"x", "y"});
    QCOMPARE(dllapi::names("oma"), (List{"x", "y"}));
    dllapi::addNames("oma", List{"y", "z"});
    QCOMPARE(dllapi::names("oma"), (List{"x", "y", "z"}));
}

void TstViewerNvidia::globalNamesAreIndependent()
{
    using List = dllapi::NameList;
    dllapi::setGlobalNames({"a", "b", "c"});
    dllapi::addGlobalNames({"c", "d"});
    QCOMPARE(dllapi::globalNames(), (List{"a", "b", "c", "d"}));
    dllapi::removeGlobalNames({"b"});
    QCOMPARE(dllapi::globalNames(), (List{"a", "c", "d"}));
    QVERIFY(dllapi::names("a").empty());

    // This global name could be opened, so the failed load below proves that global names do not
    // serve as candidates for a base name.
    dllapi::setGlobalNames({"omdlltest"});
    StdStreamCapture out(1);
    QVERIFY(!dllapi::load("omglobalonly"));
    QVERIFY(out.take().contains("No dll loaded"));
    // The global list outlives this test and is emptied for those that follow.
    dllapi::setGlobalNames({});
}

void TstViewerNvidia::concurrentEnsureLoadedOpensOnce()
{
    dllapi::setNames("omconcurrent", {"omdlltest"});
    StdStreamCapture out(1);
    bool results[2] = {false, false};
    std::thread first([&results] { results[0] = dllapi::ensureLoaded("omconcurrent"); });
    std::thread second([&results] { results[1] = dllapi::ensureLoaded("omconcurrent"); });
    first.join();
    second.join();
    QVERIFY(results[0] && results[1]);
    const QStringList log = lines(out.take());
    // Exactly one open, with both threads reporting success, means the check for a loaded library
    // and the load itself act as one step. Were they separate, both threads could open the file,
    // or one could log that it was already loaded.
    QCOMPARE(matching(log, "dll name: ").size(), 1);
    QCOMPARE(matching(log, "is already loaded").size(), 0);
    QVERIFY(dllapi::unload("omconcurrent"));
}

void TstViewerNvidia::absentLibraryFailsEveryCallWithOneLoadRound()
{
    // An empty LD_LIBRARY_PATH directory does not hide libraries in the system's own directories,
    // so an installed driver would make the expected failure impossible.
    if (systemHasAny({"libcuviddec.so", "libnvcuvid.so", "cuviddec.so", "nvcuvid.so"}))
        QSKIP("the decoder libraries are installed");
    QTemporaryDir empty;
    const ScenarioRun run = runChild("decoder-twice", empty.path());
    QCOMPARE(run.exitCode, 0);
    QVERIFY(valueOf(run.output, "first") != CUDA_SUCCESS);
    QVERIFY(valueOf(run.output, "second") != CUDA_SUCCESS);
    // Every failing call reports its symbol on standard error, although the libraries are searched
    // for only once.
    QCOMPARE(run.errorLines, QStringList({"resolve symbol 'cuvidCtxLockCreate' failed!",
                                          "resolve symbol 'cuvidCtxLockCreate' failed!"}));
    const QStringList log = run.output.split('\n', Qt::SkipEmptyParts);
    const QStringList failed = matching(log, "failed to load");
    // Two calls and two candidate files give two failures, not four: the second call reuses the
    // failed outcome of the first.
    QCOMPARE(failed.size(), 2);
    QVERIFY(failed[0].contains("failed to load libcuviddec.so: "));
    QVERIFY(failed[1].contains("failed to load libnvcuvid.so: "));
    QCOMPARE(matching(log, "No dll loaded").size(), 1);
    // The group unloads at exit even though nothing opened; the groups never called do nothing.
    QCOMPARE(matching(log, "'cuviddec' is not loaded").size(), 1);
    // The quotes matter here, because they match the group name and not the file name
    // libnvcuvid.so, which the decoder group did try.
    QCOMPARE(matching(log, "'nvcuvid'").size(), 0);
    QCOMPARE(matching(log, "cuda").size(), 0);
}

void TstViewerNvidia::presentLibrariesAndMissingEntryPoint()
{
    const ScenarioRun run = runChild("all-groups", fakeNvidiaDir());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(valueOf(run.output, "cuInit"), 0);
    QCOMPARE(valueOf(run.output, "cuDriverGetVersion"), 0);
    QCOMPARE(valueOf(run.output, "version"), 12000);
    QCOMPARE(valueOf(run.output, "cuvidCtxLockCreate"), 0);
    QCOMPARE(valueOf(run.output, "cuvidCtxLock"), 0);
    QVERIFY(valueOf(run.output, "cuvidCtxUnlock") != CUDA_SUCCESS);
    QVERIFY(valueOf(run.output, "cuvidCtxUnlockAgain") != CUDA_SUCCESS);
    // One missing entry point affects only its own calls; others from the same library go on
    // working.
    QCOMPARE(valueOf(run.output, "cuvidCtxLockDestroy"), 0);
    QCOMPARE(valueOf(run.output, "cuvidCreateVideoParser"), 0);
    QCOMPARE(valueOf(run.output, "cuvidDestroyVideoParser"), 0);
    // This function returns a state and not a CUresult, so success cannot be checked against 0
    // here.
    QCOMPARE(valueOf(run.output, "cuvidGetVideoSourceState"), int(cudaVideoState_Started));
    QCOMPARE(run.errorLines, QStringList({"resolve symbol 'cuvidCtxUnlock' failed!",
                                          "resolve symbol 'cuvidCtxUnlock' failed!"}));

    const QStringList log = run.output.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(matching(log, "'libcuda.so' is loaded~~~").size(), 1);
    // The decoder group, finding no cuviddec file, opens the parser's library a second time.
    QCOMPARE(matching(log, "'libnvcuvid.so' is loaded~~~").size(), 2);
    QCOMPARE(matching(log, "failed to load libcuda.so").size(), 0);
    QCOMPARE(matching(log, "is not loaded").size(), 0);
}

void TstViewerNvidia::driverWithoutDecoderLibraries()
{
    if (systemHasAny({"libcuviddec.so", "libnvcuvid.so", "cuviddec.so", "nvcuvid.so"}))
        QSKIP("the decoder libraries are installed");
    QTemporaryDir driverOnly;
    // Linking only the driver library gives the child a working cuda group while both video groups
    // find nothing.
    QVERIFY(QFile::link(fakeNvidiaDir() + "/libcuda.so", driverOnly.filePath("libcuda.so")));
    const ScenarioRun run = runChild("all-groups", driverOnly.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(valueOf(run.output, "cuInit"), 0);
    QCOMPARE(valueOf(run.output, "version"), 12000);
    for (const char *name : {"cuvidCtxLockCreate", "cuvidCtxLock", "cuvidCtxUnlock",
                             "cuvidCtxLockDestroy", "cuvidCreateVideoParser",
                             "cuvidDestroyVideoParser"})
        QVERIFY2(valueOf(run.output, name) != CUDA_SUCCESS, name);
    // Without a library, a function that returns a state has to report the failure as a state too,
    // so the error value is expected in place of an error code.
    QCOMPARE(valueOf(run.output, "cuvidGetVideoSourceState"), int(cudaVideoState_Error));
    // Five failing calls go to the decoder group, as the unlock is called twice, and three to the
    // parser group: 5 + 3 = 8.
    QCOMPARE(run.errorLines.size(), 8);
    const QStringList log = run.output.split('\n', Qt::SkipEmptyParts);
    // One closing line for each of the two video groups, however many calls each received.
    QCOMPARE(matching(log, "No dll loaded").size(), 2);
    QCOMPARE(matching(log, "'cuviddec' is not loaded").size(), 1);
    QCOMPARE(matching(log, "'nvcuvid' is not loaded").size(), 1);
}

void TstViewerNvidia::firstCallFromTwoThreads()
{
    QProcessEnvironment extra;
    extra.insert("FAKE_NVIDIA_SLOW_LOAD", "1");
    // The value 3 is neither success nor the preset 999, so getting it in both threads shows that
    // both results came from the library.
    extra.insert("FAKE_CUDA_INIT_RESULT", "3");
    const ScenarioRun run = runChild("two-threads", fakeNvidiaDir(), extra);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(valueOf(run.output, "first"), 3);
    QCOMPARE(valueOf(run.output, "second"), 3);
    // Binding happens once, but each thread's own call must still reach the library, hence two
    // calls and a single open.
    QCOMPARE(valueOf(run.output, "calls"), 2);
    QVERIFY(run.errorLines.isEmpty());
    const QStringList log = run.output.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(matching(log, "dll name: ").size(), 1);
    QCOMPARE(matching(log, "is already loaded").size(), 0);
}

void TstViewerNvidia::errorText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << "CUDA_SUCCESS";
    QTest::newRow("8") << 8 << "CUDA_ERROR_PROFILER_ALREADY_STOPPED";
    // Codes 9, 203 and 706 lie between known ones and have no name of their own. They must give
    // the fallback text and not that of a neighbour.
    QTest::newRow("9") << 9 << "CUDA_ERROR not found!";
    QTest::newRow("100") << 100 << "CUDA_ERROR_NO_DEVICE (no CUDA-capable devices were detected)";
    QTest::newRow("101") << 101 << "CUDA_ERROR_INVALID_DEVICE (device specified is not a valid CUDA device)";
    QTest::newRow("203") << 203 << "CUDA_ERROR not found!";
    QTest::newRow("221") << 221 << "CUDA_ERROR_JIT_COMPILER_NOT_FOUND";
    QTest::newRow("706") << 706 << "CUDA_ERROR not found!";
    QTest::newRow("720") << 720 << "CUDA_ERROR_COOPERATIVE_LAUNCH_TOO_LARGE";
    QTest::newRow("999") << 999 << "CUDA_ERROR_UNKNOWN";
    QTest::newRow("sentinel") << -1 << "CUDA_ERROR not found!";
}

void TstViewerNvidia::errorText()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    // For code 100 the full text checked below is "cuCtxCreate error (100) : CUDA_ERROR_NO_DEVICE
    // (no CUDA-capable devices were detected)".
    QCOMPARE(QString::fromUtf8(CudaError::name(code)), name);
    QCOMPARE(QString::fromStdString(CudaError::text("cuCtxCreate error", static_cast<CUresult>(code))),
             QString("cuCtxCreate error (%1) : %2").arg(code).arg(name));
}

void TstViewerNvidia::colorMatrix_data()
{
    QTest::addColumn<int>("standard");
    QTest::addColumn<float>("hue");
    QTest::addColumn<QList<float>>("expected");
    // The nine values are three rows for red, green and blue, each with the factors for Y, U and
    // V. Red for this standard is thus 1.1644 Y + 1.596 V.
    QTest::newRow("601") << 1 << 0.0f
                         << QList<float>{1.1644f, 0, 1.596f, 1.1644f, -0.3918f, -0.813f, 1.1644f, 2.0172f, 0};
    QTest::newRow("709") << 2 << 0.0f
                         << QList<float>{1.0f, 0, 1.5748f, 1.0f, -0.18732f, -0.46812f, 1.0f, 1.8556f, 0};
    // A quarter turn maps the U and V factors (u, v) of a row to (v, -u) and leaves the Y factor
    // alone. The green row (-0.18732, -0.46812) becomes (-0.46812, 0.18732), and the blue row
    // (1.8556, 0) becomes (0, -1.8556).
    QTest::newRow("709 quarter turn")
        << 2 << float(M_PI / 2)
        << QList<float>{1.0f, 1.5748f, 0, 1.0f, -0.46812f, 0.18732f, 1.0f, 0, -1.8556f};
}

void TstViewerNvidia::colorMatrix()
{
    QFETCH(int, standard);
    QFETCH(float, hue);
    QFETCH(QList<float>, expected);
    float matrix[9];
    computeHueColorMatrix(standard, matrix, hue);
    // A tolerance is needed because the cosine of a float quarter turn is only close to zero,
    // which leaves tiny remainders where the table has 0.
    for (int i = 0; i < 9; ++i)
        QVERIFY2(std::fabs(matrix[i] - expected[i]) < 1e-5f, qPrintable(QString("entry %1: %2").arg(i).arg(matrix[i])));
}

void TstViewerNvidia::unknownStandardWritesNothing()
{
    // The values 0 and 3 lie just outside the standards 1 and 2 tested above. The sevens reveal
    // any write: for an unknown standard the matrix keeps its contents, so a caller cannot count
    // on it being filled.
    float matrix[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    computeHueColorMatrix(0, matrix, 0.0f);
    computeHueColorMatrix(3, matrix, 0.0f);
    for (float entry : matrix)
        QCOMPARE(entry, 7.0f);
}

void TstViewerNvidia::conversionGrid_data()
{
    QTest::addColumn<unsigned>("width");
    QTest::addColumn<unsigned>("height");
    QTest::addColumn<unsigned>("x");
    QTest::addColumn<unsigned>("y");
    QTest::newRow("1x1") << 1u << 1u << 1u << 1u;
    QTest::newRow("one block") << 64u << 16u << 1u << 1u;
    // A block covers 64 by 16 pixels and partial blocks count as whole ones, so 65 by 17 needs 2
    // by 2. For 1080p, 1920 / 64 is exactly 30, while 1080 / 16 = 67.5 rounds up to 68.
    QTest::newRow("one more pixel") << 65u << 17u << 2u << 2u;
    QTest::newRow("1080p") << 1920u << 1080u << 30u << 68u;
}

void TstViewerNvidia::conversionGrid()
{
    QFETCH(unsigned, width);
    QFETCH(unsigned, height);
    QFETCH(unsigned, x);
    QFETCH(unsigned, y);
    // The leading colons are required: inside the class, the plain name refers to the test slot of
    // the same name.
    const ConversionGrid grid = ::conversionGrid(width, height);
    QCOMPARE(grid.x, x);
    QCOMPARE(grid.y, y);
    // The columns together must reach the full width, or pixels at the right edge would be left
    // out.
    QCOMPARE(kConversionBlockWidth * 2 * grid.x >= width, true);
}

void TstViewerNvidia::conversionWithoutDevice()
{
    if (systemHasAny({"libcuda.so.1"}))
        QSKIP("a CUDA driver is installed");
    LogCapture log;
    float matrix[9];
    computeHueColorMatrix(kColorStandardItu709, matrix, 0.0f);
    QVERIFY(!uploadColorConstants(matrix));
    // The failed upload must be logged exactly once as well as being reported by its return value.
    QCOMPARE(log.count("cudaMemcpyToSymbol failed"), 1);
    unsigned int pixels[64] = {};
    const int result = cudaLaunchNV12toARGB(pixels, 8, pixels, 32, 8, 2, nullptr, true);
    QVERIFY(result != 0);
    // The exact code is checked only when the colour kernels are unavailable; otherwise any result
    // other than 0 is accepted.
    if (!cudaColorKernelsAvailable())
        QCOMPARE(result, 209);
}

int main(int argc, char **argv)
{
    // Handled before anything else, so a scenario child sets up neither the temporary home nor an
    // application, and Qt Test does not see the scenario arguments.
    if (argc == 3 && std::strcmp(argv[1], "--scenario") == 0)
        return runScenario(argv[2]);
    // Comes before the application object, so that whatever the application looks up in the home
    // directory already uses the temporary one.
    OmTest::useTemporaryHome();
    QApplication app(argc, argv);
    TstViewerNvidia test;
    QTEST_SET_MAIN_SOURCE_PATH
    return OmTest::exitCode(OmTest::exec(&test, argc, argv));
}

#include "tst_viewernvidia.moc"
