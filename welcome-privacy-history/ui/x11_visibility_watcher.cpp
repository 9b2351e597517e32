/*
 * Adds visibility events to what the X server reports for one window and hands the covered state
 * to a callback. The constructor reads the current event mask, widens it and installs the object
 * as a native event filter on the application. Each native event then passes through the filter,
 * which picks out the matching notifications. A nonzero window id records that this setup
 * completed.
 */
#include "welcome-privacy-history/ui/x11_visibility_watcher.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <cstdlib>
#include <memory>

#include "foundation/ui/x11_connection.h"

namespace mirl {

X11VisibilityWatcher::X11VisibilityWatcher(WId window,
                                           std::function<void(bool fullyObscured)> changed)
    : changed_(std::move(changed)) {
    // With no window id, no X11 connection or no attribute reply, window_ stays 0 and no filter is
    // installed.
    xcb_connection_t* connection = window == 0 ? nullptr : x11Connection();
    if (!connection) return;
    const auto id = static_cast<xcb_window_t>(window);
    // The mask is per client and replaced as a whole: Qt's own events stay.
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id),
                                        nullptr),
        &std::free);
    if (!attributes) return;
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &mask);
    // xcb buffers requests, so without the flush the new mask could wait unsent.
    xcb_flush(connection);
    window_ = id;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11VisibilityWatcher::~X11VisibilityWatcher() {
    // The application object may already be gone at shutdown, so it is checked again before the
    // filter is removed.
    if (window_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool X11VisibilityWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit of the response type marks events sent by another client; masking it off leaves
    // the plain event code.
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) return false;
    const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
    if (visibility->window == window_ && changed_) {
        changed_(visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
    }
    // Returning false lets Qt and the other filters still handle the event, even one reported
    // here.
    return false;
}

}  // namespace mirl
