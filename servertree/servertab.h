#pragma once

#include "omserver.h"

#include <QObject>

class MainWindow;

// One tab of a main window, showing one server.
class ServerTab : public QObject
{
    Q_OBJECT

public:
    ServerTab(const OmServer &server, MainWindow *window);

    // The main window that holds the tab, or null.
    MainWindow *window() const;
    OmServer server() const { return m_server; }

signals:
    void closeTabRequested();

private:
    OmServer m_server;
};
