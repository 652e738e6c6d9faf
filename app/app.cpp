/*
 * Runs the client's application object from start to teardown: the constructor registers types and
 * hooks, reads the command line, opens the log and the global settings, then starts the timers,
 * the resource logger's thread and the joystick routing. The profile store arrives later through
 * setProfileSettings, and methods that need it fall back to defaults while it is null. Window
 * changes flow through scheduleSave and saveState into that store as JSON, and restoreWindows or
 * restoreDesk reads the same JSON back. The destructor undoes this in a fixed order, stopping
 * input and the logger before the objects they use go.
 */
#include "app/app.h"
#include "app/savefailurenotice.h"
#include "app/webenginesandbox.h"

#include "core/apparguments.h"
#include "core/appstate.h"
#include "core/configfolders.h"
#include "core/logmessagehandler.h"
#include "core/utils.h"
#include "events/devicecell.h"
#include "model/modelmetatypes.h"
#include "model/omcamera.h"
#include "omversion.h"
#include "profiles/globalsettings.h"
#include "profiles/joysticksettingslist.h"
#include "profiles/keysfile.h"
#include "profiles/legacywindowstate.h"
#include "profiles/profilesettings.h"
#include "profiles/storewrites.h"
#include "profiles/servers/omserver.h"
#include "profiles/servers/omserverlist.h"
#include "records/recordscells.h"
#include "servertree/expservermenu.h"
#include "servertree/servertab.h"
#include "session/contextfactory.h"

#include "events/metadatacamcell.h"
#include "exports/downloadwindow.h"
#include "exports/snapshoteditdialog.h"
#include "maps/mapcell.h"
#include "maps/mapoverlay.h"
#include "model/groupcontent.h"
#include "mosaic/groupwidget.h"
#include "session/joystick.h"
#include "settingsdialog/systemressourceslogger.h"
#include "windows/contentwindow.h"
#include "windows/createshortcutdialog.h"
#include "windows/mainwindow.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <limits>

namespace {

// Set early in the constructor and cleared on the destructor's last line, so instance() gives null
// before and after the application's life. Being atomic, the pointer itself can be read from
// another thread; the object's members have no such protection.
std::atomic<App *> theApp{nullptr};

QString ensuredFolder(const QString &path)
{
    return ConfigFolders::ensured(path);
}

} // namespace

// Shared by endIfAsked and the constructor, so a help or version run reports the same name and
// version as the client. Qt also builds some standard folders from these names, so changing them
// can move where files are looked for.
void App::setIdentity()
{
    setOrganizationName(QStringLiteral("Ormelian SAS"));
    setOrganizationDomain(QStringLiteral("ormelian.com"));
    setApplicationName(QStringLiteral("Ormelian Client"));
    setApplicationVersion(QStringLiteral(OM_VERSION_TEXT));
}

// Both callers run setIdentity and setWritesOwnLog first, so that the choice of log is made before
// the first line is written.
void App::startLog()
{
    // Debug lines (each command and status line of every player, each search of the tag strip)
    // stay out of the log unless asked for, with QT_LOGGING_RULES="default.debug=true", which
    // takes precedence over these rules.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    qInstallMessageHandler(logMessageHandler);
    qInfo().noquote() << "Application started at" << QDateTime::currentDateTime().toString(Qt::TextDate);
}

void App::endIfAsked(int argc, char **argv)
{
    // The raw words are tested before any Qt application object exists. An ordinary start returns
    // here having built nothing, which leaves the way free for App, as a process may hold one
    // application object at a time.
    QStringList words;
    for (int i = 0; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));
    if (!AppArguments::endsEarly(words))
        return;
    // Enough of an application for the help text and the log, and no display.
    int count = argc;
    // QCoreApplication takes the count by reference and may lower it when it removes its own
    // options, hence the local copy. The object is destroyed on return from this function.
    QCoreApplication core(count, argv);
    setIdentity();
    // Help and the version are no run of the client: its running log stays its own.
    setWritesOwnLog(false);
    startLog();
    // The constructor does the work: parsing prints the help or the version and ends the process
    // there, so the variable is not read afterwards.
    const AppArguments arguments(AppArguments::withoutGuiOptions(core.arguments()));
}

