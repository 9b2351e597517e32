/*
 * Turns X11 property events into two callbacks by hooking into Qt's native event stream. The
 * constructor looks up the root window and the atoms and installs the filter only if that works;
 * without an X11 connection the object stays idle. nativeEventFilter then picks out the matching
 * events as Qt delivers them.
 */
#include "window/x11_desktop_watcher.h"

#include <xcb/xcb.h>

#include <QCoreApplication>

#include "foundation/ui/x11_connection.h"

namespace mirl {

// Qt already listens to property changes on the root window (for the work
// area) and on its own windows, so the events arrive without changing an
// event mask.
X11DesktopWatcher::X11DesktopWatcher(std::function<void()> desktopChanged,
                                     std::function<void(std::uint32_t)> frameExtentsChanged)
    : desktopChanged_(std::move(desktopChanged)),
      frameExtentsChanged_(std::move(frameExtentsChanged)) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem <= 0) return;
    root_ = screens.data->root;
    currentDesktopAtom_ = x11Atom(connection, "_NET_CURRENT_DESKTOP");
    frameExtentsAtom_ = x11Atom(connection, "_NET_FRAME_EXTENTS");
    // A nonzero atom also tells the destructor that the filter was installed, so nothing may
    // return between here and the installation.
    if (!currentDesktopAtom_) return;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11DesktopWatcher::~X11DesktopWatcher() {
    // The application may already be gone when this runs, hence the second test.
    if (currentDesktopAtom_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool X11DesktopWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client and is masked off, so those count too.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
    if (property->window == root_ && property->atom == currentDesktopAtom_ && desktopChanged_) {
        desktopChanged_();
    } else if (property->atom == frameExtentsAtom_ && frameExtentsAtom_ && frameExtentsChanged_) {
        frameExtentsChanged_(property->window);
    }
    // Returning false even for handled events lets Qt process them as well.
    return false;
}

}  // namespace mirl
