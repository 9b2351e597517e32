#pragma once

#include <xcb/xcb.h>

#include <QGuiApplication>

namespace mirl {

// The X11 connection Qt runs on, or none when it runs on another window
// system (Wayland, offscreen). Main thread only.
inline xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != "xcb") return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace mirl
