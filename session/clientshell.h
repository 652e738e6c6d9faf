#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class MainWindow;
class OmServer;
class SystemRessourcesLogger;

// What the windows, tabs, cells and dialogs ask of the application that holds them: its list of
// main windows, the delayed save of their state, and the folders chosen in the profile. The
// application object implements it and registers itself; without one (a widget's test) every
// call is a no-op. Every widget folder asks it, so it sits in the lowest one.
class ClientShell
{
public:
    virtual ~ClientShell() = default;

    static ClientShell *instance();
    static void setInstance(ClientShell *shell);

    virtual QList<MainWindow *> mainWindows() const = 0;
    virtual void addWindow(MainWindow *window) = 0;
    virtual void removeWindow(MainWindow *window) = 0;
    // Shows and activates the window after the given one.
    virtual void raiseNextWindow(MainWindow *current) = 0;
    // The next save of the windows' state happens 1000 ms after the last call.
    virtual void scheduleSave() = 0;
    // Closes the server's tabs and removes it from the profile.
    virtual void removeServer(const OmServer &server) = 0;
    virtual QString exportDir() const = 0;
    virtual QString picturesDir() const = 0;
    // The state of every main window as a desk document; empty without an application.
    virtual QByteArray deskState(bool fullScreen) const;
    // Rebuilds the windows from a desk document, then closes the ones open before.
    virtual void restoreDesk(const QByteArray &state);
    // While a desk is being restored, and whether that desk rebuilds server mosaics from the
    // servers' definitions.
    virtual bool isRestoringDesk() const;
    virtual bool restoreFromServer() const;
    // Replaces the configuration folder by a zipped one; true when the new one is in place.
    virtual bool importConfig(const QString &archivePath);
    // Ends the event loop with exit code 1: the program starts again.
    virtual void restart();
    // The sampler of the resource line (it lives on a thread of its own); null when none.
    virtual SystemRessourcesLogger *resourceLogger() const;
};
