#include "xdisplay.h"

#include <QElapsedTimer>

#include <xcb/xcb.h>

#include <QThread>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T *pointer)
{
    return Reply<T>(pointer, &std::free);
}

} // namespace

XDisplay::XDisplay()
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
}

XDisplay::~XDisplay()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

quint32 XDisplay::atom(const char *name) const
{
    auto answer = reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return answer ? answer->atom : XCB_ATOM_NONE;
}

QString XDisplay::title(quint32 window) const
{
    auto answer = reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1024),
        nullptr));
    if (!answer)
        return QString();
    return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(answer.get())),
                             xcb_get_property_value_length(answer.get()));
}

qint64 XDisplay::processIdOf(quint32 window) const
{
    auto answer = reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    if (!answer || xcb_get_property_value_length(answer.get()) < 4)
        return -1;
    return *static_cast<const quint32 *>(xcb_get_property_value(answer.get()));
}

QList<XDisplay::Window> XDisplay::windowsOf(qint64 processId) const
{
    QList<Window> windows;
    if (!m_connection)
        return windows;
    auto tree = reply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree)
        return windows;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t child = children[i];
        auto attributes = reply(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, child), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || processIdOf(child) != processId)
            continue;
        auto geometry = reply(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, child), nullptr));
        auto origin = reply(xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, child, m_root, 0, 0), nullptr));
        if (!geometry || !origin)
            continue;
        windows.append({child, title(child),
                        QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height)});
    }
    return windows;
}

bool XDisplay::close(quint32 window) const
{
    if (!m_connection)
        return false;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    return xcb_flush(m_connection) > 0;
}

bool XDisplay::setGeometry(quint32 window, const QRect &geometry) const
{
    if (!m_connection)
        return false;
    const uint32_t values[] = {uint32_t(geometry.x()), uint32_t(geometry.y()), uint32_t(geometry.width()),
                               uint32_t(geometry.height())};
    xcb_configure_window(m_connection, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    return xcb_flush(m_connection) > 0;
}

quint8 XDisplay::keyCode(quint32 symbol, bool *shifted) const
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto mapping = reply(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)), nullptr));
    if (!mapping)
        return 0;
    const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    // The first symbol of a key is the one typed without a modifier, the second with Shift.
    for (const int level : {0, 1}) {
        for (int i = 0; i < count && level < perCode; ++i) {
            if (symbols[i * perCode + level] == symbol) {
                *shifted = level == 1;
                return quint8(setup->min_keycode + i);
            }
        }
    }
    return 0;
}

bool XDisplay::sendKeyEvent(quint32 window, quint8 type, quint8 code, quint16 state) const
{
    xcb_key_press_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = type;
    event.detail = code;
    event.root = m_root;
    event.event = window;
    event.child = XCB_NONE;
    event.state = state;
    event.same_screen = 1;
    event.time = XCB_CURRENT_TIME;
    const uint32_t mask = type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
    xcb_send_event(m_connection, 0, window, mask, reinterpret_cast<const char *>(&event));
    return xcb_flush(m_connection) > 0;
}

bool XDisplay::sendKey(quint32 window, quint8 code, quint16 state) const
{
    return sendKeyEvent(window, XCB_KEY_PRESS, code, state) && sendKeyEvent(window, XCB_KEY_RELEASE, code, state);
}

bool XDisplay::focus(quint32 window) const
{
    if (!m_connection)
        return false;
    // The focus-in reaches the client before any key sent after it.
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    return xcb_flush(m_connection) > 0;
}

bool XDisplay::typeKey(quint32 window, char character) const
{
    if (!m_connection)
        return false;
    bool shifted = false;
    const quint8 code = keyCode(quint8(character), &shifted);
    return code != 0 && !shifted && sendKey(window, code, m_modifiers);
}

bool XDisplay::typeKey(quint32 window, Key key) const
{
    if (!m_connection)
        return false;
    bool shifted = false;
    const quint8 code = keyCode(quint32(key), &shifted);
    return code != 0 && sendKey(window, code, m_modifiers);
}

bool XDisplay::typeText(quint32 window, const QString &text) const
{
    if (!m_connection)
        return false;
    for (const QChar character : text) {
        bool shifted = false;
        const quint8 code = character.unicode() < 256 ? keyCode(character.unicode(), &shifted) : 0;
        if (code == 0 || !sendKey(window, code, quint16(m_modifiers | (shifted ? quint16(XCB_MOD_MASK_SHIFT) : 0))))
            return false;
    }
    return true;
}