App::App(int &argc, char **argv) : QApplication(argc, argv)
{
    setIdentity();
    setWindowIcon(QIcon(QStringLiteral(":/images/ormelian-client")));
    // Published before the remaining set-up, so code called from further down the constructor can
    // already reach the application. The members are still null at this point and are filled step
    // by step below.
    theApp = this;
    ClientShell::setInstance(this);

    // Queued signals and settings carry these types; they must be known before any object exists.
    registerModelMetaTypes();
    registerOmCameraMetaTypes();
    registerOmServerMetaType();
    registerOmServerListMetaType();
    registerGroupContentMetaType();
    // The cells of the folders beside cells/ join the cell factory.
    registerRecordsCells();
    registerPlayerLinkOpener();
    DeviceCell::registerCellTypes();
    MapCell::registerCellType();
    // The video cells show their camera's objects, which the maps draw.
    MapOverlay::registerForViewers();
    MetadataCamCell::registerCellType();
    // The dialogs of higher folders that a video cell and the server menu open.
    SnapshotEditDialog::registerForViewerCells();
    ExpServerMenu::setScreenShortcutMaker(&CreateShortcutDialog::createScreenShortcut);
    // The main windows open what the widgets ask to see in a new window, and the pop-ups' tabs.
    ContentWindow::registerOpener();
    // Older profiles keep their windows in the main window's binary form.
    setLegacyWindowStateConverter(&MainWindow::convertLegacyDesk);

    // The options come from the application's own argument list, from which Qt has removed those
    // it handles itself. The log, just below, depends on them, so they are parsed first.
    m_arguments = new AppArguments(this);
    AppState::setArguments(m_arguments);
    // The profile manager and the supervisor run beside a client, or before one: they add their
    // lines to its log rather than start one of their own.
    setWritesOwnLog(!m_arguments->isSet(QStringLiteral("profiles")) && !m_arguments->isSet(QStringLiteral("respawn")));
    startLog();
    WebEngineSandbox::prepare();
    m_globalSettings = new GlobalSettings(globalFilePath(), this);
    GlobalSettings::setInstance(m_globalSettings);

    m_saveTimer = new QTimer(this);
    // Single-shot, so one call of scheduleSave leads to one save and the timer then rests until
    // the next change.
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(1000);
    connect(m_saveTimer, &QTimer::timeout, this, &App::saveState);
    m_saveFailureNotice = new SaveFailureNotice(this);
    connect(StoreWrites::instance(), &StoreWrites::fileWriteFailed, m_saveFailureNotice,
            &SaveFailureNotice::onSharedFileWriteFailed);
    connect(StoreWrites::instance(), &StoreWrites::fileWritten, m_saveFailureNotice, &SaveFailureNotice::onWritten);

    auto *logger = new SystemRessourcesLogger;
    auto *thread = new QThread;
    // An object can be moved to another thread only while it has no parent, which is why the
    // logger is created without one and is deleted through the thread's finished signal. Qt still
    // carries out deferred deletions in a thread after that signal, so the logger is deleted on
    // its own thread.
    logger->moveToThread(thread);
    connect(thread, &QThread::finished, logger, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_resourceLogger = logger;
    m_loggerThread = thread;
    thread->start(QThread::InheritPriority);

    // A filter on the application object sees the events of the objects in the main thread, which
    // lets eventFilter follow the mouse over widgets that know nothing of it.
    installEventFilter(this);

    Joystick *joystick = Joystick::instance();
    connect(joystick, &Joystick::axesMoved, this, &App::onJoystickAxesMoved);
    connect(joystick, &Joystick::buttonPressed, this, &App::onJoystickButtonPressed);
}

App::~App()
{
    // Asked first, so that the logger can finish its current tick while the rest is torn down; the
    // wait for its thread comes near the end.
    if (m_resourceLogger)
        m_resourceLogger->requestStop();

    // Drops the joystick's outgoing connections, so no movement or button press reaches App or
    // another receiver while windows and settings are going.
    Joystick::instance()->disconnect();
    removeEventFilter(this);

    // Deletes the profile store while the options, the global settings and the logger object still
    // exist. The call also runs updateResourceLogger, which queues both logging choices as false.
    setProfileSettings(nullptr);
    // Read before the options are deleted, because the decision to save the global settings is
    // taken after that.
    const bool supervisor = m_arguments->isSet(QStringLiteral("respawn"));
    AppState::setArguments(nullptr);
    delete m_arguments;
    m_arguments = nullptr;

    // A supervisor writes no settings file: its child owns them.
    if (!supervisor)
        m_globalSettings->save();

    KeysFile::destroyInstance();
    DownloadWindow::destroyInstance();
    ContextFactory::destroyInstance();
    Joystick::destroyInstance();

    if (m_loggerThread) {
        // A tick ends within moments of the stop request; the thread must not be destroyed
        // while it runs, and the logger renames its file as it goes.
        m_loggerThread->quit();
        m_loggerThread->wait();
    }

    qInfo().noquote() << "Application stopped at" << QDateTime::currentDateTime().toString(Qt::TextDate);
    GlobalSettings::setInstance(nullptr);
    ClientShell::setInstance(nullptr);
    theApp = nullptr;
}

App *App::instance()
{
    return theApp;
}

// The store passed in must not be the one already held: the old one is deleted before the new
// pointer is put to use.
void App::setProfileSettings(ProfileSettings *settings)
{
    // The last save of a store that goes is not told: nobody would be left to read the notice.
    if (m_profileSettings)
        disconnect(m_profileSettings, nullptr, m_saveFailureNotice, nullptr);
    delete m_profileSettings;
    m_profileSettings = settings;
    AppState::setProfileStore(settings);
    if (!settings) {
        updateResourceLogger();
        return;
    }
    connect(settings, &ProfileSettings::fileWriteFailed, m_saveFailureNotice, &SaveFailureNotice::onWriteFailed);
    connect(settings, &ProfileSettings::fileWritten, m_saveFailureNotice, &SaveFailureNotice::onWritten);
    connect(settings, &ProfileSettings::autoRebootChanged, this, &App::updateAutoReboot);
    connect(settings, &ProfileSettings::saveMemoryLogChanged, this, &App::updateResourceLogger);
    connect(settings, &ProfileSettings::showMemoryInfoChanged, this, &App::updateResourceLogger);
    // Emitted by hand to run updateResourceLogger through the connection made above, so the logger
    // gets the new profile's choices without waiting for a change. One signal is enough, as that
    // method reads both settings.
    emit settings->saveMemoryLogChanged();
    updateAutoReboot();
}

void App::updateResourceLogger()
{
    SystemRessourcesLogger *logger = m_resourceLogger;
    if (!logger)
        return;
    // Read here, on the thread that owns the profile, and handed over as values.
    const bool saveLog = m_profileSettings && m_profileSettings->valueAs<bool>(ProfileSettings::SaveMemoryLog);
    const bool showInfo = m_profileSettings && m_profileSettings->valueAs<bool>(ProfileSettings::ShowMemoryInfo);
    // With the logger as context object, the lambda runs in the event loop of the logger's thread.
    // It captures the two flags by value and not App, so it never reads the profile from that
    // thread.
    QMetaObject::invokeMethod(logger, [logger, saveLog, showInfo] { logger->updateFromSettings(saveLog, showInfo); },
                              Qt::QueuedConnection);
}

QString App::language() const
{
    return AppState::language();
}

void App::setLanguage(const QString &language)
{
    AppState::setLanguage(language);
}

bool App::isImportingConfig() const
{
    return AppState::isImportingConfig();
}

void App::setImportingConfig(bool importing)
{
    AppState::setImportingConfig(importing);
}

QFont App::iconFont(int pixelSize) const
{
    return AppState::iconFont(pixelSize);
}

QString App::configDir()
{
    return ConfigFolders::configDir();
}

QString App::profilesDir()
{
    return ConfigFolders::profilesDir();
}

QString App::logsDir()
{
    return ConfigFolders::logsDir();
}

QString App::keysFilePath()
{
    return ConfigFolders::keysFilePath();
}

QString App::masterFilePath()
{
    return ConfigFolders::masterFilePath();
}

QString App::globalFilePath()
{
    return ConfigFolders::globalFilePath();
}

QString App::exportDir() const
{
    // The profile's folder wins when it is set; with no profile, or with an empty setting, a
    // subfolder of the user's download location is used. Either one passes through ensuredFolder.
    const QString folder = m_profileSettings
        ? m_profileSettings->value(ProfileSettings::ExportDefaultFolder).toString() : QString();
    if (!folder.isEmpty())
        return ensuredFolder(folder);
    return ensuredFolder(QStringLiteral("%1/Ormelian").arg(
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)));
}

