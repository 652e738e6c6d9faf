/*
 * Finds and works another program's windows over one xcb connection. Queries wait for their reply
 * on the spot, so each of them costs a round trip. An input method first checks that the target
 * window would get the event, then turns a symbol into a key code or a window point into root
 * coordinates, and hands the result to fake(). Public methods test m_connection themselves,
 * because the private helpers use it unchecked. After construction only m_shiftHeld changes; it
 * ties holdShift(), pressKey() and the destructor together.
 */
#include "xdisplay.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// xcb allocates replies with malloc and leaves them to the caller, hence free() as the deleter.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Takes ownership of a reply. A request that failed gives null, which becomes an empty pointer, so
// callers test the result before reading it.
template <typename T>
Reply<T> reply(T *pointer)
{
    return Reply<T>(pointer, &std::free);
}

constexpr quint32 ShiftSymbol = 0xffe1; // Shift_L

} // namespace

// Connects to the display that DISPLAY names. Without a usable server or its test extension
// m_connection ends up null, which is what isOpen() reports.
XDisplay::XDisplay()
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect() does not return null on failure, so the error state has to be asked for. The
    // extension data belongs to the connection and must not be freed, so it is not wrapped in a
    // Reply.
    const xcb_query_extension_reply_t *extension =
        xcb_connection_has_error(m_connection) ? nullptr : xcb_get_extension_data(m_connection, &xcb_test_id);
    if (!extension || !extension->present) {
        // A connection in the error state still has to be disconnected to release its memory.
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    // The screen number comes from the display name: ":5.1" gives 1, so the iterator advances once
    // from the first screen.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
}

XDisplay::~XDisplay()
{
    if (!m_connection)
        return;
    // A road that failed half-way leaves no key held for the next one on this server.
    if (m_shiftHeld) {
        bool shifted = false;
        // fake() waits for an answer, so the server has handled the release before the connection
        // closes.
        fake(XCB_KEY_RELEASE, keyCode(ShiftSymbol, &shifted));
    }
    xcb_disconnect(m_connection);
}

// The 0 lets the server create an atom it does not know yet, so a name no client has used still
// gets a valid atom.
quint32 XDisplay::atom(const char *name) const
{
    auto answer = reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return answer ? answer->atom : XCB_ATOM_NONE;
}

// The length is counted in units of four bytes, so 1024 reads at most 4096 bytes of title. A
// missing property has a value of length 0 and gives an empty string.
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

bool XDisplay::asksFullScreen(quint32 window) const
{
    auto answer = reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 32), nullptr));
    if (!answer)
        return false;
    const auto *states = static_cast<const xcb_atom_t *>(xcb_get_property_value(answer.get()));
    // The length comes in bytes: 8 bytes are two atoms. A window without the property gives 0, and
    // the search then finds nothing.
    const int count = xcb_get_property_value_length(answer.get()) / int(sizeof(xcb_atom_t));
    const xcb_atom_t fullScreen = atom("_NET_WM_STATE_FULLSCREEN");
    return std::find(states, states + count, fullScreen) != states + count;
}

qint64 XDisplay::processIdOf(quint32 window) const
{
    auto answer = reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    // A window that does not state its process has an empty value, which must not be read; -1
    // matches no real process id.
    if (!answer || xcb_get_property_value_length(answer.get()) < 4)
        return -1;
    return *static_cast<const quint32 *>(xcb_get_property_value(answer.get()));
}

// Takes the root's direct children as the top-level windows and lists them in stacking order,
// bottom first.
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
        // A window can vanish between two requests, so a missing reply skips the window instead of
        // failing the list.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || processIdOf(child) != processId)
            continue;
        auto geometry = reply(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, child), nullptr));
        // The position in the geometry reply is that of the border's outer corner. Translating the
        // point 0,0 gives the corner of the content: with a border of 1 at x 10, it is 11.
        auto origin = reply(xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, child, m_root, 0, 0), nullptr));
        if (!geometry || !origin)
            continue;
        windows.append({child, title(child), QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height),
                        asksFullScreen(child)});
    }
    return windows;
}

// Asks the client to close the window, as a window manager does. True means only that the request
// was sent: the client decides what follows, so a caller has to watch for the window to go.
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
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    return xcb_flush(m_connection) > 0;
}

