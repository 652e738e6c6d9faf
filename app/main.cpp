#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "app/app.h"
#include "app/clientroads.h"
#include "app/configimport.h"
#include "app/look.h"
#include "app/runmodes.h"
#include "app/screenroad.h"
#include "app/supervisor.h"
#include "core/apparguments.h"
#include "hwdecoder/nvidiagpubackend.h"

#include <QProcess>
#include <QStandardPaths>
#include <QSurfaceFormat>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

// What a run that ended with exit code 1 needs to start the program again once App is gone.
struct Restart
{
    bool wanted = false;
    QString program;
    QStringList arguments;
    QString password;
};

// The password this process was given: on its command line, or by the process that started it.
QString givenPassword(const AppArguments &arguments, const QString &handedPassword)
{
    return arguments.isSet(QStringLiteral("password")) ? arguments.value(QStringLiteral("password"))
                                                        : handedPassword;
}

// After the event loop: exit code 1 asks for a new process, but only a "master" starts one.
Restart restartAfter(int exitCode, const App &app, const QString &password)
{
    Restart restart;
    if (!RunModes::wantsRestart(exitCode, app.appArguments()->value(QStringLiteral("mode"))))
        return restart;
    restart.wanted = true;
    restart.program = QCoreApplication::applicationFilePath();
    restart.arguments = RunModes::restartArguments(QCoreApplication::arguments().mid(1));
    restart.password = password;
    return restart;
}

void startDetached(const Restart &restart)
{
    QProcess process;
    process.setProgram(restart.program);
    process.setArguments(restart.arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!restart.password.isEmpty())
        environment.insert(QString::fromLatin1(RunModes::passwordEnvironmentVariable), restart.password);
    process.setProcessEnvironment(environment);
    process.startDetached();
}

// The configuration import that every road but the profile manager runs first: the "import"
// option's archive, else "ormelian-import.zip" in the home folder. False when it failed.
bool runConfigurationImport(const AppArguments &arguments)
{
    if (arguments.isSet(QStringLiteral("import")))
        return importConfigFile(arguments.value(QStringLiteral("import")));
    const QString archive = QStandardPaths::locate(QStandardPaths::HomeLocation, QStringLiteral("ormelian-import.zip"));
    return archive.isEmpty() || importConfigFile(archive);
}

int runSupervisorRoad(const QString &password)
{
    QTextStream out(stdout);
    Supervisor supervisor(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1), password,
                          App::logsDir());
    return supervisor.run(out);
}

} // namespace

int main(int argc, char **argv)
{
    SDL_Init(0);
    std::srand(unsigned(std::time(nullptr)));
    QSurfaceFormat format;
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    // The embedded web views share OpenGL contexts with the application's widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Hardware decoding where the NVIDIA driver is present; the viewers probe it on first use.
    GpuBackend::install(std::make_unique<NvidiaGpuBackend>());

    // "--help" and "--version" work in a terminal without a display.
    App::endIfAsked(argc, argv);
    const QString handedPassword = RunModes::takeHandedPassword();

    int exitCode = 0;
    Restart restart;
    {
        App app(argc, argv);
        const AppArguments &arguments = *app.appArguments();
        const QString password = givenPassword(arguments, handedPassword);

        if (arguments.isSet(QStringLiteral("profiles"))) {
            exitCode = runProfileManager();
        } else if (!runConfigurationImport(arguments)) {
            exitCode = 0;
        } else if (arguments.isSet(QStringLiteral("respawn"))) {
            exitCode = runSupervisorRoad(password);
        } else if (arguments.isSet(QStringLiteral("screen"))) {
            exitCode = runScreenRoad(app);
            restart = restartAfter(exitCode, app, password);
        } else {
            exitCode = runInteractiveRoad(app, password);
            restart = restartAfter(exitCode, app, password);
        }
    }
    if (restart.wanted)
        startDetached(restart);
    return exitCode;
}
