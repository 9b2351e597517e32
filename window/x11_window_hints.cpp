/*
 * Talks to the X server directly over xcb to read and write window-manager properties that Qt
 * leaves alone. Changes of state go as client messages to the root window, while size hints are
 * written straight onto the window's own property. Reads wait for a server reply, and writes sit
 * in xcb's buffer, so the public setters end with a flush. Without an X11 connection the calls
 * return early, and those that go through connectionFor also do so before the widget has a native
 * window.
 */
#include "window/x11_window_hints.h"

#include <xcb/xcb.h>

#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "foundation/ui/x11_connection.h"

namespace mirl {

namespace {

// Takes the root of the first screen in the setup data, or XCB_WINDOW_NONE if the server lists no
// screen.
xcb_window_t rootOf(xcb_connection_t* connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    return screens.rem > 0 ? screens.data->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

// A client message to the root window, the way a window asks the manager
// for a state change.
void sendToManager(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type,
                   std::uint32_t d0, std::uint32_t d1) {
    // Zero-initialised, so the data words not set below go out as 0. Nothing is flushed here;
    // callers can queue several messages and flush once.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[3] = 1;  // from an application
    // The event names the client window but is delivered to the root, where the substructure masks
    // select the window manager as receiver.
    xcb_send_event(connection, 0, rootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

// The desktop the user is on, 0 when the manager does not say.
std::uint32_t currentDesktop(xcb_connection_t* connection) {
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, rootOf(connection),
                         x11Atom(connection, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1);
    // xcb allocates replies with malloc, hence std::free as the deleter. With nullptr for the
    // error, a failed request shows up as a null reply.
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    // An unset property still yields a reply, with a value of zero bytes, so the length is tested
    // before the value is read.
    if (!reply || xcb_get_property_value_length(reply.get()) < 4) return 0;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// Callers dereference windowHandle() after a non-null result, so the handle is tested here as well
// as the connection.
xcb_connection_t* connectionFor(const QWidget& window) {
    if (!window.windowHandle()) return nullptr;
    return x11Connection();
}

// WM_NORMAL_HINTS: eighteen 32-bit fields, flags first.
constexpr std::size_t kSizeHintFields = 18;
constexpr std::uint32_t kAspectFlag = 1u << 7, kBaseSizeFlag = 1u << 8;
// Each index is the first of a pair: numerator then denominator for the aspects, width then height
// for the base size.
constexpr std::size_t kMinAspect = 11, kMaxAspect = 13, kBaseSize = 15;

}  // namespace

void X11WindowHints::setAspectRatio(QWidget& window, int width, int height, int barHeight) {
    xcb_connection_t* connection = connectionFor(window);
    if (!connection || width <= 0 || height <= 0) return;
    const auto id = static_cast<xcb_window_t>(window.windowHandle()->winId());
    std::array<std::uint32_t, kSizeHintFields> hints{};
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection, 0, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, kSizeHintFields);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    // Keep what Qt set (the minimum size above all).
    if (reply && reply->format == 32) {
        // The value length is in bytes, so it is divided by 4 to count fields. The cap keeps the
        // copy inside the array, and fields missing from a shorter property stay 0.
        const auto length = std::min<std::size_t>(
            kSizeHintFields,
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4);
        std::memcpy(hints.data(), xcb_get_property_value(reply.get()), length * 4);
    }
    hints[0] |= kAspectFlag;
    // Equal minimum and maximum aspects leave one permitted shape instead of a range.
    hints[kMinAspect] = hints[kMaxAspect] = static_cast<std::uint32_t>(width);
    hints[kMinAspect + 1] = hints[kMaxAspect + 1] = static_cast<std::uint32_t>(height);
    // The manager takes the base size off before it compares the shape.
    if (barHeight > 0) {
        // With 16:9 and a bar of 30, a 1280x750 window is compared as 1280x720, which fits.
        hints[0] |= kBaseSizeFlag;
        hints[kBaseSize] = 0;
        hints[kBaseSize + 1] = static_cast<std::uint32_t>(barHeight);
    }
    // Replaces the whole property, which is why the existing fields were read first.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, kSizeHintFields, hints.data());
    xcb_flush(connection);
}

void X11WindowHints::requestFrameExtents(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return;
    // QWidget::winId() creates the native window if there is none, so connectionFor, which needs
    // one already, is not used. The connection test comes first so that other platforms return
    // before creating it.
    const auto id = static_cast<xcb_window_t>(window.winId());
    sendToManager(connection, id, x11Atom(connection, "_NET_REQUEST_FRAME_EXTENTS"), 0, 0);
    xcb_flush(connection);
}

std::optional<QMargins> X11WindowHints::frameExtents(const QWidget& window) {
    xcb_connection_t* connection = connectionFor(window);
    if (!connection) return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window.windowHandle()->winId());
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection, 0, id, x11Atom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    // Four 32-bit values make 16 bytes; until the manager has set the property, the result is
    // empty.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 16) {
        return std::nullopt;
    }
    // Left, right, top, bottom.
    const auto* extents = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // QMargins takes left, top, right, bottom, so the middle two swap: 1, 2, 30, 4 becomes
    // QMargins(1, 30, 2, 4).
    return QMargins(static_cast<int>(extents[0]), static_cast<int>(extents[2]),
                    static_cast<int>(extents[1]), static_cast<int>(extents[3]));
}

void X11WindowHints::setSticky(QWidget& window, bool sticky) {
    xcb_connection_t* connection = connectionFor(window);
    if (!connection || !window.isVisible()) return;
    const auto id = static_cast<xcb_window_t>(window.windowHandle()->winId());
    constexpr std::uint32_t remove = 0, add = 1;
    sendToManager(connection, id, x11Atom(connection, "_NET_WM_STATE"), sticky ? add : remove,
                  x11Atom(connection, "_NET_WM_STATE_STICKY"));
    // All desktops, or back to the one the user is on.
    const std::uint32_t desktop = sticky ? 0xFFFFFFFFu : currentDesktop(connection);
    sendToManager(connection, id, x11Atom(connection, "_NET_WM_DESKTOP"), desktop, 1);
    xcb_flush(connection);
}

}  // namespace mirl
