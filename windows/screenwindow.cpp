#include "screenwindow.h"

#include "context.h"
#include "omconnection.h"

ScreenWindow::ScreenWindow(const OmServer &server, int screen)
    : m_context(new Context), m_screen(screen)
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_context->setServer(server);
    m_context->withConnection([this](OmConnection *connection) {
        connection->setMode(1);
        connection->setScreenId(m_screen);
    });
}

ScreenWindow::~ScreenWindow() = default;
