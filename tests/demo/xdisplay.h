#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

struct xcb_connection_t;

// What an end-to-end test needs of the X server another program draws on: that program's
// top-level windows, found by process id, and the two things an operator does to them here,
// asking a window to close (as a window manager does), typing a key into it and clicking in it.
class XDisplay
{
public:
    struct Window
    {
        quint32 id = 0;
        QString title;
        QRect geometry; // in root coordinates
    };

    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    bool isOpen() const { return m_connection != nullptr; }
    // The mapped top-level windows of the process.
    QList<Window> windowsOf(qint64 processId) const;
    bool close(quint32 window) const;
    // Moves and sizes a top-level window, as an operator does with the window manager's frame.
    bool setGeometry(quint32 window, const QRect &geometry) const;
    // Presses and releases the key of a Latin-1 character (no modifier) in the window.
    bool typeKey(quint32 window, char character) const;
    // Moves the pointer to a point of the window, then presses and releases the left button
    // there (twice for a double click).
    bool click(quint32 window, const QPoint &point, bool doubleClick = false) const;
    // Presses the left button at `from`, moves the pointer to `to` in `steps` moves `stepMs`
    // apart with the button held, and releases it there.
    bool drag(quint32 window, const QPoint &from, const QPoint &to, int steps, int stepMs) const;

private:
    bool sendButton(quint32 window, const QPoint &point, bool press) const;
    bool sendMotion(quint32 window, const QPoint &point) const;
    quint32 atom(const char *name) const;
    QString title(quint32 window) const;
    qint64 processIdOf(quint32 window) const;

    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
};
