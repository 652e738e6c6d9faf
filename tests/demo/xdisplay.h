#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

struct xcb_connection_t;

// What an end-to-end test needs of the X server another program draws on: that program's
// top-level windows, found by process id, and what an operator does to them there. The window
// manager's part is asked of the server directly: closing a window, moving it, giving it the
// focus. The keyboard and the pointer go through the server's test extension, so they arrive as a
// user's do: the pointer really moves, a click lands on whatever window is on top at its point,
// and a key goes to the window that holds the keyboard focus. Each input fails (false) when the
// window it is meant for would not get it: covered at the point, or without the focus.
class XDisplay
{
public:
    enum class Button : quint8 { Left = 1, Middle = 2, Right = 3 };
    // Keys without a character, by their X key symbols.
    enum class Key : quint32 { Tab = 0xff09, Return = 0xff0d, Escape = 0xff1b, Home = 0xff50, Left = 0xff51, Up = 0xff52, Right = 0xff53, Down = 0xff54 };

    struct Window
    {
        quint32 id = 0;
        QString title;
        QRect geometry; // in root coordinates
        // It asks the window manager for the full screen.
        bool fullScreen = false;
    };

    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    // Connected, and the server has the test extension.
    bool isOpen() const { return m_connection != nullptr; }
    // The mapped top-level windows of the process.
    QList<Window> windowsOf(qint64 processId) const;
    bool close(quint32 window) const;
    // Moves and sizes a top-level window, as an operator does with the window manager's frame.
    bool setGeometry(quint32 window, const QRect &geometry) const;
    // Raises the window and gives it the keyboard focus, as a window manager does when the
    // operator clicks in it: the client's shortcuts fire only in its active window, and a key
    // typed before the client took the focus itself would be lost.
    bool focus(quint32 window) const;
    // Presses and releases the key of a Latin-1 character (no modifier) in the focused window.
    bool typeKey(quint32 window, char character) const;
    bool typeKey(quint32 window, Key key) const;
    // Types a Latin-1 text, with Shift for the characters that need it.
    bool typeText(quint32 window, const QString &text) const;
    // Presses or releases Shift; while it is held, every key and pointer event carries it.
    bool holdShift(quint32 window, bool held);
    // Moves the pointer to a point of the window, no button pressed.
    bool hover(quint32 window, const QPoint &point) const;
    // Moves the pointer to a point of the window, then presses and releases a button there
    // (twice for a double click).
    bool click(quint32 window, const QPoint &point, bool doubleClick = false, Button button = Button::Left) const;
    // Presses the left button at `from`, moves the pointer to `to` in `steps` moves `stepMs`
    // apart with the button held, and releases it there.
    bool drag(quint32 window, const QPoint &from, const QPoint &to, int steps, int stepMs) const;

private:
    // The point of the window on the root, when the window is on top there.
    bool rootPoint(quint32 window, const QPoint &point, QPoint *root) const;
    // The top-level window that holds `window` (itself for a top-level one).
    quint32 topLevelOf(quint32 window) const;
    // The top-level window on top at a point of the root; 0 for none.
    quint32 topLevelAt(const QPoint &root) const;
    // Whether keys reach the window: it holds the focus, or it is a pop-up, which takes the keys
    // while it is open.
    bool receivesKeys(quint32 window) const;
    // One input event of the test extension; the server has handled it when this returns.
    bool fake(quint8 type, quint8 detail, const QPoint &root = QPoint()) const;
    bool moveTo(const QPoint &root) const;
    bool pressKey(quint8 code, bool shifted) const;
    // The key code that types `symbol`, and whether it needs Shift; 0 when no key types it.
    quint8 keyCode(quint32 symbol, bool *shifted) const;
    quint32 atom(const char *name) const;
    QString title(quint32 window) const;
    bool asksFullScreen(quint32 window) const;
    qint64 processIdOf(quint32 window) const;

    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    bool m_shiftHeld = false;
};
