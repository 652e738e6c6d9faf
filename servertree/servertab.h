#pragma once

#include "omserver.h"
#include "serverwidget.h"

#include <QObject>
#include <QPointer>
#include <QSharedPointer>

class Context;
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
    // The server's shared context; null until the tab has been given a server.
    QSharedPointer<Context> context() const { return m_context; }

    // Binds the tab to the server's shared context; a tab already bound ignores another server.
    void setServer(const OmServer &server);

signals:
    void closeTabRequested();

private:
    OmServer m_server;
    QSharedPointer<Context> m_context;
    QPointer<ServerWidget> m_widget;
};
