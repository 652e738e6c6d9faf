#pragma once

#include "omserver.h"
#include "serverwidget.h"

#include <QObject>
#include <QPointer>

class MainWindow;
class ServerWidget;

// One tab of a main window, showing one server through the server's shared context.
class ServerTab : public QObject
{
    Q_OBJECT

public:
    ServerTab(const OmServer &server, MainWindow *window);
    ~ServerTab() override;

    // The main window that holds the tab, or null.
    MainWindow *window() const;
    ServerWidget *widget() const { return m_widget; }
    // A copy of the record the tab shows.
    OmServer server() const { return m_server; }

signals:
    void closeTabRequested();

private:
    OmServer m_server;
    QPointer<ServerWidget> m_widget;
};
