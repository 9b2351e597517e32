#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>

namespace mirl::platform::system {

// The message of a GLib error, which it frees; empty for none.
std::string takeGErrorMessage(GError* error);

// A connection of its own to the bus of `type`, or to `address` where one is
// given (tests point it at a private bus). The peer drops what a client holds
// (an inhibition, a match rule) when its connection closes, and closing it
// never ends the process, as losing GLib's shared connection would. Null,
// with `failure` set, when the bus cannot be reached.
GDBusConnection* openPrivateBusConnection(GBusType type, const std::optional<std::string>& address,
                                          std::string& failure);

}  // namespace mirl::platform::system
