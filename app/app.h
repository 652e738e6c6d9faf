#pragma once

#include <QApplication>
#include <QFont>
#include <QList>
#include <QString>
#include <QTime>

#include "session/clientshell.h"

class AppArguments;
class GlobalSettings;
class MainWindow;
class OmServer;
class ProfileSettings;
class SaveFailureNotice;
class QThread;
class QTimer;
class QTranslator;
class SystemRessourcesLogger;

// The one application object: command-line options, global and profile settings, folders,
// main windows and their saved state, the save and automatic restart timers, the resource
// logger's thread and the routing of joystick input to the active window.
class App : public QApplication, public ClientShell
{
    Q_OBJECT

public:
    // Parses the command line: help, version and a malformed command line end the process here.
    App(int &argc, char **argv);
    // Ends the process as the constructor would for help, version or a malformed command line,
    // but before anything needs a display.
    static void endIfAsked(int argc, char **argv);
    ~App() override;

    static App *instance();

    AppArguments *appArguments() const { return m_arguments; }
    GlobalSettings *globalSettings() const { return m_globalSettings; }
    ProfileSettings *profileSettings() const { return m_profileSettings; }
    // Takes ownership of the store (may be null); the previous one is deleted, saving itself.
    void setProfileSettings(ProfileSettings *settings);

    QString language() const;
    void setLanguage(const QString &language);

    bool isImportingConfig() const;
    void setImportingConfig(bool importing);
    bool isRestoringDesk() const override { return m_restoringDesk; }
    bool restoreFromServer() const override { return m_restoreFromServer; }

    QFont iconFont(int pixelSize) const;
    SystemRessourcesLogger *resourceLogger() const override { return m_resourceLogger; }

    // Folders are created when missing; every call computes the path again.
    static QString configDir();
    static QString profilesDir();
    static QString logsDir();
    static QString keysFilePath();
    static QString masterFilePath();
    static QString globalFilePath();
    QString exportDir() const override;
    QString picturesDir() const override;

    QList<MainWindow *> mainWindows() const override;
    void addWindow(MainWindow *window) override;
    void removeWindow(MainWindow *window) override;
    void raiseNextWindow(MainWindow *current) override;

    // The next save happens 1000 ms after the last call.
    void scheduleSave() override;
    // Saves the state of the session's windows. A window that is going (its destructor runs,
    // with the last one the session's end) is no longer one of them, and while none is left the
    // state saved last stays: a save holds the windows as they stood before or after a change,
    // never a window torn down half-way, nor a session without a window.
    void saveState();
    // The session's windows, in the order they were opened.
    QByteArray windowsState() const;
    QByteArray deskState(bool fullScreen) const override;
    void restoreWindows(const QByteArray &state);
    void restoreDesk(const QByteArray &state) override;

    void removeServer(const OmServer &server) override;
    void updateAutoReboot();
    // Tells the operator once per file that a save failed, without stopping anything.
    SaveFailureNotice *saveFailureNotice() const { return m_saveFailureNotice; }
    // Hands the profile's logging choices to the resource logger's thread.
    void updateResourceLogger();
    // Milliseconds from now to the next automatic restart; may pass midnight.
    static qint64 autoRebootDelay(const QTime &now, const QTime &beginning, int intervalHours);

    void onJoystickAxesMoved(int x, int y, int z);
    void onJoystickButtonPressed(int button);

    // Replace the configuration folder by a zipped one.
    bool importConfig(const QString &archivePath) override;
    bool extractConfig(const QString &archivePath, QString &extractedPath);

    void removeTranslators();
    void loadTranslator(const QString &fileName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void setIdentity();
    // The log handler and the first line of every start.
    static void startLog();

    AppArguments *m_arguments = nullptr;
    GlobalSettings *m_globalSettings = nullptr;
    ProfileSettings *m_profileSettings = nullptr;
    QTimer *m_saveTimer = nullptr;
    QTimer *m_autoRebootTimer = nullptr;
    SaveFailureNotice *m_saveFailureNotice = nullptr;
    QList<MainWindow *> m_windows;
    QList<QTranslator *> m_translators;
    bool m_restoreFromServer = false;
    bool m_fullScreenMode = false;
    bool m_restoringDesk = false;
    // Both are deleted through the end of the thread.
    SystemRessourcesLogger *m_resourceLogger = nullptr;
    QThread *m_loggerThread = nullptr;
};
