#include "servertab.h"

#include "context.h"
#include "contextfactory.h"
#include "mainwindow.h"
#include "serverwidget.h"

ServerTab::ServerTab(const OmServer &server, MainWindow *window)
    : QObject(window), m_widget(new ServerWidget(window))
{
    m_context = ContextFactory::instance()->context(server.id());
    if (m_context) {
        m_context->setServer(server);
        ContextFactory::instance()->registerTab(server.id(), this);
    }
}

ServerTab::~ServerTab()
{
    if (m_context)
        ContextFactory::instance()->unregisterTab(m_context->server().id(), this);
    m_context.reset();
    delete m_widget;
}

MainWindow *ServerTab::window() const
{
    return qobject_cast<MainWindow *>(parent());
}

OmServer ServerTab::server() const
{
    return m_context ? m_context->server() : OmServer();
}