bool XDisplay::holdShift(quint32 window, bool held)
{
    if (!m_connection)
        return false;
    bool shifted = false;
    const quint8 code = keyCode(0xffe1, &shifted); // Shift_L
    if (code == 0)
        return false;
    // A press carries the state before it, a release the state with Shift.
    const bool sent = sendKeyEvent(window, held ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, m_modifiers);
    m_modifiers = held ? quint16(m_modifiers | XCB_MOD_MASK_SHIFT) : quint16(m_modifiers & ~XCB_MOD_MASK_SHIFT);
    return sent;
}

namespace {

// Events carry a time of their own: the client takes two presses of one time for a double
// click, and a time of 0 against its first press time of 0 would make every click one.
xcb_timestamp_t eventTime()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return xcb_timestamp_t(1000000 + clock.elapsed());
}

uint16_t buttonMask(quint8 button)
{
    return uint16_t(XCB_BUTTON_MASK_1 << (button - 1));
}

} // namespace

bool XDisplay::sendPointer(quint32 window, const QPoint &point, quint8 type, quint8 detail, quint16 buttons,
                           quint32 time) const
{
    auto origin = reply(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, int16_t(point.x()), int16_t(point.y())),
        nullptr));
    if (!origin)
        return false;
    // A motion event has the layout of a button event.
    xcb_button_press_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = type;
    event.detail = detail;
    event.root = m_root;
    event.event = window;
    event.child = XCB_NONE;
    event.root_x = origin->dst_x;
    event.root_y = origin->dst_y;
    event.event_x = int16_t(point.x());
    event.event_y = int16_t(point.y());
    event.state = uint16_t(m_modifiers | buttons);
    event.same_screen = 1;
    event.time = time;
    uint32_t mask = XCB_EVENT_MASK_BUTTON_1_MOTION | XCB_EVENT_MASK_POINTER_MOTION;
    if (type == XCB_BUTTON_PRESS)
        mask = XCB_EVENT_MASK_BUTTON_PRESS;
    else if (type == XCB_BUTTON_RELEASE)
        mask = XCB_EVENT_MASK_BUTTON_RELEASE;
    xcb_send_event(m_connection, 0, window, mask, reinterpret_cast<const char *>(&event));
    return xcb_flush(m_connection) > 0;
}

bool XDisplay::hover(quint32 window, const QPoint &point) const
{
    // Only the event: a real pointer move carries the real keyboard's state, without the held
    // Shift, and the client takes the later one of two moves to one point as no move.
    return m_connection && sendPointer(window, point, XCB_MOTION_NOTIFY, XCB_MOTION_NORMAL, 0, eventTime());
}

bool XDisplay::click(quint32 window, const QPoint &point, bool doubleClick, Button button) const
{
    if (!m_connection)
        return false;
    // A real pointer move first, so that the window sees the pointer enter and hover there.
    xcb_warp_pointer(m_connection, XCB_NONE, window, 0, 0, 0, 0, int16_t(point.x()), int16_t(point.y()));
    const xcb_timestamp_t time = eventTime();
    const auto detail = quint8(button);
    for (int press = 0; press < (doubleClick ? 2 : 1); ++press) {
        if (!sendPointer(window, point, XCB_BUTTON_PRESS, detail, 0, time + press)
            || !sendPointer(window, point, XCB_BUTTON_RELEASE, detail, buttonMask(detail), time + press))
            return false;
    }
    return true;
}

bool XDisplay::drag(quint32 window, const QPoint &from, const QPoint &to, int steps, int stepMs) const
{
    if (!m_connection || steps < 1)
        return false;
    xcb_warp_pointer(m_connection, XCB_NONE, window, 0, 0, 0, 0, int16_t(from.x()), int16_t(from.y()));
    const quint16 held = buttonMask(1);
    if (!sendPointer(window, from, XCB_BUTTON_PRESS, 1, 0, XCB_CURRENT_TIME))
        return false;
    for (int step = 1; step <= steps; ++step) {
        QThread::msleep(stepMs);
        const QPoint point = from + (to - from) * step / steps;
        if (!sendPointer(window, point, XCB_MOTION_NOTIFY, XCB_MOTION_NORMAL, held, XCB_CURRENT_TIME))
            return false;
    }
    QThread::msleep(stepMs);
    return sendPointer(window, to, XCB_BUTTON_RELEASE, 1, held, XCB_CURRENT_TIME);
}