QString App::picturesDir() const
{
    // Same rule as exportDir, with the profile's picture folder and the system's pictures
    // location.
    const QString folder = m_profileSettings
        ? m_profileSettings->value(ProfileSettings::Pictures).toString() : QString();
    if (!folder.isEmpty())
        return ensuredFolder(folder);
    return ensuredFolder(QStringLiteral("%1/Ormelian").arg(
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)));
}

QList<MainWindow *> App::mainWindows() const
{
    // Built from Qt's top-level widgets and not from m_windows, so it can include a main window
    // that has been taken off the session's list, and its order is not the order of opening.
    // Saving uses m_windows for that reason.
    QList<MainWindow *> windows;
    const QWidgetList widgets = topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (auto *window = qobject_cast<MainWindow *>(widget))
            windows.append(window);
    }
    return windows;
}

void App::addWindow(MainWindow *window)
{
    // No check for duplicates: a window added twice would be saved twice, and removeWindow takes
    // out one entry per call.
    m_windows.append(window);
}

void App::removeWindow(MainWindow *window)
{
    m_windows.removeOne(window);
}

void App::raiseNextWindow(MainWindow *current)
{
    if (m_windows.isEmpty())
        return;
    // Wraps round to the first window after the last one, and also starts there when the current
    // window is not in the list (index -1). With three windows, index 1 leads to index 2, and
    // index 2 leads back to 0.
    const int index = m_windows.indexOf(current);
    MainWindow *next = index >= 0 && index + 1 < m_windows.size() ? m_windows.at(index + 1) : m_windows.first();
    next->setVisible(true);
    // Maximized is tested before minimized because a window can carry both states; showMaximized
    // clears the minimized one and keeps the size. A full-screen window reaches the plain show()
    // and stays as it is.
    if (next->isMaximized())
        next->showMaximized();
    else if (next->isMinimized())
        next->showNormal();
    else
        next->show();
    next->activateWindow();
}