bool XDisplay::setGeometry(quint32 window, const QRect &geometry) const
{
    if (!m_connection)
        return false;
    // The values must stand in the order of the mask's bits, lowest first. A negative x or y keeps
    // its bits in the cast and is read as signed by the server.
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
    // Both ends of the range count: codes 8 to 255 are 248 keys.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto mapping = reply(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)), nullptr));
    if (!mapping)
        return 0;
    const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    // The first symbol of a key is the one typed without a modifier, the second with Shift.
    for (const int level : {0, 1}) {
        // The level is the outer loop, so a key that types the symbol without Shift wins over a
        // lower key code that needs Shift for it.
        for (int i = 0; i < count && level < perCode; ++i) {
            // The table is flat, perCode symbols for each key: with 7 per key, the Shift symbol of
            // key 30 is at 30 * 7 + 1 = 211.
            if (symbols[i * perCode + level] == symbol) {
                *shifted = level == 1;
                return quint8(setup->min_keycode + i);
            }
        }
    }
    // Key codes start at 8, so 0 is free to mean that no key was found.
    return 0;
}

bool XDisplay::fake(quint8 type, quint8 detail, const QPoint &root) const
{
    // For a motion, detail 0 makes the coordinates absolute on the given root; for keys and
    // buttons they are not used.
    xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? m_root : XCB_NONE,
                        int16_t(root.x()), int16_t(root.y()), 0);
    // A round trip: the event is in the server's queue before anything else is asked of it.
    auto answer = reply(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return answer != nullptr;
}

quint32 XDisplay::topLevelOf(quint32 window) const
{
    // The root itself and XCB_NONE belong to no top-level window and give XCB_NONE.
    while (window != XCB_NONE && window != m_root) {
        auto tree = reply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree)
            return XCB_NONE;
        if (tree->parent == m_root)
            return window;
        window = tree->parent;
    }
    return XCB_NONE;
}

quint32 XDisplay::topLevelAt(const QPoint &root) const
{
    auto tree = reply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree)
        return XCB_NONE;
    // The children come bottom first.
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
        auto attributes = reply(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE
            || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        auto geometry = reply(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, children[i]), nullptr));
        // The border adds to both sides: a width of 100 with a border of 2 covers 104 pixels.
        if (geometry
            && QRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                     geometry->height + 2 * geometry->border_width)
                   .contains(root))
            return children[i];
    }
    return XCB_NONE;
}

bool XDisplay::rootPoint(quint32 window, const QPoint &point, QPoint *root) const
{
    auto origin = reply(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, int16_t(point.x()), int16_t(point.y())),
        nullptr));
    if (!origin)
        return false;
    *root = QPoint(origin->dst_x, origin->dst_y);
    const quint32 top = topLevelAt(*root);
    // Top-level windows are compared, so `window` may be a child. The test for XCB_NONE is needed
    // because topLevelOf() returns it too on failure, and two failures would compare equal.
    if (top == XCB_NONE || top != topLevelOf(window)) {
        qWarning("XDisplay: window 0x%x is not on top at %d,%d (0x%x \"%s\" is)", window, root->x(), root->y(), top,
                 qPrintable(title(top)));
        return false;
    }
    return true;
}

