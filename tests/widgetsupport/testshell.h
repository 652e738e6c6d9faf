#pragma once

#include "clientshell.h"

#include <QList>

class MainWindow;

// The application as the widgets see it, in a widget test: it keeps the main windows it is given
// and counts the saves asked of it.
class TestShell : public ClientShell
{
public:
    TestShell() { ClientShell::setInstance(this); }
    ~TestShell() override { ClientShell::setInstance(nullptr); }

    QList<MainWindow *> mainWindows() const override { return windows; }
    void addWindow(MainWindow *window) override { windows.append(window); }
    void removeWindow(MainWindow *window) override { windows.removeAll(window); }
    void raiseNextWindow(MainWindow *) override {}
    void scheduleSave() override { ++saveRequests; }
    void removeServer(const OmServer &) override {}
    QString exportDir() const override { return {}; }
    QString picturesDir() const override { return {}; }

    QList<MainWindow *> windows;
    int saveRequests = 0;
};
