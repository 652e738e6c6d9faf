#include "servertab.h"

#include "context.h"
#include "contextfactory.h"
#include "mainwindow.h"
#include "serverwidget.h"

ServerTab::ServerTab(const OmServer &server, MainWindow *window)
    : QObject(window)
{
    setServer(server);
    m_widget = new ServerWidget(m_context, window);
}

ServerTab::~ServerTab()
{
    // The pane learns from the registry whether another tab still shows the server.
    if (m_context)
        ContextFactory::instance()->unregisterTab(m_context->server().id(), this);
    delete m_widget;
    m_context.reset();
}

void ServerTab::setServer(const OmServer &server)
{
    if (m_context)
        return;
    m_server = server;
    m_context = ContextFactory::instance()->context(server.id());
    if (!m_context)
        return;
    m_context->setServer(server);
    ContextFactory::instance()->registerTab(server.id(), this);
}

MainWindow *ServerTab::window() const
{
    return qobject_cast<MainWindow *>(parent());
}

