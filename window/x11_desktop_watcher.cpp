#include "window/x11_desktop_watcher.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/ui/x11_connection.h"

namespace mirl {

namespace {

constexpr char kCurrentDesktop[] = "_NET_CURRENT_DESKTOP";

}  // namespace

// Qt already listens to property changes on the root window (for the work
// area), so the events arrive without changing its event mask.
X11DesktopWatcher::X11DesktopWatcher(std::function<void()> desktopChanged)
    : desktopChanged_(std::move(desktopChanged)) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem <= 0) return;
    root_ = screens.data->root;
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(
        connection, 0, static_cast<std::uint16_t>(std::strlen(kCurrentDesktop)), kCurrentDesktop);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    if (!reply) return;
    currentDesktopAtom_ = reply->atom;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11DesktopWatcher::~X11DesktopWatcher() {
    if (currentDesktopAtom_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool X11DesktopWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
    if (property->window == root_ && property->atom == currentDesktopAtom_ && desktopChanged_) {
        desktopChanged_();
    }
    return false;
}

}  // namespace mirl