void App::scheduleSave()
{
    // Starting a running timer sets it back to its full interval, so a burst of changes ends in a
    // single save: calls at 0, 400 and 900 ms save once, at about 1900 ms.
    m_saveTimer->start();
}

void App::saveState()
{
    if (!m_profileSettings || m_windows.isEmpty())
        return;
    m_profileSettings->setValue(ProfileSettings::SavedState, windowsState());
    m_profileSettings->save();
}

namespace {

QJsonObject windowsObject(const QList<MainWindow *> &windows)
{
    QJsonObject state;
    // With no windows the "windows" key is left out altogether. restoreWindows reads a missing key
    // as an empty array, so both forms give one fresh window.
    if (windows.isEmpty())
        return state;
    QJsonArray array;
    for (const MainWindow *window : windows)
        array.append(window->saveToJson());
    state.insert(QStringLiteral("windows"), array);
    return state;
}

} // namespace

QByteArray App::windowsState() const
{
    return QJsonDocument(windowsObject(m_windows)).toJson(QJsonDocument::Indented);
}

QByteArray App::deskState(bool fullScreen) const
{
    QJsonObject state = windowsObject(m_windows);
    state.insert(QStringLiteral("fullScreenMode"), fullScreen);
    return QJsonDocument(state).toJson(QJsonDocument::Indented);
}

