#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

struct xcb_connection_t;

// What an end-to-end test needs of the X server another program draws on: that program's
// top-level windows, found by process id, and what an operator does to them here: asking a
// window to close (as a window manager does), typing keys and text into it, pointing, clicking
// and dragging in it, with Shift held down if asked.
class XDisplay
{
public:
    enum class Button : quint8 { Left = 1, Middle = 2, Right = 3 };
    // Keys without a character, by their X key symbols.
    enum class Key : quint32 { Tab = 0xff09, Return = 0xff0d, Escape = 0xff1b, Left = 0xff51, Up = 0xff52, Right = 0xff53, Down = 0xff54 };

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
    // Gives the window the keyboard focus, as a window manager does when the operator clicks in
    // it: the client's shortcuts fire only in its active window, and a key sent before the client
    // took the focus itself would be lost.
    bool focus(quint32 window) const;
    // Presses and releases the key of a Latin-1 character (no modifier) in the window.
    bool typeKey(quint32 window, char character) const;
    bool typeKey(quint32 window, Key key) const;
    // Types a Latin-1 text, with Shift for the characters that need it.
    bool typeText(quint32 window, const QString &text) const;
    // Presses or releases Shift in the window; while it is held, every event sent carries it,
    // as the events of a real keyboard and pointer do.
    bool holdShift(quint32 window, bool held);
    // Tells the window that the pointer moved to a point of it, no button pressed, with the
    // held modifiers (the X pointer itself stays where it was).
    bool hover(quint32 window, const QPoint &point) const;
    // Moves the pointer to a point of the window, then presses and releases a button there
    // (twice for a double click).
    bool click(quint32 window, const QPoint &point, bool doubleClick = false, Button button = Button::Left) const;
    // Presses the left button at `from`, moves the pointer to `to` in `steps` moves `stepMs`
    // apart with the button held, and releases it there.
    bool drag(quint32 window, const QPoint &from, const QPoint &to, int steps, int stepMs) const;

private:
    // A button or motion event (their X layouts are one) at a point of the window, carrying the
    // held modifiers and the buttons `buttons` in its state.
    bool sendPointer(quint32 window, const QPoint &point, quint8 type, quint8 detail, quint16 buttons,
                     quint32 time) const;
    bool sendKeyEvent(quint32 window, quint8 type, quint8 code, quint16 state) const;
    bool sendKey(quint32 window, quint8 code, quint16 state) const;
    // The key code that types `symbol`, and whether it needs Shift; 0 when no key types it.
    quint8 keyCode(quint32 symbol, bool *shifted) const;
    quint32 atom(const char *name) const;
    QString title(quint32 window) const;
    qint64 processIdOf(quint32 window) const;

    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    quint16 m_modifiers = 0;
};