bool XDisplay::receivesKeys(quint32 window) const
{
    auto attributes =
        reply(xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    if (attributes && attributes->override_redirect)
        return true;
    auto focus = reply(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    // The focus may sit on an inner window of the client, so the top-level windows are compared
    // here as well.
    if (focus && focus->focus != XCB_NONE && topLevelOf(focus->focus) == topLevelOf(window))
        return true;
    qWarning("XDisplay: window 0x%x does not have the keyboard focus (0x%x has)", window, focus ? focus->focus : 0);
    return false;
}

bool XDisplay::moveTo(const QPoint &root) const
{
    return fake(XCB_MOTION_NOTIFY, 0, root);
}

bool XDisplay::pressKey(quint8 code, bool shifted) const
{
    bool unused = false;
    // Here 0 means that no Shift has to be pressed, either because the key needs none or because
    // holdShift() already holds it. The next check sorts out the remaining case, a Shift that no
    // key provides.
    const quint8 shift = shifted && !m_shiftHeld ? keyCode(ShiftSymbol, &unused) : 0;
    if (shifted && !m_shiftHeld && shift == 0)
        return false;
    return (shift == 0 || fake(XCB_KEY_PRESS, shift)) && fake(XCB_KEY_PRESS, code) && fake(XCB_KEY_RELEASE, code)
        && (shift == 0 || fake(XCB_KEY_RELEASE, shift));
}

bool XDisplay::focus(quint32 window) const
{
    if (!m_connection)
        return false;
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // The focus-in reaches the client before any key typed after it.
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    // Setting the focus returns no result, so it is read back. The server handles requests in
    // order, and the answer shows the state after the change.
    auto answer = reply(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return answer && answer->focus == window;
}

bool XDisplay::typeKey(quint32 window, char character) const
{
    if (!m_connection || !receivesKeys(window))
        return false;
    bool shifted = false;
    // Latin-1 characters are their own key symbols. The cast keeps a negative char from being
    // sign-extended: 0xE9 stays 0xE9 instead of becoming 0xFFFFFFE9.
    const quint8 code = keyCode(quint8(character), &shifted);
    return code != 0 && !shifted && pressKey(code, false);
}

bool XDisplay::typeKey(quint32 window, Key key) const
{
    if (!m_connection || !receivesKeys(window))
        return false;
    bool shifted = false;
    const quint8 code = keyCode(quint32(key), &shifted);
    return code != 0 && pressKey(code, false);
}

bool XDisplay::typeText(quint32 window, const QString &text) const
{
    if (!m_connection || !receivesKeys(window))
        return false;
    for (const QChar character : text) {
        bool shifted = false;
        // A character outside Latin-1 or without a key ends the typing with false; those before it
        // have already been typed.
        const quint8 code = character.unicode() < 256 ? keyCode(character.unicode(), &shifted) : 0;
        if (code == 0 || !pressKey(code, shifted))
            return false;
    }
    return true;
}

bool XDisplay::holdShift(quint32 window, bool held)
{
    // Asking for the state Shift is already in counts as a failure, so presses and releases must
    // alternate.
    if (!m_connection || held == m_shiftHeld || !receivesKeys(window))
        return false;
    bool shifted = false;
    const quint8 code = keyCode(ShiftSymbol, &shifted);
    if (code == 0 || !fake(held ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code))
        return false;
    // Changed only once the event went through, since pressKey() and the destructor act on it.
    m_shiftHeld = held;
    return true;
}

bool XDisplay::hover(quint32 window, const QPoint &point) const
{
    QPoint root;
    return m_connection && rootPoint(window, point, &root) && moveTo(root);
}

bool XDisplay::click(quint32 window, const QPoint &point, bool doubleClick, Button button) const
{
    QPoint root;
    if (!m_connection || !rootPoint(window, point, &root) || !moveTo(root))
        return false;
    // The enum's values are the X button numbers.
    const auto detail = quint8(button);
    for (int press = 0; press < (doubleClick ? 2 : 1); ++press) {
        if (!fake(XCB_BUTTON_PRESS, detail) || !fake(XCB_BUTTON_RELEASE, detail))
            return false;
    }
    return true;
}

bool XDisplay::drag(quint32 window, const QPoint &from, const QPoint &to, int steps, int stepMs) const
{
    QPoint start;
    QPoint end;
    // Both ends are checked before the button goes down, so a covered end fails without any input
    // sent.
    if (!m_connection || steps < 1 || !rootPoint(window, from, &start) || !rootPoint(window, to, &end))
        return false;
    if (!moveTo(start) || !fake(XCB_BUTTON_PRESS, 1))
        return false;
    for (int step = 1; step <= steps; ++step) {
        QThread::msleep(stepMs);
        // Multiplying before dividing keeps rounding errors from adding up: 100 pixels in 3 steps
        // stop at 33, 67 and 100, and the last step is exactly `end`.
        if (!moveTo(start + (end - start) * step / steps)) {
            // The button must not stay down for whatever uses the server next.
            fake(XCB_BUTTON_RELEASE, 1);
            return false;
        }
    }
    QThread::msleep(stepMs);
    return fake(XCB_BUTTON_RELEASE, 1);
}