void App::restoreWindows(const QByteArray &state)
{
    // Taken before any new window exists; otherwise the loop at the end would close the restored
    // windows too.
    const QList<MainWindow *> previous = mainWindows();
    const QJsonArray windows = jsonObject(state).value(QStringLiteral("windows")).toArray();
    for (const QJsonValue &element : windows) {
        auto *window = new MainWindow;
        if (m_fullScreenMode)
            window->showFullScreen();
        else
            window->show();
        window->restoreFromJson(element);
        // A full-screen desk stays in full screen whatever state its windows were saved in.
        if (m_fullScreenMode)
            window->setWindowState(window->windowState() | Qt::WindowFullScreen);
        window->setHeadVisibility();
        if (auto *group = window->findChild<GroupWidget *>())
            group->updateHeaderVisibility();
    }
    // A state with no windows, or without a readable "windows" array, still leaves the user one
    // empty main window.
    if (windows.isEmpty())
        (new MainWindow)->show();
    // The old windows close last, once their replacements are shown. Closing them first could
    // leave no visible window, which Qt by default takes as the signal to quit.
    for (MainWindow *window : previous)
        window->close();
}

void App::restoreDesk(const QByteArray &state)
{
    const QJsonObject desk = jsonObject(state);
    // The three flags hold for the length of this one restore: restoreWindows reads
    // m_fullScreenMode, and other code can ask for the other two through the ClientShell
    // interface. They are reset right after, so a later plain restoreWindows does not inherit a
    // desk's full screen.
    m_restoreFromServer = desk.value(QStringLiteral("restoreFromServer")).toBool(false);
    m_fullScreenMode = desk.value(QStringLiteral("fullScreenMode")).toBool(false);
    m_restoringDesk = true;
    restoreWindows(state);
    m_restoringDesk = false;
    m_restoreFromServer = false;
    m_fullScreenMode = false;
}

// Before the day's first restart time the delay is the plain difference; after it, whole intervals
// are added until the time is no longer past. Beginning 03:00, every 6 hours, now 10:00: 03:00,
// 09:00, 15:00, so 5 hours or 18000000 ms. Beginning 03:00, every 10 hours, now 23:30: the next is
// 33:00, that is 09:00 tomorrow, 9.5 hours away.
qint64 App::autoRebootDelay(const QTime &now, const QTime &beginning, int intervalHours)
{
    const qint64 nowMs = now.msecsSinceStartOfDay();
    qint64 next = beginning.msecsSinceStartOfDay();
    if (nowMs < next)
        return next - nowMs;
    // Widened to 64 bits before multiplying, since from 597 hours on the product in milliseconds
    // no longer fits a 32-bit int.
    const qint64 interval = qint64(intervalHours) * 3600000;
    // Without this guard a zero or negative interval would keep the loop below from ever ending.
    if (interval <= 0)
        return 0;
    while (next < nowMs)
        next += interval;
    return next - nowMs;
}

void App::updateAutoReboot()
{
    // The timer is made on the first call and reused, so later setting changes restart or stop the
    // same one. Its timeout ends the event loop with code 1, which runInteractiveRoad returns,
    // unlike the 0 of a cancelled login.
    if (!m_autoRebootTimer) {
        m_autoRebootTimer = new QTimer(this);
        connect(m_autoRebootTimer, &QTimer::timeout, this, [] { QCoreApplication::exit(1); });
    }
    const bool enabled = m_profileSettings
        && m_profileSettings->valueAs<bool>(ProfileSettings::AutoRebootEnabled);
    const QTime beginning = m_profileSettings
        ? m_profileSettings->valueAs<QTime>(ProfileSettings::AutoRebootBeginning) : QTime();
    const int interval = m_profileSettings ? m_profileSettings->valueAs<int>(ProfileSettings::AutoRebootInterval) : 0;
    // QTimer takes an int, so the delay is capped at 2147483647 ms, a little under 25 days.
    // Starting an active timer replaces its previous delay.
    if (enabled && interval > 0 && beginning.isValid())
        m_autoRebootTimer->start(int(qMin<qint64>(autoRebootDelay(QTime::currentTime(), beginning, interval),
                                                   std::numeric_limits<int>::max())));
    else
        m_autoRebootTimer->stop();
}

