#include "servertab.h"

#include "mainwindow.h"
#include "serverwidget.h"

ServerTab::ServerTab(const OmServer &server, MainWindow *window)
    : QObject(window), m_server(server), m_widget(new ServerWidget(window))
{
}

ServerTab::~ServerTab()
{
    delete m_widget;
}

MainWindow *ServerTab::window() const
{
    return qobject_cast<MainWindow *>(parent());
}

