/*
 * Runs the test suites collected in recordsSuites() one after another in a single process and
 * turns their summed results into the exit code.
 */
#include "connection/playerconnection.h"
#include "core/appstate.h"
#include "omtest.h"
#include "recordssuites.h"

#include <QApplication>
#include <QFile>
#include <QtTest>

QList<SuiteFactory> &recordsSuites()
{
    // Built at the first call, so that static initialisers in other source files can add to it
    // whatever order they run in.
    static QList<SuiteFactory> suites;
    return suites;
}

// One executable for the recordings playback widgets, on two offscreen screens side by side so
// that pop-ups can be placed across them.
int main(int argc, char **argv)
{
    QTemporaryDir &home = OmTest::useTemporaryHome();
    const QString config = home.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96},
        {"name": "right", "x": 1920, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96}]})");
    file.close();
    // Has to be set before QApplication is constructed, because the platform plugin is chosen and
    // loaded there.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());

    QApplication app(argc, argv);
    AppState::setLanguage(QStringLiteral("en"));
    PlayerConnection::registerMetaTypes();

    int failures = 0;
    for (const auto &suite : recordsSuites()) {
        std::unique_ptr<QObject> test(suite());
        failures += OmTest::exec(test.get(), argc, argv);
    }
    return OmTest::exitCode(failures);
}