void App::onJoystickAxesMoved(int x, int y, int z)
{
    // Movement goes to the active window if it is an OmWindow; with another kind of window in
    // front, or none, it is dropped.
    if (auto *window = qobject_cast<OmWindow *>(activeWindow()))
        window->joystickAxesMoved(x, y, z);
}

void App::onJoystickButtonPressed(int button)
{
    QWidget *active = activeWindow();
    if (!active)
        return;
    auto *mainWindow = qobject_cast<MainWindow *>(active);
    // Stays a null id when the active window is not a main window or shows no server tab; the
    // lookup below then gets no particular server.
    QUuid serverId;
    if (mainWindow && mainWindow->currentServerTab())
        serverId = mainWindow->currentServerTab()->server().id();
    const JoystickSettingsList bindings = m_profileSettings
        ? m_profileSettings->valueAs<JoystickSettingsList>(ProfileSettings::Joystick) : JoystickSettingsList();

    // Actions 15 and 16 are carried out here because they concern the window as a whole, and they
    // do nothing when the active window is not a main window. For other actions the raw button
    // number is passed on, not the action found here.
    switch (bindings.action(button, serverId)) {
    case 15: // "Show next window"
        if (mainWindow)
            raiseNextWindow(mainWindow);
        break;
    case 16: // "Show next tab"
        if (mainWindow)
            mainWindow->showNextTab();
        break;
    default:
        // The window maps the button to its own action.
        if (auto *window = qobject_cast<OmWindow *>(active))
            window->joystickButtonPressed(button);
        break;
    }
}

void App::removeServer(const OmServer &server)
{
    // Tabs close first and in each window of the session, even when there is no profile; the saved
    // list is changed after that.
    for (MainWindow *window : std::as_const(m_windows))
        window->closeTabsOfServer(server);
    if (!m_profileSettings)
        return;
    // The saved entry of this server alone: another saved server of the same name stays.
    OmServerList servers = m_profileSettings->valueAs<OmServerList>(ProfileSettings::Servers);
    const int index = indexOfServerId(servers, server.id());
    if (index < 0)
        return;
    // The list is a copy taken from the store, so the removal counts only once the whole list is
    // set again below. The file itself is written by the delayed save.
    servers.removeAt(index);
    m_profileSettings->setValue(ProfileSettings::Servers, QVariant::fromValue(servers));
    scheduleSave();
}

void App::removeTranslators()
{
    // Each translator is taken out of the application before it is deleted, and the list is
    // cleared afterwards so that no deleted pointer stays in it.
    for (QTranslator *translator : std::as_const(m_translators)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    m_translators.clear();
}

void App::loadTranslator(const QString &fileName)
{
    auto *translator = new QTranslator(this);
    // A file that cannot be loaded is skipped without a message, so m_translators holds just the
    // installed ones. Qt searches the translator installed last first, so the order of calls
    // decides which text wins.
    if (translator->load(fileName)) {
        QCoreApplication::installTranslator(translator);
        m_translators.append(translator);
    } else {
        delete translator;
    }
}

bool App::eventFilter(QObject *watched, QEvent *event)
{
    // Header visibility is worked out again for each main window, not just the one under the
    // mouse, so headers can also hide in a window the mouse has left. This runs on every mouse
    // move and must stay cheap.
    if (event->type() == QEvent::MouseMove) {
        const QList<MainWindow *> windows = mainWindows();
        for (MainWindow *window : windows) {
            window->setHeadVisibility();
            if (auto *group = window->findChild<GroupWidget *>())
                group->updateHeaderVisibility();
        }
    }
    // False lets the event go on to its receiver; returning true would swallow mouse moves for the
    // whole application.
    return false;
}
