#pragma once

#include "session/omwindow.h"

#include <QVBoxLayout>

// A top-level window of the client's kind for widget tests: it holds one widget and ignores the
// joystick.
class TestWindow : public OmWindow
{
public:
    TestWindow() : m_layout(new QVBoxLayout(this)) { m_layout->setContentsMargins(0, 0, 0, 0); }

    void setCentralWidget(QWidget *widget)
    {
        widget->setParent(this);
        m_layout->addWidget(widget);
    }
    bool isScreenWindow() const override { return false; }
    void joystickButtonPressed(int) override {}
    void joystickAxesMoved(int, int, int) override {}

private:
    QVBoxLayout *m_layout;
};
