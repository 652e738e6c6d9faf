#include "servertab.h"

#include "mainwindow.h"

ServerTab::ServerTab(const OmServer &server, MainWindow *window) : QObject(window), m_server(server)
{
}

MainWindow *ServerTab::window() const
{
    return qobject_cast<MainWindow *>(parent());
}
