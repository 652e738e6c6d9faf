#pragma once

#include <QString>

#include <sys/types.h>

// An X server of the test's own (Xvfb on a display number it picks itself), so that no window
// of another test running at the same time covers the windows this one looks at.
class XServer
{
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // Starts it with one screen of that size; false (with `error`) when it does not come up.
    bool start(int width, int height, QString *error);
    // ":<number>", for DISPLAY.
    QString display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QString m_display;
};
