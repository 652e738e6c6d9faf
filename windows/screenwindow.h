#pragma once

#include "omwindow.h"
#include "omserver.h"

#include <QSharedPointer>

class Context;

// The passive wall-screen window: shows what the server tells one of its screens to show.
class ScreenWindow : public OmWindow
{
    Q_OBJECT

public:
    // screen: the wall screen number, 1 or more.
    ScreenWindow(const OmServer &server, int screen);
    ~ScreenWindow() override;

    QSharedPointer<Context> context() const { return m_context; }
    int screen() const { return m_screen; }
    bool isScreenWindow() const override { return true; }

private:
    // A context of its own, not shared through the registry.
    QSharedPointer<Context> m_context;
    int m_screen;
};
