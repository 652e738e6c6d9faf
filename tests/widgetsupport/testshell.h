#pragma once

#include "session/clientshell.h"
#include "session/windowopener.h"
#include "windows/contentwindow.h"

#include <QList>
#include <QStringList>

class MainWindow;

// The application as the widgets see it, in a widget test: it keeps the main windows it is given,
// opens new ones as the application does, and counts the saves asked of it.
class TestShell : public ClientShell
{
public:
    TestShell()
    {
        ClientShell::setInstance(this);
        ContentWindow::registerOpener();
    }
    ~TestShell() override
    {
        WindowOpener::setInstance(nullptr);
        ClientShell::setInstance(nullptr);
    }

    QList<MainWindow *> mainWindows() const override { return windows; }
    void addWindow(MainWindow *window) override { windows.append(window); }
    void removeWindow(MainWindow *window) override { windows.removeAll(window); }
    void raiseNextWindow(MainWindow *) override {}
    void scheduleSave() override { ++saveRequests; }
    void removeServer(const OmServer &) override {}
    QString exportDir() const override { return {}; }
    QString picturesDir() const override { return pictures; }
    QByteArray deskState(bool fullScreen) const override
    {
        return fullScreen ? QByteArrayLiteral("{\"fullScreenMode\":true}") : QByteArrayLiteral("{}");
    }
    void restoreDesk(const QByteArray &state) override { restoredDesks.append(state); }
    bool isRestoringDesk() const override { return restoringDesk; }
    bool restoreFromServer() const override { return deskFromServer; }
    bool importConfig(const QString &archivePath) override
    {
        importedArchives.append(archivePath);
        return importSucceeds;
    }

    void restart() override { ++restarts; }

    QList<MainWindow *> windows;
    int saveRequests = 0;
    int restarts = 0;
    QString pictures;
    QList<QByteArray> restoredDesks;
    QStringList importedArchives;
    bool importSucceeds = false;
    bool restoringDesk = false;
    bool deskFromServer = false;
};
